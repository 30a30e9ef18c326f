-- The book search reads the index tables, the copies, the call numbers and
-- the work spaces. Its value list (cont_tmp) is a table of each connection,
-- made on connecting (suitedb/session.cpp); the export's list
-- (tmp_marc_list) is one too, made by the export itself.
--
-- Prefix LIKE ('中国%') on keys, accession numbers and barcodes: SQLite
-- runs with case-sensitive LIKE, so the plain indexes serve it; PostgreSQL
-- uses a plain index for it only under the C collation, so these columns
-- also get a pattern index, for databases made under another collation.

-- only: postgresql
CREATE INDEX marc_idx_cont_pat_idx ON marc_idx (marc_idx_grp, marc_idx_cont varchar_pattern_ops)
  INCLUDE (marc_rec_no);

-- only: postgresql
CREATE INDEX asord_marc_idx_cont_pat_idx ON asord_marc_idx (marc_idx_grp, marc_idx_cont varchar_pattern_ops)
  INCLUDE (asord_marc_rec_no);

-- only: postgresql
CREATE INDEX au_marc_idx_cont_pat_idx ON au_marc_idx (marc_idx_grp, marc_idx_cont varchar_pattern_ops)
  INCLUDE (au_marc_rec_no);

-- only: postgresql
CREATE INDEX indi_acct_prop_pat_idx ON indi_acct (prop_no varchar_pattern_ops);

-- only: postgresql
CREATE INDEX indi_acct_bar_pat_idx ON indi_acct (bar_code varchar_pattern_ops);

CREATE INDEX indi_acct_dis_loca_idx ON indi_acct (dis_location);

-- Work spaces: named record sets. Either table may have been made already,
-- in this form, by a script that needed it first.
CREATE TABLE IF NOT EXISTS workspace (
  cata_no     VARCHAR(60) NOT NULL,
  resp_wkr    VARCHAR(20),
  create_date VARCHAR(20),
  remark      VARCHAR(200),
  share_flag  VARCHAR(2),
  CONSTRAINT PK_WORKSPACE PRIMARY KEY (cata_no)
);

CREATE TABLE IF NOT EXISTS workspace_detl (
  cata_no     VARCHAR(60) NOT NULL,
  marc_rec_no VARCHAR(20) NOT NULL
);
CREATE INDEX IF NOT EXISTS workspace_detl_cata_idx ON workspace_detl (cata_no);
CREATE INDEX IF NOT EXISTS workspace_detl_rec_idx ON workspace_detl (marc_rec_no);

-- A search without any value.
UPDATE msg_mst SET msg_content = '请输入检索条件！' WHERE msg_id = 'EBM003';

-- Work spaces take the remark their dialogs allow (255 characters). SQLite
-- keeps no length it would check, but the declared size is what the
-- database layer reports, so its table is made anew in the wider form.
--
-- The tables of the suite's other modules that the work-space jobs read
-- only by record number (orders, serials orders, exchange lists) are made
-- where the suite does not have them yet, each with its record-number index.

-- only: postgresql
ALTER TABLE workspace ALTER COLUMN remark TYPE VARCHAR(255);

-- only: sqlite
CREATE TABLE workspace_upgraded (
  cata_no     VARCHAR(60) NOT NULL,
  resp_wkr    VARCHAR(20),
  create_date VARCHAR(20),
  remark      VARCHAR(255),
  share_flag  VARCHAR(2),
  CONSTRAINT PK_WORKSPACE PRIMARY KEY (cata_no)
);

-- only: sqlite
INSERT INTO workspace_upgraded (cata_no, resp_wkr, create_date, remark, share_flag)
  SELECT cata_no, resp_wkr, create_date, remark, share_flag FROM workspace;

-- only: sqlite
DROP TABLE workspace;

-- only: sqlite
ALTER TABLE workspace_upgraded RENAME TO workspace;

CREATE TABLE IF NOT EXISTS order_record (
  asord_cata_no VARCHAR(30),
  publ_code     VARCHAR(20),
  ord_date      VARCHAR(10),
  marc_rec_no   VARCHAR(20)
);
CREATE INDEX IF NOT EXISTS order_record_marc_idx ON order_record (marc_rec_no);

CREATE TABLE IF NOT EXISTS m_peri_ord_detl (
  marc_rec_no VARCHAR(20)
);
CREATE INDEX IF NOT EXISTS m_peri_ord_detl_marc_idx ON m_peri_ord_detl (marc_rec_no);

CREATE TABLE IF NOT EXISTS peri_ord_detl (
  marc_rec_no VARCHAR(20)
);
CREATE INDEX IF NOT EXISTS peri_ord_detl_marc_idx ON peri_ord_detl (marc_rec_no);

CREATE TABLE IF NOT EXISTS bk_prsn_exch_lst (
  marc_rec_no VARCHAR(20)
);
CREATE INDEX IF NOT EXISTS bk_prsn_exch_lst_marc_idx ON bk_prsn_exch_lst (marc_rec_no);

CREATE TABLE IF NOT EXISTS prsn_exch_detl (
  marc_rec_no VARCHAR(20)
);
CREATE INDEX IF NOT EXISTS prsn_exch_detl_marc_idx ON prsn_exch_detl (marc_rec_no);

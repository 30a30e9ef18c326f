-- Work spaces.
--
-- A work space is a named set of catalogue records; its members may repeat
-- (no key), and readers take them DISTINCT. Either table may have been made
-- already, in this form, by a script that needed it first.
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


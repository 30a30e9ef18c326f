-- The acquisition side's tables that this client reads and writes: the
-- vendors and their order in acquisitions, the payment, fund and currency
-- codes, the accession-number kinds, the import formats of vendors' order
-- files, and the order catalogues with their order rows. A pool record is
-- tied to its order catalogue (updateInputBatch with flag "1") by the
-- catalogue number, which is wider than an import batch's number.

CREATE TABLE IF NOT EXISTS publish_busi (
  publ_code       VARCHAR(20) NOT NULL,
  publ_name       VARCHAR(100),
  publ_short_name VARCHAR(40),
  publ_address    VARCHAR(100),
  publ_postcode   VARCHAR(10),
  publ_tele       VARCHAR(40),
  publ_fax        VARCHAR(40),
  publ_email      VARCHAR(60),
  publ_contact    VARCHAR(40),
  publ_bank       VARCHAR(60),
  publ_account    VARCHAR(40),
  publ_url        VARCHAR(100),
  remark          VARCHAR(255),
  CONSTRAINT PK_PUBLISH_BUSI PRIMARY KEY (publ_code)
);

-- The vendors' order per business (oper_type "0" acquisitions); sequence
-- is a number so that 100 comes after 99.
CREATE TABLE IF NOT EXISTS publish_sort (
  publ_code VARCHAR(20) NOT NULL,
  oper_type VARCHAR(2) NOT NULL,
  sequence  INTEGER,
  CONSTRAINT PK_PUBLISH_SORT PRIMARY KEY (publ_code, oper_type)
);

CREATE TABLE IF NOT EXISTS pay_mode_code (
  pay_mode_code VARCHAR(10) NOT NULL,
  pay_mode_name VARCHAR(40),
  code_use_flag VARCHAR(2),
  CONSTRAINT PK_PAY_MODE_CODE PRIMARY KEY (pay_mode_code)
);

CREATE TABLE IF NOT EXISTS fund_src_code (
  fund_src_code VARCHAR(20) NOT NULL,
  fund_src_name VARCHAR(40),
  code_use_flag VARCHAR(2),
  CONSTRAINT PK_FUND_SRC_CODE PRIMARY KEY (fund_src_code)
);
-- The fund that accepted copies carry.
INSERT INTO fund_src_code (fund_src_code, fund_src_name, code_use_flag)
  VALUES ('00001', '购书经费', '1') ON CONFLICT DO NOTHING;

CREATE TABLE IF NOT EXISTS money_type (
  money_code VARCHAR(10) NOT NULL,
  money_name VARCHAR(40),
  CONSTRAINT PK_MONEY_TYPE PRIMARY KEY (money_code)
);
INSERT INTO money_type (money_code, money_name) VALUES
  ('CNY', '人民币'), ('EUR', '欧元'), ('GBP', '英镑'), ('HKD', '港币'), ('JPY', '日元'),
  ('USD', '美元') ON CONFLICT DO NOTHING;

-- The kinds of accession numbers with their prefixes.
CREATE TABLE IF NOT EXISTS max_number (
  class_type_code    VARCHAR(10) NOT NULL,
  class_type_name    VARCHAR(40),
  prop_prefix        VARCHAR(20),
  check_batch_prefix VARCHAR(20),
  batch_serial_width INTEGER,
  CONSTRAINT PK_MAX_NUMBER PRIMARY KEY (class_type_code)
);

-- Import formats: one row per field of a vendor's order file.
CREATE TABLE IF NOT EXISTS marc_transform (
  publ_code      VARCHAR(20) NOT NULL,
  data_type      VARCHAR(20) NOT NULL,
  serial_no      INTEGER NOT NULL,
  field_code     VARCHAR(60),
  field_name     VARCHAR(100),
  field_len      NUMERIC(10,2),
  tran_marc_seg  VARCHAR(10),
  tran_marc_sub  VARCHAR(10),
  data_format    VARCHAR(2),
  peri_book_flag VARCHAR(2),
  delimited      VARCHAR(10),
  marc_type      VARCHAR(2),
  trans_flag     VARCHAR(2),
  rep_cond       VARCHAR(255),
  rep_cont       VARCHAR(255),
  CONSTRAINT PK_MARC_TRANSFORM PRIMARY KEY (publ_code, data_type, serial_no)
);

-- Order catalogues and their order rows.
CREATE TABLE IF NOT EXISTS asord_cata (
  asord_cata_no VARCHAR(40) NOT NULL,
  publ_code     VARCHAR(20),
  asord_date    VARCHAR(10),
  end_date      VARCHAR(10),
  remark        VARCHAR(255),
  cata_flag     VARCHAR(2),
  resp_wkr      VARCHAR(20),
  CONSTRAINT PK_ASORD_CATA PRIMARY KEY (asord_cata_no)
);

CREATE TABLE IF NOT EXISTS asord_cata_detl (
  asord_no          VARCHAR(60) NOT NULL,
  asord_cata_no     VARCHAR(40),
  pub_date          VARCHAR(20),
  price             NUMERIC(12,2),
  asord_marc_rec_no VARCHAR(20),
  money_code        VARCHAR(10),
  cls_no            VARCHAR(40),
  resp_wkr          VARCHAR(20),
  check_qty         INTEGER,
  CONSTRAINT PK_ASORD_CATA_DETL PRIMARY KEY (asord_no)
);
CREATE INDEX IF NOT EXISTS asord_cata_detl_cata_idx ON asord_cata_detl (asord_cata_no);
-- Order numbers are looked up by prefix (LIKE 'B1%'); PostgreSQL uses an
-- index for that only with the pattern operators.
-- only: postgresql
CREATE INDEX IF NOT EXISTS asord_cata_detl_no_pattern_idx ON asord_cata_detl (asord_no varchar_pattern_ops);

ALTER TABLE asord_marc ADD COLUMN asord_cata_no VARCHAR(40);
CREATE INDEX asord_marc_cata_idx ON asord_marc (asord_cata_no);

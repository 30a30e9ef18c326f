-- Copies.

CREATE TABLE indi_acct (
  marc_rec_no VARCHAR(20) NOT NULL,
  prop_no VARCHAR(40) NOT NULL,
  location VARCHAR(20),
  call_no VARCHAR(60),
  bar_code VARCHAR(40),
  book_stat_code VARCHAR(10),
  carrier_code VARCHAR(10),
  price VARCHAR(40),
  year VARCHAR(20),
  vol_peri VARCHAR(100),
  in_date VARCHAR(20),
  get_mode_code VARCHAR(10),
  attachment VARCHAR(100),
  remark VARCHAR(200),
  dis_location VARCHAR(20),
  CONSTRAINT PK_INDI_ACCT PRIMARY KEY (prop_no),
  CONSTRAINT INDI_BARCODE_IDX UNIQUE (bar_code),
  CONSTRAINT FK_ITEM_RE_MARC FOREIGN KEY (marc_rec_no) REFERENCES marc (marc_rec_no)
);
CREATE INDEX indi_acct_rec_idx ON indi_acct (marc_rec_no);

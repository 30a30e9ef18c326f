-- Copies: the suite's register of copies (indi_acct, one row per accession
-- number) and the circulation copy of the same item (item), which the
-- circulation module works with. Both belong to the database the whole
-- suite shares; the copy dialogs write them through plain statements and
-- the procedures of suitedb/procedures_copies.cpp.
--
-- location is a copy's first location and is never rewritten; dis_location
-- is where it is now. A copy accepted from an order carries its acceptance
-- batch (chk_batch_no); move_batch holds its retrospective or hand-over
-- batch. indi_opac_flag is "1" when the copy shows in the public catalogue;
-- a suite database without it is served too (g_blnHasOpacFlagCol).

CREATE TABLE indi_acct (
  prop_no           VARCHAR(40) NOT NULL,
  marc_rec_no       VARCHAR(20) NOT NULL,
  asord_no          VARCHAR(40),
  chk_batch_no      VARCHAR(40),
  price             NUMERIC(12,2),
  real_price        NUMERIC(12,2),
  location          VARCHAR(20),
  dis_location      VARCHAR(20),
  fund_src_code     VARCHAR(20),
  bala_flag         VARCHAR(2),
  bala_ysno         VARCHAR(2),
  call_no           VARCHAR(60),
  year              VARCHAR(20),
  vol_peri          VARCHAR(100),
  bar_code          VARCHAR(40),
  in_date           VARCHAR(20),
  book_stat_code    VARCHAR(10),
  rec_flag_upt_date VARCHAR(20),
  attachment        VARCHAR(100),
  resp_wkr          VARCHAR(20),
  remark            VARCHAR(255),
  carrier_code      VARCHAR(10),
  get_mode_code     VARCHAR(10),
  move_batch        VARCHAR(40),
  check_time        VARCHAR(20),
  shelf_no          VARCHAR(40),
  cur_loca          VARCHAR(20),
  batch_no          VARCHAR(40),
  pda_flag          VARCHAR(2),
  indi_opac_flag    VARCHAR(2),
  CONSTRAINT PK_INDI_ACCT PRIMARY KEY (prop_no),
  CONSTRAINT INDI_BARCODE_IDX UNIQUE (bar_code),
  CONSTRAINT FK_ITEM_RE_MARC FOREIGN KEY (marc_rec_no) REFERENCES marc (marc_rec_no)
);
CREATE INDEX indi_acct_rec_idx ON indi_acct (marc_rec_no);
CREATE INDEX indi_acct_chk_batch_idx ON indi_acct (chk_batch_no, marc_rec_no);

-- The circulation copy; its loan state (book_lend_flag "0" in the library)
-- and loan counts belong to circulation, and the copy writers leave them
-- alone once the row is there.
CREATE TABLE item (
  prop_no           VARCHAR(40) NOT NULL,
  marc_rec_no       VARCHAR(20),
  carrier_code      VARCHAR(10),
  location          VARCHAR(20),
  call_no           VARCHAR(60),
  bar_code          VARCHAR(40),
  book_stat_code    VARCHAR(10),
  book_lend_flag    VARCHAR(2),
  year              VARCHAR(20),
  vol_peri          VARCHAR(100),
  price             NUMERIC(12,2),
  in_date           VARCHAR(20),
  year_circ_times   INTEGER,
  total_circ_times  INTEGER,
  fst_use_date      VARCHAR(20),
  last_use_date     VARCHAR(20),
  rec_flag_upt_date VARCHAR(20),
  code01            VARCHAR(20),
  code02            VARCHAR(20),
  attachment        VARCHAR(100),
  reg_day           VARCHAR(20),
  resp_wkr          VARCHAR(20),
  cur_loca          VARCHAR(20),
  CONSTRAINT PK_ITEM PRIMARY KEY (prop_no),
  CONSTRAINT ITEM_BARCODE_IDX UNIQUE (bar_code)
);
CREATE INDEX item_rec_idx ON item (marc_rec_no);

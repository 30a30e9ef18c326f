-- The circulation copy of a copy (one row per accession number), as the
-- call-number browser reads it: the loan state and count. The copies'
-- scripts own this table; it is made here in their form, for them to extend,
-- when none of them has made it yet. The copy columns the browser reads are
-- added, when missing, by a step of the creation (suitedb/callnoschema.cpp).
CREATE TABLE IF NOT EXISTS item (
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
  price             VARCHAR(40),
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
  resp_wkr          VARCHAR(20)
);
-- Loan rows are read per record; no key is laid down here: the browser
-- lists every row of an accession number, and the copies' scripts settle it.
CREATE INDEX IF NOT EXISTS item_rec_idx ON item (marc_rec_no);
CREATE INDEX IF NOT EXISTS item_prop_idx ON item (prop_no);

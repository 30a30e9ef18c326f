-- What the copy dialogs read and write beside the copies themselves.
-- Each table may have been made already, in this form, by a script that
-- needed it first.

-- Retrospective-conversion batches, named by the cataloguer. Hand-over
-- documents (transfer_doc) share their name space in indi_acct.move_batch.
CREATE TABLE IF NOT EXISTS move_batch_lst (
  move_batch  VARCHAR(40) NOT NULL,
  create_date VARCHAR(20),
  CONSTRAINT PK_MOVE_BATCH_LST PRIMARY KEY (move_batch)
);

-- Hand-over documents between acquisitions, cataloguing and holdings: one
-- row per acceptance batch, record and hand-over batch, with its copy count.
CREATE TABLE IF NOT EXISTS transfer_doc (
  chk_batch_no    VARCHAR(40),
  marc_rec_no     VARCHAR(20),
  move_batch      VARCHAR(40),
  cata_flag       VARCHAR(2),
  store_flag      VARCHAR(2),
  cata_wkr        VARCHAR(20),
  store_wkr       VARCHAR(20),
  send_cata_date  VARCHAR(20),
  send_store_date VARCHAR(20),
  send_cata_wkr   VARCHAR(20),
  send_store_wkr  VARCHAR(20),
  print_card_flag VARCHAR(2),
  print_card_wkr  VARCHAR(20),
  copys           INTEGER,
  remark          VARCHAR(255)
);
CREATE INDEX IF NOT EXISTS transfer_doc_batch_idx ON transfer_doc (move_batch);
CREATE INDEX IF NOT EXISTS transfer_doc_rec_idx ON transfer_doc (chk_batch_no, marc_rec_no);

-- The acceptance of an order: per acceptance batch and record, the price
-- and the sets and volumes per set received.
CREATE TABLE IF NOT EXISTS order_check (
  chk_batch_no VARCHAR(40) NOT NULL,
  marc_rec_no  VARCHAR(20) NOT NULL,
  asord_no     VARCHAR(40),
  price        NUMERIC(12,2),
  chk_set_qty  INTEGER,
  chk_vol_qty  INTEGER,
  CONSTRAINT PK_ORDER_CHECK PRIMARY KEY (chk_batch_no, marc_rec_no)
);

-- Copies bought on a reader's request that arrived for relegation (the
-- copy's pda_flag is "1" while it has a row here).
CREATE TABLE IF NOT EXISTS relegate_arri_lst (
  prop_no     VARCHAR(40) NOT NULL,
  marc_rec_no VARCHAR(20),
  arri_date   VARCHAR(20),
  remark      VARCHAR(255)
);
CREATE INDEX IF NOT EXISTS relegate_arri_lst_prop_idx ON relegate_arri_lst (prop_no);

-- Copies on loan, one row per loan; lend_flag is the check value over the
-- row's data, renewed when the accession number changes.
CREATE TABLE IF NOT EXISTS lend_lst (
  lend_id       INTEGER NOT NULL,
  cert_id       VARCHAR(40),
  prop_no       VARCHAR(40),
  lend_date     VARCHAR(20),
  norm_ret_date VARCHAR(20),
  location      VARCHAR(20),
  lend_flag     VARCHAR(40),
  CONSTRAINT PK_LEND_LST PRIMARY KEY (lend_id)
);
CREATE INDEX IF NOT EXISTS lend_lst_prop_idx ON lend_lst (prop_no);

-- The four-corner code of a Chinese character; a character may have more
-- than one row, the first one counts.
CREATE TABLE IF NOT EXISTS four_corner (
  chn_char VARCHAR(4) NOT NULL,
  code     VARCHAR(10)
);
CREATE INDEX IF NOT EXISTS four_corner_char_idx ON four_corner (chn_char);

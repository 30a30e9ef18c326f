-- The hand-over archive: documents moved out of transfer_doc keep every
-- column, in the same order, so that a document moves back and forth
-- whole; the same key refuses a document restored over a current one.
CREATE TABLE IF NOT EXISTS transfer_doc_bak (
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
CREATE UNIQUE INDEX IF NOT EXISTS transfer_doc_bak_key ON transfer_doc_bak (chk_batch_no, marc_rec_no, move_batch);
CREATE INDEX IF NOT EXISTS transfer_doc_bak_batch_idx ON transfer_doc_bak (move_batch);

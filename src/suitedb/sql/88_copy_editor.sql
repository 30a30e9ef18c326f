-- The circulation, holdings and statistics tables of the suite that refer
-- to a copy by its accession number, as far as this program uses them: a
-- copy given a new accession number takes its rows along (holdings/
-- propnochange.cpp). Each has its own key and an index on the number; the
-- suite's modules add their other columns. Each table may have been made
-- already, in this form, by a script that needed it first.

-- Copies allocated to a location.
CREATE TABLE IF NOT EXISTS alloc_record (
  row_id  INTEGER NOT NULL,
  prop_no VARCHAR(40),
  CONSTRAINT PK_ALLOC_RECORD PRIMARY KEY (row_id)
);
CREATE INDEX IF NOT EXISTS alloc_record_prop_idx ON alloc_record (prop_no);

-- Copies sent back.
CREATE TABLE IF NOT EXISTS asback_log (
  row_id  INTEGER NOT NULL,
  prop_no VARCHAR(40),
  CONSTRAINT PK_ASBACK_LOG PRIMARY KEY (row_id)
);
CREATE INDEX IF NOT EXISTS asback_log_prop_idx ON asback_log (prop_no);

-- Use counts of a copy.
CREATE TABLE IF NOT EXISTS book_use_stat (
  row_id  INTEGER NOT NULL,
  prop_no VARCHAR(40),
  CONSTRAINT PK_BOOK_USE_STAT PRIMARY KEY (row_id)
);
CREATE INDEX IF NOT EXISTS book_use_stat_prop_idx ON book_use_stat (prop_no);

-- Copies counted as lost in a stocktaking.
CREATE TABLE IF NOT EXISTS count_lost_copy (
  row_id  INTEGER NOT NULL,
  prop_no VARCHAR(40),
  CONSTRAINT PK_COUNT_LOST_COPY PRIMARY KEY (row_id)
);
CREATE INDEX IF NOT EXISTS count_lost_copy_prop_idx ON count_lost_copy (prop_no);

-- Holdings actions on a copy.
CREATE TABLE IF NOT EXISTS deal_log (
  row_id  INTEGER NOT NULL,
  prop_no VARCHAR(40),
  CONSTRAINT PK_DEAL_LOG PRIMARY KEY (row_id)
);
CREATE INDEX IF NOT EXISTS deal_log_prop_idx ON deal_log (prop_no);

-- Overdue fines.
CREATE TABLE IF NOT EXISTS exceed_fine_lst (
  row_id  INTEGER NOT NULL,
  prop_no VARCHAR(40),
  CONSTRAINT PK_EXCEED_FINE_LST PRIMARY KEY (row_id)
);
CREATE INDEX IF NOT EXISTS exceed_fine_lst_prop_idx ON exceed_fine_lst (prop_no);

-- Copies moved between locations.
CREATE TABLE IF NOT EXISTS goto_detl (
  row_id  INTEGER NOT NULL,
  prop_no VARCHAR(40),
  CONSTRAINT PK_GOTO_DETL PRIMARY KEY (row_id)
);
CREATE INDEX IF NOT EXISTS goto_detl_prop_idx ON goto_detl (prop_no);

-- Inter-library loans.
CREATE TABLE IF NOT EXISTS inter_lib_lend_lst (
  row_id      INTEGER NOT NULL,
  lib_prop_no VARCHAR(40),
  CONSTRAINT PK_INTER_LIB_LEND_LST PRIMARY KEY (row_id)
);
CREATE INDEX IF NOT EXISTS inter_lib_lend_lst_prop_idx ON inter_lib_lend_lst (lib_prop_no);

-- Past loans.
CREATE TABLE IF NOT EXISTS lend_hist (
  row_id    INTEGER NOT NULL,
  prop_no_f VARCHAR(40),
  CONSTRAINT PK_LEND_HIST PRIMARY KEY (row_id)
);
CREATE INDEX IF NOT EXISTS lend_hist_prop_idx ON lend_hist (prop_no_f);

-- Past loans, archived.
CREATE TABLE IF NOT EXISTS lend_hist_bak (
  row_id    INTEGER NOT NULL,
  prop_no_f VARCHAR(40),
  CONSTRAINT PK_LEND_HIST_BAK PRIMARY KEY (row_id)
);
CREATE INDEX IF NOT EXISTS lend_hist_bak_prop_idx ON lend_hist_bak (prop_no_f);

-- Compensation for lost copies.
CREATE TABLE IF NOT EXISTS lost_recoup_lst (
  row_id  INTEGER NOT NULL,
  prop_no VARCHAR(40),
  CONSTRAINT PK_LOST_RECOUP_LST PRIMARY KEY (row_id)
);
CREATE INDEX IF NOT EXISTS lost_recoup_lst_prop_idx ON lost_recoup_lst (prop_no);

-- Bound serial issues.
CREATE TABLE IF NOT EXISTS peri_conn_doc (
  row_id  INTEGER NOT NULL,
  prop_no VARCHAR(40),
  CONSTRAINT PK_PERI_CONN_DOC PRIMARY KEY (row_id)
);
CREATE INDEX IF NOT EXISTS peri_conn_doc_prop_idx ON peri_conn_doc (prop_no);

-- Reservations that arrived.
CREATE TABLE IF NOT EXISTS preg_arri_lst (
  row_id  INTEGER NOT NULL,
  prop_no VARCHAR(40),
  CONSTRAINT PK_PREG_ARRI_LST PRIMARY KEY (row_id)
);
CREATE INDEX IF NOT EXISTS preg_arri_lst_prop_idx ON preg_arri_lst (prop_no);

-- A reader's use of a copy.
CREATE TABLE IF NOT EXISTS reader_book_stat (
  row_id  INTEGER NOT NULL,
  prop_no VARCHAR(40),
  CONSTRAINT PK_READER_BOOK_STAT PRIMARY KEY (row_id)
);
CREATE INDEX IF NOT EXISTS reader_book_stat_prop_idx ON reader_book_stat (prop_no);

-- Readers' offences.
CREATE TABLE IF NOT EXISTS reader_volt_lst (
  row_id  INTEGER NOT NULL,
  prop_no VARCHAR(40),
  CONSTRAINT PK_READER_VOLT_LST PRIMARY KEY (row_id)
);
CREATE INDEX IF NOT EXISTS reader_volt_lst_prop_idx ON reader_volt_lst (prop_no);

-- Copies waiting to be counted.
CREATE TABLE IF NOT EXISTS wait_count_lst (
  row_id  INTEGER NOT NULL,
  prop_no VARCHAR(40),
  CONSTRAINT PK_WAIT_COUNT_LST PRIMARY KEY (row_id)
);
CREATE INDEX IF NOT EXISTS wait_count_lst_prop_idx ON wait_count_lst (prop_no);

-- Copies waiting to be checked.
CREATE TABLE IF NOT EXISTS wait_check_count (
  row_id  INTEGER NOT NULL,
  prop_no VARCHAR(40),
  CONSTRAINT PK_WAIT_CHECK_COUNT PRIMARY KEY (row_id)
);
CREATE INDEX IF NOT EXISTS wait_check_count_prop_idx ON wait_check_count (prop_no);

-- A hand-over document has one row per acceptance batch, record and
-- hand-over batch: a copy moved to another record by two workstations at
-- once cannot give the target record two rows.
CREATE UNIQUE INDEX IF NOT EXISTS transfer_doc_key ON transfer_doc (chk_batch_no, marc_rec_no, move_batch);

-- Failed uploads to the union catalogue: one row per refused upload of a
-- record, written by the upload and listed or deleted per worker by the
-- main window's commands. The upload may make the table first, in this
-- form.
CREATE TABLE IF NOT EXISTS upload_err_lst (
  marc_rec_no VARCHAR(20) NOT NULL,
  db_name     VARCHAR(40),
  err_msg     VARCHAR(64),
  upload_date VARCHAR(20),
  wkr_no      VARCHAR(20)
);
CREATE INDEX IF NOT EXISTS upload_err_lst_wkr_idx ON upload_err_lst (wkr_no);

-- Uploads to the union catalogues: one row per accepted upload of a record
-- with the number the catalogue gave it; the failed ones are in
-- upload_err_lst, whose rows of a record go when an upload of it is
-- accepted.
CREATE TABLE IF NOT EXISTS upload_lst (
  marc_rec_no     VARCHAR(20) NOT NULL,
  uni_marc_rec_no VARCHAR(64),
  db_name         VARCHAR(40),
  upload_date     VARCHAR(20),
  wkr_no          VARCHAR(20)
);
CREATE INDEX IF NOT EXISTS upload_lst_marc_idx ON upload_lst (marc_rec_no);
CREATE INDEX IF NOT EXISTS upload_err_lst_marc_idx ON upload_err_lst (marc_rec_no);

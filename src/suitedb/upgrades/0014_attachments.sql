-- Accompanying material of a record's copies: one row per attachment,
-- addressed by its call number, name, location, carrier, standard number
-- and hand-over batch (no key column of its own). The dates are text
-- "yyyy-mm-dd hh:mm:ss", compared with a bare date by the query window.
CREATE TABLE IF NOT EXISTS attachment_lst (
  call_no       VARCHAR(60),
  attach_name   VARCHAR(100),
  attach_isbn   VARCHAR(60),
  attach_count  NUMERIC,
  location      VARCHAR(20),
  carrier_code  VARCHAR(10),
  remark        VARCHAR(510),
  move_batch    VARCHAR(40),
  marc_rec_no   VARCHAR(20),
  in_date       VARCHAR(20),
  upt_date      VARCHAR(20),
  wkr_no        VARCHAR(20)
);
CREATE INDEX IF NOT EXISTS attachment_lst_marc_idx ON attachment_lst (marc_rec_no);
CREATE INDEX IF NOT EXISTS attachment_lst_batch_idx ON attachment_lst (move_batch);
CREATE INDEX IF NOT EXISTS attachment_lst_in_date_idx ON attachment_lst (in_date);
CREATE INDEX IF NOT EXISTS attachment_lst_call_name_idx ON attachment_lst (call_no, attach_name);
-- The name query matches a prefix; SQLite's case-sensitive LIKE uses the
-- plain index, PostgreSQL only an index of the pattern operators.
-- only: sqlite
CREATE INDEX IF NOT EXISTS attachment_lst_name_idx ON attachment_lst (attach_name);
-- only: postgresql
CREATE INDEX IF NOT EXISTS attachment_lst_name_idx ON attachment_lst (attach_name varchar_pattern_ops);

-- One cover picture per ISBN key, the file's bytes unchanged.
CREATE TABLE IF NOT EXISTS cover_img (
  isbn       VARCHAR(40) NOT NULL,
  cover_img  ${BLOB},
  CONSTRAINT PK_COVER_IMG PRIMARY KEY (isbn)
);

-- The attachment dialog offers video discs first.
INSERT INTO carrier_code (carrier_code, carrier_name, code_use_flag)
SELECT '5', '视频光盘', '1'
WHERE NOT EXISTS (SELECT 1 FROM carrier_code WHERE carrier_name = '视频光盘' OR carrier_code = '5');

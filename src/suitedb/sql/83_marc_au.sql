-- Authority links: the bibliographic record (marc_rec_no) whose field
-- (the tag of the heading field) carries the heading of the authority
-- record au_marc_rec_no. A record links one authority record once.
-- link_serial numbers the links in the order they were written, so that
-- the links of a record read back in that order on both backends.
-- The table may have been made already, in this form, by a script that
-- needed it first.

CREATE TABLE IF NOT EXISTS marc_au (
  marc_rec_no    VARCHAR(20) NOT NULL,
  au_marc_rec_no VARCHAR(20) NOT NULL,
  field          VARCHAR(10),
  link_serial    INTEGER NOT NULL,
  CONSTRAINT PK_MARC_AU PRIMARY KEY (marc_rec_no, au_marc_rec_no)
);
-- The records linked to an authority record, in order; the next serial.
CREATE INDEX IF NOT EXISTS marc_au_au_idx ON marc_au (au_marc_rec_no, link_serial);
CREATE INDEX IF NOT EXISTS marc_au_serial_idx ON marc_au (link_serial);

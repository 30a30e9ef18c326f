-- The publisher table: press_code is the ISBN's group and publisher prefix
-- as the ISBN is hyphenated ("7-5600"); the place, name and the country and
-- area codes are what the editor writes into a record from its ISBN. The
-- publisher windows keep it. A code may name more than one publisher. The
-- table may have been made already, in this form, by a script that needed
-- it first.

CREATE TABLE IF NOT EXISTS press (
  press_code    VARCHAR(20) NOT NULL,
  press_name    VARCHAR(200),
  press_address VARCHAR(100),
  country_code  VARCHAR(10),
  area_code     VARCHAR(10)
);
CREATE INDEX IF NOT EXISTS press_code_idx ON press (press_code);

-- The responsibility-name lookup reads the authority keys of every index
-- group at once: an index led by the key serves it.
CREATE INDEX IF NOT EXISTS au_marc_idx_key_idx ON au_marc_idx (marc_idx_cont, au_marc_rec_no);

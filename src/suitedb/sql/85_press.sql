-- The publisher table: press_code is the ISBN's group and publisher prefix
-- as the ISBN is hyphenated ("7-5600"); the place, name and the country and
-- area codes are what the editor writes into a record from its ISBN. The
-- publisher windows keep it. A code may name more than one publisher; the
-- code and the name together name one row, and the key keeps them so for
-- every workstation (a second row of one pair would go with the first at
-- its delete). Every column is text, the date "yyyy-mm-dd" too.

CREATE TABLE IF NOT EXISTS press (
  press_code     VARCHAR(20) NOT NULL,
  press_name     VARCHAR(200) NOT NULL,
  press_address  VARCHAR(100),
  press_postcode VARCHAR(10),
  press_tele     VARCHAR(20),
  press_fax      VARCHAR(20),
  press_ftp      VARCHAR(50),
  url            VARCHAR(50),
  press_email    VARCHAR(50),
  cont_address   VARCHAR(50),
  reg_date       VARCHAR(10),
  country_code   VARCHAR(10),
  area_code      VARCHAR(10),
  remark         VARCHAR(255),
  CONSTRAINT PK_PRESS PRIMARY KEY (press_code, press_name)
);
CREATE INDEX IF NOT EXISTS press_code_idx ON press (press_code);

-- The responsibility-name lookup reads the authority keys of every index
-- group at once: an index led by the key serves it.
CREATE INDEX IF NOT EXISTS au_marc_idx_key_idx ON au_marc_idx (marc_idx_cont, au_marc_rec_no);

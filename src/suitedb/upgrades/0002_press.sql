-- The publisher table takes the publisher windows' columns, and the code
-- and the name together become its key, so that no workstation can make a
-- second row of one pair (it would go with the first at its delete). Rows
-- of one pair become one; a row without a name keeps one blank for it, as
-- the windows store an empty value. The table is made anew: SQLite cannot
-- add a key to a table that exists.

CREATE TABLE press_upgraded (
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
INSERT INTO press_upgraded (press_code, press_name, press_address, country_code, area_code)
  SELECT press_code, coalesce(press_name, ' '), max(press_address), max(country_code),
         max(area_code)
  FROM press GROUP BY press_code, coalesce(press_name, ' ');
DROP TABLE press;
ALTER TABLE press_upgraded RENAME TO press;
CREATE INDEX press_code_idx ON press (press_code);

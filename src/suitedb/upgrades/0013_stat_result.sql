-- History reports: one head row per report kept from the grid report window
-- (its number of ten digits with leading zeros, the server's date and time,
-- the kind of report, the sequence and simple-print switches, the texts of
-- its seven boxes and its column and row counts) and one detail row per
-- grid row (detail 1 the titles the report was opened with, then the rows,
-- each the visible cells joined by "|+|"). The head's key refuses a number
-- a second workstation took meanwhile, so the saving one draws again.

CREATE TABLE IF NOT EXISTS stat_result (
  result_no   VARCHAR(10) NOT NULL,
  datetime    VARCHAR(19),
  app         VARCHAR(255),
  addorder    INTEGER,
  simpleprint INTEGER,
  label0      TEXT,
  label1      TEXT,
  label2      TEXT,
  label3      TEXT,
  label4      TEXT,
  label5      TEXT,
  label6      TEXT,
  colcount    INTEGER,
  rowcount    INTEGER,
  CONSTRAINT PK_STAT_RESULT PRIMARY KEY (result_no)
);

CREATE TABLE IF NOT EXISTS stat_result_detl (
  result_no VARCHAR(10) NOT NULL,
  detl_no   INTEGER NOT NULL,
  detl_text TEXT,
  CONSTRAINT PK_STAT_RESULT_DETL PRIMARY KEY (result_no, detl_no)
);

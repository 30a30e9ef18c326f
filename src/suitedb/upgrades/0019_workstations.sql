-- Several workstations at once, jobs stopped and run again, answers lost.
--
-- commit_mark: one row a running program; a job writes a fresh token into
-- it inside each transaction it commits, so that after a commit whose
-- answer was lost (the connection cut) the program, connected again,
-- finds out whether that transaction stood.
CREATE TABLE commit_mark (
  mark_key   VARCHAR(32) NOT NULL,
  mark_token VARCHAR(32),
  CONSTRAINT PK_COMMIT_MARK PRIMARY KEY (mark_key)
);

-- marc_content_key: a record brought in from a file, by the key of its
-- content as the file held it (rec_kind '0' accepted into the catalogue,
-- '1' imported into the acquisition pool), so that the same file brought
-- in again is recognised. A row whose record is gone counts for nothing.
CREATE TABLE marc_content_key (
  rec_kind    VARCHAR(1) NOT NULL,
  content_key VARCHAR(64) NOT NULL,
  marc_rec_no VARCHAR(20) NOT NULL,
  CONSTRAINT PK_MARC_CONTENT_KEY PRIMARY KEY (rec_kind, content_key, marc_rec_no)
);
CREATE INDEX marc_content_key_rec_idx ON marc_content_key (marc_rec_no);

-- number_proposal: the last accession number or barcode the copy dialogs
-- proposed, per form of number (its kind, the text before its digits and
-- their count), so that no two workstations are offered the same one.
CREATE TABLE number_proposal (
  draw_form VARCHAR(100) NOT NULL,
  last_no   VARCHAR(60),
  CONSTRAINT PK_NUMBER_PROPOSAL PRIMARY KEY (draw_form)
);

-- Worker passwords are stored salted and slow (PBKDF2), a text longer
-- than the 32 digits of an MD5 digest. SQLite keeps no length it would
-- check, but the declared size is what the database layer reports, so its
-- table is made anew in the wider form.
-- only: postgresql
ALTER TABLE lib_worker ALTER COLUMN password TYPE VARCHAR(128);

-- only: sqlite
CREATE TABLE lib_worker_upgraded (
  wkr_no VARCHAR(20) NOT NULL,
  wkr_name VARCHAR(40),
  password VARCHAR(128),
  wkr_flag VARCHAR(1) DEFAULT '1',
  code2 VARCHAR(1) DEFAULT '0',
  wkr_email VARCHAR(100),
  wkr_tele VARCHAR(40),
  catalog_level VARCHAR(1),
  CONSTRAINT PK_LIB_WORKER PRIMARY KEY (wkr_no)
);

-- only: sqlite
INSERT INTO lib_worker_upgraded (wkr_no, wkr_name, password, wkr_flag, code2, wkr_email,
                                 wkr_tele, catalog_level)
  SELECT wkr_no, wkr_name, password, wkr_flag, code2, wkr_email, wkr_tele, catalog_level
    FROM lib_worker;

-- only: sqlite
DROP TABLE lib_worker;

-- only: sqlite
ALTER TABLE lib_worker_upgraded RENAME TO lib_worker;

-- The three record stores: heads, data rows (three pieces of the record's
-- ISO 2709 text per row, numbered by data_serial) and index rows.

CREATE TABLE marc (
  marc_rec_no VARCHAR(20) NOT NULL,
  marc_type VARCHAR(10),
  doc_type_code VARCHAR(10),
  lang_code VARCHAR(10),
  country_code VARCHAR(10),
  marc_use_flag VARCHAR(2),
  cata_oper VARCHAR(20),
  cata_date VARCHAR(20),
  create_oper VARCHAR(20),
  create_date VARCHAR(20),
  opac_flag VARCHAR(2),
  catalog_level VARCHAR(2),
  pub_year VARCHAR(20),
  m_call_no VARCHAR(40),
  m_title VARCHAR(100),
  m_author VARCHAR(100),
  m_publisher VARCHAR(100),
  m_pub_year VARCHAR(20),
  m_isbn VARCHAR(40),
  CONSTRAINT PK_MARC PRIMARY KEY (marc_rec_no)
);

CREATE TABLE marc_data (
  marc_rec_no VARCHAR(20) NOT NULL,
  data_serial INTEGER NOT NULL,
  marc01 ${MARC_PIECE},
  marc02 ${MARC_PIECE},
  marc03 ${MARC_PIECE},
  CONSTRAINT PK_MARC_DATA PRIMARY KEY (marc_rec_no, data_serial),
  CONSTRAINT FK_BIB_DATA_RE_MARC FOREIGN KEY (marc_rec_no) REFERENCES marc (marc_rec_no)
);

CREATE TABLE marc_idx (
  marc_rec_no VARCHAR(20) NOT NULL,
  marc_idx_grp VARCHAR(10) NOT NULL,
  marc_data_code VARCHAR(10) NOT NULL,
  marc_idx_cont VARCHAR(60) NOT NULL,
  CONSTRAINT PK_MARC_IDX PRIMARY KEY (marc_rec_no, marc_idx_grp, marc_data_code, marc_idx_cont),
  CONSTRAINT FK_BIB_IDX_RE_MARC FOREIGN KEY (marc_rec_no) REFERENCES marc (marc_rec_no)
);
-- The search reads its record numbers from the key index alone.
CREATE INDEX marc_idx_cont_idx ON marc_idx (marc_idx_grp, marc_idx_cont, marc_rec_no);

CREATE TABLE asord_marc (
  asord_marc_rec_no VARCHAR(20) NOT NULL,
  marc_type VARCHAR(10),
  doc_type_code VARCHAR(10),
  lang_code VARCHAR(10),
  country_code VARCHAR(10),
  asord_flag1 VARCHAR(20),
  asord_flag2 VARCHAR(20),
  m_call_no VARCHAR(40),
  m_title VARCHAR(100),
  m_author VARCHAR(100),
  m_publisher VARCHAR(100),
  m_pub_year VARCHAR(20),
  m_isbn VARCHAR(40),
  CONSTRAINT PK_ASORD_MARC PRIMARY KEY (asord_marc_rec_no)
);

CREATE TABLE asord_marc_data (
  asord_marc_rec_no VARCHAR(20) NOT NULL,
  data_serial INTEGER NOT NULL,
  asord_marc01 ${MARC_PIECE},
  asord_marc02 ${MARC_PIECE},
  asord_marc03 ${MARC_PIECE},
  CONSTRAINT PK_ASORD_MARC_DATA PRIMARY KEY (asord_marc_rec_no, data_serial),
  CONSTRAINT FK_POOL_DATA_RE_MARC FOREIGN KEY (asord_marc_rec_no) REFERENCES asord_marc (asord_marc_rec_no)
);

CREATE TABLE asord_marc_idx (
  asord_marc_rec_no VARCHAR(20) NOT NULL,
  marc_idx_grp VARCHAR(10) NOT NULL,
  marc_data_code VARCHAR(10) NOT NULL,
  marc_idx_cont VARCHAR(60) NOT NULL,
  CONSTRAINT PK_ASORD_MARC_IDX PRIMARY KEY (asord_marc_rec_no, marc_idx_grp, marc_data_code, marc_idx_cont),
  CONSTRAINT FK_POOL_IDX_RE_MARC FOREIGN KEY (asord_marc_rec_no) REFERENCES asord_marc (asord_marc_rec_no)
);
-- The search reads its record numbers from the key index alone.
CREATE INDEX asord_marc_idx_cont_idx ON asord_marc_idx (marc_idx_grp, marc_idx_cont, asord_marc_rec_no);

CREATE TABLE au_marc (
  au_marc_rec_no VARCHAR(20) NOT NULL,
  marc_type VARCHAR(10),
  doc_type_code VARCHAR(10),
  lang_code VARCHAR(10),
  country_code VARCHAR(10),
  marc_use_flag VARCHAR(2),
  cata_oper VARCHAR(20),
  cata_date VARCHAR(20),
  m_classno VARCHAR(40),
  m_heading VARCHAR(80),
  m_see VARCHAR(40),
  m_seealso VARCHAR(40),
  CONSTRAINT PK_AU_MARC PRIMARY KEY (au_marc_rec_no)
);

CREATE TABLE au_marc_data (
  au_marc_rec_no VARCHAR(20) NOT NULL,
  data_serial INTEGER NOT NULL,
  au_marc_01 ${MARC_PIECE},
  au_marc_02 ${MARC_PIECE},
  au_marc_03 ${MARC_PIECE},
  CONSTRAINT PK_AU_MARC_DATA PRIMARY KEY (au_marc_rec_no, data_serial),
  CONSTRAINT FK_AU_DATA_RE_MARC FOREIGN KEY (au_marc_rec_no) REFERENCES au_marc (au_marc_rec_no)
);

CREATE TABLE au_marc_idx (
  au_marc_rec_no VARCHAR(20) NOT NULL,
  marc_idx_grp VARCHAR(10) NOT NULL,
  marc_data_code VARCHAR(10) NOT NULL,
  marc_idx_cont VARCHAR(60) NOT NULL,
  CONSTRAINT PK_AU_MARC_IDX PRIMARY KEY (au_marc_rec_no, marc_idx_grp, marc_data_code, marc_idx_cont),
  CONSTRAINT FK_AU_IDX_RE_MARC FOREIGN KEY (au_marc_rec_no) REFERENCES au_marc (au_marc_rec_no)
);
-- The search reads its record numbers from the key index alone.
CREATE INDEX au_marc_idx_cont_idx ON au_marc_idx (marc_idx_grp, marc_idx_cont, au_marc_rec_no);

CREATE TABLE lc_class (
  marc_rec_no VARCHAR(20) NOT NULL,
  lc VARCHAR(100),
  cls VARCHAR(10),
  value NUMERIC(12,4)
);
CREATE INDEX lc_class_rec_idx ON lc_class (marc_rec_no);

-- Record numbers: one row per kind, drawn by the SP_reg_*_number procedures.
CREATE TABLE number_drawer (
  drawer VARCHAR(20) NOT NULL,
  last_no BIGINT NOT NULL,
  CONSTRAINT PK_NUMBER_DRAWER PRIMARY KEY (drawer)
);
INSERT INTO number_drawer (drawer, last_no) VALUES ('marc', 0), ('asord_marc', 0), ('au_marc', 0);

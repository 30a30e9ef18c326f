-- Workers and their module rights. The first worker and its password are
-- written when the database is created, never here.

CREATE TABLE lib_worker (
  wkr_no VARCHAR(20) NOT NULL,
  wkr_name VARCHAR(40),
  password VARCHAR(64),
  wkr_flag VARCHAR(1) DEFAULT '1',
  code2 VARCHAR(1) DEFAULT '0',
  wkr_email VARCHAR(100),
  wkr_tele VARCHAR(40),
  catalog_level VARCHAR(1),
  CONSTRAINT PK_LIB_WORKER PRIMARY KEY (wkr_no)
);

CREATE TABLE user_auth_lst (
  wkr_no VARCHAR(20) NOT NULL,
  modu_code VARCHAR(10) NOT NULL,
  CONSTRAINT PK_USER_AUTH_LST PRIMARY KEY (wkr_no, modu_code)
);

-- Login: the run of wrong passwords per worker, the computers a worker may
-- use and the location of each computer.

CREATE TABLE login_log (
  wkr_no VARCHAR(20) NOT NULL,
  error_count INTEGER DEFAULT 0,
  limit_login_time VARCHAR(19),
  CONSTRAINT PK_LOGIN_LOG PRIMARY KEY (wkr_no)
);

CREATE TABLE user_comp_lst (
  wkr_no VARCHAR(20) NOT NULL,
  comp_name VARCHAR(64) NOT NULL,
  CONSTRAINT PK_USER_COMP_LST PRIMARY KEY (wkr_no, comp_name)
);

CREATE TABLE loca_comp_lst (
  comp_name VARCHAR(64) NOT NULL,
  location VARCHAR(10),
  CONSTRAINT PK_LOCA_COMP_LST PRIMARY KEY (comp_name)
);

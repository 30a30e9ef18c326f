-- Operation log and workload counters.

CREATE TABLE log_detl (
  log_type VARCHAR(10),
  log_date VARCHAR(10),
  log_time VARCHAR(8),
  wkr_no VARCHAR(20),
  computer VARCHAR(60),
  location_name VARCHAR(100),
  marc_rec_no VARCHAR(20),
  prop_no VARCHAR(40),
  cert_no VARCHAR(40),
  data1 VARCHAR(400),
  data2 VARCHAR(400),
  data3 VARCHAR(400)
);
CREATE INDEX log_detl_date_idx ON log_detl (log_date, log_type);

CREATE TABLE wkr_job_qty (
  job_type VARCHAR(10) NOT NULL,
  wkr_no VARCHAR(20) NOT NULL,
  job_date VARCHAR(10) NOT NULL,
  kind INTEGER NOT NULL,
  volume INTEGER NOT NULL,
  amount NUMERIC(14,2) NOT NULL,
  CONSTRAINT PK_WKR_JOB_QTY PRIMARY KEY (job_type, wkr_no, job_date)
);

-- The operation log and the workload counters as the statistics windows
-- read them: the log's certificate column and the counters' worker and day
-- columns take the suite's names (the key follows the columns); the log is
-- searched by date and time, by type and by worker, the counters by worker
-- and day.
ALTER TABLE log_detl RENAME COLUMN cert_no TO cert_id;
ALTER TABLE wkr_job_qty RENAME COLUMN wkr_no TO wkr_no_f;
ALTER TABLE wkr_job_qty RENAME COLUMN job_date TO oper_date;
DROP INDEX IF EXISTS log_detl_date_idx;
CREATE INDEX IF NOT EXISTS log_detl_date_time_idx ON log_detl (log_date, log_time);
CREATE INDEX IF NOT EXISTS log_detl_type_idx ON log_detl (log_type);
CREATE INDEX IF NOT EXISTS log_detl_wkr_idx ON log_detl (wkr_no, log_date, log_time);
CREATE INDEX IF NOT EXISTS wkr_job_qty_wkr_idx ON wkr_job_qty (wkr_no_f, oper_date);

-- Operation types and job types. The codes are text: their first digit is
-- the business area, read with SUBSTR and LIKE. A data caption names what
-- the writer puts into data1-data3; an empty one means the value is unused.
CREATE TABLE IF NOT EXISTS log_type (
  log_type   VARCHAR(10) NOT NULL,
  log_name   VARCHAR(60),
  data_name1 VARCHAR(40),
  data_name2 VARCHAR(40),
  data_name3 VARCHAR(40),
  CONSTRAINT PK_LOG_TYPE PRIMARY KEY (log_type)
);
INSERT INTO log_type (log_type, log_name, data_name1, data_name2, data_name3) VALUES
  ('10004', '订购验收', '', '', ''),
  ('10010', '验收转编目', '', '', ''),
  ('10012', '交接清单', '', '', ''),
  ('20001', '书目审校', '', '', ''),
  ('20002', '规范审校', '', '', ''),
  ('20003', '书目套录', '', '', ''),
  ('20004', '规范套录', '', '', ''),
  ('20005', '书目保存', '说明', '', ''),
  ('20006', '馆藏修改', '原记录号', '', '册数'),
  ('20007', '馆藏新增', '', '', ''),
  ('20008', '馆藏删除', '', '', ''),
  ('20009', '卡片打印', '', '', ''),
  ('20010', '书标打印', '', '', '份数'),
  ('20011', '索书号新增', '索书号', '', ''),
  ('20012', '外部数据转入', '', '批次', '条数'),
  ('20013', '转入批次删除', '', '批次', ''),
  ('20014', '记录合并', '另一记录号', '', ''),
  ('20015', '联合编目上传', '', '', ''),
  ('20016', 'Z39.50下载', '题名', '', ''),
  ('20017', '书目删除', '', '', ''),
  ('20018', '索书号修改', '索书号', '原索书号', ''),
  ('20019', '索书号删除', '索书号', '', ''),
  ('20020', 'MARC信息批处理', '批处理', '交接批次', ''),
  ('60042', '登录', '模块', '说明', ''),
  ('60043', '退出', '模块', '', '');

CREATE TABLE IF NOT EXISTS job_type (
  job_type VARCHAR(10) NOT NULL,
  job_name VARCHAR(60),
  CONSTRAINT PK_JOB_TYPE PRIMARY KEY (job_type)
);
INSERT INTO job_type (job_type, job_name) VALUES
  ('104', '订购验收'),
  ('110', '验收转编目'),
  ('112', '交接清单'),
  ('201', '书目审校'),
  ('202', '规范审校'),
  ('203', '书目套录'),
  ('204', '规范套录'),
  ('205', '书目保存'),
  ('206', '馆藏修改'),
  ('207', '馆藏新增'),
  ('208', '馆藏删除'),
  ('209', '卡片打印'),
  ('210', '书标打印'),
  ('211', '索书号新增'),
  ('212', '外部数据转入'),
  ('213', '转入批次删除'),
  ('214', '记录合并'),
  ('215', '联合编目上传'),
  ('216', 'Z39.50下载'),
  ('217', '书目删除'),
  ('218', '索书号修改'),
  ('219', '索书号删除');

-- The circulation system's readers and their certificates (a reader may
-- hold several; the first by cert_flag, newest first, is the current one).
CREATE TABLE IF NOT EXISTS reader (
  cert_id        VARCHAR(40) NOT NULL,
  name           VARCHAR(60),
  redr_type_code VARCHAR(10),
  dept           VARCHAR(100),
  code01         VARCHAR(40),
  r_dep_id       VARCHAR(20),
  CONSTRAINT PK_READER PRIMARY KEY (cert_id)
);
CREATE TABLE IF NOT EXISTS reader_cert (
  cert_id      VARCHAR(40) NOT NULL,
  redr_cert_id VARCHAR(40) NOT NULL,
  cert_flag    VARCHAR(2),
  oper_date    VARCHAR(20),
  CONSTRAINT PK_READER_CERT PRIMARY KEY (redr_cert_id),
  CONSTRAINT FK_READER_CERT_RE_READER FOREIGN KEY (cert_id) REFERENCES reader (cert_id)
);
CREATE INDEX IF NOT EXISTS reader_cert_cert_idx ON reader_cert (cert_id);

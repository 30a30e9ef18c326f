-- System parameters: the number of a parameter is the leading number of its
-- code. Number 14 holds "institution code,union-catalogue library code".
-- A new database starts safe: five wrong passwords in a row lock a worker
-- out for five minutes (70, 71), and a password has at least eight
-- characters (73).

CREATE TABLE sys_comm_para (
  sys_para_code VARCHAR(10) NOT NULL,
  sys_para_name VARCHAR(100),
  sys_para_value VARCHAR(400),
  CONSTRAINT PK_SYS_COMM_PARA PRIMARY KEY (sys_para_code)
);

INSERT INTO sys_comm_para (sys_para_code, sys_para_name, sys_para_value) VALUES
  ('1', '图书馆名称', '图书馆'),
  ('2', '服务器网址', 'http://127.0.0.1'),
  ('13', '默认分类法', '中图法'),
  ('14', '机构代码,联合目录馆代码', '000000,0000000000'),
  ('15', '是否写入索书号字段', '1'),
  ('18', 'CNMARC索书号字段', '905d'),
  ('19', 'USMARC索书号字段', '090a'),
  ('20', '索书号分隔符', '/'),
  ('47', '是否限定工作人员的馆藏地', '0'),
  ('70', '口令错误锁定时间(分钟)', '5'),
  ('71', '锁定前允许的口令错误次数', '5'),
  ('72', '重新输入口令的间隔(小时)', '0'),
  ('73', '口令策略', '00008'),
  ('74', '口令是否以MD5存储', '1'),
  ('99', '客户端版本', '5.6.10');

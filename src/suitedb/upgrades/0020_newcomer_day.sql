-- The log types that work spaces write, so that the log search shows those
-- rows: the search joins every row with its type. The record-by-record
-- edits of a work space are logged as MARC information batches; their
-- third value says what was done. And the question after a damaged record
-- of a file, asked with reading on as its default, and the refusal of a
-- record that fails its check when it is saved (not uploaded).
INSERT INTO log_type (log_type, log_name, data_name1, data_name2, data_name3) VALUES
  ('20021', '工作区新建', '工作区', '', ''),
  ('20024', '工作区记录转入', '工作区', '', '') ON CONFLICT DO NOTHING;
UPDATE log_type SET data_name3 = '处理' WHERE log_type = '20020';
INSERT INTO msg_mst (msg_id, msg_content) VALUES
  ('SBM003', '文件中有格式错误的记录，已写入日志。\N是否继续读取？'),
  ('EBM019', '记录检查未通过，不能保存！') ON CONFLICT DO NOTHING;

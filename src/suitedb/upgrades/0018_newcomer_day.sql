-- The question after a damaged record of a file, asked with reading on as
-- its default.
INSERT INTO msg_mst (msg_id, msg_content) VALUES
  ('SBM003', '文件中有格式错误的记录，已写入日志。\N是否继续读取？') ON CONFLICT DO NOTHING;

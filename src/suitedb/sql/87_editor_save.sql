-- Messages of saving an edited record.

INSERT INTO msg_mst (msg_id, msg_content) VALUES
  ('EBM013', '该记录已审校，只能用审校保存！'),
  ('WBM003', '该记录尚无索书号，是否继续审校保存？');

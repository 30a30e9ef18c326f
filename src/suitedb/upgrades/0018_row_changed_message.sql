-- The message of an update or delete that finds its row gone: another
-- workstation changed or deleted it since it was read (blnRowsTouched).
INSERT INTO msg_mst (msg_id, msg_content)
VALUES ('ECM013', '该记录已被他人修改或删除，请重新读取。');

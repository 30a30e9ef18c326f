-- System parameter 13 names the default classification scheme by its id
-- (classifica_code.cls_id), as the windows that start on it look it up;
-- the first databases were given the scheme's name instead, so none of
-- them started on a scheme. A value that is some scheme's name and no
-- scheme's id becomes that scheme's id; any other value is left as the
-- site set it.
UPDATE sys_comm_para
   SET sys_para_value = (SELECT min(cls_id) FROM classifica_code
                          WHERE cls_name = sys_comm_para.sys_para_value)
 WHERE sys_para_code = '13'
   AND sys_para_value IN (SELECT cls_name FROM classifica_code)
   AND sys_para_value NOT IN (SELECT cls_id FROM classifica_code);

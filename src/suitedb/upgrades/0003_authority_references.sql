-- The references of the authority formats become two index groups: see
-- references (4XX) stay in 03, see-also references (5XX) go to 04, so that
-- rows 1 to 4 of the groups are heading, see, see also and class number.
-- Stored index rows of 5XX fields move with them.

UPDATE marc_idx_para SET marc_field = '400a,410a,415a,420a,430a,440a,450a'
  WHERE marc_type_id = '2' AND use_type = '0' AND marc_idx_grp = '03';
INSERT INTO marc_idx_para VALUES
  ('2', '0', '04', '相关参照', '1', '500a,510a,515a,520a,530a,540a,550a');
UPDATE marc_idx_para SET marc_field = '400a,410a,411a,430a,450a,451a'
  WHERE marc_type_id = '3' AND use_type = '0' AND marc_idx_grp = '03';
INSERT INTO marc_idx_para VALUES
  ('3', '0', '04', '相关参照', '1', '500a,510a,511a,530a,550a,551a');
UPDATE au_marc_idx SET marc_idx_grp = '04'
  WHERE marc_idx_grp = '03' AND marc_data_code LIKE '5%';

-- The duplicate check takes a strategy's values from the display item of
-- the strategy's code and searches the index group of the same code, so a
-- shipped strategy needs both under one code holding the same fields.
-- Publishers (display item 09, index group 08) and editions (display item
-- 06, no index group) have no such code among the rows display texts read
-- by position: they get codes of their own here, after those rows.

INSERT INTO marc_idx_para VALUES
  ('0', '0', '14', '出版者', '0', '210c'),
  ('0', '0', '15', '版本', '0', '205a'),
  ('1', '0', '14', '出版者', '0', '260b,264b'),
  ('1', '0', '15', '版本', '0', '250a'),
  ('0', '1', '14', '出版者', '0', '210c'),
  ('0', '1', '15', '版本', '0', '205a'),
  ('1', '1', '14', '出版者', '0', '260b,264b'),
  ('1', '1', '15', '版本', '0', '250a');

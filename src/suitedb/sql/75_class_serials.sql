-- Class serials and call numbers: the highest book number handed out per
-- class, and the call numbers of the records. Both are searched by prefix
-- (LIKE 'TP3%'): PostgreSQL databases use the C collation and SQLite runs
-- with case-sensitive LIKE, so plain indexes serve those searches.
-- Either table may have been made already, in this form, by a script that
-- needed it first.

CREATE TABLE IF NOT EXISTS max_class_serial (
  grp_code      VARCHAR(10) NOT NULL,
  doc_type_code VARCHAR(4) NOT NULL,
  cls_id        VARCHAR(4) NOT NULL,
  cls_no        VARCHAR(20) NOT NULL,
  class_prefix  VARCHAR(2),
  max_serial    VARCHAR(20),
  postfix       VARCHAR(10),
  CONSTRAINT PK_MAX_CLASS_SERIAL PRIMARY KEY (grp_code, doc_type_code, cls_id, cls_no)
);
CREATE INDEX IF NOT EXISTS max_class_serial_cls_idx ON max_class_serial (cls_no);

-- Copies refer to a call number by its text; the procedures refuse to
-- delete one a copy carries, so no foreign key binds the copy writers.
-- val1 .. val6 belong to the procedures: 0 when a number is added.
CREATE TABLE IF NOT EXISTS call_no_lst (
  call_no        VARCHAR(60) NOT NULL,
  cls_id         VARCHAR(4),
  lend_grd       VARCHAR(4),
  circ_type_code VARCHAR(4),
  marc_rec_no    VARCHAR(20),
  val1           INTEGER,
  val2           INTEGER,
  val3           INTEGER,
  val4           INTEGER,
  val5           INTEGER,
  val6           INTEGER,
  CONSTRAINT PK_CALL_NO_LST PRIMARY KEY (call_no)
);
CREATE INDEX IF NOT EXISTS call_no_lst_rec_idx ON call_no_lst (marc_rec_no);

-- Renaming and deleting a call number look for the copies carrying it.
CREATE INDEX IF NOT EXISTS indi_acct_call_idx ON indi_acct (call_no);

-- The copy dialogs draw serials for the groups "01" to "19" by their keys;
-- a group with any other code could never be drawn.
DELETE FROM cls_group WHERE grp_code IN ('A', 'B', 'I', 'K', 'T');
INSERT INTO cls_group (grp_code, grp_name) VALUES
  ('01', '第一组'), ('02', '第二组'), ('03', '第三组'), ('04', '第四组'),
  ('05', '第五组'), ('06', '第六组'), ('07', '第七组'), ('08', '第八组'),
  ('09', '第九组'), ('10', '第十组'), ('11', '第十一组'), ('12', '第十二组'),
  ('13', '第十三组'), ('14', '第十四组'), ('15', '第十五组'), ('16', '第十六组'),
  ('17', '第十七组'), ('18', '第十八组'), ('19', '第十九组')
ON CONFLICT DO NOTHING;

-- Shown when a class maximum is stored from a value that another
-- workstation has changed since it was read.
INSERT INTO msg_mst (msg_id, msg_content) VALUES
  ('EBM750', '该分类的种次号已被他人取用，最大号已改变，请重新取号！');

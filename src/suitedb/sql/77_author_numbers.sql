-- Author numbers: the tables a book number is formed from, read only. Their
-- contents are the library's own; the rows below are a small hand-made set
-- that gives every rule of the author number something to find (a compound
-- surname, a surname with two readings, extension rows of both name types,
-- stroke marks, a run of Cutter entries), for a new installation to start
-- from until the library loads its tables.
--
-- Every look-up is an equality or a prefix LIKE on the first column:
-- PostgreSQL uses a plain index for a prefix only under the C collation, so
-- the LIKE columns also get a pattern index there.

CREATE TABLE auth_char (
  chn_char VARCHAR(4) NOT NULL,
  code_num VARCHAR(10),
  fufen_no VARCHAR(10),
  pinyin   VARCHAR(20),
  top_py   VARCHAR(20),
  btm_py   VARCHAR(20)
);
CREATE INDEX auth_char_chn_idx ON auth_char (chn_char);

-- only: postgresql
CREATE INDEX auth_char_chn_pat_idx ON auth_char (chn_char varchar_pattern_ops);

CREATE TABLE auth_fufen (
  fufen_no VARCHAR(10) NOT NULL,
  nametype VARCHAR(2),
  inial    VARCHAR(2),
  num      VARCHAR(10)
);
CREATE INDEX auth_fufen_key_idx ON auth_fufen (fufen_no, nametype, inial);

CREATE TABLE auth_code (
  chn_char VARCHAR(4) NOT NULL,
  code_num VARCHAR(10),
  top_py   VARCHAR(20),
  btm_py   VARCHAR(20)
);
CREATE INDEX auth_code_chn_idx ON auth_code (chn_char);

-- "character" is a keyword of SQL: quoted wherever it is named.
CREATE TABLE auth_hy_code (
  "character" VARCHAR(4) NOT NULL,
  code        VARCHAR(20)
);
CREATE INDEX auth_hy_code_chr_idx ON auth_hy_code ("character");

-- only: postgresql
CREATE INDEX auth_hy_code_chr_pat_idx ON auth_hy_code ("character" varchar_pattern_ops);

CREATE TABLE auth_hy_stroke (
  "character" VARCHAR(4) NOT NULL,
  stroke      VARCHAR(4)
);
CREATE INDEX auth_hy_stroke_chr_idx ON auth_hy_stroke ("character");

-- Cutter entries: names or name beginnings in capitals.
CREATE TABLE cartable (
  auth_name VARCHAR(60) NOT NULL,
  auth_code VARCHAR(20)
);
CREATE INDEX cartable_name_idx ON cartable (auth_name);

-- only: postgresql
CREATE INDEX cartable_name_pat_idx ON cartable (auth_name varchar_pattern_ops);

-- Surnames. A range (top_py .. btm_py) is of the pinyin of the character
-- after the surname; a row without one answers for the surname alone.
INSERT INTO auth_char (chn_char, code_num, fufen_no, pinyin, top_py, btm_py) VALUES
  ('王', '300', '1', NULL, NULL, NULL),
  ('王', '310', '1', NULL, 'A', 'F'),
  ('王', '320', '1', NULL, 'X', 'XI'),
  ('王', '330', '1', NULL, 'Y', 'ZZ'),
  ('欧', '200', '2', NULL, NULL, NULL),
  ('欧阳', '210', '2', NULL, 'A', 'ZZ'),
  ('单', '400', '3', 'SHAN', 'A', 'ZZ'),
  ('单', '410', '3', 'DAN', 'A', 'ZZ'),
  ('钱', '995', '4', NULL, 'A', 'ZZ');

-- Extension numbers: "S" by the first letter of the third syllable (a given
-- name of two characters or more), "D" by the last letter of the second.
INSERT INTO auth_fufen (fufen_no, nametype, inial, num) VALUES
  ('0', 'D', 'I', '7'),
  ('1', 'S', 'M', '5'),
  ('1', 'D', 'I', '3'),
  ('2', 'D', 'U', '4'),
  ('3', 'S', 'F', '2'),
  ('3', 'D', 'G', '1'),
  ('4', 'S', 'S', '10');

-- Author codes by surname and the first letter of the next syllable.
INSERT INTO auth_code (chn_char, code_num, top_py, btm_py) VALUES
  ('王', '0052', 'W', 'Y'),
  ('王', '0060', 'A', 'H'),
  ('欧阳', '0081', NULL, NULL);

-- Stroke codes: a heading's first two characters, a first character alone,
-- or a first character followed by the stroke mark of the second.
INSERT INTO auth_hy_code ("character", code) VALUES
  ('张三', 'Z12'),
  ('张', 'Z10'),
  ('李', 'L20'),
  ('刘一', 'L31'),
  ('刘丨', 'L32'),
  ('刘丿', 'L33'),
  ('孙丨', 'S40');

INSERT INTO auth_hy_stroke ("character", stroke) VALUES
  ('备', '丿'),
  ('邦', '一'),
  ('禅', '丶');

INSERT INTO cartable (auth_name, auth_code) VALUES
  ('MAC', '11'),
  ('MACD', '12'),
  ('MACK', '14'),
  ('SM', '61'),
  ('SMITH', '66'),
  ('SMITHERS', '67'),
  ('SMITHY', '672'),
  ('SMYTH', '68'),
  ('ROCK', '59'),
  ('TEAM', '25'),
  ('ИОРДАН', '33');

-- The call-number keys: a class whose serial another workstation is taking,
-- and a drawing whose own connection was lost.
INSERT INTO msg_mst (msg_id, msg_content) VALUES
  ('EBM751', '该分类的种次号正由其他工作站取用，请稍后再取号！'),
  ('EBM752', '取种次号的数据库连接已中断，本次取号已取消，请重新取号！'),
  ('EBM753', '确定索书号时发生错误，索书号未保存：%S');

-- Cataloguing parameters kept in the database: which fields feed which
-- index, which fields make up the short display texts, which fields form a
-- title statement, and the words and characters ignored in keys.
--
-- marc_type_id: 0 CNMARC, 1 USMARC, 2 CNMARC authority, 3 USMARC authority.
-- use_type: 0 index group, 1 display item, 2 CNMARC and 3 USMARC
-- abbreviated-key pattern (marc_field holds the pattern: per word 1 to 4
-- "A" for the whole word or a digit for its first characters).
-- Display items are read by row number in ascending marc_idx_grp: the codes
-- below keep rows 1 title, 2 author, 4 ISBN/ISSN, 6 and 7 call numbers,
-- 8 publisher and 10 year in place (authority: 1 heading, 2 see, 3 see also,
-- 4 class number). Duplicate-check strategies name these codes.

CREATE TABLE marc_idx_para (
  marc_type_id      VARCHAR(1) NOT NULL,
  use_type          VARCHAR(1) NOT NULL,
  marc_idx_grp      VARCHAR(4) NOT NULL,
  marc_idx_grp_name VARCHAR(60),
  stopword_flag     VARCHAR(1),
  marc_field        VARCHAR(400),
  CONSTRAINT PK_MARC_IDX_PARA PRIMARY KEY (marc_type_id, use_type, marc_idx_grp)
);

-- CNMARC index groups
INSERT INTO marc_idx_para VALUES
  ('0', '0', '01', '控制号', '0', '001'),
  ('0', '0', '02', '题名', '1', '200a,200c,200d,200e,200i,225a,225e,225i,304a,330a,500a,510a,512a,513a,514a,515a,516a,517a,518a,540a,541a'),
  ('0', '0', '03', '责任者', '1', '200f,200g,225f,700a,701a,702a,710a,711a,712a,720a,721a,722a'),
  ('0', '0', '04', '主题词', '0', '600a,601a,602a,604a,605a,606a,606x,606y,606z,607a,610a'),
  ('0', '0', '05', 'ISBN/ISSN', '0', '010a,010z,011a,011y,011z'),
  ('0', '0', '06', '分类号', '0', '690a,692a,694a,675a,686a'),
  ('0', '0', '07', '丛编', '1', '225a,410a,411a,461a'),
  ('0', '0', '08', '出版者', '0', '210c,210g'),
  ('0', '0', '09', '索书号', '0', '905d'),
  ('0', '0', '10', '统一书刊号', '0', '091a'),
  ('0', '0', '11', '出版年', '0', '210d'),
  ('0', '0', '12', '其他标准号', '0', '013a,015a,016a,020a,022a,092a');

-- USMARC index groups
INSERT INTO marc_idx_para VALUES
  ('1', '0', '01', '控制号', '0', '001'),
  ('1', '0', '02', '题名', '1', '130a,210a,222a,240a,242a,245a,245b,245n,245p,246a,247a,440a,490a,730a,740a,830a'),
  ('1', '0', '03', '责任者', '1', '100a,110a,111a,245c,700a,710a,711a,720a'),
  ('1', '0', '04', '主题词', '0', '600a,610a,611a,630a,650a,650x,650y,650z,651a,653a'),
  ('1', '0', '05', 'ISBN/ISSN', '0', '020a,020z,022a,022y,022z'),
  ('1', '0', '06', '分类号', '0', '050a,060a,080a,082a,084a,090a'),
  ('1', '0', '07', '丛编', '1', '440a,490a,800a,810a,811a,830a'),
  ('1', '0', '08', '出版者', '0', '260b,264b'),
  ('1', '0', '09', '索书号', '0', '905d'),
  ('1', '0', '10', '国会图书馆控制号', '0', '010a'),
  ('1', '0', '11', '出版年', '0', '260c,264c'),
  ('1', '0', '12', '其他标准号', '0', '015a,016a,024a,027a,028a,035a');

-- CNMARC authority index groups
INSERT INTO marc_idx_para VALUES
  ('2', '0', '01', '控制号', '0', '001'),
  ('2', '0', '02', '标目', '1', '200a,210a,215a,220a,230a,240a,250a'),
  ('2', '0', '03', '参照', '1', '400a,410a,415a,420a,430a,440a,450a,500a,510a,515a,520a,530a,540a,550a'),
  ('2', '0', '06', '分类号', '0', '686a,690a');

-- USMARC authority index groups
INSERT INTO marc_idx_para VALUES
  ('3', '0', '01', '控制号', '0', '001'),
  ('3', '0', '02', '标目', '1', '100a,110a,111a,130a,150a,151a,155a'),
  ('3', '0', '03', '参照', '1', '400a,410a,411a,430a,450a,451a,500a,510a,511a,530a,550a,551a'),
  ('3', '0', '06', '分类号', '0', '053a,083a');

-- CNMARC display items
INSERT INTO marc_idx_para VALUES
  ('0', '1', '01', '控制号', '0', '001'),
  ('0', '1', '02', '题名', '0', '200a'),
  ('0', '1', '03', '责任者', '0', '200f,701a,702a,711a,712a'),
  ('0', '1', '04', '主题词', '0', '606a,600a,601a,607a,610a'),
  ('0', '1', '05', 'ISBN/ISSN', '0', '010a,011a'),
  ('0', '1', '06', '版本', '0', '205a'),
  ('0', '1', '07', '订购索书号', '0', '905d'),
  ('0', '1', '08', '索书号', '0', '905d'),
  ('0', '1', '09', '出版者', '0', '210c'),
  ('0', '1', '10', '分类号', '0', '690a,692a,694a'),
  ('0', '1', '11', '出版年', '0', '210d'),
  ('0', '1', '12', '丛编', '0', '225a'),
  ('0', '1', '13', '价格', '0', '010d,011d');

-- USMARC display items
INSERT INTO marc_idx_para VALUES
  ('1', '1', '01', '控制号', '0', '001'),
  ('1', '1', '02', '题名', '0', '245a'),
  ('1', '1', '03', '责任者', '0', '100a,110a,111a,245c'),
  ('1', '1', '04', '主题词', '0', '650a,600a,610a,651a'),
  ('1', '1', '05', 'ISBN/ISSN', '0', '020a,022a'),
  ('1', '1', '06', '版本', '0', '250a'),
  ('1', '1', '07', '订购索书号', '0', '905d'),
  ('1', '1', '08', '索书号', '0', '905d'),
  ('1', '1', '09', '出版者', '0', '260b,264b'),
  ('1', '1', '10', '分类号', '0', '050a,082a,090a'),
  ('1', '1', '11', '出版年', '0', '260c,264c'),
  ('1', '1', '12', '丛编', '0', '490a,440a'),
  ('1', '1', '13', '价格', '0', '020c,365b');

-- CNMARC authority display items
INSERT INTO marc_idx_para VALUES
  ('2', '1', '01', '控制号', '0', '001'),
  ('2', '1', '02', '标目', '0', '200a,210a,215a,220a,230a,240a,250a'),
  ('2', '1', '03', '单纯参照', '0', '400a,410a,415a,420a,430a,440a,450a'),
  ('2', '1', '04', '相关参照', '0', '500a,510a,515a,520a,530a,540a,550a'),
  ('2', '1', '05', '分类号', '0', '686a,690a'),
  ('2', '1', '06', '来源', '0', '810a'),
  ('2', '1', '07', '附注', '0', '300a'),
  ('2', '1', '08', '编目机构', '0', '801b'),
  ('2', '1', '09', '国际标准号', '0', '010a,011a'),
  ('2', '1', '10', '日期', '0', '200f'),
  ('2', '1', '11', '处理日期', '0', '100a');

-- USMARC authority display items
INSERT INTO marc_idx_para VALUES
  ('3', '1', '01', '控制号', '0', '001'),
  ('3', '1', '02', '标目', '0', '100a,110a,111a,130a,150a,151a,155a'),
  ('3', '1', '03', '单纯参照', '0', '400a,410a,411a,430a,450a,451a'),
  ('3', '1', '04', '相关参照', '0', '500a,510a,511a,530a,550a,551a'),
  ('3', '1', '05', '分类号', '0', '053a,083a'),
  ('3', '1', '06', '来源', '0', '670a'),
  ('3', '1', '07', '附注', '0', '680a'),
  ('3', '1', '08', '编目机构', '0', '040a'),
  ('3', '1', '09', '国会图书馆控制号', '0', '010a'),
  ('3', '1', '10', '日期', '0', '100d'),
  ('3', '1', '11', '处理日期', '0', '005');

-- Abbreviated keys: titles and authors of both bibliographic formats.
INSERT INTO marc_idx_para VALUES
  ('0', '2', '02', '题名缩写', '0', '2A11'),
  ('0', '2', '03', '责任者缩写', '0', '2A11'),
  ('1', '3', '02', '题名缩写', '0', '3211'),
  ('1', '3', '03', '责任者缩写', '0', '3211');

CREATE TABLE title_field (
  marc_type_id VARCHAR(1) NOT NULL,
  serial       INTEGER NOT NULL,
  marc_field   VARCHAR(20),
  CONSTRAINT PK_TITLE_FIELD PRIMARY KEY (marc_type_id, serial)
);

INSERT INTO title_field VALUES
  ('0', 1, '200a'),
  ('0', 2, '200c'),
  ('0', 3, '200d'),
  ('0', 4, '200e'),
  ('0', 5, '200h'),
  ('0', 6, '200i'),
  ('0', 7, '200f'),
  ('0', 8, '200g'),
  ('1', 1, '245a'),
  ('1', 2, '245b'),
  ('1', 3, '245n'),
  ('1', 4, '245p'),
  ('1', 5, '245c');

-- Types in order: 1 stop words (upper case, comma-separated), 2 texts
-- removed from keys (comma-separated), 3 and 4 stop characters.
CREATE TABLE stopword (
  stopword_type VARCHAR(2) NOT NULL,
  stopword_cont VARCHAR(2000),
  CONSTRAINT PK_STOPWORD PRIMARY KEY (stopword_type)
);

INSERT INTO stopword VALUES
  ('1', 'A,AN,THE,OF,AND,OR,IN,ON,AT,TO,FOR,BY,WITH,FROM,DER,DIE,DAS,DEN,DEM,DES,EIN,EINE,LE,LA,LES,L'',UN,UNE,DE,DU,EL,LOS,LAS,IL,LO,GLI,I'),
  ('2', '&amp;,&lt;,&gt;,&quot;'),
  ('3', '.,:;/=!?"''()[]<>{}《》〈〉“”‘’，。：；、！？（）【】'),
  ('4', '-_~*#@^|\+·•…—－');

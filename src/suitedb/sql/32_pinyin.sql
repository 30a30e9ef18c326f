-- Pinyin: the readings of each character (filled from the Unicode Han
-- database when the database is created) and a word list that settles the
-- reading of polyphonic characters. Readings are lower case without tone
-- marks, with "v" for u-umlaut.

CREATE TABLE pytable (
  hz     VARCHAR(4) NOT NULL,
  py     VARCHAR(10) NOT NULL,
  counts INTEGER DEFAULT 0 NOT NULL,
  CONSTRAINT PK_PYTABLE PRIMARY KEY (hz, py)
);

CREATE TABLE word_lst (
  zw VARCHAR(40) NOT NULL,
  py VARCHAR(200) NOT NULL,
  CONSTRAINT PK_WORD_LST PRIMARY KEY (zw)
);

INSERT INTO word_lst VALUES ('银行', 'yin hang');
INSERT INTO word_lst VALUES ('行长', 'hang zhang');
INSERT INTO word_lst VALUES ('行业', 'hang ye');
INSERT INTO word_lst VALUES ('重庆', 'chong qing');
INSERT INTO word_lst VALUES ('重复', 'chong fu');
INSERT INTO word_lst VALUES ('长城', 'chang cheng');
INSERT INTO word_lst VALUES ('长沙', 'chang sha');
INSERT INTO word_lst VALUES ('长江', 'chang jiang');
INSERT INTO word_lst VALUES ('长度', 'chang du');
INSERT INTO word_lst VALUES ('音乐', 'yin yue');
INSERT INTO word_lst VALUES ('乐器', 'yue qi');
INSERT INTO word_lst VALUES ('会计', 'kuai ji');
INSERT INTO word_lst VALUES ('朝代', 'chao dai');
INSERT INTO word_lst VALUES ('朝鲜', 'chao xian');
INSERT INTO word_lst VALUES ('睡觉', 'shui jiao');
INSERT INTO word_lst VALUES ('首都', 'shou du');
INSERT INTO word_lst VALUES ('传记', 'zhuan ji');
INSERT INTO word_lst VALUES ('调查', 'diao cha');
INSERT INTO word_lst VALUES ('效率', 'xiao lv');
INSERT INTO word_lst VALUES ('藏书', 'cang shu');
INSERT INTO word_lst VALUES ('西藏', 'xi zang');
INSERT INTO word_lst VALUES ('厦门', 'xia men');
INSERT INTO word_lst VALUES ('大厦', 'da sha');
INSERT INTO word_lst VALUES ('曾经', 'ceng jing');
INSERT INTO word_lst VALUES ('人参', 'ren shen');
INSERT INTO word_lst VALUES ('参差', 'cen ci');
INSERT INTO word_lst VALUES ('便宜', 'pian yi');
INSERT INTO word_lst VALUES ('角色', 'jue se');
INSERT INTO word_lst VALUES ('数量', 'shu liang');
INSERT INTO word_lst VALUES ('单于', 'chan yu');

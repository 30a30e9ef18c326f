-- Code tables: the shared vocabularies loaded once after login, with a small
-- starting set of rows. Keys are text; counts and amounts are numbers.

CREATE TABLE location_lst (
  location          VARCHAR(10) NOT NULL,
  location_name     VARCHAR(60) NOT NULL,
  location_property VARCHAR(10),
  short_loca_name   VARCHAR(20),
  loca_use          VARCHAR(1),
  lend_location     VARCHAR(10),
  ret_location      VARCHAR(10),
  fine_location     VARCHAR(10),
  group_id          VARCHAR(10),
  branch_id         VARCHAR(10),
  CONSTRAINT PK_LOCATION_LST PRIMARY KEY (location)
);

INSERT INTO location_lst VALUES ('01001', '中文图书借阅室', '1', '中借', '1', '01001', '01001', '01001', '01', '01');
INSERT INTO location_lst VALUES ('01002', '中文图书阅览室', '2', '中阅', '1', '01002', '01002', '01002', '01', '01');
INSERT INTO location_lst VALUES ('01003', '外文图书阅览室', '2', '外阅', '1', '01003', '01003', '01003', '01', '01');
INSERT INTO location_lst VALUES ('01004', '期刊阅览室', '2', NULL, '1', '01004', '01004', '01004', '01', '01');
INSERT INTO location_lst VALUES ('01005', '基藏书库', '3', '基藏', '1', '01005', '01005', '01005', '01', '01');
INSERT INTO location_lst VALUES ('02001', '东区分馆', '1', '东区', '1', '02001', '02001', '02001', '02', '02');
INSERT INTO location_lst VALUES ('99999', '系统管理', '9', '系统', '1', '99999', '99999', '99999', '99', '01');

CREATE TABLE loca_group (
  group_id   VARCHAR(10) NOT NULL,
  group_name VARCHAR(60),
  use_flag   VARCHAR(1),
  CONSTRAINT PK_LOCA_GROUP PRIMARY KEY (group_id)
);

INSERT INTO loca_group VALUES ('01', '总馆', '1');
INSERT INTO loca_group VALUES ('02', '东区分馆', '1');
INSERT INTO loca_group VALUES ('99', '系统', '0');

CREATE TABLE circ_type_code (
  circ_type_code VARCHAR(4) NOT NULL,
  circ_type_name VARCHAR(40) NOT NULL,
  remark         VARCHAR(100),
  code_use_flag  VARCHAR(1),
  CONSTRAINT PK_CIRC_TYPE_CODE PRIMARY KEY (circ_type_code)
);

INSERT INTO circ_type_code VALUES ('00', '普通图书', NULL, '1');
INSERT INTO circ_type_code VALUES ('11', '中文图书', '可外借', '1');
INSERT INTO circ_type_code VALUES ('12', '计算机图书', '可外借', '1');
INSERT INTO circ_type_code VALUES ('21', '外文图书', '限阅览', '1');
INSERT INTO circ_type_code VALUES ('31', '期刊', '限阅览', '1');
INSERT INTO circ_type_code VALUES ('41', '工具书', '不外借', '1');
INSERT INTO circ_type_code VALUES ('99', '停用类型', NULL, '0');

CREATE TABLE classifica_code (
  cls_id        VARCHAR(4) NOT NULL,
  cls_name      VARCHAR(40) NOT NULL,
  marc_field    VARCHAR(10),
  code_use_flag VARCHAR(1),
  CONSTRAINT PK_CLASSIFICA_CODE PRIMARY KEY (cls_id)
);

INSERT INTO classifica_code VALUES ('1', '中图法', '690a', '1');
INSERT INTO classifica_code VALUES ('2', '科图法', '692a', '1');
INSERT INTO classifica_code VALUES ('3', '人大法', '694a', '1');
INSERT INTO classifica_code VALUES ('4', '杜威法', '676a', '1');
INSERT INTO classifica_code VALUES ('9', '旧分类法', '686a', '0');

-- A class list item with "-" is a numeric range, any other item a prefix.
CREATE TABLE circ_type_sort (
  cls_id         VARCHAR(4) NOT NULL,
  circ_type_code VARCHAR(4) NOT NULL,
  class          VARCHAR(400),
  CONSTRAINT PK_CIRC_TYPE_SORT PRIMARY KEY (cls_id, circ_type_code)
);

INSERT INTO circ_type_sort VALUES ('1', '11', 'A,B,C,D,E,F,G,H,I,J,K,N,O,P,Q,R,S,T,U,V,X,Z');
INSERT INTO circ_type_sort VALUES ('1', '12', 'TP3');
INSERT INTO circ_type_sort VALUES ('1', '41', 'Z2,Z3');
INSERT INTO circ_type_sort VALUES ('2', '11', '00-99');
INSERT INTO circ_type_sort VALUES ('4', '21', '000-999');

CREATE TABLE cls_group (
  grp_code VARCHAR(10) NOT NULL,
  grp_name VARCHAR(60),
  CONSTRAINT PK_CLS_GROUP PRIMARY KEY (grp_code)
);

INSERT INTO cls_group VALUES ('A', '马列主义、毛泽东思想');
INSERT INTO cls_group VALUES ('B', '哲学');
INSERT INTO cls_group VALUES ('I', '文学');
INSERT INTO cls_group VALUES ('K', '历史、地理');
INSERT INTO cls_group VALUES ('T', '工业技术');

CREATE TABLE doc_type_code (
  doc_type_code VARCHAR(4) NOT NULL,
  doc_type_name VARCHAR(40) NOT NULL,
  doc_type_prop VARCHAR(4),
  doc_type_sort INTEGER,
  code_use_flag VARCHAR(1),
  CONSTRAINT PK_DOC_TYPE_CODE PRIMARY KEY (doc_type_code)
);

INSERT INTO doc_type_code VALUES ('11', '中文图书', '1', 1, '1');
INSERT INTO doc_type_code VALUES ('12', '外文图书', '1', 2, '1');
INSERT INTO doc_type_code VALUES ('21', '中文期刊', '2', 3, '1');
INSERT INTO doc_type_code VALUES ('22', '外文期刊', '2', 4, '1');
INSERT INTO doc_type_code VALUES ('31', '视听资料', '3', 5, '1');
INSERT INTO doc_type_code VALUES ('91', '古籍', '1', 9, '0');

CREATE TABLE carrier_code (
  carrier_code  VARCHAR(4) NOT NULL,
  carrier_name  VARCHAR(40) NOT NULL,
  code_use_flag VARCHAR(1),
  CONSTRAINT PK_CARRIER_CODE PRIMARY KEY (carrier_code)
);

INSERT INTO carrier_code VALUES ('1', '印刷本', '1');
INSERT INTO carrier_code VALUES ('2', '光盘', '1');
INSERT INTO carrier_code VALUES ('3', '磁带', '1');
INSERT INTO carrier_code VALUES ('4', '缩微品', '1');

CREATE TABLE get_mode_code (
  get_mode_code VARCHAR(4) NOT NULL,
  get_mode_name VARCHAR(40) NOT NULL,
  code_use_flag VARCHAR(1),
  CONSTRAINT PK_GET_MODE_CODE PRIMARY KEY (get_mode_code)
);

INSERT INTO get_mode_code VALUES ('1', '购买', '1');
INSERT INTO get_mode_code VALUES ('2', '赠送', '1');
INSERT INTO get_mode_code VALUES ('3', '交换', '1');
INSERT INTO get_mode_code VALUES ('4', '呈缴', '1');

CREATE TABLE language_code (
  lang_code     VARCHAR(4) NOT NULL,
  lang_name     VARCHAR(40) NOT NULL,
  code_use_flag VARCHAR(1),
  CONSTRAINT PK_LANGUAGE_CODE PRIMARY KEY (lang_code)
);

INSERT INTO language_code VALUES ('chi', '中文', '1');
INSERT INTO language_code VALUES ('eng', '英文', '1');
INSERT INTO language_code VALUES ('fre', '法文', '1');
INSERT INTO language_code VALUES ('ger', '德文', '1');
INSERT INTO language_code VALUES ('jpn', '日文', '1');
INSERT INTO language_code VALUES ('rus', '俄文', '1');

CREATE TABLE country_code (
  country_code  VARCHAR(4) NOT NULL,
  country_name  VARCHAR(40) NOT NULL,
  code_use_flag VARCHAR(1),
  CONSTRAINT PK_COUNTRY_CODE PRIMARY KEY (country_code)
);

INSERT INTO country_code VALUES ('CN', '中国', '1');
INSERT INTO country_code VALUES ('DE', '德国', '1');
INSERT INTO country_code VALUES ('FR', '法国', '1');
INSERT INTO country_code VALUES ('GB', '英国', '1');
INSERT INTO country_code VALUES ('JP', '日本', '1');
INSERT INTO country_code VALUES ('US', '美国', '1');

CREATE TABLE reader_type (
  redr_type_code      VARCHAR(4) NOT NULL,
  redr_type_name      VARCHAR(40) NOT NULL,
  chk_validity_period INTEGER,
  max_lend_qty        INTEGER,
  max_debt_amt        NUMERIC(10, 2),
  max_preg_qty        INTEGER,
  max_preg_days       INTEGER,
  deposit_base        NUMERIC(10, 2),
  deposit_ratio       NUMERIC(6, 2),
  redr_attr_1         VARCHAR(20),
  redr_attr_2         VARCHAR(20),
  redr_attr_3         VARCHAR(20),
  union_circ_flag     VARCHAR(1),
  max_rele_qty        INTEGER,
  max_rele_days       INTEGER,
  code_use_flag       VARCHAR(1),
  CONSTRAINT PK_READER_TYPE PRIMARY KEY (redr_type_code)
);

INSERT INTO reader_type VALUES ('01', '教师', 1460, 20, 50, 5, 7, 100, 1, NULL, NULL, NULL, '1', 5, 7, '1');
INSERT INTO reader_type VALUES ('02', '研究生', 1095, 15, 30, 3, 7, 100, 1, NULL, NULL, NULL, '1', 3, 7, '1');
INSERT INTO reader_type VALUES ('03', '本科生', 1460, 10, 20, 3, 7, 100, 1, NULL, NULL, NULL, '0', 2, 7, '1');

CREATE TABLE lend_grd (
  lend_grd      VARCHAR(4) NOT NULL,
  remark        VARCHAR(100),
  code_use_flag VARCHAR(1),
  CONSTRAINT PK_LEND_GRD PRIMARY KEY (lend_grd)
);

INSERT INTO lend_grd VALUES ('A', '可外借', '1');
INSERT INTO lend_grd VALUES ('B', '仅阅览', '1');
INSERT INTO lend_grd VALUES ('C', '不流通', '1');

CREATE TABLE department (
  dep_id   VARCHAR(10) NOT NULL,
  dep_name VARCHAR(60) NOT NULL,
  use_flag VARCHAR(1),
  CONSTRAINT PK_DEPARTMENT PRIMARY KEY (dep_id)
);

INSERT INTO department VALUES ('01', '采编部', '1');
INSERT INTO department VALUES ('02', '流通部', '1');
INSERT INTO department VALUES ('03', '期刊部', '1');
INSERT INTO department VALUES ('04', '技术部', '0');

CREATE TABLE circ_rule (
  rule_no             VARCHAR(10) NOT NULL,
  rule_name           VARCHAR(60),
  time_unit           VARCHAR(1),
  norm_term           INTEGER,
  limt_lend_qty       INTEGER,
  max_lend_qty        INTEGER,
  perg_ysno           VARCHAR(1),
  renew_ysno          VARCHAR(1),
  max_renew_times     INTEGER,
  renew_bef_exp_days  INTEGER,
  fst_renew_days      INTEGER,
  add_renew_days      INTEGER,
  preg_keep_days      INTEGER,
  min_use_days        INTEGER,
  use_bef_exp_days    INTEGER,
  use_aft_asback_days INTEGER,
  max_excd_times      INTEGER,
  fst_notice          INTEGER,
  snd_notice          INTEGER,
  thd_notice          INTEGER,
  unfine_ext_days     INTEGER,
  fst_fine_days       INTEGER,
  fst_fine_price      NUMERIC(10, 2),
  other_fine_price    NUMERIC(10, 2),
  tech_fee            NUMERIC(10, 2),
  serv_fee            NUMERIC(10, 2),
  fst_notice_no       VARCHAR(10),
  snd_notice_no       VARCHAR(10),
  thd_notice_no       VARCHAR(10),
  preg_notice_no      VARCHAR(10),
  keep_book_qty       INTEGER,
  renew_calc_flag     VARCHAR(1),
  rule_flag           VARCHAR(1),
  reg_day             VARCHAR(10),
  upt_day             VARCHAR(10),
  resp_wkr            VARCHAR(20),
  rele_keep_days      INTEGER,
  CONSTRAINT PK_CIRC_RULE PRIMARY KEY (rule_no)
);

INSERT INTO circ_rule VALUES ('001', '普通外借', 'D', 30, 10, 20, '1', '1', 1, 7, 30, 15, 7, 0, 3, 3, 3, 3, 10, 20, 0, 1, 0.10, 0.10, 0, 0, 'N1', 'N2', 'N3', 'P1', 0, '0', '1', '2026-01-01', '2026-01-01', 'ROOT', 7);
INSERT INTO circ_rule VALUES ('002', '短期外借', 'D', 7, 2, 5, '0', '0', 0, 0, 0, 0, 3, 0, 1, 1, 3, 1, 3, 7, 0, 1, 0.50, 0.50, 0, 0, 'N1', 'N2', 'N3', 'P1', 0, '0', '1', '2026-01-01', '2026-01-01', 'ROOT', 3);

CREATE TABLE rule_comp (
  no               INTEGER NOT NULL,
  rule_no          VARCHAR(10) NOT NULL,
  loca_code_c      VARCHAR(10),
  circ_type_code_c VARCHAR(4),
  redr_type_code_c VARCHAR(4),
  r_dep_id         VARCHAR(10),
  CONSTRAINT PK_RULE_COMP PRIMARY KEY (no)
);

INSERT INTO rule_comp VALUES (1, '001', '01001', '11', '01', NULL);
INSERT INTO rule_comp VALUES (2, '001', '01001', '11', '02', NULL);
INSERT INTO rule_comp VALUES (3, '002', '01001', '12', '03', NULL);

CREATE TABLE stat_type_code (
  stat_type_code VARCHAR(4) NOT NULL,
  stat_type_name VARCHAR(40),
  CONSTRAINT PK_STAT_TYPE_CODE PRIMARY KEY (stat_type_code)
);

INSERT INTO stat_type_code VALUES ('1', '按分类统计');
INSERT INTO stat_type_code VALUES ('2', '按馆藏地统计');

CREATE TABLE stat_template (
  template_no   VARCHAR(10) NOT NULL,
  template_name VARCHAR(60),
  cls_id        VARCHAR(4),
  class_item    VARCHAR(40) NOT NULL,
  CONSTRAINT PK_STAT_TEMPLATE PRIMARY KEY (template_no, class_item)
);

INSERT INTO stat_template VALUES ('1', '中图法大类', '1', 'A');
INSERT INTO stat_template VALUES ('1', '中图法大类', '1', 'B');
INSERT INTO stat_template VALUES ('1', '中图法大类', '1', 'T');

CREATE TABLE violate_code (
  volt_code     VARCHAR(4) NOT NULL,
  volt_name     VARCHAR(40),
  df_type       VARCHAR(1),
  df_value      NUMERIC(10, 2),
  code_use_flag VARCHAR(1),
  CONSTRAINT PK_VIOLATE_CODE PRIMARY KEY (volt_code)
);

INSERT INTO violate_code VALUES ('01', '超期', '1', 0.10, '1');
INSERT INTO violate_code VALUES ('02', '污损', '2', 5.00, '1');
INSERT INTO violate_code VALUES ('03', '丢失', '3', 2.00, '1');

CREATE TABLE close_day (
  close_bgn_day VARCHAR(10) NOT NULL,
  close_end_day VARCHAR(10),
  ext_days      INTEGER,
  location      VARCHAR(10) NOT NULL,
  CONSTRAINT PK_CLOSE_DAY PRIMARY KEY (location, close_bgn_day)
);

INSERT INTO close_day VALUES ('2027-01-20', '2027-02-20', 0, '01001');

CREATE TABLE open_time (
  morn_open_time VARCHAR(20),
  aftn_open_time VARCHAR(20),
  even_open_time VARCHAR(20),
  week           INTEGER NOT NULL,
  location       VARCHAR(10) NOT NULL,
  CONSTRAINT PK_OPEN_TIME PRIMARY KEY (location, week)
);

INSERT INTO open_time VALUES ('08:00-11:30', '14:00-17:30', '19:00-22:00', 1, '01001');
INSERT INTO open_time VALUES ('08:00-11:30', '14:00-17:30', NULL, 6, '01001');

CREATE TABLE group_rule_comp (
  r_group_id       VARCHAR(10) NOT NULL,
  redr_type_code_r VARCHAR(4) NOT NULL,
  max_lend_qty     INTEGER,
  circ_type_code_r VARCHAR(4) NOT NULL,
  CONSTRAINT PK_GROUP_RULE_COMP PRIMARY KEY (r_group_id, redr_type_code_r, circ_type_code_r)
);

INSERT INTO group_rule_comp VALUES ('01', '01', 20, '11');
INSERT INTO group_rule_comp VALUES ('01', '03', 10, '11');

CREATE TABLE limit_type (
  limit_type_code VARCHAR(4) NOT NULL,
  limit_type_name VARCHAR(40),
  limit_use_flag  VARCHAR(1),
  CONSTRAINT PK_LIMIT_TYPE PRIMARY KEY (limit_type_code)
);

INSERT INTO limit_type VALUES ('1', '按读者类型限借', '1');
INSERT INTO limit_type VALUES ('2', '按馆藏地限借', '1');

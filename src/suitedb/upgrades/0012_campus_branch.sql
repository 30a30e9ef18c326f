-- The campuses and branches the location choosers group locations by: a
-- location's location_property holds its campus code, its branch_id its
-- branch. Seeded with the codes the first locations carry.

CREATE TABLE IF NOT EXISTS campus (
  campus_code VARCHAR(10) NOT NULL,
  campus_name VARCHAR(60),
  CONSTRAINT PK_CAMPUS PRIMARY KEY (campus_code)
);

CREATE TABLE IF NOT EXISTS branch (
  branch_id   VARCHAR(10) NOT NULL,
  branch_name VARCHAR(60),
  use_flag    VARCHAR(1),
  CONSTRAINT PK_BRANCH PRIMARY KEY (branch_id)
);

INSERT INTO campus (campus_code, campus_name) VALUES ('1', '本部校区');
INSERT INTO campus (campus_code, campus_name) VALUES ('2', '东校区');
INSERT INTO campus (campus_code, campus_name) VALUES ('3', '西校区');
INSERT INTO campus (campus_code, campus_name) VALUES ('9', '系统');

INSERT INTO branch (branch_id, branch_name, use_flag) VALUES ('01', '总馆', '1');
INSERT INTO branch (branch_id, branch_name, use_flag) VALUES ('02', '东区分馆', '1');

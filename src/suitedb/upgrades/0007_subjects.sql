-- Subject headings: the class numbers with the headings stored under them
-- (the subject table's windows keep both upper-cased), and the MeSH
-- thesaurus: a heading with its entry terms and allowed subheadings (a run
-- of two-character codes), each tree position of a heading (a top number of
-- 3 characters, each level 4 more), and the subheadings. Every table starts
-- empty; a library loads its thesaurus and keeps its subject table.

CREATE TABLE IF NOT EXISTS subject (
  cls_no VARCHAR(50) NOT NULL,
  cont   VARCHAR(100) NOT NULL,
  CONSTRAINT PK_SUBJECT PRIMARY KEY (cls_no, cont)
);
CREATE INDEX IF NOT EXISTS subject_cls_no_idx ON subject (cls_no);

CREATE TABLE IF NOT EXISTS mesh_subject (
  id    VARCHAR(20) NOT NULL,
  cn    VARCHAR(200),
  en    VARCHAR(200),
  items VARCHAR(4000),
  vice  VARCHAR(400),
  CONSTRAINT PK_MESH_SUBJECT PRIMARY KEY (id)
);

CREATE TABLE IF NOT EXISTS mesh_tree (
  id   VARCHAR(20) NOT NULL,
  cn   VARCHAR(200),
  en   VARCHAR(200),
  tree VARCHAR(100) NOT NULL
);
CREATE INDEX IF NOT EXISTS mesh_tree_tree_idx ON mesh_tree (tree);
CREATE INDEX IF NOT EXISTS mesh_tree_id_idx ON mesh_tree (id);

-- The children of a tree number are read by its prefix; PostgreSQL uses the
-- plain index for that only under the C collation.
-- only: postgresql
CREATE INDEX IF NOT EXISTS mesh_tree_tree_pat_idx ON mesh_tree (tree varchar_pattern_ops);

CREATE TABLE IF NOT EXISTS mesh_vice (
  value VARCHAR(2) NOT NULL,
  cn    VARCHAR(100),
  en    VARCHAR(100),
  CONSTRAINT PK_MESH_VICE PRIMARY KEY (value)
);

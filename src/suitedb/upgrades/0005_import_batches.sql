-- Import batches: the batch rows of MARC files brought into the
-- acquisition pool, each as wide as its dialog box allows, and the pool
-- records' tie to their batch (input_flag "0" for a record imported under
-- the batch; the acquisition's order catalogues use other flags).

CREATE TABLE input_batch (
  input_batch VARCHAR(20) NOT NULL,
  data_source VARCHAR(50),
  input_date  VARCHAR(10),
  resp_wkr    VARCHAR(20),
  remark      VARCHAR(255),
  CONSTRAINT PK_INPUT_BATCH PRIMARY KEY (input_batch)
);

ALTER TABLE asord_marc ADD COLUMN input_batch VARCHAR(20);
ALTER TABLE asord_marc ADD COLUMN input_flag VARCHAR(2);
CREATE INDEX asord_marc_batch_idx ON asord_marc (input_batch, input_flag);

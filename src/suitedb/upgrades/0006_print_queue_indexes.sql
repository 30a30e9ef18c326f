-- The queue fill dialog reads copies by accession date and by cataloguer,
-- the label selection dialogs a batch's copies by batch and acceptance
-- batch.
CREATE INDEX IF NOT EXISTS indi_acct_in_date_idx ON indi_acct (in_date);
CREATE INDEX IF NOT EXISTS indi_acct_move_chk_idx ON indi_acct (move_batch, chk_batch_no);
CREATE INDEX IF NOT EXISTS indi_acct_resp_wkr_idx ON indi_acct (resp_wkr);

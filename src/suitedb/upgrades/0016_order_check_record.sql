-- A catalogue record's removal asks whether an acceptance of an order
-- (order_check) still names it; the key leads with the batch, so without
-- this index each removal read the whole table.
CREATE INDEX IF NOT EXISTS order_check_marc_idx ON order_check (marc_rec_no);

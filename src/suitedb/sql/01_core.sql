-- One-row table, data dictionary view and the Oracle functions.

CREATE TABLE dual (dummy VARCHAR(1));
INSERT INTO dual (dummy) VALUES ('X');

-- only: sqlite
CREATE VIEW user_tab_columns AS
SELECT upper(m.name) AS table_name, upper(p.name) AS column_name,
       upper(CASE WHEN instr(p.type, '(') > 0 THEN substr(p.type, 1, instr(p.type, '(') - 1)
                  ELSE p.type END) AS data_type,
       CASE WHEN instr(p.type, '(') > 0 THEN CAST(substr(p.type, instr(p.type, '(') + 1) AS INTEGER)
            ELSE 22 END AS data_length,
       p.cid + 1 AS column_id
FROM sqlite_schema m, pragma_table_info(m.name) p
WHERE m.type = 'table';

-- only: postgresql
CREATE VIEW user_tab_columns AS
SELECT upper(table_name::text) AS table_name, upper(column_name::text) AS column_name,
       upper(data_type::text) AS data_type,
       coalesce(character_maximum_length, 22) AS data_length,
       ordinal_position::integer AS column_id
FROM information_schema.columns
WHERE table_schema = current_schema();

-- only: postgresql
CREATE FUNCTION orvelt_dump_unit(unit integer, fmt integer) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN fmt = 16 THEN to_hex(unit >> 8) || ',' || to_hex(unit & 255)
              ELSE (unit >> 8)::text || ',' || (unit & 255)::text END
$$;

-- only: postgresql
CREATE FUNCTION dump(v text, fmt integer DEFAULT 10) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN v IS NULL OR v = '' THEN 'NULL' ELSE
    'Typ=1 Len=' || sum(CASE WHEN ascii(ch) > 65535 THEN 4 ELSE 2 END) || ': ' ||
    string_agg(
      CASE WHEN ascii(ch) > 65535 THEN
        orvelt_dump_unit(55296 + ((ascii(ch) - 65536) >> 10), fmt) || ',' ||
        orvelt_dump_unit(56320 + ((ascii(ch) - 65536) & 1023), fmt)
      ELSE orvelt_dump_unit(ascii(ch), fmt) END, ',' ORDER BY i) END
  -- one pass over the characters: substr(v, i, 1) per position is quadratic
  FROM unnest(string_to_array(v, NULL)) WITH ORDINALITY AS s(ch, i)
$$;

-- only: postgresql
CREATE FUNCTION nvl(a anycompatible, b anycompatible) RETURNS anycompatible
LANGUAGE sql IMMUTABLE AS $$ SELECT coalesce(a, b) $$;

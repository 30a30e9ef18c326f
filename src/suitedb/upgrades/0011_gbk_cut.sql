-- gbk_cut(text, n): the text cut to at most n GBK bytes, never inside a
-- character, as the client cuts (a character GBK lacks counts one byte, the
-- "?" it is written as). The withdrawal of a work space cuts the copies'
-- remarks with it in one statement; SQLite has it from the client.
-- only: postgresql
CREATE FUNCTION gbk_cut(v text, n integer) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  total integer := 0;
  w integer;
  kept integer := 0;
  ch text;
BEGIN
  -- No character is wider in GBK than in UTF-8.
  IF v IS NULL OR octet_length(v) <= n THEN
    RETURN v;
  END IF;
  FOREACH ch IN ARRAY string_to_array(v, NULL) LOOP
    IF ascii(ch) < 128 THEN
      w := 1;
    ELSE
      BEGIN
        w := octet_length(convert_to(ch, 'GBK'));
      EXCEPTION WHEN OTHERS THEN
        w := 1;
      END;
    END IF;
    EXIT WHEN total + w > n;
    total := total + w;
    kept := kept + 1;
  END LOOP;
  RETURN left(v, kept);
END
$$;

-- What one user may store, bounded by the server whatever procedure or session writes it: every
-- text a user writes into the company's tables, every file, the named values. Each bound and what
-- a user meets at it is in demo/README.md ("Bounded storage"); tests/demo/bounds_checks.sql.

SET client_min_messages = warning;

-- The owners of the named values users add (see below).
CREATE TABLE IF NOT EXISTS vallist_owners (
  rootid text PRIMARY KEY REFERENCES vallist ("ROOTID") ON UPDATE CASCADE ON DELETE CASCADE,
  uid    integer NOT NULL
);
CREATE INDEX IF NOT EXISTS vallist_owners_uid ON vallist_owners (uid);
-- No owner (NULL): a key an administrator wrote, the organisation's whatever was written before.
ALTER TABLE vallist_owners ALTER COLUMN uid DROP NOT NULL;

------------------------------------------------------------------------------------------------
-- One value's size. A row trigger on every table users write (through the procedures) measures
-- each of its texts in characters against the table's bound (4000 unless named) and each named
-- file column in bytes. The administrators' own tables (the dictionary, scripts, stored code,
-- users, templates) are written by them alone and keep no bound here.
--   TG_ARGV[0]: the bound of a text, in characters; then pairs: a column, its bound (a bytea
--   column's in bytes).
------------------------------------------------------------------------------------------------
CREATE OR REPLACE FUNCTION sf_value_bounds()
  RETURNS trigger
  LANGUAGE plpgsql
  SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
  v record;
  bound bigint;
  size bigint;
  i integer;
BEGIN
  -- Each column measured on its own (a row as one document would first copy the whole of a huge
  -- value into a temporary file).
  FOR v IN SELECT a.attname AS key, a.atttypid = 'bytea'::regtype AS bin
             FROM pg_attribute a
            WHERE a.attrelid = TG_RELID AND a.attnum > 0 AND NOT a.attisdropped
              AND a.atttypid IN ('text'::regtype, 'bytea'::regtype, 'varchar'::regtype)
  LOOP
    bound := TG_ARGV[0]::bigint;
    i := 1;
    WHILE i + 1 < TG_NARGS LOOP
      IF TG_ARGV[i] = v.key THEN
        bound := TG_ARGV[i + 1]::bigint;
      END IF;
      i := i + 2;
    END LOOP;
    EXECUTE format('SELECT %s(($1).%I)', CASE WHEN v.bin THEN 'octet_length' ELSE 'char_length' END, v.key)
      INTO size USING NEW;
    IF size > bound THEN
      IF v.bin THEN
        RAISE EXCEPTION 'Файл слишком велик: % байт, а в поле «%» хранится не больше % байт (% МБ)',
          size, v.key, bound, round(bound / 1048576.0, 1) USING ERRCODE = 'program_limit_exceeded';
      END IF;
      RAISE EXCEPTION 'Значение поля «%» слишком длинное: % знаков, а допустимо не больше %', v.key, size, bound
        USING ERRCODE = 'string_data_right_truncation';
    END IF;
  END LOOP;
  RETURN NEW;
END
$$;

DO $$
DECLARE
  t record;
  args text;
BEGIN
  FOR t IN
    SELECT c.relname FROM pg_class c
     WHERE c.relnamespace = 'public'::regnamespace AND c.relkind IN ('r', 'p')
       AND c.relowner = (SELECT oid FROM pg_roles WHERE rolname = current_user)
       AND c.relname NOT IN ('aliases', 'lists', 'listfld', 'scripts', 'users', 'usermenu', 'allowlist', 'objtexts',
                             'doctemplates')
  LOOP
    args := CASE t.relname
              WHEN 'files' THEN '4000, ''BODY'', 10485760'
              WHEN 'documents' THEN '4000, ''body'', 10485760'
              WHEN 'letters' THEN '4000, ''lettertext'', 65536'
              WHEN 'vallist' THEN '1000, ''ROOTID'', 100'
              ELSE '4000' END;
    EXECUTE format('DROP TRIGGER IF EXISTS value_bounds ON %I', t.relname);
    EXECUTE format('CREATE TRIGGER value_bounds BEFORE INSERT OR UPDATE ON %I FOR EACH ROW'
                   ' EXECUTE FUNCTION sf_value_bounds(%s)', t.relname, args);
  END LOOP;
END $$;

------------------------------------------------------------------------------------------------
-- Named values (VALLIST), read whole by every start of the program: the organisation's (no owner
-- row, or one without a user: "ОРГАНИЗАЦИЯ", "СТАВКА_НДС", "ЧИСЛО_КОПИЙ", ...) are the
-- administrators' to write; a value a user adds is his own (vallist_owners), written and read by
-- him alone, at most 100 of them, until an administrator writes that key: his write marks it the
-- organisation's (the user's value of the name gives way), whichever came first or waited. A
-- user's start reads the organisation's values and his own.
------------------------------------------------------------------------------------------------

ALTER TABLE vallist ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS vallist_read ON vallist;
CREATE POLICY vallist_read ON vallist FOR SELECT
  USING (NOT EXISTS (SELECT 1 FROM vallist_owners o WHERE o.rootid = vallist."ROOTID" AND o.uid IS NOT NULL
                                                       AND o.uid IS DISTINCT FROM sf_access_uid()));

-- Refuses the caller a write of value p_key, which is there already: an organisation's value to
-- anyone but an administrator, another user's value to anyone but an administrator (whose write
-- makes it the organisation's).
CREATE OR REPLACE FUNCTION sf_vallist_mine(p_key text)
  RETURNS void
  LANGUAGE plpgsql
  STABLE
  SET search_path = public, pg_temp
AS $$
DECLARE
  o integer := (SELECT x.uid FROM vallist_owners x WHERE x.rootid = p_key);
BEGIN
  IF o IS NULL AND NOT sf_access_admin() THEN
    RAISE EXCEPTION 'Недостаточно прав: значение «%» общее для организации, его изменяет только администратор', p_key
      USING ERRCODE = 'insufficient_privilege';
  ELSIF o IS DISTINCT FROM sf_access_uid() AND o IS NOT NULL AND NOT sf_access_admin() THEN
    RAISE EXCEPTION 'Недостаточно прав: значение «%» принадлежит другому пользователю', p_key
      USING ERRCODE = 'insufficient_privilege';
  END IF;
END
$$;

------------------------------------------------------------------------------------------------
-- All a user stores: the rows of letters, clients, orders, grid setups (codes, numbers), files and
-- named values he wrote last, together at most 128 MB (each row measured as written, its key and
-- every column). A row is its last writer's: another user's change makes it his; a delete, by
-- whoever, frees its room. The owner's own writes (the load, administration) change no one's
-- room but keep a row's writer. Each user's total is one row that every write of his updates, so
-- two of his sessions take turns whatever their isolation (a REPEATABLE READ one that would count
-- past the other's meets "could not serialize access"). Rows stored before this count are
-- nobody's, but his files and his named values, counted at the load.
------------------------------------------------------------------------------------------------
CREATE TABLE IF NOT EXISTS stored_rows (
  tbl    text NOT NULL,
  rowkey text NOT NULL,
  uid    integer NOT NULL,
  bytes  bigint NOT NULL,
  PRIMARY KEY (tbl, rowkey)
);
-- The entry an insert took over (its writer and size), for the room it gives back.
ALTER TABLE stored_rows ADD COLUMN IF NOT EXISTS prev_uid integer, ADD COLUMN IF NOT EXISTS prev_bytes bigint;
CREATE TABLE IF NOT EXISTS stored_totals (
  uid   integer PRIMARY KEY,
  bytes bigint NOT NULL
);
REVOKE ALL ON stored_rows, stored_totals FROM PUBLIC;

-- A row trigger (BEFORE, after the values' own bounds): TG_ARGV, the key's columns.
CREATE OR REPLACE FUNCTION sf_stored_count()
  RETURNS trigger
  LANGUAGE plpgsql
  SECURITY DEFINER
  SET search_path = public, pg_temp
AS $$
DECLARE
  bound CONSTANT bigint := 134217728;
  me integer := public.sf_access_uid();
  keysql text := 'SELECT concat_ws(''|'' ' ||
    (SELECT string_agg(format(', ($1).%I', k), '' ORDER BY i) FROM unnest(TG_ARGV) WITH ORDINALITY AS a(k, i)) || ')';
  oldkey text;
  newkey text;
  was public.stored_rows;
  prev bigint;
  size bigint;
  total bigint;
BEGIN
  IF TG_OP = 'INSERT' AND me IS NULL THEN
    RETURN NEW;
  END IF;
  IF TG_OP <> 'INSERT' THEN
    EXECUTE keysql INTO oldkey USING OLD;
    DELETE FROM public.stored_rows r WHERE r.tbl = TG_TABLE_NAME AND r.rowkey = oldkey RETURNING r.* INTO was;
    IF was.uid IS NOT NULL THEN
      UPDATE public.stored_totals t SET bytes = t.bytes - was.bytes WHERE t.uid = was.uid;
      prev := was.bytes;
    END IF;
    IF TG_OP = 'DELETE' THEN
      RETURN OLD;
    END IF;
  END IF;
  me := coalesce(me, was.uid);
  IF me IS NULL THEN
    RETURN NEW;
  END IF;
  EXECUTE keysql INTO newkey USING NEW;
  size := pg_column_size(NEW);
  -- A row there already under the new key (an insert that meets it and changes it instead, also
  -- one another session stored meanwhile): its entry is taken over, the room it took given back.
  INSERT INTO public.stored_rows AS r (tbl, rowkey, uid, bytes) VALUES (TG_TABLE_NAME, newkey, me, size)
    ON CONFLICT (tbl, rowkey) DO UPDATE
      SET prev_uid = r.uid, prev_bytes = r.bytes, uid = EXCLUDED.uid, bytes = EXCLUDED.bytes
    RETURNING r.prev_uid, r.prev_bytes INTO was.prev_uid, was.prev_bytes;
  IF was.prev_uid IS NOT NULL THEN
    UPDATE public.stored_totals t SET bytes = t.bytes - was.prev_bytes WHERE t.uid = was.prev_uid;
    prev := coalesce(prev, was.prev_bytes);
  END IF;
  INSERT INTO public.stored_totals AS t (uid, bytes) VALUES (me, size)
    ON CONFLICT (uid) DO UPDATE SET bytes = t.bytes + EXCLUDED.bytes
    RETURNING t.bytes INTO total;
  -- A write that does not grow the row (a rename, a smaller text) goes through at the bound too.
  IF total > bound AND public.sf_access_uid() IS NOT NULL AND size > coalesce(prev, 0) THEN
    RAISE EXCEPTION 'Недостаточно места: всё, что хранит пользователь, заняло бы % МБ, а хранится не больше 128 МБ',
      round(total / 1048576.0, 1) USING ERRCODE = 'disk_full';
  END IF;
  RETURN NEW;
END
$$;

DO $$
DECLARE
  t record;
BEGIN
  FOR t IN SELECT * FROM (VALUES ('letters', '''id'''), ('clients', '''id'''), ('orders', '''id'''),
                                 ('codes', '''id'', ''typeid'''), ('numbers', '''id'', ''typeid'''),
                                 ('files', '''ID'''), ('vallist', '''ROOTID''')) v(tbl, keys) LOOP
    EXECUTE format('DROP TRIGGER IF EXISTS zz_stored ON %I', t.tbl);
    EXECUTE format('CREATE TRIGGER zz_stored BEFORE INSERT OR UPDATE OR DELETE ON %I FOR EACH ROW'
                   ' EXECUTE FUNCTION sf_stored_count(%s)', t.tbl, t.keys);
  END LOOP;
END $$;

-- Counted at the load: each user's files and named values not counted yet.
INSERT INTO stored_rows (tbl, rowkey, uid, bytes)
  SELECT 'files', f."ID"::text, f."OWNERID", pg_column_size(f.*) FROM files f WHERE f."OWNERID" IS NOT NULL
  ON CONFLICT DO NOTHING;
INSERT INTO stored_rows (tbl, rowkey, uid, bytes)
  SELECT 'vallist', v."ROOTID", o.uid, pg_column_size(v.*)
    FROM vallist v JOIN vallist_owners o ON o.rootid = v."ROOTID" WHERE o.uid IS NOT NULL
  ON CONFLICT DO NOTHING;
INSERT INTO stored_totals AS t (uid, bytes)
  SELECT r.uid, sum(r.bytes) FROM stored_rows r GROUP BY r.uid
  ON CONFLICT (uid) DO UPDATE SET bytes = EXCLUDED.bytes;

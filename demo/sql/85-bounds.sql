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

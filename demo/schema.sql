-- The demo database on PostgreSQL: the objects the program reads or calls by name after it
-- connects (aliases, data dictionary, stored scripts, values, login, counters) and one small
-- demo list of clients with its reference list of kinds.
--
-- Safe to load again into the same database: tables are created only when missing, views and
-- functions are replaced, the demo's own dictionary rows are rewritten, and sample data, users
-- and counters already present are kept.
--
-- Naming. Tables and views the program reads with "select *" carry the column names the program
-- asks for, quoted in upper case ("ROOTID", "NAME"), because PostgreSQL would fold unquoted names
-- to lower case. Functions return upper-case quoted columns for the same reason. The demo data
-- tables (kinds, clients) keep ordinary lower-case columns: the condition texts the program sends
-- as FILTER name fields without quotes (NAME, KINDID), which PostgreSQL folds to name, kindid.

SET client_min_messages = warning;

-- bcrypt hashes of the user passwords; pgcrypto is a trusted extension, so the database owner
-- may create it.
CREATE EXTENSION IF NOT EXISTS pgcrypto;

------------------------------------------------------------------------------------------------
-- Aliases: one row per logical database. DATABASE must not be empty: an alias with an empty
-- database name gets no procedure-call form, and then not even the login call can be built. The
-- "_PGS" marker in it makes the program speak the PostgreSQL dialect.
------------------------------------------------------------------------------------------------
CREATE TABLE IF NOT EXISTS aliases (
  "ROOTID"      text PRIMARY KEY,
  "NAME"        text NOT NULL DEFAULT '',
  "DATABASE"    text NOT NULL DEFAULT '',
  "TablePrefix" text NOT NULL DEFAULT '',
  "TableSuffix" text NOT NULL DEFAULT '',
  "DRIVERNAME"  text NOT NULL DEFAULT '',
  "CONNSTR"     text NOT NULL DEFAULT ''
);

------------------------------------------------------------------------------------------------
-- Data dictionary: lists and their fields, read through the views LISTS_V and LISTFLD_V.
-- Only one of each group of alternative columns is exposed (TABLENAME, ALIASID, KEY,
-- LOOKUPKEYFIELDS, INDEX, TAG, ISIMAGEINDEX): the program takes the first alternative the view
-- has, so a second one would shadow or be shadowed.
------------------------------------------------------------------------------------------------
CREATE TABLE IF NOT EXISTS lists (
  "ROOTID"        text PRIMARY KEY,
  "NAME"          text NOT NULL DEFAULT '',
  "COMPONENTNAME" text NOT NULL DEFAULT '',
  "CLSNAME"       text NOT NULL DEFAULT '',
  "CLSPARENTNAME" text NOT NULL DEFAULT '',
  "KEY"           text NOT NULL DEFAULT '',
  "CUSTOMFIELDS"  text NOT NULL DEFAULT '',
  "PARENTID"      integer NOT NULL DEFAULT 0,
  "ALIASID"       text NOT NULL DEFAULT 'QOR',
  "TABLENAME"     text NOT NULL DEFAULT '',
  "TTLALIASES"    text NOT NULL DEFAULT '',
  "PRIMARYFIELDS" text NOT NULL DEFAULT '',
  "INSERTSQL"     text NOT NULL DEFAULT '',
  "MODIFYSQL"     text NOT NULL DEFAULT '',
  "DELETESQL"     text NOT NULL DEFAULT ''
);

CREATE TABLE IF NOT EXISTS listfld (
  "ROOTID"            text NOT NULL REFERENCES lists ("ROOTID") ON DELETE CASCADE,
  "FIELDNAME"         text NOT NULL,
  "INDEX"             integer NOT NULL DEFAULT 0,
  "TAG"               integer NOT NULL DEFAULT 0,
  "NAME"              text NOT NULL DEFAULT '',
  "DISPLAYLABEL"      text NOT NULL DEFAULT '',
  "HINT"              text NOT NULL DEFAULT '',
  "DISPLAYWIDTH"      integer NOT NULL DEFAULT 10,
  "VISIBLE"           boolean NOT NULL DEFAULT true,
  "PROPERTYVISIBLE"   boolean,                 -- NULL: as VISIBLE
  "SEARCH"            boolean NOT NULL DEFAULT false,
  "REQUIRED"          boolean NOT NULL DEFAULT false,
  "CUSTOMFIELD"       boolean,                 -- NULL: true for ID and ROOTID only
  "DISPLAYFORMAT"     text NOT NULL DEFAULT '',
  "EDITFORMAT"        text NOT NULL DEFAULT '',
  "PARAMNAME"         text NOT NULL DEFAULT '',
  "DEFAULTVALUE"      text NOT NULL DEFAULT '',
  "SELFFIELDNAME"     text NOT NULL DEFAULT '',
  "PARENTFIELDNAME"   text NOT NULL DEFAULT '',
  "PROPERTYNAME"      text NOT NULL DEFAULT '',
  "LINKLISTID"        text NOT NULL DEFAULT '',
  "LOOKUPKEYFIELDS"   text NOT NULL DEFAULT '',
  "KEYFIELDS"         text NOT NULL DEFAULT '',
  "LISTIDFIELDNAME"   text NOT NULL DEFAULT '',
  "NEXTFIELDNAME"     text NOT NULL DEFAULT '',
  "LINKID"            text NOT NULL DEFAULT '',
  "ISIMAGEINDEX"      boolean NOT NULL DEFAULT false,
  "TITLESTYLE"        text NOT NULL DEFAULT '',
  "STANDARDSTYLE"     text NOT NULL DEFAULT '',
  "SELECTEDROWSTYLE"  text NOT NULL DEFAULT '',
  "SELECTEDCELLSTYLE" text NOT NULL DEFAULT '',
  "ROLE"              smallint NOT NULL DEFAULT 0,
  PRIMARY KEY ("ROOTID", "FIELDNAME")
);

-- Stored scripts: ROOTID is the script's key; keys beginning with ":" are compiled together as
-- the program-level script after login.
CREATE TABLE IF NOT EXISTS scripts (
  "ROOTID" text PRIMARY KEY,
  "SCRIPT" text NOT NULL DEFAULT ''
);

-- Small named values (settings, last choices): one value column filled per key.
CREATE TABLE IF NOT EXISTS vallist (
  "ROOTID"   text PRIMARY KEY,
  "VSTRING"  text,
  "VINTEGER" integer,
  "VFLOAT"   double precision,
  "VDATE"    date,
  "VTIME"    time,
  "VBOOLEAN" boolean
);

-- Users of the program. UPASS holds a bcrypt hash and never leaves the server.
CREATE TABLE IF NOT EXISTS users (
  "ID"       integer PRIMARY KEY CHECK ("ID" > 0),
  "UNAME"    text NOT NULL CHECK (btrim("UNAME") <> ''),
  "UPASS"    text NOT NULL,
  "FULLNAME" text NOT NULL DEFAULT '',
  "ISADMIN"  boolean NOT NULL DEFAULT false,
  "ACTIVE"   boolean NOT NULL DEFAULT true
);
CREATE UNIQUE INDEX IF NOT EXISTS users_uname_key ON users (lower("UNAME"));

-- Numbered counters were once rows of a table "counters", drawn by updating the row: its lock
-- lasted until the drawer's transaction ended, so one user's open transaction stopped every other
-- user's new rows. Each counter is now a sequence of its own (below); a table of before hands its
-- values over to them and goes.
DO $$
BEGIN
  IF EXISTS (SELECT 1 FROM pg_class WHERE oid = to_regclass('public.counters') AND relkind = 'r') THEN
    ALTER TABLE counters RENAME TO counters_before;
  END IF;
END $$;

-- Documents kept in blob fields: BODY holds a bare zlib stream of the document, or the document
-- itself when another tool stored it uncompressed (the program reads both).
CREATE TABLE IF NOT EXISTS files (
  "ID"       integer PRIMARY KEY,
  "NAME"     text NOT NULL CHECK (btrim("NAME") <> ''),
  "FILEPATH" text NOT NULL DEFAULT '',
  "BODY"     bytea
);
-- Who stored the file's body last: his files together hold at most 100 MB (sf_files_room).
ALTER TABLE files ADD COLUMN IF NOT EXISTS "OWNERID" integer;

-- Demo data.
CREATE TABLE IF NOT EXISTS kinds (
  id   integer PRIMARY KEY,
  name text NOT NULL CHECK (btrim(name) <> '')
);

CREATE TABLE IF NOT EXISTS clients (
  id     integer PRIMARY KEY,
  name   text NOT NULL CHECK (btrim(name) <> ''),
  code   text NOT NULL DEFAULT '',
  kindid integer REFERENCES kinds (id)
);

-- Reference lists of a lookup chain: country > region > city.
CREATE TABLE IF NOT EXISTS countries (
  id   integer PRIMARY KEY,
  name text NOT NULL CHECK (btrim(name) <> '')
);

CREATE TABLE IF NOT EXISTS regions (
  id        integer PRIMARY KEY,
  countryid integer NOT NULL REFERENCES countries (id),
  name      text NOT NULL CHECK (btrim(name) <> '')
);

CREATE TABLE IF NOT EXISTS cities (
  id       integer PRIMARY KEY,
  regionid integer NOT NULL REFERENCES regions (id),
  name     text NOT NULL CHECK (btrim(name) <> '')
);

-- Clients' further data, added to a database loaded before they existed: the contract date, a
-- note, the VIP mark, the moment the client was entered (the server's, to the second, read-only
-- in the program) and the place as a chain country > region > city.
ALTER TABLE clients
  ADD COLUMN IF NOT EXISTS adate     date,
  ADD COLUMN IF NOT EXISTS note      text NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS isvip     boolean NOT NULL DEFAULT false,
  ADD COLUMN IF NOT EXISTS created   timestamp(0) NOT NULL DEFAULT localtimestamp(0),
  ADD COLUMN IF NOT EXISTS countryid integer REFERENCES countries (id),
  ADD COLUMN IF NOT EXISTS regionid  integer REFERENCES regions (id),
  ADD COLUMN IF NOT EXISTS cityid    integer REFERENCES cities (id);
-- An earlier load kept only the day.
ALTER TABLE clients
  ALTER COLUMN created TYPE timestamp(0) USING created::timestamp(0),
  ALTER COLUMN created SET DEFAULT localtimestamp(0);

-- Orders of clients: the detail list "заказы". A client with orders cannot be deleted.
CREATE TABLE IF NOT EXISTS orders (
  id           integer PRIMARY KEY,
  clientid     integer NOT NULL REFERENCES clients (id),
  num          text NOT NULL CHECK (btrim(num) <> ''),
  orderdate    date NOT NULL DEFAULT current_date,
  contractdate date,
  amount       numeric(14, 2) NOT NULL DEFAULT 0 CHECK (amount >= 0),
  note         text NOT NULL DEFAULT ''
);

-- The user menu: one row per command; ADMINONLY rows are shown to administrators only.
CREATE TABLE IF NOT EXISTS usermenu (
  "ROOTID"    text PRIMARY KEY,
  "NAME"      text NOT NULL CHECK (btrim("NAME") <> ''),
  "KEY"       text NOT NULL DEFAULT '',
  "SHORTCUT"  text NOT NULL DEFAULT '',
  "SORTORDER" integer NOT NULL DEFAULT 0,
  "ADMINONLY" boolean NOT NULL DEFAULT false,
  "ENABLED"   boolean NOT NULL DEFAULT true
);

------------------------------------------------------------------------------------------------
-- Views the settings load reads. Rows come grouped by list: the field loader looks a list up
-- again whenever ROOTID changes from one row to the next.
------------------------------------------------------------------------------------------------
DROP VIEW IF EXISTS lists_v;
CREATE VIEW lists_v AS
  SELECT "ROOTID", "NAME", "COMPONENTNAME", "CLSNAME", "CLSPARENTNAME", "KEY", "CUSTOMFIELDS",
         "PARENTID", "ALIASID", "TABLENAME", "TTLALIASES", "PRIMARYFIELDS",
         "INSERTSQL", "MODIFYSQL", "DELETESQL"
    FROM lists
   ORDER BY "ROOTID";

DROP VIEW IF EXISTS listfld_v;
CREATE VIEW listfld_v AS
  SELECT "ROOTID", "FIELDNAME", "INDEX", "TAG", "NAME", "DISPLAYLABEL", "HINT", "DISPLAYWIDTH",
         "VISIBLE", "PROPERTYVISIBLE", "SEARCH", "REQUIRED", "CUSTOMFIELD",
         "DISPLAYFORMAT", "EDITFORMAT", "PARAMNAME", "DEFAULTVALUE", "SELFFIELDNAME",
         "PARENTFIELDNAME", "PROPERTYNAME", "LINKLISTID", "LOOKUPKEYFIELDS", "KEYFIELDS",
         "LISTIDFIELDNAME", "NEXTFIELDNAME", "LINKID", "ISIMAGEINDEX",
         "TITLESTYLE", "STANDARDSTYLE", "SELECTEDROWSTYLE", "SELECTEDCELLSTYLE", "ROLE"
    FROM listfld
   ORDER BY "ROOTID", "INDEX", "FIELDNAME";

DROP VIEW IF EXISTS scripts_v;
CREATE VIEW scripts_v AS
  SELECT "ROOTID", "SCRIPT" FROM scripts ORDER BY "ROOTID";

-- The program reads its settings before it calls the login procedure, so every role that may
-- log in must be able to read them first.
GRANT SELECT ON aliases, lists_v, listfld_v, scripts_v, vallist TO PUBLIC;
REVOKE ALL ON users FROM PUBLIC;

------------------------------------------------------------------------------------------------
-- Who the caller is: the login role of the connection (session_user), which no setting of his
-- can change. Every program user logs in as a role of his own (sql/90-rights.sql).
------------------------------------------------------------------------------------------------
-- True when the connection's login role owns the database: loads and administration, not a
-- program user.
CREATE OR REPLACE FUNCTION sf_is_owner()
  RETURNS boolean
  LANGUAGE sql
  STABLE
  SET search_path = pg_catalog, pg_temp
AS $$
  SELECT d.datdba = (SELECT oid FROM pg_roles WHERE rolname = session_user)
    FROM pg_database d WHERE d.datname = current_database()
$$;

CREATE OR REPLACE FUNCTION sf_is_admin()
  RETURNS boolean
  LANGUAGE sql
  STABLE
  SET search_path = pg_catalog, pg_temp
AS $$
  SELECT public.sf_is_owner() OR pg_has_role(session_user, 'qor_admins', 'MEMBER')
$$;

------------------------------------------------------------------------------------------------
-- Login: "SELECT * FROM XP_USER(:UNAME, :UPASS, :ID, :LICNAME)". The first column of the first
-- row is the user's ID, 0 for a refused login; there is always exactly one row. UPASS answers
-- "1" for an administrator and "0" otherwise (the flag the MS SQL form reads), never the stored
-- hash. ID and LICNAME belong to the call's shape and are not used here.
-- Runs as the owner so that callers need no right on USERS.
------------------------------------------------------------------------------------------------
DROP FUNCTION IF EXISTS xp_user(text, text, integer, text);
CREATE FUNCTION xp_user(uname text, upass text, id integer, licname text)
  RETURNS TABLE ("ID" integer, "UPASS" text)
  LANGUAGE plpgsql
  SECURITY DEFINER
  SET search_path = pg_catalog, pg_temp
AS $$
#variable_conflict use_column
DECLARE
  found_id integer;
  found_hash text;
  found_admin boolean;
BEGIN
  SELECT u."ID", u."UPASS", u."ISADMIN"
    INTO found_id, found_hash, found_admin
    FROM public.users u
   WHERE lower(u."UNAME") = lower(btrim(uname)) AND u."ACTIVE"
     AND (public.sf_is_owner() OR lower(u."UNAME") = session_user);

  -- An unknown user costs as much as a wrong password, so the answer time tells nothing.
  IF found_id IS NULL THEN
    PERFORM public.crypt(coalesce(upass, ''), public.gen_salt('bf', 8));
  ELSIF upass IS NOT NULL AND public.crypt(upass, found_hash) = found_hash THEN
    RETURN QUERY SELECT found_id, CASE WHEN found_admin THEN '1' ELSE '0' END;
    RETURN;
  END IF;
  RETURN QUERY SELECT 0, '0';
END
$$;

------------------------------------------------------------------------------------------------
-- Counters: "SELECT * FROM sf_counter(<number>)" returns the next value of counter <number>.
-- Each counter is a sequence of its own, "counter_<number>": a draw takes its number apart from
-- the drawer's transaction, so it never waits for another user's transaction (open, idle or
-- holding a draw of its own) and no number is ever handed out twice; a number drawn in a
-- transaction that rolls back is not handed out again (a gap). No counter here needs to be without
-- gaps: each numbers rows of a list or of the workflow, whose numbers are identities, not a
-- sequence a reader counts on. The view "counters" answers each counter's last number handed out.
-- Only the load makes counters; a number no counter bears is refused.
------------------------------------------------------------------------------------------------
CREATE OR REPLACE FUNCTION sf_counter_seq(p_id integer)
  RETURNS text
  LANGUAGE sql
  IMMUTABLE
AS $$
  SELECT 'counter_' || CASE WHEN p_id < 0 THEN 'm' || (-p_id::bigint)::text ELSE p_id::text END
$$;

-- The view of the counters, rebuilt whenever the load makes one.
CREATE OR REPLACE FUNCTION sf_counters_view()
  RETURNS void
  LANGUAGE plpgsql
  SET search_path = public, pg_temp
AS $$
DECLARE
  arms text;
BEGIN
  SELECT string_agg(format('SELECT %s AS "ID", (CASE WHEN is_called THEN last_value ELSE last_value - 1 END)::integer'
                           ' AS "VALUE" FROM public.%I',
                           CASE WHEN c.relname LIKE 'counter\_m%' THEN '-' || substr(c.relname, 10)
                                ELSE substr(c.relname, 9) END, c.relname), ' UNION ALL ' ORDER BY c.relname)
    INTO arms
    FROM pg_class c
   WHERE c.relnamespace = 'public'::regnamespace AND c.relkind = 'S' AND c.relname ~ '^counter_m?[0-9]+$';
  EXECUTE 'CREATE OR REPLACE VIEW public.counters AS '
       || coalesce(arms, 'SELECT NULL::integer AS "ID", NULL::integer AS "VALUE" WHERE false');
  REVOKE ALL ON public.counters FROM PUBLIC;
  IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'qor_users') THEN
    GRANT SELECT ON public.counters TO qor_users;
  END IF;
END
$$;

-- A floor and a draw of one sequence never overlap: a draw holds the sequence's lock shared for its
-- nextval alone (so draws never wait for each other, nor for anyone's transaction), a floor holds
-- it alone while it reads and moves the sequence, so no number drawn between its read and its
-- setval is handed out again.
CREATE OR REPLACE FUNCTION sf_sequence_lock_key(p_name text)
  RETURNS integer
  LANGUAGE sql
  IMMUTABLE
AS $$ SELECT hashtext('public.' || p_name) $$;

-- Makes sequence p_name when missing (a bigint from 1, nobody's but the owner's) and moves it on
-- to p_value at least, never back. True when it was made.
CREATE OR REPLACE FUNCTION sf_sequence_floor(p_name text, p_value bigint)
  RETURNS boolean
  LANGUAGE plpgsql
  SET search_path = public, pg_temp
AS $$
DECLARE
  cur bigint := 0;
  made boolean := to_regclass('public.' || quote_ident(p_name)) IS NULL;
  key integer := sf_sequence_lock_key(p_name);
BEGIN
  IF made THEN
    EXECUTE format('CREATE SEQUENCE public.%I AS bigint MINVALUE 0 START 1', p_name);
    EXECUTE format('REVOKE ALL ON SEQUENCE public.%I FROM PUBLIC', p_name);
  ELSIF (SELECT s.seqtypid FROM pg_sequence s WHERE s.seqrelid = ('public.' || quote_ident(p_name))::regclass)
        <> 'bigint'::regtype THEN
    -- Counters made as integers run out after 2^31 draws: widened.
    EXECUTE format('ALTER SEQUENCE public.%I AS bigint MAXVALUE 9223372036854775807', p_name);
  END IF;
  PERFORM pg_advisory_lock(4127, key);
  BEGIN
    IF NOT made THEN
      EXECUTE format('SELECT CASE WHEN is_called THEN last_value ELSE last_value - 1 END FROM public.%I', p_name) INTO cur;
    END IF;
    IF made OR coalesce(p_value, 0) > cur THEN
      PERFORM setval(('public.' || quote_ident(p_name))::regclass, greatest(cur, coalesce(p_value, 0)), true);
    END IF;
  EXCEPTION WHEN OTHERS THEN
    PERFORM pg_advisory_unlock(4127, key);
    RAISE;
  END;
  PERFORM pg_advisory_unlock(4127, key);
  RETURN made;
END
$$;

-- The next number of sequence p_name (see the lock above).
CREATE OR REPLACE FUNCTION sf_sequence_next(p_name text)
  RETURNS bigint
  LANGUAGE plpgsql
  SET search_path = public, pg_temp
AS $$
DECLARE
  key integer := sf_sequence_lock_key(p_name);
  n bigint;
BEGIN
  PERFORM pg_advisory_lock_shared(4127, key);
  BEGIN
    n := nextval(('public.' || quote_ident(p_name))::regclass);
  EXCEPTION WHEN OTHERS THEN
    PERFORM pg_advisory_unlock_shared(4127, key);
    RAISE;
  END;
  PERFORM pg_advisory_unlock_shared(4127, key);
  RETURN n;
END
$$;

-- Makes counter p_id (the load alone) and moves it on to p_value at least: a counter never
-- restarts below the numbers already used.
CREATE OR REPLACE FUNCTION sf_counter_floor(p_id integer, p_value bigint)
  RETURNS void
  LANGUAGE plpgsql
  SET search_path = public, pg_temp
AS $$
BEGIN
  IF sf_sequence_floor(sf_counter_seq(p_id), p_value) THEN
    PERFORM sf_counters_view();
  END IF;
END
$$;

-- The next number of a counter, whoever asks (the procedures' own draws).
DROP FUNCTION IF EXISTS sf_counter_draw(integer);
CREATE FUNCTION sf_counter_draw(p_id integer)
  RETURNS bigint
  LANGUAGE plpgsql
  SET search_path = public, pg_temp
AS $$
BEGIN
  IF p_id IS NULL THEN
    RAISE EXCEPTION 'Не задан номер счётчика' USING ERRCODE = 'null_value_not_allowed';
  END IF;
  IF to_regclass('public.' || quote_ident(sf_counter_seq(p_id))) IS NULL THEN
    RAISE EXCEPTION 'Счётчика % нет', p_id USING ERRCODE = 'undefined_object';
  END IF;
  RETURN sf_sequence_next(sf_counter_seq(p_id));
END
$$;

-- The numbers a program user drew and has not yet given a row: a number is its drawer's, so
-- nobody else can store a row under it first (the counters view shows it at once). Written by
-- sf_counter, taken by sf_counter_issued in the same transaction as the row; a drawer keeps his
-- last 1,000 of each counter (older ones are let go: the table stays bounded however he draws).
CREATE TABLE IF NOT EXISTS counter_draws (
  counter integer NOT NULL,
  value   bigint NOT NULL,
  drawer  name NOT NULL,
  PRIMARY KEY (counter, value)
);
CREATE INDEX IF NOT EXISTS counter_draws_drawer ON counter_draws (drawer, counter, value);
REVOKE ALL ON counter_draws FROM PUBLIC;

-- A program user draws from a counter only what his own writers use: the counter of a list from
-- the list whose rows he may create, the workflow's counters (60-63) not at all (its procedures
-- draw them).
DROP FUNCTION IF EXISTS sf_counter(integer);
CREATE FUNCTION sf_counter(id integer)
  RETURNS TABLE ("VALUE" integer)
  LANGUAGE plpgsql
AS $$
DECLARE
  n bigint;
BEGIN
  IF id IS NULL THEN
    RAISE EXCEPTION 'Не задан номер счётчика' USING ERRCODE = 'null_value_not_allowed';
  END IF;
  IF NOT sf_is_owner() THEN
    CASE
      -- Clients and every user's own grid setups; a node's parameters (the node's right decides).
      WHEN id IN (0, 11) THEN
        IF sf_access_uid() IS NULL THEN
          RAISE EXCEPTION 'Недостаточно прав: % не пользователь программы', session_user
            USING ERRCODE = 'insufficient_privilege';
        END IF;
      WHEN id = 1 THEN PERFORM sf_access_check(136, 4);       -- orders
      WHEN id = 2 THEN PERFORM sf_access_check(100, 4);       -- files
      WHEN id IN (3, 4, 5) THEN PERFORM sf_access_check(110, 4);  -- countries, regions, cities
      WHEN id = 6 THEN PERFORM sf_access_check(301, 4);       -- departments
      WHEN id = 7 THEN PERFORM sf_access_check(302, 4);       -- employees
      WHEN id IN (8, 9, 10) THEN PERFORM sf_admin_check('брать номера видов документов, состояний и событий');
      ELSE
        RAISE EXCEPTION 'Недостаточно прав: номера счётчика % выдают только процедуры сервера', id
          USING ERRCODE = 'insufficient_privilege';
    END CASE;
  END IF;
  n := sf_counter_draw(id);
  IF NOT sf_is_owner() THEN
    INSERT INTO counter_draws (counter, value, drawer) VALUES (id, n, session_user);
    IF n % 100 = 0 THEN
      DELETE FROM counter_draws d
       WHERE d.drawer = session_user AND d.counter = id
         AND d.value <= (SELECT x.value FROM counter_draws x WHERE x.drawer = session_user AND x.counter = id
                          ORDER BY x.value DESC OFFSET 1000 LIMIT 1);
    END IF;
  END IF;
  -- Every row a counter numbers has an integer key: the number is answered as one.
  RETURN QUERY SELECT n::integer;
END
$$;

-- A number a caller gives a new row himself, or a row he renumbers (p_old: its number until now,
-- which it may keep), is his own draw that is still waiting for its row: a number ahead of the
-- counter is nobody's, and one the counter handed out is its drawer's alone, though the counters
-- view shows it to everyone. As no other user holds a draw of it, a draw still inside the
-- drawer's open transaction is his too. The caller's draw is taken here, in the transaction that
-- stores its row.
DROP FUNCTION IF EXISTS sf_counter_issued(integer, bigint);
DROP FUNCTION IF EXISTS sf_counter_issued(integer, bigint, bigint);
CREATE FUNCTION sf_counter_issued(p_counter integer, p_id bigint, p_old bigint DEFAULT NULL)
  RETURNS void
  LANGUAGE plpgsql
  SET search_path = public, pg_temp
AS $$
BEGIN
  IF sf_is_owner() OR p_id IS NULL OR p_id IS NOT DISTINCT FROM p_old THEN
    RETURN;
  END IF;
  DELETE FROM counter_draws d WHERE d.counter = p_counter AND d.value = p_id AND d.drawer = session_user;
  IF FOUND THEN
    RETURN;
  END IF;
  IF p_id > coalesce((SELECT c."VALUE" FROM counters c WHERE c."ID" = p_counter), 0) THEN
    RAISE EXCEPTION 'Недостаточно прав: номер % счётчик % ещё не выдавал', p_id, p_counter
      USING ERRCODE = 'insufficient_privilege';
  END IF;
  RAISE EXCEPTION 'Недостаточно прав: номер % счётчика % выдан не вам', p_id, p_counter
    USING ERRCODE = 'insufficient_privilege';
END
$$;

-- Concurrent edits lose nothing. A modify or delete of a list passes, after its own arguments, the
-- values the row held when the caller read it (the dictionary's ":-N" marks), and changes the row
-- only while it still holds them; else it refuses with the text below and changes nothing.

-- True while the row (as jsonb) holds every former value given (keys: the table's column names).
-- Empty texts and NULL are one value to the program, so they compare equal; no former value at
-- all (a caller of the forms without them) compares nothing.
DROP FUNCTION IF EXISTS sf_row_unchanged(jsonb, jsonb);
CREATE FUNCTION sf_row_unchanged(r jsonb, former jsonb)
  RETURNS boolean
  LANGUAGE sql
  IMMUTABLE
AS $$
  SELECT NOT EXISTS (SELECT 1 FROM jsonb_each(former) f WHERE f.value <> 'null')
      OR NOT EXISTS (
           SELECT 1 FROM jsonb_each(former) f
            WHERE nullif(nullif(r -> f.key, 'null'), '""')
                  IS DISTINCT FROM nullif(nullif(f.value, 'null'), '""'))
$$;

-- Called when a modify or delete found no row: when the row is still there, another user changed
-- it since it was read, and that is the refusal; else the caller reports the row missing.
DROP FUNCTION IF EXISTS sf_refuse_if_present(regclass, text, integer);
CREATE FUNCTION sf_refuse_if_present(tbl regclass, key_column text, key integer)
  RETURNS void
  LANGUAGE plpgsql
  STABLE
AS $$
DECLARE
  present boolean;
BEGIN
  EXECUTE format('SELECT EXISTS (SELECT 1 FROM %s WHERE %I = $1)', tbl, key_column)
    INTO present USING key;
  IF present THEN
    RAISE EXCEPTION 'Запись изменена другим пользователем. Обновите список и повторите изменение.'
      USING ERRCODE = 'QV001';
  END IF;
END
$$;

------------------------------------------------------------------------------------------------
-- Sort order of a list: ORDER is a comma-separated list of the list's column names, each
-- optionally quoted or in parentheses and followed by ASC or DESC and NULLS FIRST or NULLS LAST,
-- letter case ignored. The clause is rebuilt from the recognised names (quoted) and keywords only, so
-- nothing of the given text reaches the statement as it stands. Empty or NULL: NULL.
------------------------------------------------------------------------------------------------
DROP FUNCTION IF EXISTS sf_order_clause(text, text[]);
CREATE FUNCTION sf_order_clause(ord text, columns text[])
  RETURNS text
  LANGUAGE plpgsql
  IMMUTABLE
AS $$
DECLARE
  item text;
  m text[];
  clause text[] := '{}';
BEGIN
  IF coalesce(btrim(ord), '') = '' THEN
    RETURN NULL;
  END IF;
  FOREACH item IN ARRAY string_to_array(ord, ',') LOOP
    m := regexp_match(item,
      '^\s*(?:\(\s*"?([A-Za-z_][A-Za-z0-9_]*)"?\s*\)|"?([A-Za-z_][A-Za-z0-9_]*)"?)'
      '(?:\s+(ASC|DESC))?(?:\s+NULLS\s+(FIRST|LAST))?\s*$', 'i');
    IF m IS NULL OR NOT lower(coalesce(m[1], m[2])) = ANY (columns) THEN
      RAISE EXCEPTION 'Неверный порядок сортировки: %', ord
        USING ERRCODE = 'invalid_parameter_value',
              HINT = 'Допустимые поля: ' || upper(array_to_string(columns, ', '));
    END IF;
    clause := clause || concat_ws(' ', format('%I', lower(coalesce(m[1], m[2]))),
                                  upper(m[3]), 'NULLS ' || upper(m[4]));
  END LOOP;
  RETURN array_to_string(clause, ', ');
END
$$;

------------------------------------------------------------------------------------------------
-- A list's filter condition, checked before it joins the statement: it may call no function that
-- is VOLATILE (a function that writes, takes a lock, sends a notification or changes a setting:
-- pg_notify, pg_advisory_lock, set_config, nextval, ...). Being run inside a STABLE function
-- refuses data-changing commands but not such calls. The search is deliberately coarse: every
-- name standing before "(" counts as a call, with blanks, comments or a closing quote between,
-- also inside a literal (a refusal then costs a user a search, never a setting), and each step of
-- peeling nested comments is searched again. A line comment ends where the server ends it, at a
-- line feed or a carriage return. Identifiers in the escaped form U&"..." could spell any name and
-- are refused, and so is any name of the session's temporary schema (pg_temp): a temporary view
-- or function could run what the condition may not call (program roles may not make them
-- either, sql/90-rights.sql). Returns the condition unchanged.
------------------------------------------------------------------------------------------------
DROP FUNCTION IF EXISTS sf_filter_checked(text);
CREATE FUNCTION sf_filter_checked(filter text)
  RETURNS text
  LANGUAGE plpgsql
  STABLE
  -- Its patterns hold backslashes: they must read the same whatever the session set.
  SET standard_conforming_strings = on
AS $$
DECLARE
  t text := filter;
  peeled text;
  bad text;
BEGIN
  IF coalesce(btrim(filter), '') = '' THEN
    RETURN filter;
  END IF;
  IF t ~* 'u&"' THEN
    RAISE EXCEPTION 'Условие отбора не может содержать имена в форме U&"..."'
      USING ERRCODE = 'insufficient_privilege';
  END IF;
  IF t ~* 'pg_temp' THEN
    RAISE EXCEPTION 'Условие отбора не может обращаться к временным объектам сеанса (pg_temp)'
      USING ERRCODE = 'insufficient_privilege';
  END IF;
  LOOP
    SELECT string_agg(DISTINCT m[1], ', ') INTO bad
      FROM regexp_matches(t, '([A-Za-z_][A-Za-z0-9_$]*)"?(?:\s|--[^\n\r]*(?:[\n\r]|$)|/\*.*?\*/)*\(', 'g') AS m
     WHERE EXISTS (SELECT 1 FROM pg_catalog.pg_proc p
                    WHERE p.proname = lower(m[1]) AND p.provolatile = 'v');
    IF bad IS NOT NULL THEN
      RAISE EXCEPTION 'Условие отбора не может вызывать %: в условии допустимы только функции, которые не меняют данных, блокировок и настроек', bad
        USING ERRCODE = 'insufficient_privilege';
    END IF;
    -- The innermost comments go, and what they joined is searched again.
    peeled := regexp_replace(t, '/\*(?:[^*/]|\*(?!/)|/(?!\*))*\*/', ' ', 'g');
    EXIT WHEN peeled = t;
    t := peeled;
  END LOOP;
  RETURN filter;
END
$$;

------------------------------------------------------------------------------------------------
-- Reference list "виды": kinds of clients.
------------------------------------------------------------------------------------------------
DROP FUNCTION IF EXISTS fp_kinds();
CREATE FUNCTION fp_kinds()
  RETURNS TABLE ("ROOTID" integer, "NAME" text)
  LANGUAGE plpgsql
  STABLE
AS $$
BEGIN
  RETURN QUERY SELECT k.id, k.name FROM kinds k ORDER BY k.name, k.id;
END
$$;

------------------------------------------------------------------------------------------------
-- Demo list "клиенты": "SELECT * FROM FP_CLIENTS(:FILTER, :ORDER)".
--
-- FILTER is an SQL condition by design, not a value: the program composes it from the
-- dictionary's default searches and from the search grid, which quotes the values a user types
-- and checks numbers and dates; a condition of his own only an administrator may type. It is
-- therefore taken as a condition over the list's columns (id, name, code, kindid, unquoted as
-- the program writes them). The text is trusted only because it can do no more than the caller
-- could do directly on the same connection: the function runs with the caller's rights and must
-- never become SECURITY DEFINER. Being STABLE, it also refuses a data-changing command smuggled
-- into the text. The condition is put in parentheses on lines of its own, so a trailing comment
-- cannot swallow the closing one.
-- ORDER is checked against the columns (sf_order_clause); the id always ends the order so the
-- rows come in a stable order.
------------------------------------------------------------------------------------------------
DROP FUNCTION IF EXISTS fp_clients(text, text);
CREATE FUNCTION fp_clients(filter text, ord text)
  RETURNS TABLE ("ID" integer, "NAME" text, "CODE" text, "KINDID" integer, "ADATE" date,
                 "NOTE" text, "ISVIP" boolean, "CREATED" timestamp, "COUNTRYID" integer,
                 "REGIONID" integer, "CITYID" integer, "DA" boolean, "EA" boolean, "IA" boolean)
  LANGUAGE plpgsql
  STABLE
  SECURITY INVOKER
AS $$
DECLARE
  -- DA, EA, IA: may the session user delete, edit, insert counterparties (the rights on their
  -- object, item 111; sql/80-access.sql), the same for every row: asked once a read, not per row.
  q text := 'SELECT r.id, r.name, r.code, r.kindid, r.adate, r.note, r.isvip, r.created,'
            ' r.countryid, r.regionid, r.cityid, r.da, r.ea, r.ia'
            ' FROM (SELECT c.id, c.name, c.code, c.kindid, c.adate, c.note, c.isvip, c.created,'
            ' c.countryid, c.regionid, c.cityid, $1 AS da, $2 AS ea, $3 AS ia,'
            ' (SELECT k.name FROM public.kinds k WHERE k.id = c.kindid) AS kindname,'
            ' (SELECT n.name FROM public.countries n WHERE n.id = c.countryid) AS countryname,'
            ' (SELECT g.name FROM public.regions g WHERE g.id = c.regionid) AS regionname,'
            ' (SELECT t.name FROM public.cities t WHERE t.id = c.cityid) AS cityname'
            ' FROM public.clients c) AS r';
  -- A looked-up column (the kind's, the place's names) sorts by the text it shows.
  order_by text := sf_order_clause(ord, ARRAY['id', 'name', 'code', 'kindid', 'adate', 'note',
                                              'isvip', 'created', 'countryid', 'regionid', 'cityid',
                                              'da', 'ea', 'ia',
                                              'kindname', 'countryname', 'regionname', 'cityname']);
BEGIN
  IF coalesce(btrim(filter), '') <> '' THEN
    q := q || E' WHERE (\n' || sf_filter_checked(filter) || E'\n)';
  END IF;
  q := q || ' ORDER BY ' || concat_ws(', ', order_by, 'r.id');
  RETURN QUERY EXECUTE q USING public.sf_access_allowed(111, 3), public.sf_access_allowed(111, 2),
                               public.sf_access_allowed(111, 4);
END
$$;

-- Checks shared by insert and modify; raises with a message the user can act on.
DROP FUNCTION IF EXISTS fp_clients_check(text, integer);
CREATE FUNCTION fp_clients_check(new_name text, new_kindid integer)
  RETURNS void
  LANGUAGE plpgsql
  STABLE
AS $$
BEGIN
  IF coalesce(btrim(new_name), '') = '' THEN
    RAISE EXCEPTION 'Не задано наименование клиента' USING ERRCODE = 'not_null_violation';
  END IF;
  IF new_kindid IS NOT NULL AND NOT EXISTS (SELECT 1 FROM kinds WHERE id = new_kindid) THEN
    RAISE EXCEPTION 'Вид клиента % не найден', new_kindid USING ERRCODE = 'foreign_key_violation';
  END IF;
END
$$;

-- The place of a client: each link of the chain country > region > city must exist and belong
-- to the one before it.
DROP FUNCTION IF EXISTS fp_clients_check_place(integer, integer, integer);
CREATE FUNCTION fp_clients_check_place(new_countryid integer, new_regionid integer,
                                       new_cityid integer)
  RETURNS void
  LANGUAGE plpgsql
  STABLE
AS $$
BEGIN
  IF new_countryid IS NOT NULL AND NOT EXISTS (SELECT 1 FROM countries WHERE id = new_countryid) THEN
    RAISE EXCEPTION 'Страна % не найдена', new_countryid USING ERRCODE = 'foreign_key_violation';
  END IF;
  IF new_regionid IS NOT NULL AND NOT EXISTS (
       SELECT 1 FROM regions
        WHERE id = new_regionid AND (new_countryid IS NULL OR countryid = new_countryid)) THEN
    RAISE EXCEPTION 'Регион % не найден в стране %', new_regionid, coalesce(new_countryid::text, '-')
      USING ERRCODE = 'foreign_key_violation';
  END IF;
  IF new_cityid IS NOT NULL AND NOT EXISTS (
       SELECT 1 FROM cities
        WHERE id = new_cityid AND (new_regionid IS NULL OR regionid = new_regionid)) THEN
    RAISE EXCEPTION 'Город % не найден в регионе %', new_cityid, coalesce(new_regionid::text, '-')
      USING ERRCODE = 'foreign_key_violation';
  END IF;
END
$$;


-- Insert: "EXEC FP_CLIENTS_I :1, ..., :10" (ID, NAME, CODE, KINDID, ADATE, NOTE, ISVIP,
-- COUNTRYID, REGIONID, CITYID; the short form with the first four leaves the rest empty).
-- Without an ID the next number of counter 0 is taken. Returns the stored row.
DROP FUNCTION IF EXISTS fp_clients_i(integer, text, text, integer);
DROP FUNCTION IF EXISTS fp_clients_i(integer, text, text, integer, date, text, boolean, integer,
                                     integer, integer);
CREATE FUNCTION fp_clients_i(new_id integer, new_name text, new_code text, new_kindid integer,
                             new_adate date DEFAULT NULL, new_note text DEFAULT NULL,
                             new_isvip boolean DEFAULT NULL, new_countryid integer DEFAULT NULL,
                             new_regionid integer DEFAULT NULL, new_cityid integer DEFAULT NULL)
  RETURNS TABLE ("ID" integer, "NAME" text, "CODE" text, "KINDID" integer, "ADATE" date,
                 "NOTE" text, "ISVIP" boolean, "CREATED" timestamp, "COUNTRYID" integer,
                 "REGIONID" integer, "CITYID" integer)
  LANGUAGE plpgsql
AS $$
BEGIN
  PERFORM sf_access_check(111, 4);
  PERFORM fp_clients_check(new_name, new_kindid);
  PERFORM fp_clients_check_place(new_countryid, new_regionid, new_cityid);
  IF new_id IS NULL THEN
    SELECT s."VALUE" INTO new_id FROM sf_counter(0) s;
  ELSE
    PERFORM sf_counter_issued(0, new_id);
  END IF;
  BEGIN
    RETURN QUERY
      INSERT INTO clients AS c (id, name, code, kindid, adate, note, isvip, countryid, regionid, cityid)
      VALUES (new_id, btrim(new_name), coalesce(new_code, ''), new_kindid, new_adate,
              coalesce(new_note, ''), coalesce(new_isvip, false), new_countryid, new_regionid,
              new_cityid)
      RETURNING c.id, c.name, c.code, c.kindid, c.adate, c.note, c.isvip, c.created,
                c.countryid, c.regionid, c.cityid;
  EXCEPTION WHEN unique_violation THEN
    RAISE EXCEPTION 'Клиент с номером % уже есть', new_id USING ERRCODE = 'unique_violation';
  END;
END
$$;

-- Modify: "EXEC FP_CLIENTS_U :-1, :1, ..., :10, :-2, ..., :-10": the old ID, the new values and
-- the values the row held when the caller read it. The row is changed only while it still holds
-- them: a row another user changed meanwhile is refused, not overwritten ("Запись изменена другим
-- пользователем..."). A row that is gone (deleted meanwhile) is an error, not a silent success.
-- Two forms without former values stay for other callers: the full one (old ID and the ten
-- values) writes every column, the short one (old ID, ID, NAME, CODE, KINDID) only those and keeps
-- the others.
DROP FUNCTION IF EXISTS fp_clients_u(integer, integer, text, text, integer);
DROP FUNCTION IF EXISTS fp_clients_u(integer, integer, text, text, integer, date, text, boolean,
                                     integer, integer, integer);
DROP FUNCTION IF EXISTS fp_clients_u(integer, integer, text, text, integer, date, text, boolean,
                                     integer, integer, integer, text, text, integer, date, text,
                                     boolean, integer, integer, integer);
DROP FUNCTION IF EXISTS fp_clients_write(integer, integer, text, text, integer, date, text, boolean,
                                         integer, integer, integer, boolean, jsonb);

-- The one writer of the three forms. keep_rest: only ID, NAME, CODE, KINDID are written. former:
-- the values the caller read (all NULL: none given, the row is written whatever it holds).
CREATE FUNCTION fp_clients_write(old_id integer, new_id integer, new_name text, new_code text,
                                 new_kindid integer, new_adate date, new_note text,
                                 new_isvip boolean, new_countryid integer, new_regionid integer,
                                 new_cityid integer, keep_rest boolean, former jsonb)
  RETURNS TABLE ("ID" integer, "NAME" text, "CODE" text, "KINDID" integer, "ADATE" date,
                 "NOTE" text, "ISVIP" boolean, "CREATED" timestamp, "COUNTRYID" integer,
                 "REGIONID" integer, "CITYID" integer)
  LANGUAGE plpgsql
AS $$
BEGIN
  PERFORM sf_counter_issued(0, new_id, old_id);
  PERFORM sf_access_check(111, 2);
  PERFORM fp_clients_check(new_name, new_kindid);
  IF NOT keep_rest THEN
    PERFORM fp_clients_check_place(new_countryid, new_regionid, new_cityid);
  END IF;
  BEGIN
    RETURN QUERY
      UPDATE clients AS c
         SET id = coalesce(new_id, old_id), name = btrim(new_name),
             code = coalesce(new_code, ''), kindid = new_kindid,
             adate = CASE WHEN keep_rest THEN c.adate ELSE new_adate END,
             note = CASE WHEN keep_rest THEN c.note ELSE coalesce(new_note, '') END,
             isvip = CASE WHEN keep_rest THEN c.isvip ELSE coalesce(new_isvip, false) END,
             countryid = CASE WHEN keep_rest THEN c.countryid ELSE new_countryid END,
             regionid = CASE WHEN keep_rest THEN c.regionid ELSE new_regionid END,
             cityid = CASE WHEN keep_rest THEN c.cityid ELSE new_cityid END
       WHERE c.id = old_id AND sf_row_unchanged(to_jsonb(c), former)
      RETURNING c.id, c.name, c.code, c.kindid, c.adate, c.note, c.isvip, c.created,
                c.countryid, c.regionid, c.cityid;
  EXCEPTION
    WHEN unique_violation THEN
      RAISE EXCEPTION 'Клиент с номером % уже есть', new_id USING ERRCODE = 'unique_violation';
    WHEN foreign_key_violation THEN
      RAISE EXCEPTION 'У клиента % есть заказы: номер не меняется', old_id
        USING ERRCODE = 'foreign_key_violation';
  END;
  IF NOT FOUND THEN
    PERFORM sf_refuse_if_present('clients', 'id', old_id);
    RAISE EXCEPTION 'Клиент с номером % не найден', old_id USING ERRCODE = 'no_data_found';
  END IF;
END
$$;

CREATE FUNCTION fp_clients_u(old_id integer, new_id integer, new_name text, new_code text,
                             new_kindid integer)
  RETURNS TABLE ("ID" integer, "NAME" text, "CODE" text, "KINDID" integer, "ADATE" date,
                 "NOTE" text, "ISVIP" boolean, "CREATED" timestamp, "COUNTRYID" integer,
                 "REGIONID" integer, "CITYID" integer)
  LANGUAGE sql
AS $$
  SELECT * FROM fp_clients_write(old_id, new_id, new_name, new_code, new_kindid, NULL, NULL, NULL,
                                 NULL, NULL, NULL, true, '{}')
$$;

CREATE FUNCTION fp_clients_u(old_id integer, new_id integer, new_name text, new_code text,
                             new_kindid integer, new_adate date, new_note text, new_isvip boolean,
                             new_countryid integer, new_regionid integer, new_cityid integer)
  RETURNS TABLE ("ID" integer, "NAME" text, "CODE" text, "KINDID" integer, "ADATE" date,
                 "NOTE" text, "ISVIP" boolean, "CREATED" timestamp, "COUNTRYID" integer,
                 "REGIONID" integer, "CITYID" integer)
  LANGUAGE sql
AS $$
  SELECT * FROM fp_clients_write(old_id, new_id, new_name, new_code, new_kindid, new_adate,
                                 new_note, new_isvip, new_countryid, new_regionid, new_cityid,
                                 false, '{}')
$$;

CREATE FUNCTION fp_clients_u(old_id integer, new_id integer, new_name text, new_code text,
                             new_kindid integer, new_adate date, new_note text, new_isvip boolean,
                             new_countryid integer, new_regionid integer, new_cityid integer,
                             old_name text, old_code text, old_kindid integer, old_adate date,
                             old_note text, old_isvip boolean, old_countryid integer,
                             old_regionid integer, old_cityid integer)
  RETURNS TABLE ("ID" integer, "NAME" text, "CODE" text, "KINDID" integer, "ADATE" date,
                 "NOTE" text, "ISVIP" boolean, "CREATED" timestamp, "COUNTRYID" integer,
                 "REGIONID" integer, "CITYID" integer)
  LANGUAGE sql
AS $$
  SELECT * FROM fp_clients_write(old_id, new_id, new_name, new_code, new_kindid, new_adate,
                                 new_note, new_isvip, new_countryid, new_regionid, new_cityid,
                                 false,
                                 jsonb_build_object('name', old_name, 'code', old_code,
                                   'kindid', old_kindid, 'adate', old_adate, 'note', old_note,
                                   'isvip', old_isvip, 'countryid', old_countryid,
                                   'regionid', old_regionid, 'cityid', old_cityid))
$$;

-- Delete: "EXEC FP_CLIENTS_D :-1, :-2, ..., :-10" (the old ID and the values the caller read: a
-- row changed meanwhile is refused) or "FP_CLIENTS_D(old_id)" alone. Returns the deleted row; a
-- missing row is an error, and so is a client with orders.
DROP FUNCTION IF EXISTS fp_clients_d(integer);
DROP FUNCTION IF EXISTS fp_clients_d(integer, text, text, integer, date, text, boolean, integer,
                                     integer, integer);
CREATE FUNCTION fp_clients_d(old_id integer, old_name text DEFAULT NULL, old_code text DEFAULT NULL,
                             old_kindid integer DEFAULT NULL, old_adate date DEFAULT NULL,
                             old_note text DEFAULT NULL, old_isvip boolean DEFAULT NULL,
                             old_countryid integer DEFAULT NULL, old_regionid integer DEFAULT NULL,
                             old_cityid integer DEFAULT NULL)
  RETURNS TABLE ("ID" integer, "NAME" text, "CODE" text, "KINDID" integer, "ADATE" date,
                 "NOTE" text, "ISVIP" boolean, "CREATED" timestamp, "COUNTRYID" integer,
                 "REGIONID" integer, "CITYID" integer)
  LANGUAGE plpgsql
AS $$
DECLARE
  former jsonb := jsonb_build_object('name', old_name, 'code', old_code, 'kindid', old_kindid,
                                     'adate', old_adate, 'note', old_note, 'isvip', old_isvip,
                                     'countryid', old_countryid, 'regionid', old_regionid,
                                     'cityid', old_cityid);
BEGIN
  -- A user whom the rights on the counterparties deny deleting is refused, whoever calls.
  PERFORM sf_access_check(111, 3);
  BEGIN
    RETURN QUERY
      DELETE FROM clients AS c
       WHERE c.id = old_id AND sf_row_unchanged(to_jsonb(c), former)
      RETURNING c.id, c.name, c.code, c.kindid, c.adate, c.note, c.isvip, c.created,
                c.countryid, c.regionid, c.cityid;
  EXCEPTION WHEN foreign_key_violation THEN
    -- The refusal names what holds the client (the tables that refer to clients: sql/62-reports.sql
    -- and sql/70-cards.sql add payments and documents).
    RAISE EXCEPTION 'У клиента % есть %: сначала удалите их', old_id,
      (SELECT string_agg(w.what, ', ' ORDER BY w.ord)
         FROM (VALUES (1, 'заказы', EXISTS (SELECT 1 FROM orders o WHERE o.clientid = old_id)),
                      (2, 'платежи', EXISTS (SELECT 1 FROM payments p WHERE p.clientid = old_id)),
                      (3, 'документы', EXISTS (SELECT 1 FROM documents d WHERE d.clientid = old_id)))
              AS w(ord, what, present)
        WHERE w.present)
      USING ERRCODE = 'foreign_key_violation';
  END;
  IF NOT FOUND THEN
    PERFORM sf_refuse_if_present('clients', 'id', old_id);
    RAISE EXCEPTION 'Клиент с номером % не найден', old_id USING ERRCODE = 'no_data_found';
  END IF;
END
$$;

-- The per-user totals (his named values, his files) and the look-alike check of user names count
-- what is committed, one writer at a time (an advisory lock). A transaction of a higher isolation
-- reads from its first snapshot and would miss what the writer before it committed, so those
-- writers run in READ COMMITTED only, whatever the session sets.
CREATE OR REPLACE FUNCTION sf_read_committed(p_what text)
  RETURNS void
  LANGUAGE plpgsql
  SET search_path = public, pg_temp
AS $$
BEGIN
  IF current_setting('transaction_isolation') <> 'read committed' THEN
    RAISE EXCEPTION 'Нельзя % в транзакции с уровнем изоляции %: только READ COMMITTED', p_what,
      upper(current_setting('transaction_isolation')) USING ERRCODE = 'invalid_transaction_state';
  END IF;
END
$$;

-- Writes a named value as the values dataset posts its row: "select * from
-- vallist_put(:OLD_ROOTID, :ROOTID, :VSTRING, :VINTEGER, :VFLOAT, :VDATE, :VTIME, :VBOOLEAN)",
-- OLD_ROOTID NULL for a new row. Several sessions keep values in one table, so a session's rows
-- may be stale: a row deleted meanwhile is written anew, and a new key that another session added
-- meanwhile keeps the values this row leaves NULL (a new row carries the one value written) rather
-- than failing. Returns the row as stored. The organisation's values are the administrators' to
-- write; a key a user adds is his own (vallist_owners, sql/85-bounds.sql), at most 100 of them,
-- until an administrator writes it: an administrator's write marks the key the organisation's.
DROP FUNCTION IF EXISTS vallist_put(text, text, text, integer, double precision, date, time, boolean);
CREATE FUNCTION vallist_put(old_rootid text, new_rootid text, new_vstring text,
                            new_vinteger integer, new_vfloat double precision, new_vdate date,
                            new_vtime time, new_vboolean boolean)
  RETURNS TABLE ("ROOTID" text, "VSTRING" text, "VINTEGER" integer, "VFLOAT" double precision,
                 "VDATE" date, "VTIME" time, "VBOOLEAN" boolean)
  LANGUAGE plpgsql
AS $$
#variable_conflict use_column
DECLARE
  me integer := sf_access_uid();
  admin boolean := sf_access_admin();
BEGIN
  IF coalesce(btrim(new_rootid), '') = '' THEN
    RAISE EXCEPTION 'Не задан ключ значения' USING ERRCODE = 'not_null_violation';
  END IF;
  IF me IS NULL AND NOT sf_is_owner() THEN
    RAISE EXCEPTION 'Недостаточно прав: % не пользователь программы', session_user USING ERRCODE = 'insufficient_privilege';
  END IF;
  -- A user's own values one session at a time: his count stays within its bound.
  IF NOT admin THEN
    PERFORM sf_read_committed('сохранять свои значения');
    PERFORM pg_advisory_xact_lock(hashtext('qor named values'), me);
  END IF;
  IF old_rootid IS NOT NULL AND EXISTS (SELECT 1 FROM vallist v WHERE v."ROOTID" = old_rootid) THEN
    PERFORM sf_vallist_mine(old_rootid);
    IF new_rootid IS DISTINCT FROM old_rootid AND EXISTS (SELECT 1 FROM vallist v WHERE v."ROOTID" = new_rootid) THEN
      PERFORM sf_vallist_mine(new_rootid);
    END IF;
    RETURN QUERY
      UPDATE vallist AS v
         SET "ROOTID" = new_rootid, "VSTRING" = new_vstring, "VINTEGER" = new_vinteger,
             "VFLOAT" = new_vfloat, "VDATE" = new_vdate, "VTIME" = new_vtime,
             "VBOOLEAN" = new_vboolean
       WHERE v."ROOTID" = old_rootid
      RETURNING v.*;
    IF FOUND THEN
      IF admin THEN
        INSERT INTO vallist_owners AS o (rootid, uid) VALUES (new_rootid, NULL)
          ON CONFLICT (rootid) DO UPDATE SET uid = NULL;
      END IF;
      RETURN;
    END IF;
  END IF;
  IF EXISTS (SELECT 1 FROM vallist v WHERE v."ROOTID" = new_rootid) THEN
    PERFORM sf_vallist_mine(new_rootid);
  END IF;
  -- An administrator's write of a key a user made his own makes it the organisation's: the
  -- user's value of that name gives way whole.
  IF admin THEN
    DELETE FROM vallist v WHERE v."ROOTID" = new_rootid
       AND EXISTS (SELECT 1 FROM vallist_owners o WHERE o.rootid = new_rootid AND o.uid IS NOT NULL);
  END IF;
  RETURN QUERY
    INSERT INTO vallist AS v
    VALUES (new_rootid, new_vstring, new_vinteger, new_vfloat, new_vdate, new_vtime, new_vboolean)
    ON CONFLICT ON CONSTRAINT vallist_pkey DO UPDATE
       SET "VSTRING" = coalesce(EXCLUDED."VSTRING", v."VSTRING"),
           "VINTEGER" = coalesce(EXCLUDED."VINTEGER", v."VINTEGER"),
           "VFLOAT" = coalesce(EXCLUDED."VFLOAT", v."VFLOAT"),
           "VDATE" = coalesce(EXCLUDED."VDATE", v."VDATE"),
           "VTIME" = coalesce(EXCLUDED."VTIME", v."VTIME"),
           "VBOOLEAN" = coalesce(EXCLUDED."VBOOLEAN", v."VBOOLEAN")
    RETURNING v.*;
  IF admin THEN
    -- The organisation's from now on, whatever a user's session writes after or waited before.
    INSERT INTO vallist_owners AS o (rootid, uid) VALUES (new_rootid, NULL)
      ON CONFLICT (rootid) DO UPDATE SET uid = NULL;
  ELSE
    INSERT INTO vallist_owners AS o (rootid, uid) VALUES (new_rootid, me) ON CONFLICT (rootid) DO NOTHING;
    IF (SELECT count(*) FROM vallist_owners o WHERE o.uid = me) > 100 THEN
      RAISE EXCEPTION 'Недостаточно места: у пользователя уже 100 своих значений, больше не хранится'
        USING ERRCODE = 'program_limit_exceeded';
    END IF;
  END IF;
  -- A key another session added meanwhile (its insert went first, this one updated it): the
  -- same checks, now that it is seen.
  PERFORM sf_vallist_mine(new_rootid);
END
$$;

-- The lists of the lookup chain: FILTER is an SQL condition the program composes (run with the
-- caller's rights), ORDER is rebuilt through sf_order_clause.
DROP FUNCTION IF EXISTS fp_countries(text, text);
CREATE FUNCTION fp_countries(filter text, ord text)
  RETURNS TABLE ("ID" integer, "NAME" text)
  LANGUAGE plpgsql
  STABLE
  SECURITY INVOKER
AS $$
DECLARE
  q text := 'SELECT r.id, r.name FROM (SELECT c.id, c.name FROM public.countries c) AS r';
  order_by text := sf_order_clause(ord, ARRAY['id', 'name']);
BEGIN
  IF coalesce(btrim(filter), '') <> '' THEN
    q := q || E' WHERE (\n' || sf_filter_checked(filter) || E'\n)';
  END IF;
  q := q || ' ORDER BY ' || concat_ws(', ', order_by, 'r.id');
  RETURN QUERY EXECUTE q;
END
$$;

DROP FUNCTION IF EXISTS fp_regions(text, text);
CREATE FUNCTION fp_regions(filter text, ord text)
  RETURNS TABLE ("ID" integer, "COUNTRYID" integer, "NAME" text)
  LANGUAGE plpgsql
  STABLE
  SECURITY INVOKER
AS $$
DECLARE
  q text := 'SELECT r.id, r.countryid, r.name'
            ' FROM (SELECT g.id, g.countryid, g.name FROM public.regions g) AS r';
  order_by text := sf_order_clause(ord, ARRAY['id', 'countryid', 'name']);
BEGIN
  IF coalesce(btrim(filter), '') <> '' THEN
    q := q || E' WHERE (\n' || sf_filter_checked(filter) || E'\n)';
  END IF;
  q := q || ' ORDER BY ' || concat_ws(', ', order_by, 'r.id');
  RETURN QUERY EXECUTE q;
END
$$;

DROP FUNCTION IF EXISTS fp_cities(text, text);
CREATE FUNCTION fp_cities(filter text, ord text)
  RETURNS TABLE ("ID" integer, "REGIONID" integer, "NAME" text)
  LANGUAGE plpgsql
  STABLE
  SECURITY INVOKER
AS $$
DECLARE
  q text := 'SELECT r.id, r.regionid, r.name'
            ' FROM (SELECT t.id, t.regionid, t.name FROM public.cities t) AS r';
  order_by text := sf_order_clause(ord, ARRAY['id', 'regionid', 'name']);
BEGIN
  IF coalesce(btrim(filter), '') <> '' THEN
    q := q || E' WHERE (\n' || sf_filter_checked(filter) || E'\n)';
  END IF;
  q := q || ' ORDER BY ' || concat_ws(', ', order_by, 'r.id');
  RETURN QUERY EXECUTE q;
END
$$;

-- Insert, modify and delete of the chain's lists, as for the clients: "EXEC FP_COUNTRIES_I :1,
-- :2" (ID, NAME; no ID: the next of counter 3), "EXEC FP_COUNTRIES_U :-1, :1, :2",
-- "EXEC FP_COUNTRIES_D :-1"; regions (ID, COUNTRYID, NAME; counter 4) and cities (ID, REGIONID,
-- NAME; counter 5) alike. A row still used by another (a region of a country, a client in a
-- city) is not deleted.
DROP FUNCTION IF EXISTS fp_countries_i(integer, text);
CREATE FUNCTION fp_countries_i(new_id integer, new_name text)
  RETURNS TABLE ("ID" integer, "NAME" text)
  LANGUAGE plpgsql
AS $$
BEGIN
  PERFORM sf_access_check(110, 4);
  IF coalesce(btrim(new_name), '') = '' THEN
    RAISE EXCEPTION 'Не задано название страны' USING ERRCODE = 'not_null_violation';
  END IF;
  IF new_id IS NULL THEN
    SELECT s."VALUE" INTO new_id FROM sf_counter(3) s;
  ELSE
    PERFORM sf_counter_issued(3, new_id);
  END IF;
  BEGIN
    RETURN QUERY INSERT INTO countries AS c (id, name) VALUES (new_id, btrim(new_name))
                 RETURNING c.id, c.name;
  EXCEPTION WHEN unique_violation THEN
    RAISE EXCEPTION 'Страна с номером % уже есть', new_id USING ERRCODE = 'unique_violation';
  END;
END
$$;

DROP FUNCTION IF EXISTS fp_countries_u(integer, integer, text);
DROP FUNCTION IF EXISTS fp_countries_u(integer, integer, text, text);
CREATE FUNCTION fp_countries_u(old_id integer, new_id integer, new_name text,
    old_name text DEFAULT NULL)
  RETURNS TABLE ("ID" integer, "NAME" text)
  LANGUAGE plpgsql
AS $$
BEGIN
  PERFORM sf_counter_issued(3, new_id, old_id);
  PERFORM sf_access_check(110, 2);
  IF coalesce(btrim(new_name), '') = '' THEN
    RAISE EXCEPTION 'Не задано название страны' USING ERRCODE = 'not_null_violation';
  END IF;
  BEGIN
    RETURN QUERY UPDATE countries AS c SET id = coalesce(new_id, old_id), name = btrim(new_name)
                  WHERE c.id = old_id AND sf_row_unchanged(to_jsonb(c), jsonb_build_object('name', old_name)) RETURNING c.id, c.name;
  EXCEPTION
    WHEN unique_violation THEN
      RAISE EXCEPTION 'Страна с номером % уже есть', new_id USING ERRCODE = 'unique_violation';
    WHEN foreign_key_violation THEN
      RAISE EXCEPTION 'Страна % используется: номер не меняется', old_id
        USING ERRCODE = 'foreign_key_violation';
  END;
  IF NOT FOUND THEN
    PERFORM sf_refuse_if_present('countries', 'id', old_id);
    RAISE EXCEPTION 'Страна с номером % не найдена', old_id USING ERRCODE = 'no_data_found';
  END IF;
END
$$;

DROP FUNCTION IF EXISTS fp_countries_d(integer);
DROP FUNCTION IF EXISTS fp_countries_d(integer, text);
CREATE FUNCTION fp_countries_d(old_id integer,
    old_name text DEFAULT NULL)
  RETURNS TABLE ("ID" integer, "NAME" text)
  LANGUAGE plpgsql
AS $$
BEGIN
  PERFORM sf_access_check(110, 3);
  BEGIN
    RETURN QUERY DELETE FROM countries AS c WHERE c.id = old_id AND sf_row_unchanged(to_jsonb(c), jsonb_build_object('name', old_name)) RETURNING c.id, c.name;
  EXCEPTION WHEN foreign_key_violation THEN
    RAISE EXCEPTION 'Страна % используется: сначала удалите её регионы и клиентов', old_id
      USING ERRCODE = 'foreign_key_violation';
  END;
  IF NOT FOUND THEN
    PERFORM sf_refuse_if_present('countries', 'id', old_id);
    RAISE EXCEPTION 'Страна с номером % не найдена', old_id USING ERRCODE = 'no_data_found';
  END IF;
END
$$;

DROP FUNCTION IF EXISTS fp_regions_i(integer, integer, text);
CREATE FUNCTION fp_regions_i(new_id integer, new_countryid integer, new_name text)
  RETURNS TABLE ("ID" integer, "COUNTRYID" integer, "NAME" text)
  LANGUAGE plpgsql
AS $$
BEGIN
  PERFORM sf_access_check(110, 4);
  IF coalesce(btrim(new_name), '') = '' THEN
    RAISE EXCEPTION 'Не задано название региона' USING ERRCODE = 'not_null_violation';
  END IF;
  IF new_countryid IS NULL OR NOT EXISTS (SELECT 1 FROM countries WHERE id = new_countryid) THEN
    RAISE EXCEPTION 'Страна % не найдена', coalesce(new_countryid::text, '-')
      USING ERRCODE = 'foreign_key_violation';
  END IF;
  IF new_id IS NULL THEN
    SELECT s."VALUE" INTO new_id FROM sf_counter(4) s;
  ELSE
    PERFORM sf_counter_issued(4, new_id);
  END IF;
  BEGIN
    RETURN QUERY INSERT INTO regions AS g (id, countryid, name)
                 VALUES (new_id, new_countryid, btrim(new_name))
                 RETURNING g.id, g.countryid, g.name;
  EXCEPTION WHEN unique_violation THEN
    RAISE EXCEPTION 'Регион с номером % уже есть', new_id USING ERRCODE = 'unique_violation';
  END;
END
$$;

DROP FUNCTION IF EXISTS fp_regions_u(integer, integer, integer, text);
DROP FUNCTION IF EXISTS fp_regions_u(integer, integer, integer, text, integer, text);
CREATE FUNCTION fp_regions_u(old_id integer, new_id integer, new_countryid integer, new_name text,
    old_countryid integer DEFAULT NULL, old_name text DEFAULT NULL)
  RETURNS TABLE ("ID" integer, "COUNTRYID" integer, "NAME" text)
  LANGUAGE plpgsql
AS $$
BEGIN
  PERFORM sf_counter_issued(4, new_id, old_id);
  PERFORM sf_access_check(110, 2);
  IF coalesce(btrim(new_name), '') = '' THEN
    RAISE EXCEPTION 'Не задано название региона' USING ERRCODE = 'not_null_violation';
  END IF;
  IF new_countryid IS NULL OR NOT EXISTS (SELECT 1 FROM countries WHERE id = new_countryid) THEN
    RAISE EXCEPTION 'Страна % не найдена', coalesce(new_countryid::text, '-')
      USING ERRCODE = 'foreign_key_violation';
  END IF;
  BEGIN
    RETURN QUERY UPDATE regions AS g
                    SET id = coalesce(new_id, old_id), countryid = new_countryid, name = btrim(new_name)
                  WHERE g.id = old_id AND sf_row_unchanged(to_jsonb(g), jsonb_build_object('countryid', old_countryid, 'name', old_name)) RETURNING g.id, g.countryid, g.name;
  EXCEPTION
    WHEN unique_violation THEN
      RAISE EXCEPTION 'Регион с номером % уже есть', new_id USING ERRCODE = 'unique_violation';
    WHEN foreign_key_violation THEN
      RAISE EXCEPTION 'Регион % используется: номер не меняется', old_id
        USING ERRCODE = 'foreign_key_violation';
  END;
  IF NOT FOUND THEN
    PERFORM sf_refuse_if_present('regions', 'id', old_id);
    RAISE EXCEPTION 'Регион с номером % не найден', old_id USING ERRCODE = 'no_data_found';
  END IF;
END
$$;

DROP FUNCTION IF EXISTS fp_regions_d(integer);
DROP FUNCTION IF EXISTS fp_regions_d(integer, integer, text);
CREATE FUNCTION fp_regions_d(old_id integer,
    old_countryid integer DEFAULT NULL, old_name text DEFAULT NULL)
  RETURNS TABLE ("ID" integer, "COUNTRYID" integer, "NAME" text)
  LANGUAGE plpgsql
AS $$
BEGIN
  PERFORM sf_access_check(110, 3);
  BEGIN
    RETURN QUERY DELETE FROM regions AS g WHERE g.id = old_id AND sf_row_unchanged(to_jsonb(g), jsonb_build_object('countryid', old_countryid, 'name', old_name)) RETURNING g.id, g.countryid, g.name;
  EXCEPTION WHEN foreign_key_violation THEN
    RAISE EXCEPTION 'Регион % используется: сначала удалите его города и клиентов', old_id
      USING ERRCODE = 'foreign_key_violation';
  END;
  IF NOT FOUND THEN
    PERFORM sf_refuse_if_present('regions', 'id', old_id);
    RAISE EXCEPTION 'Регион с номером % не найден', old_id USING ERRCODE = 'no_data_found';
  END IF;
END
$$;

DROP FUNCTION IF EXISTS fp_cities_i(integer, integer, text);
CREATE FUNCTION fp_cities_i(new_id integer, new_regionid integer, new_name text)
  RETURNS TABLE ("ID" integer, "REGIONID" integer, "NAME" text)
  LANGUAGE plpgsql
AS $$
BEGIN
  PERFORM sf_access_check(110, 4);
  IF coalesce(btrim(new_name), '') = '' THEN
    RAISE EXCEPTION 'Не задано название города' USING ERRCODE = 'not_null_violation';
  END IF;
  IF new_regionid IS NULL OR NOT EXISTS (SELECT 1 FROM regions WHERE id = new_regionid) THEN
    RAISE EXCEPTION 'Регион % не найден', coalesce(new_regionid::text, '-')
      USING ERRCODE = 'foreign_key_violation';
  END IF;
  IF new_id IS NULL THEN
    SELECT s."VALUE" INTO new_id FROM sf_counter(5) s;
  ELSE
    PERFORM sf_counter_issued(5, new_id);
  END IF;
  BEGIN
    RETURN QUERY INSERT INTO cities AS t (id, regionid, name)
                 VALUES (new_id, new_regionid, btrim(new_name))
                 RETURNING t.id, t.regionid, t.name;
  EXCEPTION WHEN unique_violation THEN
    RAISE EXCEPTION 'Город с номером % уже есть', new_id USING ERRCODE = 'unique_violation';
  END;
END
$$;

DROP FUNCTION IF EXISTS fp_cities_u(integer, integer, integer, text);
DROP FUNCTION IF EXISTS fp_cities_u(integer, integer, integer, text, integer, text);
CREATE FUNCTION fp_cities_u(old_id integer, new_id integer, new_regionid integer, new_name text,
    old_regionid integer DEFAULT NULL, old_name text DEFAULT NULL)
  RETURNS TABLE ("ID" integer, "REGIONID" integer, "NAME" text)
  LANGUAGE plpgsql
AS $$
BEGIN
  PERFORM sf_counter_issued(5, new_id, old_id);
  PERFORM sf_access_check(110, 2);
  IF coalesce(btrim(new_name), '') = '' THEN
    RAISE EXCEPTION 'Не задано название города' USING ERRCODE = 'not_null_violation';
  END IF;
  IF new_regionid IS NULL OR NOT EXISTS (SELECT 1 FROM regions WHERE id = new_regionid) THEN
    RAISE EXCEPTION 'Регион % не найден', coalesce(new_regionid::text, '-')
      USING ERRCODE = 'foreign_key_violation';
  END IF;
  BEGIN
    RETURN QUERY UPDATE cities AS t
                    SET id = coalesce(new_id, old_id), regionid = new_regionid, name = btrim(new_name)
                  WHERE t.id = old_id AND sf_row_unchanged(to_jsonb(t), jsonb_build_object('regionid', old_regionid, 'name', old_name)) RETURNING t.id, t.regionid, t.name;
  EXCEPTION
    WHEN unique_violation THEN
      RAISE EXCEPTION 'Город с номером % уже есть', new_id USING ERRCODE = 'unique_violation';
    WHEN foreign_key_violation THEN
      RAISE EXCEPTION 'Город % используется: номер не меняется', old_id
        USING ERRCODE = 'foreign_key_violation';
  END;
  IF NOT FOUND THEN
    PERFORM sf_refuse_if_present('cities', 'id', old_id);
    RAISE EXCEPTION 'Город с номером % не найден', old_id USING ERRCODE = 'no_data_found';
  END IF;
END
$$;

DROP FUNCTION IF EXISTS fp_cities_d(integer);
DROP FUNCTION IF EXISTS fp_cities_d(integer, integer, text);
CREATE FUNCTION fp_cities_d(old_id integer,
    old_regionid integer DEFAULT NULL, old_name text DEFAULT NULL)
  RETURNS TABLE ("ID" integer, "REGIONID" integer, "NAME" text)
  LANGUAGE plpgsql
AS $$
BEGIN
  PERFORM sf_access_check(110, 3);
  BEGIN
    RETURN QUERY DELETE FROM cities AS t WHERE t.id = old_id AND sf_row_unchanged(to_jsonb(t), jsonb_build_object('regionid', old_regionid, 'name', old_name)) RETURNING t.id, t.regionid, t.name;
  EXCEPTION WHEN foreign_key_violation THEN
    RAISE EXCEPTION 'Город % используется: сначала смените город у его клиентов', old_id
      USING ERRCODE = 'foreign_key_violation';
  END;
  IF NOT FOUND THEN
    PERFORM sf_refuse_if_present('cities', 'id', old_id);
    RAISE EXCEPTION 'Город с номером % не найден', old_id USING ERRCODE = 'no_data_found';
  END IF;
END
$$;

------------------------------------------------------------------------------------------------
-- Detail list "заказы": the orders of a client. "SELECT * FROM FP_ORDERS(:1, :FILTER, :ORDER)":
-- the first argument takes the master's field tagged 1, the client's ID (NULL: every order).
-- FILTER and ORDER as for the clients; without an order the newest come first.
------------------------------------------------------------------------------------------------
DROP FUNCTION IF EXISTS fp_orders(integer, text, text);
CREATE FUNCTION fp_orders(client_id integer, filter text, ord text)
  RETURNS TABLE ("ID" integer, "CLIENTID" integer, "NUM" text, "ORDERDATE" date,
                 "CONTRACTDATE" date, "AMOUNT" numeric, "NOTE" text)
  LANGUAGE plpgsql
  STABLE
  SECURITY INVOKER
AS $$
DECLARE
  q text := 'SELECT r.id, r.clientid, r.num, r.orderdate, r.contractdate, r.amount, r.note'
            ' FROM (SELECT o.id, o.clientid, o.num, o.orderdate, o.contractdate, o.amount, o.note'
            ' FROM public.orders o) AS r WHERE ($1 IS NULL OR r.clientid = $1)';
  order_by text := sf_order_clause(ord, ARRAY['id', 'clientid', 'num', 'orderdate', 'contractdate',
                                              'amount', 'note']);
BEGIN
  IF coalesce(btrim(filter), '') <> '' THEN
    q := q || E' AND (\n' || sf_filter_checked(filter) || E'\n)';
  END IF;
  q := q || ' ORDER BY ' || concat_ws(', ', coalesce(order_by, 'orderdate DESC'), 'r.id');
  RETURN QUERY EXECUTE q USING client_id;
END
$$;

-- Checks shared by insert and modify.
DROP FUNCTION IF EXISTS fp_orders_check(integer, text, numeric);
CREATE FUNCTION fp_orders_check(new_clientid integer, new_num text, new_amount numeric)
  RETURNS void
  LANGUAGE plpgsql
  STABLE
AS $$
BEGIN
  IF new_clientid IS NULL OR NOT EXISTS (SELECT 1 FROM clients WHERE id = new_clientid) THEN
    RAISE EXCEPTION 'Клиент % не найден', coalesce(new_clientid::text, '-')
      USING ERRCODE = 'foreign_key_violation';
  END IF;
  IF coalesce(btrim(new_num), '') = '' THEN
    RAISE EXCEPTION 'Не задан номер заказа' USING ERRCODE = 'not_null_violation';
  END IF;
  IF new_amount < 0 THEN
    RAISE EXCEPTION 'Сумма заказа не может быть отрицательной' USING ERRCODE = 'check_violation';
  END IF;
END
$$;

-- Insert: "EXEC FP_ORDERS_I :1, :2, :3, :4, :5, :6, :7" (ID, CLIENTID, NUM, ORDERDATE,
-- CONTRACTDATE, AMOUNT, NOTE). Without an ID the next number of counter 1 is taken.
DROP FUNCTION IF EXISTS fp_orders_i(integer, integer, text, date, date, numeric, text);
CREATE FUNCTION fp_orders_i(new_id integer, new_clientid integer, new_num text, new_orderdate date,
                            new_contractdate date, new_amount numeric, new_note text)
  RETURNS TABLE ("ID" integer, "CLIENTID" integer, "NUM" text, "ORDERDATE" date,
                 "CONTRACTDATE" date, "AMOUNT" numeric, "NOTE" text)
  LANGUAGE plpgsql
AS $$
BEGIN
  PERFORM sf_access_check(136, 4);
  PERFORM fp_orders_check(new_clientid, new_num, new_amount);
  IF new_id IS NULL THEN
    SELECT s."VALUE" INTO new_id FROM sf_counter(1) s;
  ELSE
    PERFORM sf_counter_issued(1, new_id);
  END IF;
  BEGIN
    RETURN QUERY
      INSERT INTO orders AS o (id, clientid, num, orderdate, contractdate, amount, note)
      VALUES (new_id, new_clientid, btrim(new_num), coalesce(new_orderdate, current_date),
              new_contractdate, coalesce(new_amount, 0), coalesce(new_note, ''))
      RETURNING o.id, o.clientid, o.num, o.orderdate, o.contractdate, o.amount, o.note;
  EXCEPTION WHEN unique_violation THEN
    RAISE EXCEPTION 'Заказ с номером % уже есть', new_id USING ERRCODE = 'unique_violation';
  END;
END
$$;

-- Modify: "EXEC FP_ORDERS_U :-1, :1, ..., :7" (old ID, then the new values).
DROP FUNCTION IF EXISTS fp_orders_u(integer, integer, integer, text, date, date, numeric, text);
DROP FUNCTION IF EXISTS fp_orders_u(integer, integer, integer, text, date, date, numeric, text, integer, text, date, date, numeric, text);
CREATE FUNCTION fp_orders_u(old_id integer, new_id integer, new_clientid integer, new_num text,
                            new_orderdate date, new_contractdate date, new_amount numeric,
                            new_note text,
    old_clientid integer DEFAULT NULL, old_num text DEFAULT NULL, old_orderdate date DEFAULT NULL, old_contractdate date DEFAULT NULL, old_amount numeric DEFAULT NULL, old_note text DEFAULT NULL)
  RETURNS TABLE ("ID" integer, "CLIENTID" integer, "NUM" text, "ORDERDATE" date,
                 "CONTRACTDATE" date, "AMOUNT" numeric, "NOTE" text)
  LANGUAGE plpgsql
AS $$
BEGIN
  PERFORM sf_counter_issued(1, new_id, old_id);
  PERFORM sf_access_check(136, 2);
  PERFORM fp_orders_check(new_clientid, new_num, new_amount);
  BEGIN
    RETURN QUERY
      UPDATE orders AS o
         SET id = coalesce(new_id, old_id), clientid = new_clientid, num = btrim(new_num),
             orderdate = coalesce(new_orderdate, o.orderdate), contractdate = new_contractdate,
             amount = coalesce(new_amount, 0), note = coalesce(new_note, '')
       WHERE o.id = old_id AND sf_row_unchanged(to_jsonb(o), jsonb_build_object('clientid', old_clientid, 'num', old_num, 'orderdate', old_orderdate, 'contractdate', old_contractdate, 'amount', old_amount, 'note', old_note))
      RETURNING o.id, o.clientid, o.num, o.orderdate, o.contractdate, o.amount, o.note;
  EXCEPTION WHEN unique_violation THEN
    RAISE EXCEPTION 'Заказ с номером % уже есть', new_id USING ERRCODE = 'unique_violation';
  END;
  IF NOT FOUND THEN
    PERFORM sf_refuse_if_present('orders', 'id', old_id);
    RAISE EXCEPTION 'Заказ с номером % не найден', old_id USING ERRCODE = 'no_data_found';
  END IF;
END
$$;

-- Delete: "EXEC FP_ORDERS_D :-1".
DROP FUNCTION IF EXISTS fp_orders_d(integer);
DROP FUNCTION IF EXISTS fp_orders_d(integer, integer, text, date, date, numeric, text);
CREATE FUNCTION fp_orders_d(old_id integer,
    old_clientid integer DEFAULT NULL, old_num text DEFAULT NULL, old_orderdate date DEFAULT NULL, old_contractdate date DEFAULT NULL, old_amount numeric DEFAULT NULL, old_note text DEFAULT NULL)
  RETURNS TABLE ("ID" integer, "CLIENTID" integer, "NUM" text, "ORDERDATE" date,
                 "CONTRACTDATE" date, "AMOUNT" numeric, "NOTE" text)
  LANGUAGE plpgsql
AS $$
BEGIN
  PERFORM sf_access_check(136, 3);
  RETURN QUERY
    DELETE FROM orders AS o WHERE o.id = old_id AND sf_row_unchanged(to_jsonb(o), jsonb_build_object('clientid', old_clientid, 'num', old_num, 'orderdate', old_orderdate, 'contractdate', old_contractdate, 'amount', old_amount, 'note', old_note))
    RETURNING o.id, o.clientid, o.num, o.orderdate, o.contractdate, o.amount, o.note;
  IF NOT FOUND THEN
    PERFORM sf_refuse_if_present('orders', 'id', old_id);
    RAISE EXCEPTION 'Заказ с номером % не найден', old_id USING ERRCODE = 'no_data_found';
  END IF;
END
$$;

------------------------------------------------------------------------------------------------
-- List "файлы" over the documents table: "SELECT * FROM FP_FILES(:FILTER, :ORDER)". The table's
-- columns are upper case; the filter sees them under lower-case names as it writes them.
------------------------------------------------------------------------------------------------
DROP FUNCTION IF EXISTS fp_files(text, text);
CREATE FUNCTION fp_files(filter text, ord text)
  RETURNS TABLE ("ID" integer, "NAME" text, "FILEPATH" text, "BODY" bytea)
  LANGUAGE plpgsql
  STABLE
  SECURITY INVOKER
AS $$
DECLARE
  q text := 'SELECT r.id, r.name, r.filepath, r.body'
            ' FROM (SELECT f."ID" AS id, f."NAME" AS name, f."FILEPATH" AS filepath,'
            ' f."BODY" AS body FROM public.files f) AS r';
  order_by text := sf_order_clause(ord, ARRAY['id', 'name', 'filepath', 'body']);
BEGIN
  IF coalesce(btrim(filter), '') <> '' THEN
    q := q || E' WHERE (\n' || sf_filter_checked(filter) || E'\n)';
  END IF;
  q := q || ' ORDER BY ' || concat_ws(', ', order_by, 'r.id');
  RETURN QUERY EXECUTE q;
END
$$;

-- Insert: "EXEC FP_FILES_I :1, :2, :3, :4" (ID, NAME, FILEPATH, BODY). Without an ID the next
-- number of counter 2 is taken.
DROP FUNCTION IF EXISTS fp_files_i(integer, text, text, bytea);
CREATE FUNCTION fp_files_i(new_id integer, new_name text, new_filepath text, new_body bytea)
  RETURNS TABLE ("ID" integer, "NAME" text, "FILEPATH" text, "BODY" bytea)
  LANGUAGE plpgsql
AS $$
BEGIN
  PERFORM sf_access_check(100, 4);
  IF coalesce(btrim(new_name), '') = '' THEN
    RAISE EXCEPTION 'Не задано наименование документа' USING ERRCODE = 'not_null_violation';
  END IF;
  IF new_id IS NULL THEN
    SELECT s."VALUE" INTO new_id FROM sf_counter(2) s;
  ELSE
    PERFORM sf_counter_issued(2, new_id);
  END IF;
  BEGIN
    RETURN QUERY
      INSERT INTO files AS f ("ID", "NAME", "FILEPATH", "BODY", "OWNERID")
      VALUES (new_id, btrim(new_name), coalesce(new_filepath, ''), new_body, sf_files_room(new_id, new_body))
      RETURNING f."ID", f."NAME", f."FILEPATH", f."BODY";
  EXCEPTION WHEN unique_violation THEN
    RAISE EXCEPTION 'Документ с номером % уже есть', new_id USING ERRCODE = 'unique_violation';
  END;
END
$$;

-- Room for one more file body of the caller's: each file 10 MB at most (the bound of the column,
-- sql/85-bounds.sql), every user's files 100 MB together; the caller's files are counted one
-- session at a time. Returns the caller's number (NULL for the owner's own writes).
CREATE OR REPLACE FUNCTION sf_files_room(p_id integer, p_body bytea)
  RETURNS integer
  LANGUAGE plpgsql
  SET search_path = public, pg_temp
AS $$
DECLARE
  me integer := sf_access_uid();
  used bigint;
BEGIN
  IF me IS NULL THEN
    RETURN NULL;
  END IF;
  PERFORM sf_read_committed('сохранять файлы');
  PERFORM pg_advisory_xact_lock(hashtext('qor files'), me);
  used := coalesce((SELECT sum(octet_length(f."BODY")) FROM files f WHERE f."OWNERID" = me AND f."ID" <> p_id), 0)
          + coalesce(octet_length(p_body), 0);
  IF used > 104857600 THEN
    RAISE EXCEPTION 'Недостаточно места: файлы пользователя заняли бы % МБ, а хранится не больше 100 МБ',
      round(used / 1048576.0, 1) USING ERRCODE = 'disk_full';
  END IF;
  RETURN me;
END
$$;

-- Modify: "EXEC FP_FILES_U :-1, :1, :2, :3, :4".
DROP FUNCTION IF EXISTS fp_files_u(integer, integer, text, text, bytea);
DROP FUNCTION IF EXISTS fp_files_u(integer, integer, text, text, bytea, text, text, bytea);
CREATE FUNCTION fp_files_u(old_id integer, new_id integer, new_name text, new_filepath text,
                           new_body bytea,
    old_name text DEFAULT NULL, old_filepath text DEFAULT NULL, old_body bytea DEFAULT NULL)
  RETURNS TABLE ("ID" integer, "NAME" text, "FILEPATH" text, "BODY" bytea)
  LANGUAGE plpgsql
AS $$
BEGIN
  PERFORM sf_counter_issued(2, new_id, old_id);
  PERFORM sf_access_check(100, 2);
  IF coalesce(btrim(new_name), '') = '' THEN
    RAISE EXCEPTION 'Не задано наименование документа' USING ERRCODE = 'not_null_violation';
  END IF;
  BEGIN
    RETURN QUERY
      UPDATE files AS f
         SET "ID" = coalesce(new_id, old_id), "NAME" = btrim(new_name),
             "FILEPATH" = coalesce(new_filepath, ''), "BODY" = new_body,
             "OWNERID" = CASE WHEN new_body IS NOT DISTINCT FROM f."BODY" THEN f."OWNERID"
                              ELSE sf_files_room(old_id, new_body) END
       WHERE f."ID" = old_id AND sf_row_unchanged(to_jsonb(f), jsonb_build_object('NAME', old_name, 'FILEPATH', old_filepath, 'BODY', old_body))
      RETURNING f."ID", f."NAME", f."FILEPATH", f."BODY";
  EXCEPTION WHEN unique_violation THEN
    RAISE EXCEPTION 'Документ с номером % уже есть', new_id USING ERRCODE = 'unique_violation';
  END;
  IF NOT FOUND THEN
    PERFORM sf_refuse_if_present('files', 'ID', old_id);
    RAISE EXCEPTION 'Документ с номером % не найден', old_id USING ERRCODE = 'no_data_found';
  END IF;
END
$$;

-- Delete: "EXEC FP_FILES_D :-1".
DROP FUNCTION IF EXISTS fp_files_d(integer);
DROP FUNCTION IF EXISTS fp_files_d(integer, text, text, bytea);
CREATE FUNCTION fp_files_d(old_id integer,
    old_name text DEFAULT NULL, old_filepath text DEFAULT NULL, old_body bytea DEFAULT NULL)
  RETURNS TABLE ("ID" integer, "NAME" text, "FILEPATH" text, "BODY" bytea)
  LANGUAGE plpgsql
AS $$
BEGIN
  PERFORM sf_access_check(100, 3);
  RETURN QUERY
    DELETE FROM files AS f WHERE f."ID" = old_id AND sf_row_unchanged(to_jsonb(f), jsonb_build_object('NAME', old_name, 'FILEPATH', old_filepath, 'BODY', old_body))
    RETURNING f."ID", f."NAME", f."FILEPATH", f."BODY";
  IF NOT FOUND THEN
    PERFORM sf_refuse_if_present('files', 'ID', old_id);
    RAISE EXCEPTION 'Документ с номером % не найден', old_id USING ERRCODE = 'no_data_found';
  END IF;
END
$$;

------------------------------------------------------------------------------------------------
-- The user menu of the shell: "SELECT * FROM DP_USERMENU(:ID)", ID the user's number that the
-- login returned. One row per command in menu order: ROOTID (the item's hint), NAME, the flags
-- VISIBLE, ENABLED, CHECKED, RADIOITEM, SHORTCUT as text and KEY, the script the item runs.
-- Administrators also get the ADMINONLY commands; an unknown or inactive user gets none. Runs
-- as the owner: the users table is not readable by other roles.
------------------------------------------------------------------------------------------------
DROP FUNCTION IF EXISTS dp_usermenu(integer);
CREATE FUNCTION dp_usermenu(id integer)
  RETURNS TABLE ("ROOTID" text, "NAME" text, "VISIBLE" boolean, "ENABLED" boolean,
                 "CHECKED" boolean, "RADIOITEM" boolean, "SHORTCUT" text, "KEY" text)
  LANGUAGE sql
  STABLE
  SECURITY DEFINER
  SET search_path = pg_catalog, pg_temp
AS $$
  SELECT m."ROOTID", m."NAME", true, m."ENABLED", false, false, m."SHORTCUT", m."KEY"
    FROM public.usermenu m, public.users u
   WHERE u."ID" = dp_usermenu.id AND u."ACTIVE" AND (u."ISADMIN" OR NOT m."ADMINONLY")
     AND (public.sf_is_owner() OR lower(u."UNAME") = session_user)
   ORDER BY m."SORTORDER", m."ROOTID"
$$;

------------------------------------------------------------------------------------------------
-- Password change: "SELECT * FROM SP_CHANGEPASSWORD(:UNAME, :OLDPASS, :NEWPASS)". The old
-- password must be right and the new one not empty; answers one row ("RESULT" 1). A refusal is
-- an error with a Russian message, and a wrong old password costs as much as a right one. Runs
-- as the owner, like the login.
------------------------------------------------------------------------------------------------
DROP FUNCTION IF EXISTS sp_changepassword(text, text, text);
CREATE FUNCTION sp_changepassword(uname text, oldpass text, newpass text)
  RETURNS TABLE ("RESULT" integer)
  LANGUAGE plpgsql
  SECURITY DEFINER
  SET search_path = pg_catalog, pg_temp
AS $$
#variable_conflict use_column
DECLARE
  found_id integer;
  found_name text;
  found_hash text;
  role_name text;
BEGIN
  -- Another user's name is refused before his password is looked at, so a guess of it tells
  -- nothing.
  IF lower(btrim(coalesce(uname, ''))) <> session_user AND NOT public.sf_is_admin() THEN
    RAISE EXCEPTION 'Сменить пароль другого пользователя может только администратор'
      USING ERRCODE = 'insufficient_privilege';
  END IF;
  SELECT u."ID", u."UNAME", u."UPASS" INTO found_id, found_name, found_hash
    FROM public.users u
   WHERE lower(u."UNAME") = lower(btrim(uname)) AND u."ACTIVE";
  IF found_id IS NULL THEN
    PERFORM public.crypt(coalesce(oldpass, ''), public.gen_salt('bf', 8));
    RAISE EXCEPTION 'Неверное имя пользователя или пароль' USING ERRCODE = 'invalid_password';
  END IF;
  IF oldpass IS NULL OR public.crypt(oldpass, found_hash) <> found_hash THEN
    RAISE EXCEPTION 'Неверное имя пользователя или пароль' USING ERRCODE = 'invalid_password';
  END IF;
  IF coalesce(btrim(newpass), '') = '' THEN
    RAISE EXCEPTION 'Новый пароль не может быть пустым' USING ERRCODE = 'invalid_parameter_value';
  END IF;
  -- The user's role gets the password too, but only a role the program made (sql/90-rights.sql).
  role_name := public.sf_user_role_name(found_name);
  IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = role_name)
     AND (public.sf_role_reserved(role_name) OR NOT public.sf_program_role(role_name)) THEN
    RAISE EXCEPTION 'Роль сервера "%" создана не программой: её пароль программа не меняет', role_name
      USING ERRCODE = 'insufficient_privilege';
  END IF;
  UPDATE public.users SET "UPASS" = public.crypt(newpass, public.gen_salt('bf', 8))
   WHERE "ID" = found_id;
  IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = role_name) THEN
    EXECUTE format('ALTER ROLE %I PASSWORD %L', role_name, newpass);
  END IF;
  RETURN QUERY SELECT 1;
END
$$;

------------------------------------------------------------------------------------------------
-- Rows. The demo's aliases, dictionary rows and scripts are rewritten on every load; sample data,
-- users and values already present are kept.
------------------------------------------------------------------------------------------------
DELETE FROM aliases WHERE "ROOTID" IN ('QOR', 'VALS V+ F- S-');
INSERT INTO aliases ("ROOTID", "NAME", "DATABASE", "TablePrefix", "TableSuffix", "DRIVERNAME", "CONNSTR")
VALUES
  ('QOR', 'Основные данные', 'qor_PGS', '', '', '', ''),
  -- "V+" loads the values table VALLIST; "F-" and "S-" skip the fields and scripts this alias
  -- would otherwise read a second time.
  ('VALS V+ F- S-', 'Значения', 'qor_PGS', '', '', '', '');

DELETE FROM lists WHERE "ROOTID" IN ('клиенты', 'виды', 'страны', 'регионы', 'города', 'заказы',
                                      'файлы');
INSERT INTO lists ("ROOTID", "NAME", "COMPONENTNAME", "ALIASID", "TABLENAME", "TTLALIASES",
                   "PRIMARYFIELDS", "INSERTSQL", "MODIFYSQL", "DELETESQL")
VALUES
  ('клиенты', 'Клиенты', 'ClientsList', 'QOR', 'FP_CLIENTS :FILTER, :ORDER', 'ORD=(NAME)', 'ID',
   'EXEC FP_CLIENTS_I :1, :2, :3, :4, :5, :6, :7, :8, :9, :10',
   'EXEC FP_CLIENTS_U :-1, :1, :2, :3, :4, :5, :6, :7, :8, :9, :10, :-2, :-3, :-4, :-5, :-6, :-7, :-8, :-9, :-10',
   'EXEC FP_CLIENTS_D :-1, :-2, :-3, :-4, :-5, :-6, :-7, :-8, :-9, :-10'),
  -- The orders of the current client ("заказы" of a client's card): ":1" takes the master's
  -- field tagged 1, the client's ID. The newest first; the default search shows the last month.
  ('заказы', 'Заказы', 'OrdersList', 'QOR', 'FP_ORDERS :1, :FILTER, :ORDER',
   'ORD=(ORDERDATE DESC) ~ORDERDATE>=@30M@;За месяц~', 'ID',
   'EXEC FP_ORDERS_I :1, :2, :3, :4, :5, :6, :7',
   'EXEC FP_ORDERS_U :-1, :1, :2, :3, :4, :5, :6, :7, :-2, :-3, :-4, :-5, :-6, :-7',
   'EXEC FP_ORDERS_D :-1, :-2, :-3, :-4, :-5, :-6, :-7'),
  ('файлы', 'Документы', 'FilesList', 'QOR', 'FP_FILES :FILTER, :ORDER', 'ORD=(NAME)', 'ID',
   'EXEC FP_FILES_I :1, :2, :3, :4',
   'EXEC FP_FILES_U :-1, :1, :2, :3, :4, :-2, :-3, :-4',
   'EXEC FP_FILES_D :-1, :-2, :-3, :-4'),
  -- No component name: the program names the row component after the MD5 of the list's name.
  ('виды', 'Виды клиентов', '', 'QOR', 'FP_KINDS', 'ORD=(NAME)', 'ROOTID', '', '', ''),
  -- The lookup chain country > region > city.
  ('страны', 'Страны', 'CountriesList', 'QOR', 'FP_COUNTRIES :FILTER, :ORDER', 'ORD=(NAME)', 'ID',
   'EXEC FP_COUNTRIES_I :1, :2', 'EXEC FP_COUNTRIES_U :-1, :1, :2, :-2', 'EXEC FP_COUNTRIES_D :-1, :-2'),
  ('регионы', 'Регионы', 'RegionsList', 'QOR', 'FP_REGIONS :FILTER, :ORDER', 'ORD=(NAME)', 'ID',
   'EXEC FP_REGIONS_I :1, :2, :3', 'EXEC FP_REGIONS_U :-1, :1, :2, :3, :-2, :-3', 'EXEC FP_REGIONS_D :-1, :-2, :-3'),
  ('города', 'Города', 'CitiesList', 'QOR', 'FP_CITIES :FILTER, :ORDER', 'ORD=(NAME)', 'ID',
   'EXEC FP_CITIES_I :1, :2, :3', 'EXEC FP_CITIES_U :-1, :1, :2, :3, :-2, :-3', 'EXEC FP_CITIES_D :-1, :-2, :-3');

-- PARENTID 777: a list with sum titles, every field with a title cell of its own.
UPDATE lists SET "PARENTID" = 777 WHERE "ROOTID" = 'заказы';

INSERT INTO listfld ("ROOTID", "FIELDNAME", "INDEX", "TAG", "NAME", "DISPLAYWIDTH", "VISIBLE",
                     "SEARCH", "REQUIRED", "CUSTOMFIELD", "PARAMNAME", "DEFAULTVALUE",
                     "LINKLISTID", "LOOKUPKEYFIELDS", "SELFFIELDNAME", "HINT", "DISPLAYFORMAT",
                     "EDITFORMAT", "NEXTFIELDNAME", "PARENTFIELDNAME")
VALUES
  -- TAG numbers the procedure parameters: ":1" is ID, ":-1" its old value. "~'" breaks a
  -- caption into two lines. A field named "-..." is a title over the fields before it, centred
  -- by the "C" at the end of its name; a title right after another title is the upper level
  -- over the titles before it (here "-3C" over "-1C" and "-2C").
  ('клиенты', 'ID',          0, 1, 'Номер',            6, true,  false, false, true,  'COUNTER', '',
   '', '', '', 'Номер клиента, выдаётся счётчиком', '', '', '', ''),
  ('клиенты', 'NAME',        1, 2, 'Наименование',    40, true,  true,  true,  false, '', '',
   '', '', '', 'Полное наименование клиента', '', '', '', ''),
  ('клиенты', 'CODE',        2, 3, 'Код',             10, true,  true,  false, false, '', '0000',
   '', '', '', 'Краткий код клиента', '', '', '', ''),
  ('клиенты', '-1C',         3, 0, 'Клиент',           0, true,  false, false, false, '', '',
   '', '', '', '', '', '', '', ''),
  ('клиенты', 'KINDID',      4, 4, 'Вид (номер)',      6, false, false, false, false, '', '',
   'виды', 'ROOTID', '', '', '', '', '', ''),
  ('клиенты', 'KINDNAME',    5, 0, 'Вид~''клиента',   20, true,  false, false, false, '', '',
   '', '', 'KINDID.NAME', 'Вид клиента из справочника', '', '', '', ''),
  -- A Boolean shown as "Да" or "Нет".
  ('клиенты', 'ISVIP',       6, 7, 'VIP',              5, true,  true,  false, false, '', '',
   '', '', '', 'Особо важный клиент', 'Да;Нет', '', '', ''),
  ('клиенты', '-2C',         7, 0, 'Вид и статус',     0, true,  false, false, false, '', '',
   '', '', '', '', '', '', '', ''),
  ('клиенты', '-3C',         8, 0, 'Сведения~''о клиенте', 0, true, false, false, false, '', '',
   '', '', '', '', '', '', '', ''),
  -- The place: the link chain country > region > city (NEXTFIELDNAME), each shown by name, under
  -- the title "Адрес" (it stands over the fields back to the title before it).
  ('клиенты', 'COUNTRYID',   9, 8, 'Страна (номер)',   6, false, false, false, false, '', '',
   'страны', 'ID', '', '', '', '', 'REGIONID', ''),
  ('клиенты', 'COUNTRYNAME', 10, 0, 'Страна',         16, true,  false, false, false, '', '',
   '', '', 'COUNTRYID.NAME', '', '', '', '', ''),
  ('клиенты', 'REGIONID',   11, 9, 'Регион (номер)',   6, false, false, false, false, '', '',
   'регионы', 'ID', '', '', '', '', 'CITYID', ''),
  ('клиенты', 'REGIONNAME', 12, 0, 'Регион',          24, true,  false, false, false, '', '',
   '', '', 'REGIONID.NAME', '', '', '', '', ''),
  ('клиенты', 'CITYID',     13, 10, 'Город (номер)',   6, false, false, false, false, '', '',
   'города', 'ID', '', '', '', '', '', ''),
  ('клиенты', 'CITYNAME',   14, 0, 'Город',           16, true,  false, false, false, '', '',
   '', '', 'CITYID.NAME', '', '', '', '', ''),
  ('клиенты', '-4C',        15, 0, 'Адрес',            0, true,  false, false, false, '', '',
   '', '', '', '', '', '', '', ''),
  -- Under no title (each title stands over the fields back to the one before it): a cell over
  -- every title level. ADATE takes the working date on a new record.
  ('клиенты', 'ADATE',       16, 5, 'Дата~''договора', 10, true,  true,  false, false, '', '',
   '', '', '', 'Дата договора с клиентом', 'dd.mm.yyyy', '', '', ''),
  -- "@key": a new record takes the value stored under the key (VALLIST), else DEFAULTVALUE.
  ('клиенты', 'NOTE',       17, 6, 'Примечание',      30, true,  false, false, false,
   '@ПРИМЕЧАНИЕ_КЛИЕНТА', 'нет', '', '', '', '', '', '', '', ''),
  -- ";;": shown, never edited (the server fills it). Shown with its time, so a search by days
  -- compares whole days.
  ('клиенты', 'CREATED',    18, 0, 'Заведён',         16, true,  true,  false, false, '', '',
   '', '', '', 'Когда клиент заведён', 'dd.mm.yyyy hh:nn', ';;', '', ''),
  -- "=A20": a text field of 20 characters that only the dictionary has; it shows DEFAULTVALUE.
  ('клиенты', 'STATUS',     19, 0, 'Состояние',       12, true,  false, false, false, '=A20',
   'Действует', '', '', '', '', '', '', '', ''),
  -- The session user's rights on the counterparties (delete, edit, insert): read by the object
  -- module, never shown.
  ('клиенты', 'DA',         20, 0, 'Удаление',         3, false, false, false, false, '', '',
   '', '', '', '', '', '', '', ''),
  ('клиенты', 'EA',         21, 0, 'Изменение',        3, false, false, false, false, '', '',
   '', '', '', '', '', '', '', ''),
  ('клиенты', 'IA',         22, 0, 'Создание',         3, false, false, false, false, '', '',
   '', '', '', '', '', '', '', ''),
  -- Orders (PARENTID 777: every field gets a title cell of its own). ID draws from counter 1;
  -- CLIENTID takes the master's ID; a copied order's NUM counts one up (INC); ORDERDATE takes
  -- the working date, CONTRACTDATE the client's contract date (PARENTDATE).
  ('заказы',  'ID',          0, 1, 'Номер',            6, true,  false, false, true,  'COUNTER1', '',
   '', '', '', '', '', '', '', ''),
  ('заказы',  'CLIENTID',    1, 2, 'Клиент',           6, false, false, true,  false, '', '',
   'клиенты', 'ID', '', '', '', '', '', 'ID'),
  ('заказы',  'NUM',         2, 3, 'Номер~''заказа',  10, true,  true,  true,  false, 'INC', '0001',
   '', '', '', 'Номер заказа у клиента', '', '', '', ''),
  ('заказы',  'ORDERDATE',   3, 4, 'Дата',            10, true,  true,  true,  false, 'DATE', '',
   '', '', '', '', 'dd.mm.yyyy', '', '', ''),
  ('заказы',  'CONTRACTDATE', 4, 5, 'Дата~''договора', 10, true, false, false, false, 'PARENTDATE', '',
   '', '', '', '', 'dd.mm.yyyy', '', '', ''),
  ('заказы',  'AMOUNT',      5, 6, 'Сумма',           12, true,  true,  false, false, '', '',
   '', '', '', '', '#,##0.00', '', '', ''),
  ('заказы',  'NOTE',        6, 7, 'Примечание',      30, true,  false, false, false, '', '',
   '', '', '', '', '', '', '', ''),
  -- Documents: a path typed into FILEPATH loads that file into BODY (its parent field).
  ('файлы',   'ID',          0, 1, 'Номер',            6, true,  false, false, true,  'COUNTER2', '',
   '', '', '', '', '', '', '', ''),
  ('файлы',   'NAME',        1, 2, 'Документ',        40, true,  true,  true,  false, '', '',
   '', '', '', '', '', '', '', ''),
  ('файлы',   'FILEPATH',    2, 3, 'Файл',            40, true,  true,  false, false, '', '',
   '', '', '', 'Путь к файлу: документ загружается в базу', '', '', '', 'BODY'),
  ('файлы',   'BODY',        3, 4, 'Содержимое',      10, false, false, false, false, '', '',
   '', '', '', '', '', '', '', '');

INSERT INTO listfld ("ROOTID", "FIELDNAME", "INDEX", "TAG", "NAME", "DISPLAYWIDTH", "VISIBLE",
                     "SEARCH", "REQUIRED", "CUSTOMFIELD", "PARAMNAME", "DEFAULTVALUE",
                     "LINKLISTID", "LOOKUPKEYFIELDS", "SELFFIELDNAME", "HINT")
VALUES
  ('виды',    'ROOTID',   0, 1, 'Номер',          6,  true,  false, false, true,  '', '',
   '', '', '', ''),
  ('виды',    'NAME',     1, 2, 'Вид клиента',   30,  true,  true,  true,  false, '', '',
   '', '', '', ''),
  ('страны',  'ID',       0, 1, 'Номер',          6,  true,  false, false, true,  '', '',
   '', '', '', ''),
  ('страны',  'NAME',     1, 2, 'Страна',        30,  true,  true,  true,  false, '', '',
   '', '', '', ''),
  ('регионы', 'ID',       0, 1, 'Номер',          6,  true,  false, false, true,  '', '',
   '', '', '', ''),
  ('регионы', 'COUNTRYID', 1, 2, 'Страна',        6,  false, false, true,  false, '', '',
   'страны', 'ID', '', ''),
  ('регионы', 'NAME',     2, 3, 'Регион',        30,  true,  true,  true,  false, '', '',
   '', '', '', ''),
  ('города',  'ID',       0, 1, 'Номер',          6,  true,  false, false, true,  '', '',
   '', '', '', ''),
  ('города',  'REGIONID', 1, 2, 'Регион',         6,  false, false, true,  false, '', '',
   'регионы', 'ID', '', ''),
  ('города',  'NAME',     2, 3, 'Город',         30,  true,  true,  true,  false, '', '',
   '', '', '', '');

-- The stored scripts are files of demo/scripts/, stored by scripts/load-demo.sh after this file.

INSERT INTO vallist ("ROOTID", "VSTRING", "VINTEGER", "VFLOAT", "VDATE", "VTIME", "VBOOLEAN")
VALUES
  ('ОРГАНИЗАЦИЯ',      'ООО «Северная звезда»', NULL, NULL, NULL,         NULL,       NULL),
  ('СТАВКА_НДС',       NULL,                    NULL, 20,   NULL,         NULL,       NULL),
  ('ЧИСЛО_КОПИЙ',      NULL,                    2,    NULL, NULL,         NULL,       NULL),
  ('НАЧАЛО_ПЕРИОДА',   NULL,                    NULL, NULL, '2024-01-01', NULL,       NULL),
  ('НАЧАЛО_ДНЯ',       NULL,                    NULL, NULL, NULL,         '09:00:00', NULL),
  ('ПОКАЗЫВАТЬ_СОВЕТЫ', NULL,                   NULL, NULL, NULL,         NULL,       true),
  -- The note a new client starts with ("@ПРИМЕЧАНИЕ_КЛИЕНТА" of the list "клиенты").
  ('ПРИМЕЧАНИЕ_КЛИЕНТА', 'Новый клиент',        NULL, NULL, NULL,         NULL,       NULL)
ON CONFLICT ("ROOTID") DO NOTHING;

-- The user menu is rewritten on every load.
DELETE FROM usermenu WHERE "ROOTID" IN ('КЛИЕНТЫ', 'ЗАКАЗЫ', 'ДОКУМЕНТЫ', 'ПОЛЬЗОВАТЕЛИ');
INSERT INTO usermenu ("ROOTID", "NAME", "KEY", "SHORTCUT", "SORTORDER", "ADMINONLY") VALUES
  ('КЛИЕНТЫ',      'Клиенты',      'клиенты', 'Ctrl+K', 1, false),
  ('ЗАКАЗЫ',       'Заказы',       'заказы',  'Ctrl+Z', 2, false),
  ('ДОКУМЕНТЫ',    'Документы',    'файлы',   '',       3, false),
  ('ПОЛЬЗОВАТЕЛИ', 'Пользователи', ':пользователи', '', 9, true);

INSERT INTO users ("ID", "UNAME", "UPASS", "FULLNAME", "ISADMIN")
VALUES
  (1, 'admin', crypt('admin', gen_salt('bf', 8)), 'Администратор', false),
  (2, 'user',  crypt('user',  gen_salt('bf', 8)), 'Пользователь',  false)
ON CONFLICT DO NOTHING;

INSERT INTO kinds (id, name) VALUES
  (1, 'Покупатель'),
  (2, 'Поставщик'),
  (3, 'Партнёр'),
  (4, 'Частное лицо')
ON CONFLICT (id) DO NOTHING;

INSERT INTO clients (id, name, code, kindid) VALUES
  (1,  'ООО «Ромашка»',                     'РОМ-001', 1),
  (2,  'АО «Северсталь-Торг»',              'СЕВ-002', 2),
  (3,  'ИП Иванов Иван Иванович',           'ИВА-003', 1),
  (4,  'ООО «Вектор»',                      'ВЕК-004', 3),
  (5,  'Петрова Мария Сергеевна',           'ПЕТ-005', 4),
  (6,  'ЗАО «Уральские самоцветы»',         'УРА-006', 2),
  (7,  'ООО «Техносервис»',                 'ТЕХ-007', 1),
  (8,  'ИП Смирнов Алексей Петрович',       'СМИ-008', 1),
  (9,  'ПАО «Волжский трубный завод»',      'ВТЗ-009', 2),
  (10, 'Кузнецова Ольга Викторовна',        'КУЗ-010', 4),
  (11, 'ООО «Берёзка»',                     'БЕР-011', 1),
  (12, 'ООО «Сибирская логистика»',         'СИБ-012', 3),
  (13, 'ИП Попов Дмитрий Андреевич',        'ПОП-013', 1),
  (14, 'АО «Балтийский хлеб»',              'БАЛ-014', 2),
  (15, 'Соколов Николай Фёдорович',         'СОК-015', 4),
  (16, 'ООО «Альфа-Строй»',                 'АЛЬ-016', 3),
  (17, 'ИП Лебедева Анна Михайловна',       'ЛЕБ-017', 1),
  (18, 'ООО «Каменный цветок»',             'КАМ-018', 2),
  (19, 'Новиков Сергей Олегович',           'НОВ-019', 4),
  (20, 'ООО «Ёлки-Палки»',                  'ЁЛК-020', 1)
ON CONFLICT (id) DO NOTHING;

INSERT INTO countries (id, name) VALUES
  (1, 'Россия'),
  (2, 'Казахстан')
ON CONFLICT (id) DO NOTHING;

INSERT INTO regions (id, countryid, name) VALUES
  (1, 1, 'Московская область'),
  (2, 1, 'Свердловская область'),
  (3, 2, 'Алматинская область')
ON CONFLICT (id) DO NOTHING;

INSERT INTO cities (id, regionid, name) VALUES
  (1, 1, 'Подольск'),
  (2, 1, 'Химки'),
  (3, 2, 'Екатеринбург'),
  (4, 3, 'Талдыкорган')
ON CONFLICT (id) DO NOTHING;

-- The sample clients' further data, given once (a client that has a contract date keeps its
-- own): a contract date, the VIP mark for a few, and a place for every third.
UPDATE clients AS c
   SET adate = date '2023-01-10' + c.id * 17,
       isvip = c.id IN (2, 9, 14),
       countryid = p.countryid, regionid = p.regionid, cityid = p.cityid
  FROM (SELECT s.id,
               CASE WHEN s.id % 3 = 0 THEN t.countryid END AS countryid,
               CASE WHEN s.id % 3 = 0 THEN t.regionid END AS regionid,
               CASE WHEN s.id % 3 = 0 THEN t.id END AS cityid
          FROM generate_series(1, 20) AS s(id)
          JOIN (SELECT t.id, t.regionid, g.countryid FROM cities t JOIN regions g ON g.id = t.regionid) t
            ON t.id = 1 + (s.id / 3) % 4) AS p
 WHERE c.id = p.id AND c.adate IS NULL;

INSERT INTO orders (id, clientid, num, orderdate, contractdate, amount, note) VALUES
  (1, 1, '0001', date '2024-02-01', date '2023-01-27', 15000.00, 'Первая поставка'),
  (2, 1, '0002', date '2024-03-15', date '2023-01-27', 8200.50,  ''),
  (3, 2, '0001', date '2024-02-20', date '2023-02-13', 120000.00, 'Оптовый заказ'),
  (4, 3, '0001', date '2024-04-02', date '2023-03-02', 990.00,   'Образцы'),
  (5, 9, '0001', date '2024-05-12', date '2023-06-12', 560000.00, 'Трубы, 2 вагона')
ON CONFLICT (id) DO NOTHING;

-- Document 1 was stored by another tool, uncompressed.
INSERT INTO files ("ID", "NAME", "FILEPATH", "BODY") VALUES
  (1, 'Памятка клиенту', 'памятка.txt',
   convert_to('Памятка клиенту: договор подписывается в двух экземплярах, по одному для каждой стороны.', 'UTF8'))
ON CONFLICT ("ID") DO NOTHING;

-- The counters a table of before held keep their values.
DO $$
BEGIN
  IF to_regclass('public.counters_before') IS NOT NULL THEN
    PERFORM sf_counter_floor(c."ID", c."VALUE") FROM counters_before c;
    DROP TABLE counters_before;
  END IF;
  PERFORM sf_counters_view();
END $$;

-- Counter 0 numbers the clients, 1 to 5 the orders, documents, countries, regions and cities:
-- they never restart below the numbers already used.
DO $$
BEGIN
  PERFORM sf_counter_floor(0, (SELECT max(id) FROM clients)), sf_counter_floor(1, (SELECT max(id) FROM orders)),
          sf_counter_floor(2, (SELECT max("ID") FROM files)), sf_counter_floor(3, (SELECT max(id) FROM countries)),
          sf_counter_floor(4, (SELECT max(id) FROM regions)), sf_counter_floor(5, (SELECT max(id) FROM cities));
END $$;

------------------------------------------------------------------------------------------------
-- Parameter hints of the list editor and the benchmark list.
--
-- "поле_по_тэгу" answers, for a list and a tag, the field the tag numbers (FIELDNAME) and the
-- name of the procedure's parameter at a position (PARMNAME, from the server's catalogue; NULL
-- when the procedure or the position is unknown).
--
-- "большой_список" reads 100,000 generated rows through the same FILTER and ORDER contract as the
-- clients: the benchmark opens it through the whole stack.
------------------------------------------------------------------------------------------------
DROP FUNCTION IF EXISTS fp_fieldbytag(text, integer, text, integer);
CREATE FUNCTION fp_fieldbytag(rootid text, tag integer, proc text, number integer)
  RETURNS TABLE ("FIELDNAME" text, "PARMNAME" text)
  LANGUAGE sql
  STABLE
AS $$
  SELECT f."FIELDNAME",
         (SELECT CASE WHEN number BETWEEN 1 AND p.pronargs THEN p.proargnames[number] END
            FROM pg_proc p
           WHERE p.pronamespace = 'public'::regnamespace AND p.proname = lower(proc)
           ORDER BY p.oid LIMIT 1)
    FROM listfld f
   WHERE f."ROOTID" = rootid AND f."TAG" = tag
   ORDER BY f."FIELDNAME"
   LIMIT 1
$$;

DROP FUNCTION IF EXISTS fp_bigrows(text, text);
CREATE FUNCTION fp_bigrows(filter text, ord text)
  RETURNS TABLE ("ID" integer, "NAME" text, "CODE" text, "AMOUNT" numeric(12, 2), "ADATE" date)
  LANGUAGE plpgsql
  STABLE
  SECURITY INVOKER
AS $$
DECLARE
  q text := 'SELECT r.id, r.name, r.code, r.amount, r.adate FROM ('
            'SELECT g AS id, ''Строка '' || g AS name, lpad((g % 10000)::text, 4, ''0'') AS code,'
            ' round((g * 1.37) % 100000, 2)::numeric(12, 2) AS amount,'
            ' (date ''2024-01-01'' + g % 366) AS adate'
            ' FROM generate_series(1, 100000) AS g) AS r';
  order_by text := sf_order_clause(ord, ARRAY['id', 'name', 'code', 'amount', 'adate']);
BEGIN
  IF coalesce(btrim(filter), '') <> '' THEN
    q := q || E' WHERE (\n' || sf_filter_checked(filter) || E'\n)';
  END IF;
  q := q || ' ORDER BY ' || concat_ws(', ', order_by, 'r.id');
  RETURN QUERY EXECUTE q;
END
$$;

DELETE FROM lists WHERE "ROOTID" IN ('поле_по_тэгу', 'большой_список');
INSERT INTO lists ("ROOTID", "NAME", "COMPONENTNAME", "ALIASID", "TABLENAME", "PRIMARYFIELDS")
VALUES
  ('поле_по_тэгу', 'Поле по тэгу', 'FieldByTagList', 'QOR', 'FP_FIELDBYTAG :ROOTID, :TAG, :PROC, :NUMBER', ''),
  ('большой_список', 'Большой список', 'BigRowsList', 'QOR', 'FP_BIGROWS :FILTER, :ORDER', 'ID');

INSERT INTO listfld ("ROOTID", "FIELDNAME", "INDEX", "TAG", "NAME", "DISPLAYWIDTH", "VISIBLE", "SEARCH",
                     "DISPLAYFORMAT")
VALUES
  ('поле_по_тэгу',   'FIELDNAME', 0, 0, 'Поле',        20, true, false, ''),
  ('поле_по_тэгу',   'PARMNAME',  1, 0, 'Параметр',    20, true, false, ''),
  ('большой_список', 'ID',        0, 1, 'Номер',        8, true, false, ''),
  ('большой_список', 'NAME',      1, 2, 'Наименование', 30, true, true, ''),
  ('большой_список', 'CODE',      2, 3, 'Код',          6, true, true, ''),
  ('большой_список', 'AMOUNT',    3, 4, 'Сумма',       12, true, false, '0.00'),
  ('большой_список', 'ADATE',     4, 5, 'Дата',        10, true, false, 'dd.mm.yyyy');

------------------------------------------------------------------------------------------------
-- Stored grid setups. A setup is an identifier (from counter 0 of the program) with condition
-- rows: texts in codes, numbers in numbers, keyed by (id, typeid). The list a setup belongs to is
-- its codes row -42 (kept when the conditions are rewritten), the user flag its numbers row -43.
-- The field settings of a setup are rows of gridsetupfields. Column names stay lower case: the
-- program deletes condition rows with plain statements ("Delete From Codes where TYPEID <> -42 and
-- ID = :ID"). Every value reaches these functions as a bound parameter.
------------------------------------------------------------------------------------------------
CREATE TABLE IF NOT EXISTS codes (
  id     bigint  NOT NULL,
  typeid integer NOT NULL,
  valc   text    NOT NULL DEFAULT '',
  PRIMARY KEY (id, typeid)
);

CREATE TABLE IF NOT EXISTS numbers (
  id     bigint  NOT NULL,
  typeid integer NOT NULL,
  valn   bigint,
  PRIMARY KEY (id, typeid)
);

CREATE TABLE IF NOT EXISTS gridsetupfields (
  id                   bigint  NOT NULL,
  fieldname            text    NOT NULL,
  fieldindex           integer NOT NULL DEFAULT 0,
  fieldvisible         integer NOT NULL DEFAULT 1,
  fieldcolumnwidth     integer NOT NULL DEFAULT 10,
  fieldpropertyvisible integer NOT NULL DEFAULT 1,
  PRIMARY KEY (id, fieldname)
);

-- A setup belongs to the user who stored it first: only he (or an administrator) changes or
-- removes it. A setup stored before owners were kept goes to its next writer.
CREATE TABLE IF NOT EXISTS gridsetupowners (
  id  bigint PRIMARY KEY,
  uid integer NOT NULL REFERENCES users ("ID") ON DELETE CASCADE
);

-- Refuses a write of setup p_id by anyone but its owner; the first writer becomes its owner. The
-- owner row is written, or the one there read, by one statement: of two first writers the second
-- waits for the first one's row and is refused, whoever read the setup first. A new setup's number
-- is one counter 0 handed out already (the program draws it in the transaction of the first save):
-- a number ahead of the counter, which any user can read, is nobody's to claim, or the user the
-- counter hands it to next could not save his setup.
CREATE OR REPLACE FUNCTION sf_gridsetup_own(p_id bigint)
  RETURNS void LANGUAGE plpgsql AS $$
DECLARE
  me integer := sf_access_uid();
  holder integer;
BEGIN
  IF p_id IS NULL THEN
    RETURN;
  ELSIF me IS NOT NULL THEN
    -- A number nobody owns yet, no setup of before the owners holds, and the counter has not
    -- handed out.
    IF p_id > coalesce((SELECT c."VALUE" FROM counters c WHERE c."ID" = 0), 0)
       AND NOT EXISTS (SELECT 1 FROM gridsetupowners o WHERE o.id = p_id)
       AND NOT EXISTS (SELECT 1 FROM codes x WHERE x.id = p_id AND x.typeid = -42) THEN
      RAISE EXCEPTION 'Недостаточно прав: номер настройки таблицы % счётчик ещё не выдавал', p_id
        USING ERRCODE = 'insufficient_privilege';
    END IF;
    INSERT INTO gridsetupowners AS o (id, uid) VALUES (p_id, me)
      ON CONFLICT (id) DO UPDATE SET uid = o.uid
      RETURNING o.uid INTO holder;
  END IF;
  IF holder = me OR sf_access_admin() THEN
    RETURN;
  ELSIF me IS NULL THEN
    RAISE EXCEPTION 'Недостаточно прав: % не пользователь программы', session_user
      USING ERRCODE = 'insufficient_privilege';
  END IF;
  RAISE EXCEPTION 'Недостаточно прав: настройку таблицы % изменяет только её владелец или администратор',
    p_id USING ERRCODE = 'insufficient_privilege';
END
$$;

-- Setups a user claimed ahead of counter 0 before such claims were refused: the counter never
-- handed their numbers out, and whoever it hands one to next could not save his own setup. The
-- load removes them (a program's setup has a number the counter handed out).
DO $$
DECLARE
  ahead bigint[] := ARRAY(SELECT o.id FROM gridsetupowners o
                           WHERE o.id > coalesce((SELECT c."VALUE" FROM counters c WHERE c."ID" = 0), 0));
BEGIN
  IF cardinality(ahead) > 0 THEN
    DELETE FROM gridsetupfields WHERE id = ANY (ahead);
    DELETE FROM codes WHERE id = ANY (ahead);
    DELETE FROM numbers WHERE id = ANY (ahead);
    DELETE FROM gridsetupowners WHERE id = ANY (ahead);
    RAISE WARNING 'Настройки таблиц под номерами, которых счётчик ещё не выдавал, удалены: %', ahead;
  END IF;
END $$;

DROP FUNCTION IF EXISTS fp_gridsetup_u(bigint, bigint, integer, integer, text, text);
CREATE FUNCTION fp_gridsetup_u(p_id bigint, p_setupid bigint, p_kind integer, p_class integer, p_name text,
                               p_list text)
  RETURNS void LANGUAGE sql AS $$
  SELECT sf_gridsetup_own(p_setupid);
  INSERT INTO codes VALUES (p_setupid, -42, coalesce(p_list, ''))
    ON CONFLICT (id, typeid) DO UPDATE SET valc = EXCLUDED.valc;
  INSERT INTO numbers VALUES (p_setupid, -43, 1) ON CONFLICT (id, typeid) DO NOTHING;
$$;

DROP FUNCTION IF EXISTS upf_number(bigint, bigint, integer);
CREATE FUNCTION upf_number(p_id bigint, p_val bigint, p_typeid integer)
  RETURNS void LANGUAGE sql AS $$
  SELECT sf_gridsetup_own(p_id);
  INSERT INTO numbers VALUES (p_id, p_typeid, p_val) ON CONFLICT (id, typeid) DO UPDATE SET valn = EXCLUDED.valn;
$$;

DROP FUNCTION IF EXISTS fp_gridsetupbid(bigint);
-- The base object of a window's object: in the demo every object is its own base.
CREATE FUNCTION fp_gridsetupbid(p_objid bigint)
  RETURNS TABLE ("BASEID" bigint) LANGUAGE sql STABLE AS $$
  SELECT p_objid
$$;

DROP FUNCTION IF EXISTS up_nbaseid(bigint, bigint, integer);
CREATE FUNCTION up_nbaseid(p_id bigint, p_val bigint, p_typeid integer)
  RETURNS void LANGUAGE sql AS $$
  SELECT sf_gridsetup_own(p_id);
  SELECT upf_number(p_id, (SELECT b."BASEID" FROM fp_gridsetupbid(p_val) b), p_typeid);
$$;

DROP FUNCTION IF EXISTS upf_code(bigint, text, integer);
CREATE FUNCTION upf_code(p_id bigint, p_val text, p_typeid integer)
  RETURNS void LANGUAGE sql AS $$
  SELECT sf_gridsetup_own(p_id);
  INSERT INTO codes VALUES (p_id, p_typeid, coalesce(p_val, '')) ON CONFLICT (id, typeid) DO UPDATE SET valc = EXCLUDED.valc;
$$;

DROP FUNCTION IF EXISTS fp_gridsetupfield_i(bigint, text, integer, integer, integer, integer);
CREATE FUNCTION fp_gridsetupfield_i(p_id bigint, p_field text, p_index integer, p_visible integer, p_width integer,
                                    p_propvisible integer)
  RETURNS void LANGUAGE sql AS $$
  SELECT sf_gridsetup_own(p_id);
  INSERT INTO gridsetupfields VALUES (p_id, p_field, p_index, p_visible, p_width, p_propvisible)
    ON CONFLICT (id, fieldname) DO UPDATE
       SET fieldindex = EXCLUDED.fieldindex, fieldvisible = EXCLUDED.fieldvisible,
           fieldcolumnwidth = EXCLUDED.fieldcolumnwidth, fieldpropertyvisible = EXCLUDED.fieldpropertyvisible;
$$;

DROP FUNCTION IF EXISTS fp_gridsetupfields_d(bigint);
CREATE FUNCTION fp_gridsetupfields_d(p_id bigint)
  RETURNS void LANGUAGE sql AS $$
  SELECT sf_gridsetup_own(p_id);
  DELETE FROM gridsetupfields WHERE id = p_id;
$$;

DROP FUNCTION IF EXISTS fp_item_dr(bigint);
CREATE FUNCTION fp_item_dr(p_id bigint)
  RETURNS void LANGUAGE sql AS $$
  SELECT sf_gridsetup_own(p_id);
  DELETE FROM gridsetupfields WHERE id = p_id;
  DELETE FROM codes WHERE id = p_id;
  DELETE FROM numbers WHERE id = p_id;
  DELETE FROM gridsetupowners WHERE id = p_id;
$$;

DROP FUNCTION IF EXISTS fp_gridsetups(integer, integer, integer, integer, text);
CREATE FUNCTION fp_gridsetups(p_kind integer, p_a integer, p_b integer, p_c integer, p_list text)
  RETURNS TABLE ("ID" bigint, "USERFLAG" integer) LANGUAGE sql STABLE AS $$
  SELECT c.id, coalesce(n.valn, 0)::integer
    FROM codes c LEFT JOIN numbers n ON n.id = c.id AND n.typeid = -43
   WHERE c.typeid = -42 AND c.valc = p_list
   ORDER BY c.id
$$;

DROP FUNCTION IF EXISTS fp_gridsetupitemcs(bigint);
-- The stored conditions of a setup, in the order of their identifiers.
CREATE FUNCTION fp_gridsetupitemcs(p_id bigint)
  RETURNS TABLE ("TYPEID" integer, "VAL" text) LANGUAGE sql STABLE AS $$
  SELECT t.typeid, t.val FROM (
    SELECT typeid, valc AS val FROM codes WHERE id = p_id AND typeid NOT IN (-42)
    UNION ALL
    SELECT typeid, valn::text FROM numbers WHERE id = p_id AND typeid NOT IN (-43)) t
   ORDER BY t.typeid DESC
$$;

DROP FUNCTION IF EXISTS fp_gridsetupfields(bigint);
CREATE FUNCTION fp_gridsetupfields(p_id bigint)
  RETURNS TABLE ("ROOTID" text, "FIELDINDEX" integer, "FIELDVISIBLE" integer, "FIELDPROPERTYVISIBLE" integer,
                 "FIELDCOLUMNWIDTH" integer) LANGUAGE sql STABLE AS $$
  SELECT fieldname, fieldindex, fieldvisible, fieldpropertyvisible, fieldcolumnwidth
    FROM gridsetupfields WHERE id = p_id ORDER BY fieldindex, fieldname
$$;

DROP FUNCTION IF EXISTS fp_gridsetupitems(bigint);
-- The conditions offered for a setup, with the values it holds.
CREATE FUNCTION fp_gridsetupitems(p_id bigint)
  RETURNS TABLE ("ID" integer, "TYPEP" text, "NAME" text, "VALC" text, "VALN" bigint) LANGUAGE sql STABLE AS $$
  SELECT o.id, o.typep, o.name, c.valc, n.valn
    FROM (VALUES (-45160, 'N', 'Номер таблицы в окне'), (-45150, 'N', 'Отмеченная настройка'),
                 (-45140, 'C', 'Владелец таблицы'), (-45130, 'C', 'Объект окна (текст)'),
                 (-45120, 'N', 'Основа объекта окна'), (-45110, 'N', 'Объект окна')) AS o(id, typep, name)
    LEFT JOIN codes c ON c.id = p_id AND c.typeid = o.id
    LEFT JOIN numbers n ON n.id = p_id AND n.typeid = o.id
   ORDER BY o.id DESC
$$;

DELETE FROM lists WHERE "ROOTID" IN ('фп_гриднастройки');
INSERT INTO lists ("ROOTID", "NAME", "COMPONENTNAME", "ALIASID", "TABLENAME", "PRIMARYFIELDS")
VALUES ('фп_гриднастройки', 'Настройки таблиц', 'GridSetupsList', 'QOR', 'FP_GRIDSETUPS :KIND, :A, :B, :C, :LIST', 'ID');
INSERT INTO listfld ("ROOTID", "FIELDNAME", "INDEX", "TAG", "NAME", "DISPLAYWIDTH", "VISIBLE")
VALUES
  ('фп_гриднастройки', 'ID',       0, 1, 'Номер',        8, true),
  ('фп_гриднастройки', 'USERFLAG', 1, 2, 'Своя',         4, true);

------------------------------------------------------------------------------------------------
-- The object tree: objects (items) and their places under other objects (nodes), read by the
-- data-aware tree through four lists. Every list returns the same upper-case columns: NAME,
-- IMAGEINDEX, SELECTEDINDEX, STATEINDEX, COUNT (number of children), TEXTSTYLE, ID, PARENTID and
-- TYPEID. The sample tree is seven levels deep under "Объекты" (1).
------------------------------------------------------------------------------------------------
CREATE TABLE IF NOT EXISTS items (
  id            integer PRIMARY KEY,
  name          text NOT NULL,
  typeid        integer NOT NULL DEFAULT 0,
  imageindex    integer NOT NULL DEFAULT 0,
  selectedindex integer NOT NULL DEFAULT 1,
  stateindex    integer NOT NULL DEFAULT -1,
  textstyle     integer NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS nodes (
  parentid integer NOT NULL REFERENCES items (id) ON DELETE CASCADE,
  itemid   integer NOT NULL REFERENCES items (id) ON DELETE CASCADE,
  ord      integer NOT NULL DEFAULT 0,
  PRIMARY KEY (parentid, itemid),
  CHECK (parentid <> itemid)
);
CREATE INDEX IF NOT EXISTS nodes_itemid ON nodes (itemid);

INSERT INTO items (id, name, typeid, imageindex, selectedindex, textstyle) VALUES
  (1,  'Объекты',            1, 0, 1, 1),
  (2,  'Справочники',        2, 2, 3, 0),
  (3,  'Документы',          2, 2, 3, 0),
  (4,  'Клиенты',            3, 4, 4, 0),
  (5,  'Страны',             3, 4, 4, 0),
  (6,  '2024 год',           2, 2, 3, 2),
  (7,  'Первый квартал',     2, 2, 3, 0),
  (8,  'Январь',             2, 2, 3, 0),
  (9,  'Февраль',            2, 2, 3, 0),
  (10, 'Накладная № 1',      4, 5, 5, 3),
  (11, 'Накладная № 2',      4, 5, 5, 0),
  (12, 'Строка 1',           5, 6, 6, 0),
  (13, 'Строка 2',           5, 6, 6, 0),
  (14, 'Второй квартал',     2, 2, 3, 0),
  (15, 'Архив',              2, 2, 3, 4)
ON CONFLICT (id) DO NOTHING;

INSERT INTO nodes (parentid, itemid, ord) VALUES
  (1, 2, 1), (1, 3, 2), (1, 15, 3),
  (2, 4, 1), (2, 5, 2),
  (3, 6, 1),
  (6, 7, 1), (6, 14, 2),
  (7, 8, 1), (7, 9, 2),
  (8, 10, 1), (8, 11, 2),
  (10, 12, 1), (10, 13, 2)
ON CONFLICT (parentid, itemid) DO NOTHING;

-- The rows of some items in the lists' shape, each under the given parent.
DROP FUNCTION IF EXISTS sf_tree_rows(integer[], integer);
CREATE FUNCTION sf_tree_rows(ids integer[], parent integer)
  RETURNS TABLE ("NAME" text, "IMAGEINDEX" integer, "SELECTEDINDEX" integer, "STATEINDEX" integer,
                 "COUNT" integer, "TEXTSTYLE" integer, "ID" integer, "PARENTID" integer, "TYPEID" integer)
  LANGUAGE sql STABLE AS $$
  SELECT i.name, i.imageindex, i.selectedindex, i.stateindex,
         (SELECT count(*) FROM nodes n WHERE n.parentid = i.id)::integer, i.textstyle, i.id, parent, i.typeid
    FROM unnest(ids) WITH ORDINALITY AS k(id, pos) JOIN items i ON i.id = k.id
   ORDER BY k.pos
$$;

-- "дерево_корни": the root item (no root: every item that is nobody's child).
DROP FUNCTION IF EXISTS fp_tree_roots(integer);
CREATE FUNCTION fp_tree_roots(root integer)
  RETURNS TABLE ("NAME" text, "IMAGEINDEX" integer, "SELECTEDINDEX" integer, "STATEINDEX" integer,
                 "COUNT" integer, "TEXTSTYLE" integer, "ID" integer, "PARENTID" integer, "TYPEID" integer)
  LANGUAGE sql STABLE AS $$
  SELECT * FROM sf_tree_rows(
    CASE WHEN coalesce(root, 0) <> 0 THEN ARRAY[root]
         ELSE ARRAY(SELECT i.id FROM items i WHERE NOT EXISTS (SELECT 1 FROM nodes n WHERE n.itemid = i.id)
                     ORDER BY i.id) END, NULL)
$$;

-- "дерево_потомки": the children of an item in their order.
DROP FUNCTION IF EXISTS fp_tree_children(integer);
CREATE FUNCTION fp_tree_children(ident integer)
  RETURNS TABLE ("NAME" text, "IMAGEINDEX" integer, "SELECTEDINDEX" integer, "STATEINDEX" integer,
                 "COUNT" integer, "TEXTSTYLE" integer, "ID" integer, "PARENTID" integer, "TYPEID" integer)
  LANGUAGE sql STABLE AS $$
  SELECT * FROM sf_tree_rows(
    ARRAY(SELECT n.itemid FROM nodes n JOIN items i ON i.id = n.itemid WHERE n.parentid = ident
           ORDER BY n.ord, i.name, i.id), ident)
$$;

-- "дерево_путь": the path from the top (the root, when it is on the way) down to an item, one row
-- per item, top first; an item under several parents goes up through the smallest parent number.
DROP FUNCTION IF EXISTS fp_tree_path(integer, integer);
CREATE FUNCTION fp_tree_path(root integer, ident integer)
  RETURNS TABLE ("NAME" text, "IMAGEINDEX" integer, "SELECTEDINDEX" integer, "STATEINDEX" integer,
                 "COUNT" integer, "TEXTSTYLE" integer, "ID" integer, "PARENTID" integer, "TYPEID" integer)
  LANGUAGE sql STABLE AS $$
  WITH RECURSIVE up(id, parentid, depth) AS (
    SELECT i.id, (SELECT min(n.parentid) FROM nodes n WHERE n.itemid = i.id), 0
      FROM items i WHERE i.id = ident
    UNION ALL
    SELECT u.parentid, (SELECT min(n.parentid) FROM nodes n WHERE n.itemid = u.parentid), u.depth + 1
      FROM up u
     WHERE u.parentid IS NOT NULL AND u.id IS DISTINCT FROM root AND u.depth < 64)
  SELECT r.* FROM up u, LATERAL sf_tree_rows(ARRAY[u.id], u.parentid) r ORDER BY u.depth DESC
$$;

-- "дерево_элемент": the object of the selected node (FILTER, TOP and ID are kept for the object
-- modules).
DROP FUNCTION IF EXISTS fp_tree_item(integer, text, integer, integer);
CREATE FUNCTION fp_tree_item(ident integer, filter text, top integer, id integer)
  RETURNS TABLE ("NAME" text, "IMAGEINDEX" integer, "SELECTEDINDEX" integer, "STATEINDEX" integer,
                 "COUNT" integer, "TEXTSTYLE" integer, "ID" integer, "PARENTID" integer, "TYPEID" integer)
  LANGUAGE sql STABLE AS $$
  SELECT * FROM sf_tree_rows(ARRAY[ident], (SELECT min(n.parentid) FROM nodes n WHERE n.itemid = ident))
$$;

DELETE FROM lists WHERE "ROOTID" IN ('дерево_корни', 'дерево_потомки', 'дерево_путь', 'дерево_элемент');
INSERT INTO lists ("ROOTID", "NAME", "COMPONENTNAME", "ALIASID", "TABLENAME", "PRIMARYFIELDS")
VALUES
  ('дерево_корни',   'Дерево: корни',   'TreeRootsList',    'QOR', 'FP_TREE_ROOTS :Root',                    'ID'),
  ('дерево_потомки', 'Дерево: потомки', 'TreeChildrenList', 'QOR', 'FP_TREE_CHILDREN :Ident',                'ID'),
  ('дерево_путь',    'Дерево: путь',    'TreePathList',     'QOR', 'FP_TREE_PATH :Root, :Ident',             'ID'),
  ('дерево_элемент', 'Дерево: элемент', 'TreeItemList',     'QOR', 'FP_TREE_ITEM :Ident, :FILTER, :TOP, :ID', 'ID');

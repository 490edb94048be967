-- Assertions on the demo database, run by psql against the test cluster (run_checks.sh).
-- Every check raises on a wrong result. Everything runs in one transaction that is rolled back,
-- so the database is left as loaded and other tests may use it at the same time. Checks look at
-- the sample rows (ID 1 to 20) only, so rows other tests add do not disturb them.
-- psql variable "schema": the psql script of the whole demo load (run again at the end).

\set ON_ERROR_STOP 1
SET client_min_messages = warning;
BEGIN;

\ir check_helpers.sql

-- The sample rows (ID up to 20) that fp_clients returns for a filter and an order, in order.
CREATE FUNCTION pg_temp.sample_ids(filter text, ord text) RETURNS integer[]
LANGUAGE sql AS $$
  SELECT coalesce(array_agg(r."ID" ORDER BY r.ordinality), '{}')
    FROM fp_clients(filter, ord) WITH ORDINALITY AS r
   WHERE r."ID" <= 20
$$;

-- A dictionary procedure text run the way the program runs it: tag marks ":n" become the new
-- value of the field tagged n and ":-n" its old value, and "EXEC P args" becomes
-- "select * from P(args)". Returns the statement.
CREATE FUNCTION pg_temp.dictionary_call(list text, kind text, new_values jsonb, old_values jsonb)
RETURNS text LANGUAGE plpgsql AS $$
DECLARE
  stmt text;
  f record;
BEGIN
  SELECT CASE kind WHEN 'insert' THEN "INSERTSQL" WHEN 'modify' THEN "MODIFYSQL"
                   ELSE "DELETESQL" END
    INTO stmt FROM lists_v WHERE "ROOTID" = list;
  FOR f IN SELECT "FIELDNAME", "TAG" FROM listfld_v WHERE "ROOTID" = list AND "TAG" > 0 LOOP
    stmt := regexp_replace(stmt, ':-' || f."TAG" || '(?![0-9])',
                           quote_nullable(old_values ->> f."FIELDNAME"), 'g');
    stmt := regexp_replace(stmt, ':' || f."TAG" || '(?![0-9])',
                           quote_nullable(new_values ->> f."FIELDNAME"), 'g');
  END LOOP;
  RETURN regexp_replace(stmt, '^EXEC\s+(\S+)\s+(.*)$', 'select * from \1(\2)');
END $$;

-- A client's row as the list read it: the former values a modify or delete passes.
CREATE FUNCTION pg_temp.client_read(client integer) RETURNS jsonb LANGUAGE sql AS $$
  SELECT to_jsonb(r) FROM fp_clients(format('id = %s', client), NULL) r
$$;

------------------------------------------------------------------------------------------------
-- Shape of what the program reads: the columns it asks for by name exist, in upper case, and
-- no alternative column shadows the one the dictionary rows fill.
------------------------------------------------------------------------------------------------
DO $$
DECLARE
  want record;
  missing text[];
BEGIN
  FOR want IN
    SELECT * FROM (VALUES
      ('aliases',   ARRAY['ROOTID', 'NAME', 'DATABASE', 'TablePrefix', 'TableSuffix',
                          'DRIVERNAME', 'CONNSTR']),
      ('lists_v',   ARRAY['ROOTID', 'NAME', 'COMPONENTNAME', 'CLSNAME', 'CLSPARENTNAME', 'KEY',
                          'CUSTOMFIELDS', 'PARENTID', 'ALIASID', 'TABLENAME', 'TTLALIASES',
                          'PRIMARYFIELDS', 'INSERTSQL', 'MODIFYSQL', 'DELETESQL']),
      ('listfld_v', ARRAY['ROOTID', 'FIELDNAME', 'LINKLISTID', 'LOOKUPKEYFIELDS', 'KEYFIELDS',
                          'LISTIDFIELDNAME', 'NEXTFIELDNAME', 'LINKID', 'SEARCH',
                          'DISPLAYFORMAT', 'EDITFORMAT', 'VISIBLE', 'PROPERTYVISIBLE', 'INDEX',
                          'TAG', 'DISPLAYWIDTH', 'NAME', 'DISPLAYLABEL', 'HINT', 'SELFFIELDNAME',
                          'PARENTFIELDNAME', 'PARAMNAME', 'DEFAULTVALUE', 'CUSTOMFIELD',
                          'PROPERTYNAME', 'REQUIRED', 'ISIMAGEINDEX', 'ROLE']),
      ('scripts_v', ARRAY['ROOTID', 'SCRIPT']),
      ('vallist',   ARRAY['ROOTID', 'VSTRING', 'VINTEGER', 'VFLOAT', 'VDATE', 'VTIME',
                          'VBOOLEAN'])
    ) AS t(rel, cols)
  LOOP
    SELECT array_agg(c) INTO missing FROM unnest(want.cols) c
     WHERE NOT EXISTS (SELECT 1 FROM information_schema.columns
                        WHERE table_schema = 'public' AND table_name = want.rel
                          AND column_name = c);
    PERFORM pg_temp.check(missing IS NULL, format('%s lacks %s', want.rel, missing));
  END LOOP;

  -- The loader takes the first alternative present: these would shadow the filled ones.
  PERFORM pg_temp.check(NOT EXISTS (
    SELECT 1 FROM information_schema.columns
     WHERE table_schema = 'public'
       AND ((table_name = 'lists_v' AND column_name IN ('OBJECTNAME', 'TABLE', 'MOVESALIAS'))
         OR (table_name = 'listfld_v' AND column_name IN ('LISTFIELDNAME')))),
    'an alternative column shadows TABLENAME, ALIASID or LOOKUPKEYFIELDS');

  PERFORM pg_temp.check(NOT EXISTS (
    SELECT 1 FROM information_schema.columns
     WHERE table_schema = 'public'
       AND table_name IN ('lists_v', 'listfld_v', 'scripts_v', 'vallist')
       AND column_name <> upper(column_name)),
    'dictionary columns are upper case');

  -- Result columns of every called function are upper case (the program matches by name).
  PERFORM pg_temp.check(NOT EXISTS (
    SELECT 1 FROM pg_proc p, unnest(p.proargnames, p.proargmodes) AS a(name, mode)
     WHERE p.pronamespace = 'public'::regnamespace
       AND p.proname IN ('xp_user', 'sf_counter', 'fp_kinds', 'fp_clients', 'fp_clients_i',
                         'fp_clients_u', 'fp_clients_d', 'vallist_put', 'fp_orders',
                         'fp_orders_i', 'fp_orders_u', 'fp_orders_d', 'fp_files', 'fp_files_i',
                         'fp_files_u', 'fp_files_d', 'dp_usermenu', 'sp_changepassword')
       AND a.mode = 't' AND a.name <> upper(a.name)),
    'function result columns are upper case');
END $$;

-- Parameters the driver sends untyped resolve to exactly one function each, with these types.
PREPARE chk_xp_user AS SELECT * FROM XP_USER($1, $2, $3, $4);
PREPARE chk_select AS SELECT * FROM FP_CLIENTS($1, $2);
PREPARE chk_insert AS select * from FP_CLIENTS_I($1, $2, $3, $4);
PREPARE chk_modify AS select * from FP_CLIENTS_U($1, $2, $3, $4, $5);
PREPARE chk_insert10 AS select * from FP_CLIENTS_I($1, $2, $3, $4, $5, $6, $7, $8, $9, $10);
PREPARE chk_modify11 AS select * from FP_CLIENTS_U($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11);
PREPARE chk_orders AS SELECT * FROM FP_ORDERS($1, $2, $3);
PREPARE chk_orders_i AS select * from FP_ORDERS_I($1, $2, $3, $4, $5, $6, $7);
PREPARE chk_orders_u AS select * from FP_ORDERS_U($1, $2, $3, $4, $5, $6, $7, $8);
PREPARE chk_files AS SELECT * FROM FP_FILES($1, $2);
PREPARE chk_files_i AS select * from FP_FILES_I($1, $2, $3, $4);
PREPARE chk_files_u AS select * from FP_FILES_U($1, $2, $3, $4, $5);
PREPARE chk_menu AS SELECT * FROM DP_USERMENU($1);
PREPARE chk_password AS SELECT * FROM SP_CHANGEPASSWORD($1, $2, $3);
PREPARE chk_delete AS select * from FP_CLIENTS_D($1);
PREPARE chk_vallist AS select * from VALLIST_PUT($1, $2, $3, $4, $5, $6, $7, $8);
DO $$
DECLARE
  want record;
  got regtype[];
BEGIN
  FOR want IN SELECT * FROM (VALUES
      ('chk_xp_user', '{text,text,integer,text}'::regtype[]),
      ('chk_select',  '{text,text}'),
      ('chk_insert',  '{integer,text,text,integer}'),
      ('chk_modify',  '{integer,integer,text,text,integer}'),
      ('chk_insert10', '{integer,text,text,integer,date,text,boolean,integer,integer,integer}'),
      ('chk_modify11', '{integer,integer,text,text,integer,date,text,boolean,integer,integer,integer}'),
      ('chk_orders',   '{integer,text,text}'),
      ('chk_orders_i', '{integer,integer,text,date,date,numeric,text}'),
      ('chk_orders_u', '{integer,integer,integer,text,date,date,numeric,text}'),
      ('chk_files',    '{text,text}'),
      ('chk_files_i',  '{integer,text,text,bytea}'),
      ('chk_files_u',  '{integer,integer,text,text,bytea}'),
      ('chk_menu',     '{integer}'),
      ('chk_password', '{text,text,text}'),
      ('chk_delete',  '{integer}'),
      ('chk_vallist', '{text,text,text,integer,float8,date,time,boolean}'))
      AS t(name, types)
  LOOP
    SELECT parameter_types INTO got FROM pg_prepared_statements WHERE name = want.name;
    PERFORM pg_temp.check(got = want.types, format('%s parameters %s', want.name, got));
  END LOOP;
END $$;
DEALLOCATE ALL;

------------------------------------------------------------------------------------------------
-- Aliases, dictionary rows, scripts and values.
------------------------------------------------------------------------------------------------
DO $$
BEGIN
  -- An empty DATABASE leaves the alias without a procedure-call form: nothing could be built.
  PERFORM pg_temp.check(NOT EXISTS (SELECT 1 FROM aliases WHERE btrim("DATABASE") = ''),
                        'every alias names its database');
  PERFORM pg_temp.check(EXISTS (SELECT 1 FROM aliases
                                 WHERE "ROOTID" = 'QOR' AND "DATABASE" LIKE '%\_PGS%'),
                        'alias QOR marks its database _PGS');
  PERFORM pg_temp.check(EXISTS (SELECT 1 FROM aliases WHERE "ROOTID" LIKE '%V+%'),
                        'an alias loads the values table');

  PERFORM pg_temp.check(
    (SELECT ("TABLENAME", "PRIMARYFIELDS", "TTLALIASES")
       FROM lists_v WHERE "ROOTID" = 'клиенты')
    = ('FP_CLIENTS :FILTER, :ORDER'::text, 'ID'::text, 'ORD=(NAME)'::text),
    'list клиенты reads FP_CLIENTS with FILTER and ORDER');
  PERFORM pg_temp.check(
    (SELECT string_agg("FIELDNAME", ',' ORDER BY "TAG") FROM listfld_v
      WHERE "ROOTID" = 'клиенты' AND "TAG" > 0)
    = 'ID,NAME,CODE,KINDID,ADATE,NOTE,ISVIP,COUNTRYID,REGIONID,CITYID',
    'tags 1 to 10 number the procedure parameters');
  PERFORM pg_temp.check(
    (SELECT ("PARAMNAME", "CUSTOMFIELD") FROM listfld_v
      WHERE "ROOTID" = 'клиенты' AND "FIELDNAME" = 'ID') = ('COUNTER'::text, true),
    'ID takes its value from the counter');
  PERFORM pg_temp.check(
    (SELECT ("LINKLISTID", "LOOKUPKEYFIELDS") FROM listfld_v
      WHERE "ROOTID" = 'клиенты' AND "FIELDNAME" = 'KINDID') = ('виды'::text, 'ROOTID'::text),
    'KINDID looks up list виды by ROOTID');
  -- Every link names a list that exists.
  PERFORM pg_temp.check(NOT EXISTS (
    SELECT 1 FROM listfld_v f WHERE f."LINKLISTID" <> ''
       AND NOT EXISTS (SELECT 1 FROM lists_v l WHERE l."ROOTID" = f."LINKLISTID")),
    'links name known lists');
  -- The field loader looks a list up again whenever ROOTID changes: rows come grouped.
  PERFORM pg_temp.check(
    (SELECT count(*) FROM (SELECT "ROOTID", lag("ROOTID") OVER () AS prev FROM listfld_v) r
      WHERE r."ROOTID" IS DISTINCT FROM r.prev)
    = (SELECT count(DISTINCT "ROOTID") FROM listfld_v),
    'field rows come grouped by list');

  PERFORM pg_temp.check(EXISTS (SELECT 1 FROM scripts_v WHERE "ROOTID" LIKE ':%'
                                   AND "SCRIPT" LIKE '%end;%'),
                        'a program-level script is stored');
  PERFORM pg_temp.check((SELECT "VSTRING" FROM vallist WHERE "ROOTID" = 'ОРГАНИЗАЦИЯ')
                        = 'ООО «Северная звезда»', 'values table holds Cyrillic text');
END $$;

------------------------------------------------------------------------------------------------
-- Login: exactly one row; ID 0 refuses; UPASS is the administrator flag, never the hash.
------------------------------------------------------------------------------------------------
DO $$
DECLARE
  c record;
  n integer;
  got_id integer;
  got_flag text;
BEGIN
  FOR c IN SELECT * FROM (VALUES
      ('admin',    'admin', 1, '0'),   -- an ordinary user, whatever his name says
      ('  ADMIN ', 'admin', 1, '0'),   -- the name in any case, blanks around it
      ('kwt',      'kwt',   3, '1'),   -- the administrator
      ('user',     'user',  2, '0'),
      ('user',     'USER',  0, '0'),   -- the password is case-sensitive
      ('user',     'admin', 0, '0'),   -- another user's password
      ('user',     '',      0, '0'),
      ('user',     NULL,    0, '0'),
      ('nobody',   'x',     0, '0'),
      ('',         '',      0, '0'),
      (NULL,       NULL,    0, '0')) AS t(uname, upass, id, flag)
  LOOP
    SELECT count(*) INTO n FROM xp_user(c.uname, c.upass, 0, '');
    SELECT x."ID", x."UPASS" INTO got_id, got_flag FROM xp_user(c.uname, c.upass, 0, '') x;
    PERFORM pg_temp.check(n = 1 AND got_id = c.id AND got_flag = c.flag,
      format('xp_user(%L, %L) gave %s row(s), ID %s, UPASS %L', c.uname, c.upass, n, got_id,
             got_flag));
  END LOOP;

  -- Passwords are stored hashed, and the login reads USERS with its owner's rights.
  PERFORM pg_temp.check(NOT EXISTS (SELECT 1 FROM users WHERE "UPASS" IN ('admin', 'user')),
                        'passwords are not stored in clear');
  PERFORM pg_temp.check(
    (SELECT prosecdef AND proconfig::text LIKE '%search_path=pg_catalog, pg_temp%'
       FROM pg_proc WHERE oid = 'xp_user(text,text,integer,text)'::regprocedure),
    'xp_user runs as its owner with a fixed search path');
END $$;

------------------------------------------------------------------------------------------------
-- Named values written through vallist_put.
------------------------------------------------------------------------------------------------
DO $$
DECLARE
  r record;
BEGIN
  -- A new key: the row as stored comes back.
  SELECT * INTO r FROM vallist_put(NULL, 'проверка_ключ', NULL, 7, NULL, NULL, NULL, NULL);
  PERFORM pg_temp.check(r."ROOTID" = 'проверка_ключ' AND r."VINTEGER" = 7 AND r."VSTRING" IS NULL,
                        'a new value row is returned');
  -- A modify writes the whole row: a cleared column becomes NULL.
  SELECT * INTO r FROM vallist_put('проверка_ключ', 'проверка_ключ', 'текст', NULL, NULL, NULL,
                                   NULL, NULL);
  PERFORM pg_temp.check(r."VSTRING" = 'текст' AND r."VINTEGER" IS NULL, 'a modify writes the row');
  PERFORM pg_temp.check((SELECT count(*) FROM vallist WHERE "ROOTID" = 'проверка_ключ') = 1,
                        'one row per key');
  -- A key another session added meanwhile keeps the values the new row leaves NULL.
  SELECT * INTO r FROM vallist_put(NULL, 'проверка_ключ', NULL, NULL, 1.5, NULL, NULL, NULL);
  PERFORM pg_temp.check(r."VSTRING" = 'текст' AND r."VFLOAT" = 1.5, 'a stale new row merges');
  -- A row deleted meanwhile is written anew instead of being lost.
  DELETE FROM vallist WHERE "ROOTID" = 'проверка_ключ';
  SELECT * INTO r FROM vallist_put('проверка_ключ', 'проверка_ключ', NULL, NULL, NULL,
                                   '2024-02-29', '23:59:59', true);
  PERFORM pg_temp.check((SELECT ("VDATE", "VTIME", "VBOOLEAN") FROM vallist
                          WHERE "ROOTID" = 'проверка_ключ')
                        = ('2024-02-29'::date, '23:59:59'::time, true),
                        'a row deleted meanwhile is written anew');
  PERFORM pg_temp.expect_error($q$SELECT * FROM vallist_put(NULL, ' ', 'x', NULL, NULL, NULL,
                                 NULL, NULL)$q$, '23502', 'Не задан ключ значения');
  PERFORM pg_temp.expect_error($q$SELECT * FROM vallist_put(NULL, NULL, 'x', NULL, NULL, NULL,
                                 NULL, NULL)$q$, '23502', 'Не задан ключ значения');
END $$;

------------------------------------------------------------------------------------------------
-- Counter.
------------------------------------------------------------------------------------------------
DO $$
DECLARE
  a integer;
  b integer;
BEGIN
  SELECT "VALUE" INTO a FROM sf_counter(0);
  SELECT "VALUE" INTO b FROM sf_counter(0);
  PERFORM pg_temp.check(b = a + 1, format('counter 0 gave %s then %s', a, b));
  PERFORM pg_temp.check(a > 20, 'counter 0 starts after the sample clients');
  PERFORM pg_temp.check((SELECT "VALUE" FROM counters WHERE "ID" = 0) = b, 'the view answers the last number');

  -- A number drawn in work that is rolled back is never handed out again (a gap).
  BEGIN
    SELECT "VALUE" INTO a FROM sf_counter(0);
    RAISE EXCEPTION 'undo' USING ERRCODE = 'QR001';
  EXCEPTION WHEN SQLSTATE 'QR001' THEN NULL;
  END;
  SELECT "VALUE" INTO b FROM sf_counter(0);
  PERFORM pg_temp.check(b = a + 1, format('a rolled-back number stays spent: %s, %s', a, b));

  PERFORM pg_temp.expect_error('SELECT * FROM sf_counter(NULL)', '22004', 'Не задан номер счётчика');
  PERFORM pg_temp.expect_error('SELECT * FROM sf_counter(9999)', '42704', 'Счётчика 9999 нет');
  -- A counter is a bigint sequence (2^31 draws are days of work for twenty users); a number past
  -- the integer keys it numbers is refused, never wrapped round.
  PERFORM pg_temp.check((SELECT s.seqtypid FROM pg_sequence s WHERE s.seqrelid = 'counter_0'::regclass) = 'bigint'::regtype,
                        'counter 0 is a bigint sequence');
  PERFORM sf_counter_floor(9999, 2147483647);
  PERFORM pg_temp.check((SELECT "VALUE" FROM counters WHERE "ID" = 9999) = 2147483647, 'a counter made by the load');
  PERFORM pg_temp.expect_error('SELECT * FROM sf_counter(9999)', '22003', 'integer out of range');
  DROP SEQUENCE counter_9999 CASCADE;
  PERFORM sf_counters_view();
  PERFORM pg_temp.check(has_table_privilege('qor_users', 'counters', 'SELECT'), 'the view read by every program user');
END $$;

------------------------------------------------------------------------------------------------
-- Select with FILTER and ORDER.
------------------------------------------------------------------------------------------------
DO $$
DECLARE
  c record;
  got integer[];
BEGIN
  FOR c IN SELECT * FROM (VALUES
      -- no condition, default order (by ID)
      (NULL, NULL, ARRAY[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20]),
      ('',   '',   ARRAY[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20]),
      ('   ', ' ', ARRAY[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20]),
      -- conditions as the search grid writes them: unquoted names, group markers
      ('( KINDID  = 4) and(1=1)', 'ID DESC', ARRAY[19,15,10,5]),
      ('( NAME  like ''ИП%'') or ( CODE  = ''ВТЗ-009'')', '(ID)', ARRAY[3,8,9,13,17]),
      ('( NAME  like ''%Ё%'')', NULL, ARRAY[20]),
      ('kindid = 3 -- партнёры', 'kindid desc, code', ARRAY[16,4,12]),
      -- order by several columns, ties broken by ID
      ('kindid in (2, 3)', 'KINDID DESC NULLS LAST, "CODE" ASC', ARRAY[16,4,12,14,9,18,2,6]),
      ('id <= 6', 'kindid', ARRAY[1,3,2,6,4,5]),
      ('1 = 0', 'NAME', '{}'::integer[])) AS t(filter, ord, ids)
  LOOP
    got := pg_temp.sample_ids(c.filter, c.ord);
    PERFORM pg_temp.check(got = c.ids,
      format('fp_clients(%L, %L) gave %s, expected %s', c.filter, c.ord, got, c.ids));
  END LOOP;

  -- Sorting by name follows the database's collation.
  PERFORM pg_temp.check(
    pg_temp.sample_ids('( NAME  like ''ООО%'')', 'NAME')
    = (SELECT array_agg(id ORDER BY name, id) FROM clients WHERE name LIKE 'ООО%' AND id <= 20),
    'order by NAME');
  -- A looked-up column sorts by the text it shows: the kind's and the city's names.
  PERFORM pg_temp.check(
    pg_temp.sample_ids(NULL, 'KINDNAME DESC')
    = (SELECT array_agg(cl.id ORDER BY k.name DESC, cl.id) FROM clients cl LEFT JOIN kinds k ON k.id = cl.kindid
        WHERE cl.id <= 20),
    'order by KINDNAME');
  PERFORM pg_temp.check(
    pg_temp.sample_ids(NULL, 'CITYNAME')
    = (SELECT array_agg(cl.id ORDER BY t.name, cl.id) FROM clients cl LEFT JOIN cities t ON t.id = cl.cityid
        WHERE cl.id <= 20),
    'order by CITYNAME');
  PERFORM pg_temp.check(
    (SELECT ("NAME", "CODE", "KINDID") FROM fp_clients('id = 5', NULL))
    = ('Петрова Мария Сергеевна'::text, 'ПЕТ-005'::text, 4),
    'a row carries its values');

  -- ORDER is checked, never spliced in.
  FOR c IN SELECT * FROM (VALUES
      ('NAME; DROP TABLE clients'), ('NAME DESC DESC'), ('UNKNOWN'), ('pg_sleep(1)'), ('2'),
      ('NAME,'), ('NAME)'), ('"NAME" --'), ('NAME COLLATE "C"')) AS t(ord)
  LOOP
    PERFORM pg_temp.expect_error(format('SELECT * FROM fp_clients(NULL, %L)', c.ord), '22023',
                                 'Неверный порядок сортировки');
  END LOOP;

  -- FILTER is a condition: a broken one is a plain SQL error, a second statement is refused
  -- and changes nothing.
  PERFORM pg_temp.expect_error($x$SELECT * FROM fp_clients('NAME like', NULL)$x$, '42601');
  PERFORM pg_temp.expect_error($x$SELECT * FROM fp_clients('NOSUCH = 1', NULL)$x$, '42703');
  PERFORM pg_temp.expect_error(
    $x$SELECT * FROM fp_clients(E'1=1\n); DELETE FROM clients; SELECT 1,'''','''',1 WHERE (1=1', NULL)$x$,
    '42601');
  PERFORM pg_temp.expect_error(
    $x$SELECT * FROM fp_clients('id IN (SELECT id FROM (DELETE FROM clients RETURNING id) d)', NULL)$x$,
    '42601');
  PERFORM pg_temp.check((SELECT count(*) FROM clients WHERE id <= 20) = 20,
                        'no filter deleted anything');
  -- The filter is trusted only because it runs with the caller's own rights, read-only.
  PERFORM pg_temp.check(
    (SELECT NOT prosecdef AND provolatile = 's'
       FROM pg_proc WHERE oid = 'fp_clients(text,text)'::regprocedure),
    'fp_clients runs with the caller''s rights and is STABLE');

  PERFORM pg_temp.check(
    (SELECT array_agg("ROOTID" ORDER BY "ROOTID") FROM fp_kinds()) = ARRAY[1,2,3,4]
    AND (SELECT "NAME" FROM fp_kinds() WHERE "ROOTID" = 3) = 'Партнёр',
    'fp_kinds lists the kinds');
END $$;

------------------------------------------------------------------------------------------------
-- Every list that takes an ORDER sorts by each column it returns (a hidden one may be shown by a
-- grid setup) and by each looked-up column of its dictionary (the text it shows), either way: a
-- click on any title the program can sort reads the list, never a refusal.
------------------------------------------------------------------------------------------------
DO $$
DECLARE
  l record;
  col text;
  call text;
BEGIN
  FOR l IN SELECT "ROOTID" AS id, "TABLENAME" AS t FROM lists WHERE "TABLENAME" ILIKE '%:ORDER%' LOOP
    -- "FP_X :A, NULL, :FILTER, :ORDER" called with the order given and every other argument NULL.
    call := regexp_replace(regexp_replace(regexp_replace(l.t, ':ORDER\M', '%L', 'i'), ':\w+', 'NULL', 'g'),
                           '^(\w+)\s*(.*)$', 'SELECT * FROM \1(\2)');
    FOR col IN
      SELECT a.n FROM pg_proc p, unnest(p.proargnames, p.proargmodes) AS a(n, m)
       WHERE p.proname = lower(substring(l.t from '^\w+')) AND a.m = 't'
      UNION
      SELECT f."FIELDNAME" FROM listfld f WHERE f."ROOTID" = l.id AND f."SELFFIELDNAME" <> ''
    LOOP
      BEGIN
        EXECUTE format(call, col);
        EXECUTE format(call, col || ' DESC');
      EXCEPTION WHEN OTHERS THEN
        RAISE EXCEPTION 'check failed: list % refuses to sort by %: %', l.id, col, SQLERRM;
      END;
    END LOOP;
  END LOOP;
  -- A caption shown as NAME sorts as the caption.
  PERFORM pg_temp.check(
    (SELECT array_agg("BASEID" ORDER BY ordinality) FROM fp_tree_params(314, NULL, NULL, 'NAME DESC') WITH ORDINALITY)
    IS NOT DISTINCT FROM (SELECT array_agg(baseid ORDER BY caption DESC, baseid) FROM nodeparams WHERE itemid = 314),
    'fp_tree_params sorts NAME by the caption');
END $$;

------------------------------------------------------------------------------------------------
-- Insert, modify and delete through the dictionary's own procedure texts, as the program runs
-- them; then the refusals.
------------------------------------------------------------------------------------------------
DO $$
DECLARE
  stmt text;
  next_id integer;
  new_id integer;
  row_text text;
BEGIN
  -- Undone at the end (it draws from counter 0), so other tests are not kept waiting.
  next_id := (SELECT "VALUE" + 1 FROM counters WHERE "ID" = 0);

  -- Insert without an ID: the counter numbers the client.
  stmt := pg_temp.dictionary_call('клиенты', 'insert',
    '{"ID": null, "NAME": "ООО «Д''Артаньян и Ко»", "CODE": "ДАР-021", "KINDID": 3}', '{}');
  PERFORM pg_temp.check(stmt LIKE 'select * from FP_CLIENTS_I(%', 'insert text: ' || stmt);
  EXECUTE stmt INTO new_id;
  PERFORM pg_temp.check(new_id = next_id, format('inserted ID %s, counter said %s', new_id,
                                                 next_id));
  SELECT format('%s|%s|%s', "NAME", "CODE", "KINDID") INTO row_text
    FROM fp_clients(format('id = %s', new_id), NULL);
  PERFORM pg_temp.check(row_text = 'ООО «Д''Артаньян и Ко»|ДАР-021|3', 'inserted: ' || row_text);

  -- Insert with an ID, blanks around the name trimmed, no code.
  EXECUTE pg_temp.dictionary_call('клиенты', 'insert',
    jsonb_build_object('ID', new_id + 1000, 'NAME', '  Тестовый клиент  ', 'KINDID', NULL), '{}');
  PERFORM pg_temp.check(
    (SELECT ("NAME", "CODE", "KINDID") FROM fp_clients(format('id = %s', new_id + 1000), NULL))
    = ('Тестовый клиент'::text, ''::text, NULL::integer), 'insert with an ID');

  -- Modify: the old ID finds the row, every column takes its new value, the ID may change.
  EXECUTE pg_temp.dictionary_call('клиенты', 'modify',
    jsonb_build_object('ID', new_id + 2000, 'NAME', 'ООО «Атос»', 'CODE', 'АТО-022',
                       'KINDID', 1),
    pg_temp.client_read(new_id));
  PERFORM pg_temp.check(
    (SELECT ("ID", "NAME", "CODE", "KINDID") FROM fp_clients(format('id in (%s, %s)', new_id,
                                                             new_id + 2000), NULL))
    = (new_id + 2000, 'ООО «Атос»'::text, 'АТО-022'::text, 1), 'modified row');

  -- Delete by the old ID.
  EXECUTE pg_temp.dictionary_call('клиенты', 'delete', '{}', pg_temp.client_read(new_id + 2000));
  PERFORM pg_temp.check(NOT EXISTS (SELECT 1 FROM clients WHERE id = new_id + 2000), 'deleted');

  -- Refusals, each with a message for the user; nothing changes.
  PERFORM pg_temp.expect_error(format('SELECT * FROM fp_clients_u(%s, NULL, ''x'', '''', 1)',
                                      new_id + 2000), 'P0002', 'не найден');
  PERFORM pg_temp.expect_error(format('SELECT * FROM fp_clients_d(%s)', new_id + 2000), 'P0002',
                               'не найден');
  PERFORM pg_temp.expect_error('SELECT * FROM fp_clients_d(NULL)', 'P0002');
  PERFORM pg_temp.expect_error('SELECT * FROM fp_clients_i(NULL, ''  '', '''', 1)', '23502',
                               'наименование');
  PERFORM pg_temp.expect_error('SELECT * FROM fp_clients_i(NULL, NULL, '''', 1)', '23502');
  PERFORM pg_temp.expect_error('SELECT * FROM fp_clients_u(1, 1, '''', '''', 1)', '23502');
  PERFORM pg_temp.expect_error('SELECT * FROM fp_clients_i(NULL, ''x'', '''', 99)', '23503',
                               'Вид клиента 99');
  PERFORM pg_temp.expect_error('SELECT * FROM fp_clients_u(1, 1, ''x'', '''', 99)', '23503');
  PERFORM pg_temp.expect_error('SELECT * FROM fp_clients_i(1, ''x'', '''', 1)', '23505',
                               'уже есть');
  PERFORM pg_temp.expect_error('SELECT * FROM fp_clients_u(1, 2, ''x'', '''', 1)', '23505');
  PERFORM pg_temp.check(
    (SELECT (name, code, kindid) FROM clients WHERE id = 1)
    = ('ООО «Ромашка»'::text, 'РОМ-001'::text, 1), 'refusals changed nothing');
  RAISE EXCEPTION 'undo' USING ERRCODE = 'QR000';
EXCEPTION WHEN SQLSTATE 'QR000' THEN NULL;
END $$;

------------------------------------------------------------------------------------------------
-- The clients' further fields: their dictionary rows, their values, the place chain.
------------------------------------------------------------------------------------------------
DO $$
DECLARE
  new_id integer;
  r record;
BEGIN
  PERFORM pg_temp.check(
    (SELECT string_agg("FIELDNAME", ',' ORDER BY "INDEX") FROM listfld_v WHERE "ROOTID" = 'клиенты')
    = 'ID,NAME,CODE,-1C,KINDID,KINDNAME,ISVIP,-2C,-3C,COUNTRYID,COUNTRYNAME,REGIONID,REGIONNAME,'
      'CITYID,CITYNAME,-4C,ADATE,NOTE,CREATED,STATUS,DA,EA,IA',
    'the fields of клиенты in their order');
  PERFORM pg_temp.check(
    (SELECT array_agg(row("FIELDNAME", "PARAMNAME", "DEFAULTVALUE", "DISPLAYFORMAT", "EDITFORMAT",
                          "NEXTFIELDNAME", "SELFFIELDNAME")::text ORDER BY "INDEX")
       FROM listfld_v WHERE "ROOTID" = 'клиенты'
        AND "FIELDNAME" IN ('ISVIP', 'ADATE', 'NOTE', 'CREATED', 'STATUS', 'COUNTRYID', 'REGIONID',
                            'CITYNAME'))
    = ARRAY['(ISVIP,"","",Да;Нет,"","","")', '(COUNTRYID,"","","","",REGIONID,"")',
            '(REGIONID,"","","","",CITYID,"")', '(CITYNAME,"","","","","",CITYID.NAME)',
            '(ADATE,"","",dd.mm.yyyy,"","","")', '(NOTE,@ПРИМЕЧАНИЕ_КЛИЕНТА,нет,"","","","")',
            '(CREATED,"","","dd.mm.yyyy hh:nn",;;,"","")', '(STATUS,=A20,Действует,"","","","")'],
    'the special fields of клиенты');
  -- The "@key" of NOTE has its stored value.
  PERFORM pg_temp.check(
    (SELECT "VSTRING" FROM vallist WHERE "ROOTID" = 'ПРИМЕЧАНИЕ_КЛИЕНТА') = 'Новый клиент',
    'the stored note for new clients');
  -- Every sample client has a contract date; every third a consistent place.
  PERFORM pg_temp.check(NOT EXISTS (SELECT 1 FROM fp_clients('id <= 20 and adate is null', NULL)),
                        'sample clients have contract dates');
  PERFORM pg_temp.check(
    (SELECT count(*) FROM fp_clients('id <= 20 and cityid is not null', NULL) c
       JOIN cities t ON t.id = c."CITYID" JOIN regions g ON g.id = t.regionid
      WHERE c."REGIONID" = g.id AND c."COUNTRYID" = g.countryid) = 6,
    'six sample clients with a place');
  PERFORM pg_temp.check(pg_temp.sample_ids('isvip', 'ADATE DESC') = ARRAY[14, 9, 2],
                        'filter and order by the new columns');

  -- The long forms of insert and modify carry the new columns; a broken chain is refused.
  BEGIN
    EXECUTE pg_temp.dictionary_call('клиенты', 'insert',
      '{"ID": null, "NAME": "ООО «Полный»", "CODE": "ПОЛ", "KINDID": 1, "ADATE": "2024-03-01",
        "NOTE": "заметка", "ISVIP": "true", "COUNTRYID": 1, "REGIONID": 2, "CITYID": 3}', '{}')
      INTO new_id;
    SELECT * INTO r FROM fp_clients(format('id = %s', new_id), NULL);
    PERFORM pg_temp.check(
      (r."ADATE", r."NOTE", r."ISVIP", r."CREATED"::date, r."COUNTRYID", r."REGIONID", r."CITYID")
      = ('2024-03-01'::date, 'заметка'::text, true, current_date, 1, 2, 3), 'long insert');
    EXECUTE pg_temp.dictionary_call('клиенты', 'modify',
      jsonb_build_object('ID', new_id, 'NAME', 'ООО «Полный»', 'ISVIP', false, 'COUNTRYID', 2,
                         'REGIONID', 3, 'CITYID', 4),
      pg_temp.client_read(new_id));
    SELECT * INTO r FROM fp_clients(format('id = %s', new_id), NULL);
    PERFORM pg_temp.check((r."ADATE", r."ISVIP", r."CITYID") IS NOT DISTINCT FROM (NULL::date, false, 4),
                          'long modify');
    PERFORM pg_temp.expect_error(format(
      'SELECT * FROM fp_clients_u(%s, NULL, ''x'', '''', 1, NULL, NULL, NULL, 1, 3, NULL)', new_id),
      '23503', 'Регион 3 не найден в стране 1');
    PERFORM pg_temp.expect_error(
      'SELECT * FROM fp_clients_i(NULL, ''x'', '''', 1, NULL, NULL, NULL, NULL, 1, 4)', '23503',
      'Город 4 не найден в регионе 1');
    PERFORM pg_temp.expect_error(
      'SELECT * FROM fp_clients_i(NULL, ''x'', '''', 1, NULL, NULL, NULL, 7)', '23503',
      'Страна 7 не найдена');
    RAISE EXCEPTION 'undo' USING ERRCODE = 'QR000';
  EXCEPTION WHEN SQLSTATE 'QR000' THEN NULL;
  END;
END $$;

------------------------------------------------------------------------------------------------
-- Orders: the detail list of a client, with its own counter, options and procedures.
------------------------------------------------------------------------------------------------
DO $$
DECLARE
  new_id integer;
  next_id integer;
  r record;
BEGIN
  PERFORM pg_temp.check(
    (SELECT ("PARENTID", "TABLENAME", "TTLALIASES", "PRIMARYFIELDS") FROM lists_v
      WHERE "ROOTID" = 'заказы')
    = (777, 'FP_ORDERS :1, :FILTER, :ORDER'::text,
       'ORD=(ORDERDATE DESC) ~ORDERDATE>=@30M@;За месяц~'::text, 'ID'::text),
    'list заказы: sum titles, the master''s ID, order and default search');
  PERFORM pg_temp.check(
    (SELECT string_agg("FIELDNAME" || ':' || "PARAMNAME", ',' ORDER BY "INDEX") FROM listfld_v
      WHERE "ROOTID" = 'заказы')
    = 'ID:COUNTER1,CLIENTID:,NUM:INC,ORDERDATE:DATE,CONTRACTDATE:PARENTDATE,AMOUNT:,NOTE:',
    'the fields of заказы and their macros');
  PERFORM pg_temp.check(
    (SELECT ("PARENTFIELDNAME", "LINKLISTID") FROM listfld_v
      WHERE "ROOTID" = 'заказы' AND "FIELDNAME" = 'CLIENTID') = ('ID'::text, 'клиенты'::text),
    'an order takes its client from the master');
  PERFORM pg_temp.check((SELECT array_agg("ID") FROM fp_orders(1, NULL, NULL)) = ARRAY[2, 1],
                        'a client''s orders, newest first');
  PERFORM pg_temp.check((SELECT count(*) FROM fp_orders(NULL, 'id <= 5', NULL)) = 5,
                        'every order without a client');
  PERFORM pg_temp.check(
    (SELECT array_agg("ID") FROM fp_orders(NULL, 'id <= 5 and amount > 10000', 'AMOUNT DESC'))
    = ARRAY[5, 3, 1], 'orders filtered and ordered');
  PERFORM pg_temp.expect_error($x$SELECT * FROM fp_orders(1, NULL, 'AMOUNT; DELETE FROM orders')$x$,
                               '22023', 'Неверный порядок сортировки');

  BEGIN
    next_id := (SELECT "VALUE" + 1 FROM counters WHERE "ID" = 1);
    EXECUTE pg_temp.dictionary_call('заказы', 'insert',
      '{"ID": null, "CLIENTID": 4, "NUM": " 0001 ", "ORDERDATE": "2024-06-01", "AMOUNT": "10.50"}', '{}')
      INTO new_id;
    PERFORM pg_temp.check(new_id = next_id, 'counter 1 numbers the orders');
    SELECT * INTO r FROM fp_orders(4, format('id = %s', new_id), NULL);
    PERFORM pg_temp.check((r."NUM", r."AMOUNT", r."NOTE") = ('0001'::text, 10.50, ''::text), 'inserted order');
    EXECUTE pg_temp.dictionary_call('заказы', 'modify',
      jsonb_build_object('ID', new_id, 'CLIENTID', 4, 'NUM', '0002', 'AMOUNT', 11),
      jsonb_build_object('ID', new_id));
    PERFORM pg_temp.check((SELECT num FROM orders WHERE id = new_id) = '0002', 'modified order');
    PERFORM pg_temp.expect_error('SELECT * FROM fp_clients_d(4)', '23503', 'есть заказы');
    EXECUTE pg_temp.dictionary_call('заказы', 'delete', '{}', jsonb_build_object('ID', new_id));
    PERFORM pg_temp.expect_error(format('SELECT * FROM fp_orders_d(%s)', new_id), 'P0002', 'не найден');
    PERFORM pg_temp.expect_error(format('SELECT * FROM fp_orders_u(%s, NULL, 4, ''1'', NULL, NULL, 0, '''')',
                                        new_id), 'P0002', 'Заказ с номером');
    PERFORM pg_temp.expect_error('SELECT * FROM fp_orders_i(NULL, 999999, ''1'', NULL, NULL, 0, '''')',
                                 '23503', 'Клиент 999999 не найден');
    PERFORM pg_temp.expect_error('SELECT * FROM fp_orders_i(NULL, 1, '' '', NULL, NULL, 0, '''')',
                                 '23502', 'Не задан номер заказа');
    PERFORM pg_temp.expect_error('SELECT * FROM fp_orders_i(NULL, 1, ''1'', NULL, NULL, -1, '''')',
                                 '23514', 'отрицательной');
    PERFORM pg_temp.expect_error('SELECT * FROM fp_orders_i(1, 1, ''1'', NULL, NULL, 0, '''')',
                                 '23505', 'уже есть');
    RAISE EXCEPTION 'undo' USING ERRCODE = 'QR000';
  EXCEPTION WHEN SQLSTATE 'QR000' THEN NULL;
  END;
END $$;

------------------------------------------------------------------------------------------------
-- Documents: the list "файлы" over FILES, its path field feeding the body.
------------------------------------------------------------------------------------------------
DO $$
DECLARE
  new_id integer;
BEGIN
  PERFORM pg_temp.check(
    (SELECT "PARENTFIELDNAME" FROM listfld_v WHERE "ROOTID" = 'файлы' AND "FIELDNAME" = 'FILEPATH')
    = 'BODY', 'FILEPATH feeds BODY');
  PERFORM pg_temp.check(
    (SELECT ("NAME", "FILEPATH") FROM fp_files('name like ''Памятка%'' and id = 1', 'NAME'))
    = ('Памятка клиенту'::text, 'памятка.txt'::text), 'fp_files filters by lower-case names');
  BEGIN
    EXECUTE pg_temp.dictionary_call('файлы', 'insert',
      '{"ID": null, "NAME": "Договор", "FILEPATH": "договор.txt", "BODY": "текст договора"}', '{}')
      INTO new_id;
    PERFORM pg_temp.check((SELECT "BODY" FROM files WHERE "ID" = new_id)
                          = convert_to('текст договора', 'UTF8'), 'a document''s body is stored');
    EXECUTE pg_temp.dictionary_call('файлы', 'modify',
      jsonb_build_object('ID', new_id, 'NAME', 'Договор 2', 'FILEPATH', '', 'BODY', NULL),
      jsonb_build_object('ID', new_id));
    PERFORM pg_temp.check((SELECT ("NAME", "BODY" IS NULL) FROM files WHERE "ID" = new_id)
                          = ('Договор 2'::text, true), 'modified document');
    EXECUTE pg_temp.dictionary_call('файлы', 'delete', '{}', jsonb_build_object('ID', new_id));
    PERFORM pg_temp.expect_error(format('SELECT * FROM fp_files_d(%s)', new_id), 'P0002', 'не найден');
    PERFORM pg_temp.expect_error(format('SELECT * FROM fp_files_u(%s, NULL, ''x'', '''', NULL)', new_id),
                                 'P0002', 'Документ с номером');
    PERFORM pg_temp.expect_error('SELECT * FROM fp_files_i(NULL, '' '', '''', NULL)', '23502',
                                 'наименование документа');
    PERFORM pg_temp.expect_error('SELECT * FROM fp_files_i(1, ''x'', '''', NULL)', '23505', 'уже есть');
    RAISE EXCEPTION 'undo' USING ERRCODE = 'QR000';
  EXCEPTION WHEN SQLSTATE 'QR000' THEN NULL;
  END;
END $$;

------------------------------------------------------------------------------------------------
-- The shell's user menu and password change.
------------------------------------------------------------------------------------------------
DO $$
BEGIN
  PERFORM pg_temp.check(
    (SELECT array_agg("ROOTID" || '=' || "KEY" || '/' || "SHORTCUT") FROM dp_usermenu(2))
    = ARRAY['КЛИЕНТЫ=клиенты/Ctrl+K', 'ЗАКАЗЫ=заказы/Ctrl+Z', 'ДОКУМЕНТЫ=файлы/'],
    'a user''s menu in order');
  PERFORM pg_temp.check(
    (SELECT array_agg("ROOTID") FROM dp_usermenu(3))
    = ARRAY['КЛИЕНТЫ', 'ЗАКАЗЫ', 'ДОКУМЕНТЫ', 'ПОЛЬЗОВАТЕЛИ'], 'the administrator''s menu');
  PERFORM pg_temp.check(
    (SELECT array_agg("ROOTID") FROM dp_usermenu(1)) = ARRAY['КЛИЕНТЫ', 'ЗАКАЗЫ', 'ДОКУМЕНТЫ'],
    '"admin" is an ordinary user');
  PERFORM pg_temp.check(
    (SELECT bool_and("VISIBLE" AND "ENABLED" AND NOT "CHECKED" AND NOT "RADIOITEM") FROM dp_usermenu(1)),
    'menu flags');
  PERFORM pg_temp.check(NOT EXISTS (SELECT 1 FROM dp_usermenu(0)) AND NOT EXISTS (SELECT 1 FROM dp_usermenu(NULL)),
                        'no menu for an unknown user');

  BEGIN
    PERFORM pg_temp.check((SELECT "RESULT" FROM sp_changepassword('USER', 'user', 'новый')) = 1,
                          'password changed');
    PERFORM pg_temp.check((SELECT "ID" FROM xp_user('user', 'новый', 0, '')) = 2, 'login with the new password');
    PERFORM pg_temp.check((SELECT "ID" FROM xp_user('user', 'user', 0, '')) = 0, 'the old one refused');
    PERFORM pg_temp.expect_error($q$SELECT * FROM sp_changepassword('user', 'user', 'x')$q$, '28P01',
                                 'Неверное имя пользователя или пароль');
    PERFORM pg_temp.expect_error($q$SELECT * FROM sp_changepassword('nobody', 'x', 'y')$q$, '28P01',
                                 'Неверное имя пользователя или пароль');
    PERFORM pg_temp.expect_error($q$SELECT * FROM sp_changepassword('user', NULL, 'y')$q$, '28P01');
    PERFORM pg_temp.expect_error($q$SELECT * FROM sp_changepassword('user', 'новый', '  ')$q$, '22023',
                                 'Новый пароль не может быть пустым');
    RAISE EXCEPTION 'undo' USING ERRCODE = 'QR000';
  EXCEPTION WHEN SQLSTATE 'QR000' THEN NULL;
  END;
  PERFORM pg_temp.check(
    (SELECT bool_and(prosecdef AND proconfig::text LIKE '%search_path=pg_catalog, pg_temp%')
       FROM pg_proc WHERE proname IN ('dp_usermenu', 'sp_changepassword')
        AND pronamespace = 'public'::regnamespace),
    'menu and password change run as their owner with a fixed search path');
  PERFORM pg_temp.check(NOT EXISTS (
    SELECT 1 FROM pg_proc WHERE pronamespace = 'public'::regnamespace
       AND proname IN ('fp_orders', 'fp_files') AND (prosecdef OR provolatile <> 's')),
    'the new select functions run with the caller''s rights and are STABLE');
END $$;

------------------------------------------------------------------------------------------------
-- Concurrent edits through the dictionary's own modify and delete texts of every editable list (the
-- tree's items: their modify; a delete of an item is refused while it holds others anyway):
-- the list read a row; another user changed one column and committed; the stale modify and
-- delete are refused with the user's text and change nothing; after a re-read the modify goes
-- through.
------------------------------------------------------------------------------------------------
DO $$
DECLARE
  c record;
  rid integer;
  seen jsonb;
  after_b text;
  now_text text;
BEGIN
  FOR c IN SELECT * FROM (VALUES
      ('клиенты', 'clients', 'note', 'id', true), ('заказы', 'orders', 'note', 'id', true),
      ('страны', 'countries', 'name', 'id', true),
      ('регионы', 'regions', 'name', 'id', true), ('города', 'cities', 'name', 'id', true),
      ('подразделения', 'departments', 'phone', 'id', true), ('сотрудники', 'employees', 'phone', 'id', true),
      ('виды_документов', 'doctypes', 'prefix', 'id', true), ('состояния', 'states', 'name', 'id', true),
      ('события', 'events', 'name', 'id', true), ('дерево_элемент', 'items', 'name', 'id', false))
      AS t(list, tbl, col, idcol, deletes)
  LOOP
    BEGIN
      EXECUTE format('SELECT min(%I) FROM %I', c.idcol, c.tbl) INTO rid;
      -- What the list read: the row under the dictionary's upper-case field names.
      EXECUTE format('SELECT (SELECT jsonb_object_agg(upper(key), value) FROM jsonb_each(to_jsonb(t)))'
                     ' FROM %I t WHERE %I = $1', c.tbl, c.idcol) INTO seen USING rid;
      -- Another user changes one column and commits.
      EXECUTE format('UPDATE %I SET %I = %I || %L WHERE %I = $1', c.tbl, c.col, c.col, ' (Б)', c.idcol)
        USING rid;
      EXECUTE format('SELECT %I FROM %I WHERE %I = $1', c.col, c.tbl, c.idcol) INTO after_b USING rid;
      PERFORM pg_temp.expect_error(pg_temp.dictionary_call(c.list, 'modify', seen, seen), 'QV001',
        'Запись изменена другим пользователем. Обновите список и повторите изменение.');
      IF c.deletes THEN
        PERFORM pg_temp.expect_error(pg_temp.dictionary_call(c.list, 'delete', '{}', seen), 'QV001',
          'Запись изменена другим пользователем');
      END IF;
      EXECUTE format('SELECT %I FROM %I WHERE %I = $1', c.col, c.tbl, c.idcol) INTO now_text USING rid;
      PERFORM pg_temp.check(now_text = after_b, c.list || ': the other user''s change stays');
      -- Read again: the modify goes through.
      EXECUTE format('SELECT (SELECT jsonb_object_agg(upper(key), value) FROM jsonb_each(to_jsonb(t)))'
                     ' FROM %I t WHERE %I = $1', c.tbl, c.idcol) INTO seen USING rid;
      EXECUTE pg_temp.dictionary_call(c.list, 'modify', seen, seen);
      RAISE EXCEPTION 'undo' USING ERRCODE = 'QR000';
    EXCEPTION WHEN SQLSTATE 'QR000' THEN NULL;
    END;
  END LOOP;
END $$;

------------------------------------------------------------------------------------------------
-- Loading the schema again keeps data, users and counters and doubles no dictionary row.
------------------------------------------------------------------------------------------------
-- Documents: document 1 is stored uncompressed and reads back as its text.
DO $$
BEGIN
  PERFORM pg_temp.check(convert_from((SELECT "BODY" FROM files WHERE "ID" = 1), 'UTF8')
                          LIKE 'Памятка клиенту: договор%', 'document 1 is the plain text');
  PERFORM pg_temp.check((SELECT "FILEPATH" FROM files WHERE "ID" = 1) = 'памятка.txt', 'document 1 path');
  PERFORM pg_temp.expect_error($q$INSERT INTO files ("ID", "NAME") VALUES (9998, ' ')$q$, '23514');
END $$;

CREATE TEMP TABLE before_reload AS
  SELECT (SELECT count(*) FROM aliases) AS aliases,
         (SELECT count(*) FROM lists) AS lists,
         (SELECT count(*) FROM listfld) AS fields,
         (SELECT count(*) FROM scripts) AS scripts,
         (SELECT count(*) FROM clients) AS clients,
         (SELECT count(*) FROM files) AS files,
         (SELECT "VALUE" FROM counters WHERE "ID" = 0) AS counter0,
         (SELECT "UPASS" FROM users WHERE "ID" = 1) AS admin_hash;
-- A client numbered past the counter (by its next number: the counter is a sequence, and what the
-- load moves it to stays when the load is rolled back).
INSERT INTO clients VALUES ((SELECT counter0 + 1 FROM before_reload), 'Клиент до перезагрузки', '', NULL);
UPDATE listfld SET "NAME" = 'испорчено' WHERE "ROOTID" = 'клиенты' AND "FIELDNAME" = 'NAME';

\i :schema

DO $$
DECLARE
  b before_reload;
BEGIN
  SELECT * INTO b FROM before_reload;
  PERFORM pg_temp.check((SELECT count(*) FROM aliases) = b.aliases, 'aliases not doubled');
  PERFORM pg_temp.check((SELECT count(*) FROM lists) = b.lists, 'lists not doubled');
  PERFORM pg_temp.check((SELECT count(*) FROM listfld) = b.fields, 'fields not doubled');
  PERFORM pg_temp.check((SELECT count(*) FROM scripts) = b.scripts, 'scripts not doubled');
  PERFORM pg_temp.check((SELECT count(*) FROM clients) = b.clients + 1, 'clients kept');
  PERFORM pg_temp.check((SELECT count(*) FROM files) = b.files, 'documents not doubled');
  PERFORM pg_temp.check((SELECT "VALUE" FROM counters WHERE "ID" = 0) = b.counter0 + 1,
                        'counter 0 moved past the highest client');
  PERFORM pg_temp.check((SELECT "UPASS" FROM users WHERE "ID" = 1) = b.admin_hash,
                        'users kept');
  PERFORM pg_temp.check((SELECT "NAME" FROM listfld_v WHERE "ROOTID" = 'клиенты'
                           AND "FIELDNAME" = 'NAME') = 'Наименование',
                        'dictionary rows restored');
  PERFORM pg_temp.check((SELECT "ID" FROM xp_user('admin', 'admin', 0, '')) = 1,
                        'login after reload');
END $$;

-- The lookup chain country > region > city: the reference lists, their dictionary rows and
-- links, and their select functions (FILTER a condition, ORDER rebuilt, ties broken by ID).
DO $$
BEGIN
  PERFORM pg_temp.check(
    (SELECT array_agg("ROOTID" ORDER BY "ROOTID") FROM lists_v
      WHERE "ROOTID" IN ('страны', 'регионы', 'города')) = ARRAY['города', 'регионы', 'страны'],
    'the chain lists are in the dictionary');
  PERFORM pg_temp.check(
    (SELECT array_agg("ROOTID" || '.' || "FIELDNAME" || '>' || "LINKLISTID"
                      ORDER BY "ROOTID", "FIELDNAME")
       FROM listfld_v WHERE "LINKLISTID" IN ('страны', 'регионы', 'города'))
    = ARRAY['города.REGIONID>регионы', 'клиенты.CITYID>города', 'клиенты.COUNTRYID>страны',
            'клиенты.REGIONID>регионы', 'регионы.COUNTRYID>страны'],
    'the chain links');
  PERFORM pg_temp.check(NOT EXISTS (
    SELECT 1 FROM listfld_v f WHERE f."LINKLISTID" <> ''
       AND NOT EXISTS (SELECT 1 FROM lists_v l WHERE l."ROOTID" = f."LINKLISTID")),
    'every link names a list of the dictionary');
  PERFORM pg_temp.check(
    (SELECT array_agg("ID") FROM fp_countries(NULL, 'NAME DESC')) = ARRAY[1, 2],
    'fp_countries ordered by name');
  PERFORM pg_temp.check(
    (SELECT array_agg("ID") FROM fp_regions('countryid = 1', 'NAME')) = ARRAY[1, 2],
    'fp_regions filtered');
  PERFORM pg_temp.check(
    (SELECT array_agg("ID") FROM fp_cities('regionid = 1', NULL)) = ARRAY[1, 2],
    'fp_cities filtered, by ID');
  PERFORM pg_temp.check(
    (SELECT ("REGIONID", "NAME") FROM fp_cities('id = 3', NULL)) = (2, 'Екатеринбург'::text),
    'a city row carries its values');
  PERFORM pg_temp.expect_error($x$SELECT * FROM fp_regions(NULL, 'NAME; DROP TABLE regions')$x$,
                               '22023', 'Неверный порядок сортировки');
  -- Their insert, modify and delete through the dictionary's texts; refusals name the row.
  DECLARE
    c integer;
    g integer;
    t integer;
  BEGIN
    EXECUTE pg_temp.dictionary_call('страны', 'insert', '{"ID": null, "NAME": " Беларусь "}', '{}') INTO c;
    PERFORM pg_temp.check(c = (SELECT "VALUE" FROM counters WHERE "ID" = 3), 'counter 3 numbers the countries');
    EXECUTE pg_temp.dictionary_call('регионы', 'insert',
      jsonb_build_object('ID', NULL, 'COUNTRYID', c, 'NAME', 'Минская область'), '{}') INTO g;
    EXECUTE pg_temp.dictionary_call('города', 'insert',
      jsonb_build_object('ID', NULL, 'REGIONID', g, 'NAME', 'Борисов'), '{}') INTO t;
    PERFORM pg_temp.check(
      (SELECT ("NAME", "REGIONID") FROM fp_cities(format('id = %s', t), NULL)) = ('Борисов'::text, g),
      'a new city in a new region of a new country');
    EXECUTE pg_temp.dictionary_call('города', 'modify',
      jsonb_build_object('ID', t, 'REGIONID', g, 'NAME', 'Жодино'), jsonb_build_object('ID', t));
    EXECUTE pg_temp.dictionary_call('страны', 'modify',
      jsonb_build_object('ID', c, 'NAME', 'Республика Беларусь'), jsonb_build_object('ID', c));
    PERFORM pg_temp.check((SELECT name FROM cities WHERE id = t) = 'Жодино'
                          AND (SELECT name FROM countries WHERE id = c) = 'Республика Беларусь',
                          'chain rows modified');
    PERFORM pg_temp.expect_error(format('SELECT * FROM fp_countries_d(%s)', c), '23503',
                                 'используется');
    PERFORM pg_temp.expect_error(format('SELECT * FROM fp_regions_d(%s)', g), '23503', 'используется');
    PERFORM pg_temp.expect_error('SELECT * FROM fp_cities_d(1)', '23503', 'используется');
    PERFORM pg_temp.expect_error('SELECT * FROM fp_regions_i(NULL, 999999, ''x'')', '23503',
                                 'Страна 999999 не найдена');
    PERFORM pg_temp.expect_error('SELECT * FROM fp_cities_u(1, 1, NULL, ''x'')', '23503', 'Регион - не найден');
    PERFORM pg_temp.expect_error('SELECT * FROM fp_countries_i(1, ''x'')', '23505', 'уже есть');
    PERFORM pg_temp.expect_error('SELECT * FROM fp_countries_u(1, 1, '' '')', '23502', 'Не задано название');
    EXECUTE pg_temp.dictionary_call('города', 'delete', '{}', jsonb_build_object('ID', t));
    EXECUTE pg_temp.dictionary_call('регионы', 'delete', '{}', jsonb_build_object('ID', g));
    EXECUTE pg_temp.dictionary_call('страны', 'delete', '{}', jsonb_build_object('ID', c));
    PERFORM pg_temp.expect_error(format('SELECT * FROM fp_countries_d(%s)', c), 'P0002', 'не найдена');
    PERFORM pg_temp.expect_error(format('SELECT * FROM fp_regions_u(%s, NULL, 1, ''x'')', g), 'P0002',
                                 'не найден');
    PERFORM pg_temp.expect_error(format('SELECT * FROM fp_cities_d(%s)', t), 'P0002', 'не найден');
    RAISE EXCEPTION 'undo' USING ERRCODE = 'QR000';
  EXCEPTION WHEN SQLSTATE 'QR000' THEN NULL;
  END;
  PERFORM pg_temp.check(NOT EXISTS (
    SELECT 1 FROM pg_proc p, unnest(p.proargnames, p.proargmodes) AS a(name, mode)
     WHERE p.pronamespace = 'public'::regnamespace
       AND p.proname IN ('fp_countries', 'fp_regions', 'fp_cities', 'fp_countries_i',
                         'fp_countries_u', 'fp_countries_d', 'fp_regions_i', 'fp_regions_u',
                         'fp_regions_d', 'fp_cities_i', 'fp_cities_u', 'fp_cities_d')
       AND a.mode = 't' AND a.name <> upper(a.name)),
    'chain function result columns are upper case');
END $$;

-- Parameter hints and the benchmark list.
DO $$
BEGIN
  PERFORM pg_temp.check(
    (SELECT ("FIELDNAME", "PARMNAME") FROM fp_fieldbytag('клиенты', 3, 'FP_CLIENTS_I', 3))
      = ('CODE'::text, 'new_code'::text),
    'the field a tag numbers and the procedure parameter at a position');
  PERFORM pg_temp.check(
    (SELECT "PARMNAME" FROM fp_fieldbytag('клиенты', 2, 'NO_SUCH_PROC', 1)) IS NULL,
    'an unknown procedure names no parameter');
  PERFORM pg_temp.check(
    (SELECT "PARMNAME" FROM fp_fieldbytag('клиенты', 2, 'FP_CLIENTS_I', 11)) IS NULL,
    'a position past the last argument names no parameter, not a result column');
  PERFORM pg_temp.check(NOT EXISTS (SELECT 1 FROM fp_fieldbytag('клиенты', 99, 'FP_CLIENTS_I', 1)),
    'an unknown tag gives no row');
  PERFORM pg_temp.check((SELECT count(*) FROM fp_bigrows(NULL, NULL)) = 100000, 'the benchmark list has 100,000 rows');
  PERFORM pg_temp.check(
    (SELECT array_agg("ID") FROM fp_bigrows('id <= 3', 'NAME DESC')) = ARRAY[3, 2, 1],
    'the benchmark list filters and orders');
  PERFORM pg_temp.expect_error($x$SELECT * FROM fp_bigrows(NULL, 'ID; DROP TABLE clients')$x$,
                               '22023', 'Неверный порядок сортировки');
  PERFORM pg_temp.check(
    (SELECT count(*) FROM lists_v WHERE "ROOTID" IN ('поле_по_тэгу', 'большой_список')) = 2,
    'the hint and benchmark lists are in the dictionary');
END $$;

-- Grid setups: written, read back and removed through their functions, under a number counter 0
-- handed out.
DO $$
DECLARE
  n bigint := (SELECT "VALUE" FROM sf_counter(0));
BEGIN
  PERFORM fp_gridsetup_u(NULL, n, -45400, -45500, NULL, 'клиенты');
  PERFORM upf_number(n, 5000000000, -45110);
  PERFORM up_nbaseid(n, 7, -45120);
  PERFORM upf_code(n, 'ClientsForm', -45140);
  PERFORM fp_gridsetupfield_i(n, 'NAME', 0, 1, 40, 1);
  PERFORM fp_gridsetupfield_i(n, 'CODE', 1, 0, 8, 1);
  PERFORM pg_temp.check(
    (SELECT array_agg(("ID", "USERFLAG")::text) FROM fp_gridsetups(-45500, NULL, NULL, NULL, 'клиенты')
      WHERE "ID" = n) = ARRAY['(' || n || ',1)'],
    'a setup is found by its list with its user flag');
  PERFORM pg_temp.check(
    (SELECT array_agg("TYPEID" || '=' || "VAL") FROM fp_gridsetupitemcs(n))
      = ARRAY['-45110=5000000000', '-45120=7', '-45140=ClientsForm'],
    'the stored conditions, full 64-bit numbers included');
  PERFORM pg_temp.check(
    (SELECT array_agg("ROOTID" || ':' || "FIELDINDEX" || ':' || "FIELDVISIBLE" || ':' || "FIELDCOLUMNWIDTH")
       FROM fp_gridsetupfields(n)) = ARRAY['NAME:0:1:40', 'CODE:1:0:8'],
    'the field settings in their order');
  PERFORM pg_temp.check(
    (SELECT count(*) FROM fp_gridsetupitems(n) WHERE "VALC" IS NOT NULL OR "VALN" IS NOT NULL) = 3
      AND (SELECT count(*) FROM fp_gridsetupitems(n)) = 6,
    'six offered conditions, three of them set');
  PERFORM fp_gridsetupfields_d(n);
  PERFORM pg_temp.check(NOT EXISTS (SELECT 1 FROM fp_gridsetupfields(n)), 'the fields removed');
  PERFORM fp_item_dr(n);
  PERFORM pg_temp.check(NOT EXISTS (SELECT 1 FROM fp_gridsetups(-45500, NULL, NULL, NULL, 'клиенты') WHERE "ID" = n),
    'the whole setup removed');
  PERFORM pg_temp.check((SELECT "BASEID" FROM fp_gridsetupbid(42)) = 42, 'an object is its own base');
END $$;

------------------------------------------------------------------------------------------------
-- The object tree's lists: the path runs top first, six levels and more; children come in their
-- order with their counts; the roots and the current object give one row; an unknown object none.
------------------------------------------------------------------------------------------------
DO $$
BEGIN
  PERFORM pg_temp.check((SELECT array_agg("ID" ORDER BY o) FROM fp_tree_path(1, 12) WITH ORDINALITY AS r(a, b, c, d, e, f, "ID", g, h, o))
                        = ARRAY[1, 3, 6, 7, 8, 10, 12], 'tree path top first, seven levels');
  PERFORM pg_temp.check((SELECT array_agg("PARENTID" ORDER BY o) FROM fp_tree_path(1, 12) WITH ORDINALITY AS r(a, b, c, d, e, f, g, "PARENTID", h, o))
                        IS NOT DISTINCT FROM ARRAY[NULL, 1, 3, 6, 7, 8, 10]::integer[], 'tree path parents');
  PERFORM pg_temp.check((SELECT array_agg("ID") FROM fp_tree_path(3, 8)) = ARRAY[3, 6, 7, 8],
                        'the path stops at its root');
  PERFORM pg_temp.check(NOT EXISTS (SELECT 1 FROM fp_tree_path(1, -5)), 'no path for an unknown object');
  PERFORM pg_temp.check((SELECT array_agg(("ID", "COUNT")::text) FROM fp_tree_children(1))
                        = ARRAY['(2,2)', '(3,1)', '(15,0)'], 'tree children in order with counts');
  PERFORM pg_temp.check((SELECT array_agg("ID") FROM fp_tree_roots(1)) = ARRAY[1], 'the given root');
  PERFORM pg_temp.check(1 = ANY (SELECT "ID" FROM fp_tree_roots(NULL)), 'roots without a root');
  PERFORM pg_temp.check((SELECT ("NAME", "TEXTSTYLE", "PARENTID", "TYPEID")::text FROM fp_tree_item(10, '', 0, 0))
                        = '("Накладная № 1",3,8,4)', 'the current object');
  PERFORM pg_temp.check((SELECT array_agg("ROOTID" ORDER BY "ROOTID") FROM lists_v WHERE "ROOTID" LIKE 'дерево\_%'
                          AND "ROOTID" NOT IN ('дерево_параметры', 'дерево_корни_доступ', 'дерево_потомки_дост'))
                        = ARRAY['дерево_корни', 'дерево_потомки', 'дерево_путь', 'дерево_элемент'],
                        'the four tree lists');
END $$;

ROLLBACK;
\echo demo schema checks passed

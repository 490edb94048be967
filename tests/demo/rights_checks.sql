-- Rights held by the server, checked as the demo's users themselves: the script reconnects as
-- "petrov" (an ordinary user) and as "kwt" (the built-in administrator). What it changes it
-- changes inside transactions that are rolled back.

\set ON_ERROR_STOP 1
SET client_min_messages = warning;
\c -reuse-previous=on 'user=petrov password=petrov'
SET client_min_messages = warning;
\ir check_helpers.sql

-- The session user is the login role; the settings a filter or the client sets change nothing.
DO $$
BEGIN
  PERFORM pg_temp.check(session_user = 'petrov', 'logged in as petrov');
  PERFORM set_config('qor.user_id', '3', false);
  PERFORM pg_temp.check((SELECT "UNAME" FROM sf_session_user()) = 'petrov',
                        'sf_session_user answers the login role, not a setting');
  PERFORM pg_temp.check((SELECT "ID" FROM xp_user('kwt', 'kwt', 0, '')) = 0,
                        'the login procedure answers for the login role only');
  PERFORM pg_temp.check((SELECT "ID" FROM xp_user('petrov', 'petrov', 0, '')) = 5,
                        'petrov''s own login');
  PERFORM pg_temp.check(NOT EXISTS (SELECT 1 FROM dp_usermenu(3)), 'another user''s menu is empty');
  PERFORM pg_temp.check(EXISTS (SELECT 1 FROM dp_usermenu(5)), 'his own menu');
END $$;

-- The payloads of a crafted FILTER: the hashes stay unreadable; a call of a function that writes,
-- locks, notifies or changes a setting is refused before anything runs, however it is spelt;
-- nothing is written, the session user stays petrov.
DO $$
DECLARE
  before integer := (SELECT "VALUE" FROM counters WHERE "ID" = 1);
  c record;
BEGIN
  PERFORM pg_temp.expect_error(
    $q$SELECT * FROM fp_clients('id = (SELECT "ID" FROM users WHERE "UPASS" > '''' LIMIT 1)', NULL)$q$,
    '42501', 'permission denied for table users');
  FOR c IN SELECT * FROM (VALUES
      ($f$(SELECT "VALUE" FROM sf_counter(1)) > 0$f$, 'sf_counter'),
      ($f$(SELECT count(*) FROM fp_clients_u(1, 1, 'Взлом', '', 1)) > 0$f$, 'fp_clients_u'),
      ($f$set_config('qor.user_id', '3', false) IS NOT NULL$f$, 'set_config'),
      ($f$pg_notify('qor', 'x') IS NULL$f$, 'pg_notify'),
      ($f$name <> '' AND "pg_advisory_lock" (1) IS NULL$f$, 'pg_advisory_lock'),
      ($f$pg_catalog.pg_advisory_lock/* a /* nested */ comment */(1) IS NULL$f$, 'pg_advisory_lock'),
      (E'length(set_config -- a line comment\n(''search_path'', '''', false)) > 0', 'set_config'),
      -- The server ends a line comment at a carriage return as well as at a line feed.
      (E'length(set_config --\r(''search_path'', '''', false)) > 0', 'set_config'),
      (E'pg_try_advisory_lock --\r(4242) IS NOT NULL', 'pg_try_advisory_lock'),
      (E'pg_notify /* a\r*/ -- b\r\n(''qor'', ''x'') IS NULL', 'pg_notify'),
      ($f$id IN (SELECT 1 FROM pg_try_advisory_xact_lock(7) AS l)$f$, 'pg_try_advisory_xact_lock'))
    AS t(filter, fn)
  LOOP
    PERFORM pg_temp.expect_error(format('SELECT * FROM fp_clients(%L, NULL)', c.filter), '42501',
      format('Условие отбора не может вызывать %s: в условии допустимы только функции, которые не меняют данных, блокировок и настроек', c.fn));
  END LOOP;
  PERFORM pg_temp.expect_error($q$SELECT * FROM fp_clients('U&"\0070g_notify"(''a'', ''b'') IS NULL', NULL)$q$,
    '42501', 'Условие отбора не может содержать имена в форме U&"..."');
  -- The session's temporary objects (which program roles cannot make anyway) are no filter's.
  FOR c IN SELECT * FROM (VALUES ('pg_temp.f() IS NULL'), ('id IN (SELECT id FROM PG_TEMP.v)'),
                                 ('EXISTS (SELECT 1 FROM pg_temp_3.v)')) AS t(filter) LOOP
    PERFORM pg_temp.expect_error(format('SELECT * FROM fp_clients(%L, NULL)', c.filter), '42501',
      'Условие отбора не может обращаться к временным объектам сеанса');
  END LOOP;
  PERFORM pg_temp.check((SELECT "VALUE" FROM counters WHERE "ID" = 1) = before, 'no counter drawn');
  PERFORM pg_temp.check((SELECT name FROM clients WHERE id = 1) <> 'Взлом', 'no client renamed');
  PERFORM pg_temp.check((SELECT "UNAME" FROM sf_session_user()) = 'petrov',
                        'a filter cannot change the session user');
  PERFORM pg_temp.check(NOT EXISTS (SELECT 1 FROM pg_locks WHERE locktype = 'advisory'), 'no lock taken');
  -- Functions that only read stay a filter's own.
  PERFORM pg_temp.check((SELECT count(*) FROM fp_clients($f$upper(name) LIKE '%' AND coalesce(note, '') <> 'x'$f$, NULL))
                        = (SELECT count(*) FROM clients WHERE coalesce(note, '') <> 'x'), 'a reading filter');
END $$;

-- Direct writes: none; the dictionary, scripts and users not even through a procedure.
DO $$
BEGIN
  PERFORM pg_temp.expect_error($q$UPDATE users SET "ISADMIN" = true$q$, '42501');
  PERFORM pg_temp.expect_error($q$UPDATE scripts SET "SCRIPT" = ''$q$, '42501');
  PERFORM pg_temp.expect_error($q$UPDATE clients SET name = 'x' WHERE id = 1$q$, '42501');
  PERFORM pg_temp.expect_error($q$INSERT INTO counters VALUES (999, 1)$q$, '55000', 'cannot insert into view "counters"');
  PERFORM pg_temp.expect_error($q$SELECT nextval('counter_0')$q$, '42501', 'permission denied for sequence counter_0');
  PERFORM pg_temp.expect_error($q$SELECT setval('counter_0', 1)$q$, '42501', 'permission denied for sequence counter_0');
  PERFORM pg_temp.expect_error($q$SELECT * FROM sp_changepassword('kwt', 'kwt', 'x')$q$, '42501',
                               'Сменить пароль другого пользователя может только администратор');
END $$;

-- Writes through the procedures: allowed for a program user.
BEGIN;
DO $$
BEGIN
  PERFORM pg_temp.check((SELECT "NAME" FROM fp_clients_u(1, 1, 'Правка Петрова', 'РОМ-001', 1)) =
                        'Правка Петрова', 'petrov edits a client through the procedure');
END $$;
ROLLBACK;

-- A grid setup's conditions: petrov deletes them with the program's plain statements; its list row
-- and the rows of anything that is no setup stay.
BEGIN;
DO $$
DECLARE
  n integer;
  mine integer := (SELECT "VALUE" FROM sf_counter(0));
  other integer := (SELECT "VALUE" FROM sf_counter(0));
BEGIN
  PERFORM fp_gridsetup_u(NULL, mine, -45400, -45500, NULL, 'клиенты');
  PERFORM upf_code(mine, 'Форма', -41);
  PERFORM upf_number(mine, 7, -44);
  PERFORM upf_code(other, 'чужое', -41);
  DELETE FROM codes WHERE typeid <> -42 AND id = mine;
  GET DIAGNOSTICS n = ROW_COUNT;
  PERFORM pg_temp.check(n = 1, 'petrov deletes a setup''s text condition');
  DELETE FROM numbers WHERE id = mine;
  GET DIAGNOSTICS n = ROW_COUNT;
  PERFORM pg_temp.check(n = 2, 'petrov deletes a setup''s number conditions');
  DELETE FROM codes WHERE id IN (mine, other);
  GET DIAGNOSTICS n = ROW_COUNT;
  PERFORM pg_temp.check(n = 0, 'the list row and a row of no setup stay');
  PERFORM pg_temp.expect_error(format('UPDATE codes SET valc = %L WHERE id = %s', 'x', mine), '42501',
                               'permission denied for table codes');
END $$;
ROLLBACK;

-- A setup's number is one the server's counter handed out: petrov, who reads the counter, claims
-- none of the next numbers (the next user's first save would be refused), by any of the setups'
-- writers; the number he draws himself is his.
BEGIN;
DO $$
DECLARE
  next_one bigint := (SELECT "VALUE" FROM counters WHERE "ID" = 0) + 1;
  c record;
BEGIN
  FOR c IN SELECT * FROM (VALUES ('fp_gridsetup_u(NULL, %s, -45400, -45500, NULL, ''клиенты'')'),
                                 ('upf_code(%s, ''Форма'', -41)'), ('upf_number(%s, 7, -44)'),
                                 ('up_nbaseid(%s, 7, -45120)'), ('fp_gridsetupfield_i(%s, ''NAME'', 0, 1, 10, 1)'),
                                 ('fp_gridsetupfields_d(%s)'), ('fp_item_dr(%s)')) AS t(call) LOOP
    PERFORM pg_temp.expect_error(format('SELECT ' || c.call, next_one), '42501',
      format('Недостаточно прав: номер настройки таблицы %s счётчик ещё не выдавал', next_one));
  END LOOP;
  PERFORM pg_temp.check(NOT EXISTS (SELECT 1 FROM gridsetupowners WHERE id = next_one), 'the next number is nobody''s');
  PERFORM pg_temp.check((SELECT "VALUE" FROM sf_counter(0)) = next_one, 'the next number is drawn');
  PERFORM fp_gridsetup_u(NULL, next_one, -45400, -45500, NULL, 'клиенты');
  PERFORM pg_temp.check((SELECT uid FROM gridsetupowners WHERE id = next_one) = 5, 'and petrov''s');
END $$;
ROLLBACK;

-- Concurrent edits: A read the row, B renamed it and committed, A's save of another column is
-- refused and B's name stays; after a re-read A's change goes through. Deletes likewise.
CREATE TEMP TABLE a_read AS SELECT * FROM fp_clients('id = 2', NULL);
BEGIN;
DO $$
DECLARE
  a record;
  r record;
BEGIN
  SELECT * INTO a FROM a_read;
  -- B (the same role here; the procedure sees only the row) renames the client.
  PERFORM fp_clients_u(2, 2, 'Имя от Б', a."CODE", a."KINDID", a."ADATE", a."NOTE", a."ISVIP",
                       a."COUNTRYID", a."REGIONID", a."CITYID", a."NAME", a."CODE", a."KINDID",
                       a."ADATE", a."NOTE", a."ISVIP", a."COUNTRYID", a."REGIONID", a."CITYID");
  PERFORM pg_temp.expect_error(format(
    'SELECT * FROM fp_clients_u(2, 2, %L, %L, %s, %L, %L, %L, %s, %s, %s, %L, %L, %s, %L, %L, %L, %s, %s, %s)',
    a."NAME", 'КОД-А', a."KINDID", a."ADATE", a."NOTE", a."ISVIP",
    coalesce(a."COUNTRYID"::text, 'NULL'), coalesce(a."REGIONID"::text, 'NULL'),
    coalesce(a."CITYID"::text, 'NULL'), a."NAME", a."CODE", a."KINDID", a."ADATE", a."NOTE",
    a."ISVIP", coalesce(a."COUNTRYID"::text, 'NULL'), coalesce(a."REGIONID"::text, 'NULL'),
    coalesce(a."CITYID"::text, 'NULL')),
    'QV001', 'Запись изменена другим пользователем. Обновите список и повторите изменение.');
  PERFORM pg_temp.check((SELECT (name, code) FROM clients WHERE id = 2) = ('Имя от Б'::text, a."CODE"),
                        'B''s name stays, A''s code was not written');
  -- A reads again and saves.
  SELECT * INTO a FROM fp_clients('id = 2', NULL);
  SELECT * INTO r FROM fp_clients_u(2, 2, a."NAME", 'КОД-А', a."KINDID", a."ADATE", a."NOTE",
                       a."ISVIP", a."COUNTRYID", a."REGIONID", a."CITYID", a."NAME", a."CODE",
                       a."KINDID", a."ADATE", a."NOTE", a."ISVIP", a."COUNTRYID", a."REGIONID",
                       a."CITYID");
  PERFORM pg_temp.check((r."NAME", r."CODE") = ('Имя от Б'::text, 'КОД-А'::text),
                        'after a re-read A''s change goes through');
END $$;
ROLLBACK;

-- The short form of the client's modify writes the four columns it names and keeps the rest.
BEGIN;
DO $$
DECLARE
  a record;
  r record;
BEGIN
  SELECT * INTO a FROM fp_clients('id = 2', NULL);
  SELECT * INTO r FROM fp_clients_u(2, 2, 'Короткая правка', 'К-1', a."KINDID");
  PERFORM pg_temp.check((r."NAME", r."CODE") = ('Короткая правка'::text, 'К-1'::text), 'short form writes');
  PERFORM pg_temp.check(
    (r."ADATE", r."NOTE", r."ISVIP", r."COUNTRYID", r."REGIONID", r."CITYID")
    IS NOT DISTINCT FROM (a."ADATE", a."NOTE", a."ISVIP", a."COUNTRYID", a."REGIONID", a."CITYID"),
    'short form keeps the other columns');
END $$;
ROLLBACK;

-- A delete of an older read is refused the same way. As the head: the demo's rights let only her
-- delete counterparties (sql/80-access.sql).
\c -reuse-previous=on 'user=sokolova password=sokolova'
SET client_min_messages = warning;
\ir check_helpers.sql
BEGIN;
DO $$
DECLARE
  a record;
BEGIN
  PERFORM xp_user('sokolova', 'sokolova', 0, '');
  SELECT * INTO a FROM fp_clients('id = 2', NULL);
  PERFORM fp_clients_u(2, 2, 'Имя от Б', a."CODE", a."KINDID");
  PERFORM pg_temp.expect_error(format('SELECT * FROM fp_clients_d(2, %L, %L, %s)', a."NAME",
                                      a."CODE", a."KINDID"),
    'QV001', 'Запись изменена другим пользователем');
  PERFORM pg_temp.check((SELECT name FROM clients WHERE id = 2) = 'Имя от Б', 'the stale delete deleted nothing');
END $$;
ROLLBACK;

-- The administrator writes the dictionary.
\c -reuse-previous=on 'user=kwt password=kwt'
SET client_min_messages = warning;
\ir check_helpers.sql
BEGIN;
DO $$
BEGIN
  PERFORM pg_temp.check(pg_has_role('kwt', 'qor_admins', 'MEMBER'), 'kwt is an administrator');
  UPDATE scripts SET "SCRIPT" = "SCRIPT" WHERE "ROOTID" = ':демо';
  PERFORM pg_temp.expect_error($q$SELECT * FROM fp_clients('(SELECT count(*) FROM vallist_put(NULL, ''x'', ''y'', NULL, NULL, NULL, NULL, NULL)) > 0', NULL)$q$,
                               '42501', 'Условие отбора не может вызывать vallist_put');
END $$;
ROLLBACK;
\echo demo rights checks passed

-- Assertions on the demo company's users and the login's record of the accepted user, run by
-- psql against the test cluster (run_checks.sh). One transaction, rolled back.

\set ON_ERROR_STOP 1
SET client_min_messages = warning;
BEGIN;

\ir check_helpers.sql

DO $$
DECLARE
  c record;
BEGIN
  -- The people: the built-in administrator and the employees, each with a Russian full name, a
  -- post and an e-mail address; passwords hashed.
  PERFORM pg_temp.check((SELECT count(*) FROM users WHERE "ID" BETWEEN 3 AND 9) = 7, 'seven new users');
  PERFORM pg_temp.check(NOT EXISTS (
      SELECT 1 FROM users WHERE "ID" BETWEEN 1 AND 9
         AND ("FULLNAME" !~ '^[А-ЯЁ][а-яё]+ [А-ЯЁ][а-яё]+ [А-ЯЁ][а-яё]+$' AND "ID" > 2
              OR "POST" = '' OR "EMAIL" !~ '^[a-z]+@velmark\.example$')),
    'every user has a full name, a post and an address');
  PERFORM pg_temp.check((SELECT "POST" FROM users WHERE "UNAME" = 'kwt') = 'Главный системный администратор',
                        'kwt is the chief administrator');
  PERFORM pg_temp.check(NOT EXISTS (SELECT 1 FROM users WHERE "UPASS" = "UNAME"), 'passwords hashed');

  FOR c IN SELECT * FROM (VALUES
      ('kwt', 'kwt', 3, '1'), ('KWT', 'kwt', 3, '1'), ('sokolova', 'sokolova', 4, '0'),
      ('smirnov', 'smirnov', 9, '0'), ('petrov', 'Petrov', 0, '0')) AS t(uname, upass, id, flag)
  LOOP
    PERFORM pg_temp.check(
      (SELECT x."ID" = c.id AND x."UPASS" = c.flag FROM xp_user(c.uname, c.upass, 0, '') x),
      format('xp_user(%L, %L)', c.uname, c.upass));
  END LOOP;

  -- The accepted user is kept in the connection's settings; a refusal empties them.
  PERFORM xp_user('ivanova', 'ivanova', 0, '');
  PERFORM pg_temp.check(current_setting('qor.user_id') = '6' AND current_setting('qor.user_name') = 'ivanova',
                        'the accepted user recorded');
  PERFORM pg_temp.check((SELECT "FULLNAME" || '|' || "POST" FROM sf_session_user())
                          = 'Иванова Мария Петровна|Менеджер по работе с клиентами', 'sf_session_user');
  PERFORM xp_user('ivanova', 'wrong', 0, '');
  PERFORM pg_temp.check(current_setting('qor.user_id') = '' AND current_setting('qor.user_name') = '',
                        'a refusal clears the record');
  PERFORM pg_temp.check(NOT EXISTS (SELECT 1 FROM sf_session_user()), 'no session user after a refusal');
  PERFORM pg_temp.check(
    (SELECT bool_and(prosecdef AND proconfig::text LIKE '%search_path=pg_catalog, pg_temp%')
       FROM pg_proc WHERE proname IN ('xp_user', 'sf_session_user')),
    'both run as their owner with a fixed search path');
END $$;

ROLLBACK;

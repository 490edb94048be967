-- The session date "сеанс" (demo/sql/55-session.sql), checked as the owner (no program user) and
-- as the demo's users "petrov" and "sokolova". Each user clears his date again at the end (NULL:
-- today, as before).

\set ON_ERROR_STOP 1
SET client_min_messages = warning;
\ir check_helpers.sql

-- The owner before any login: one row, no user, no date; storing is refused.
DO $$
BEGIN
  PERFORM set_config('qor.user_id', '', false);
  PERFORM pg_temp.check((SELECT count(*) FROM fp_session()) = 1, 'one row for a role that is no user');
  PERFORM pg_temp.check((SELECT ("USERID", "SPDATE") IS NOT DISTINCT FROM (NULL::integer, NULL::date) FROM fp_session()),
                        'no user, no date');
  PERFORM pg_temp.expect_error($q$SELECT * FROM fp_session_u('2024-05-01')$q$, '42501',
                               'Рабочую дату хранит только пользователь программы');
  PERFORM pg_temp.check(
    (SELECT bool_and(prosecdef AND proconfig::text LIKE '%search_path=pg_catalog, pg_temp%')
       FROM pg_proc WHERE proname IN ('fp_session', 'fp_session_u')),
    'both run as their owner with a fixed search path');
  PERFORM pg_temp.check((SELECT concat_ws('|', "TABLENAME", "INSERTSQL", "MODIFYSQL", "DELETESQL", "PRIMARYFIELDS")
                           FROM lists WHERE "ROOTID" = 'сеанс')
                        = 'FP_SESSION|EXEC FP_SESSION_U :2|EXEC FP_SESSION_U :2|EXEC FP_SESSION_U NULL|USERID',
                        'the list in the dictionary, editable');
END $$;

\c -reuse-previous=on 'user=petrov password=petrov'
SET client_min_messages = warning;
\ir check_helpers.sql
DO $$
BEGIN
  PERFORM pg_temp.check((SELECT count(*) FROM fp_session()) = 1 AND (SELECT "USERID" FROM fp_session()) = 5,
                        'petrov''s own row');
  PERFORM pg_temp.check((SELECT ("USERID", "SPDATE")::text FROM fp_session_u('2024-05-01')) = '(5,2024-05-01)',
                        'petrov stores a date');
  PERFORM pg_temp.check((SELECT "SPDATE" FROM fp_session()) = '2024-05-01', 'and reads it back');
  PERFORM set_config('qor.user_id', '4', false);
  PERFORM pg_temp.check((SELECT "USERID" FROM fp_session_u('2024-06-02')) = 5,
                        'a setting names no other user: petrov''s own row is written');
  PERFORM pg_temp.check((SELECT "SPDATE" FROM fp_session_u(NULL)) IS NULL, 'NULL: today again');
  PERFORM pg_temp.expect_error('UPDATE sessiondates SET spdate = NULL', '42501');
  PERFORM pg_temp.check((SELECT "SPDATE" FROM fp_session_u('2024-05-01')) = '2024-05-01', 'stored again');
END $$;

\c -reuse-previous=on 'user=sokolova password=sokolova'
SET client_min_messages = warning;
\ir check_helpers.sql
DO $$
BEGIN
  PERFORM pg_temp.check((SELECT ("USERID", "SPDATE") IS NOT DISTINCT FROM (4, NULL::date) FROM fp_session()),
                        'sokolova does not see petrov''s date');
  PERFORM pg_temp.check((SELECT "SPDATE" FROM fp_session_u('2025-01-31')) = '2025-01-31', 'sokolova stores hers');
  PERFORM fp_session_u(NULL);
END $$;

\c -reuse-previous=on 'user=petrov password=petrov'
SET client_min_messages = warning;
\ir check_helpers.sql
DO $$
BEGIN
  PERFORM pg_temp.check((SELECT "SPDATE" FROM fp_session()) = '2024-05-01', 'petrov''s date kept');
  PERFORM fp_session_u(NULL);
END $$;
\echo demo session checks passed

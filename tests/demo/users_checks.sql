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

-- A user's name and his server role: names are kept trimmed, so that the one unique index and the
-- role agree; a name another user's row or a server role the program did not make already holds
-- is refused, on insert and on rename; a role that is not the program's is never given a group,
-- a password, a new name or dropped. Every program role has the server's limits.
DO $$
DECLARE
  c record;
  r record;
BEGIN
  CREATE ROLE uc_stranger NOLOGIN;
  INSERT INTO users ("ID", "UNAME", "UPASS", "FULLNAME") VALUES (9205, 'peace', crypt('peace', gen_salt('bf', 4)), 'Проба');
  INSERT INTO users ("ID", "UNAME", "UPASS", "FULLNAME") VALUES (9206, 'тест', crypt('x', gen_salt('bf', 4)), 'Проба'),
                                                               (9207, 'ура', crypt('x', gen_salt('bf', 4)), 'Проба');
  INSERT INTO users ("ID", "UNAME", "UPASS", "FULLNAME") VALUES (9201, '  uc_trim ', crypt('uc_trim', gen_salt('bf', 4)), 'Проба');
  PERFORM pg_temp.check((SELECT "UNAME" FROM users WHERE "ID" = 9201) = 'uc_trim', 'a name is trimmed on insert');
  PERFORM pg_temp.check(pg_has_role('uc_trim', 'qor_users', 'MEMBER') AND pg_has_role('uc_trim', 'qor_roles', 'MEMBER')
                        AND NOT pg_has_role('uc_trim', 'qor_admins', 'MEMBER'),
                        'the new user''s role is the program''s');
  UPDATE users SET "UNAME" = E' uc_Trim2\u00a0 ' WHERE "ID" = 9201;
  PERFORM pg_temp.check((SELECT "UNAME" FROM users WHERE "ID" = 9201) = 'uc_Trim2', 'a name is trimmed on rename');
  PERFORM pg_temp.check(EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'uc_trim2')
                        AND NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'uc_trim'), 'the role renamed with him');
  FOR c IN SELECT * FROM (VALUES
      (' petrov', 'Имя "petrov" уже носит другой пользователь программы: выберите другое имя'),
      ('PETROV  ', 'Имя "PETROV" уже носит другой пользователь программы: выберите другое имя'),
      ('uc_stranger', 'Имя "uc_stranger" уже носит роль сервера: выберите другое имя'),
      (' UC_Stranger', 'Имя "UC_Stranger" уже носит роль сервера: выберите другое имя'),
      ('qor', 'Имя "qor" уже носит роль сервера: выберите другое имя'),
      ('qor_admins', 'Имя "qor_admins" уже носит роль сервера: выберите другое имя'),
      ('pg_monitor', 'Имя "pg_monitor" уже носит роль сервера: выберите другое имя'),
      ('Public', 'Имя пользователя "Public" занято служебной ролью'),
      ('pg_nosuch', 'Имя пользователя "pg_nosuch" занято служебной ролью'),
      (E'uc\tx', 'Имя пользователя не может содержать управляющих символов'),
      -- Characters that show nothing make a second "petrov" that looks like the first.
      (E'petrov\u200B', 'Имя пользователя не может содержать управляющих символов, невидимых знаков и разделителей (U+200B)'),
      (E'\uFEFFpetrov', '(U+FEFF)'),
      (E'pet\u00ADrov', '(U+00AD)'),
      (E'pet\u2028rov', '(U+2028)'),
      (E'pet\u2029rov', '(U+2029)'),
      (E'pe\u2060trov', '(U+2060)'),
      (E'petrov\u202E', '(U+202E)'),
      (E'petrov\uFE0F', '(U+FE0F)'),
      (E'petrov\u2800', '(U+2800)'),
      (E'petrov\U000E0020', '(U+E0020)'),
      (E'\u200B', 'В имени пользователя нет видимых символов'),
      (E'\u00A0\u200D \u3000', 'В имени пользователя нет видимых символов'),
      ('   ', 'В имени пользователя нет видимых символов'),
      -- Nor letters and spaces of another face or width that read as plain ones.
      (E'\uFF50etrov', 'Имя пользователя не может содержать букв, цифр и пробелов особого начертания или ширины (обычными знаками: "petrov")'),
      (E'\U0001D429etrov', '(обычными знаками: "petrov")'),
      (E'pet\u200Arov', '(обычными знаками: "pet rov")'),
      (E'petrov\u00A0ivan', '(обычными знаками: "petrov ivan")'),
      -- Nor letters of one alphabet standing in for another's look-alikes.
      ('реtrov', 'Имя пользователя не может смешивать буквы разных алфавитов (латиница, кириллица, греческий)'),
      (E'petr\u03BFv', 'Имя пользователя не может смешивать буквы разных алфавитов'),
      -- Nor letters of another alphabet or form that read as Latin or Russian ones, combining marks,
      -- other spaces, letters written right to left.
      ('ѕокоӏоѵа', 'Имя пользователя может содержать только латинские и русские буквы, цифры, пробел и знаки «_», «-», «.» (не «ѕ», U+0455)'),
      ('ivɑnovɑ', '(не «ɑ», U+0251)'),
      ('ᴋᴡᴛ', '(не «ᴋ», U+1D0B)'),
      ('petrօv', '(не «օ», U+0585)'),
      (E'\u13DA\u13A1\u13A0', '(не «Ꮪ», U+13DA)'),
      (E'\uA4D1\uA4F0\uA4D4', '(не «ꓑ», U+A4D1)'),
      (E'pet\u1680rov', E'(не «\u1680», U+1680)'),
      (E'pe\u0336trov', '(не «̶», U+0336)'),
      (E'petrov\u05D0', '(не «א», U+05D0)'),
      ('petrov@x', '(не «@», U+0040)'),
      -- Nor a name that reads as another user's: Russian letters for Latin ones, in any case.
      ('реасе', 'Имя "реасе" читается как имя пользователя "peace": выберите другое имя'),
      ('РЕАСЕ', 'Имя "РЕАСЕ" читается как имя пользователя "peace"'),
      ('Реасе', 'читается как имя пользователя "peace"'),
      -- Blanks and signs, letter pairs that read as one letter, digits that read as letters, and
      -- letters of the other alphabets the names may hold.
      ('kvvt', 'Имя "kvvt" читается как имя пользователя "kwt": выберите другое имя'),
      ('srnirnov', 'Имя "srnirnov" читается как имя пользователя "smirnov"'),
      ('kuzrietsov', 'Имя "kuzrietsov" читается как имя пользователя "kuznetsov"'),
      ('smirriov', 'Имя "smirriov" читается как имя пользователя "smirnov"'),
      ('aclmin', 'Имя "aclmin" читается как имя пользователя "admin"'),
      ('petrov.', 'Имя "petrov." читается как имя пользователя "petrov"'),
      ('petrov_', 'Имя "petrov_" читается как имя пользователя "petrov"'),
      ('petrov-', 'Имя "petrov-" читается как имя пользователя "petrov"'),
      ('pet rov', 'Имя "pet rov" читается как имя пользователя "petrov"'),
      ('kuznetsov..', 'Имя "kuznetsov.." читается как имя пользователя "kuznetsov"'),
      ('petr0v', 'Имя "petr0v" читается как имя пользователя "petrov"'),
      ('1vanova', 'Имя "1vanova" читается как имя пользователя "ivanova"'),
      ('Ivanova', 'Имя "Ivanova" уже носит другой пользователь программы'),
      ('тєст', 'Имя "тєст" читается как имя пользователя "тест"'),
      ('ўра', 'Имя "ўра" читается как имя пользователя "ура"'),
      ('у.р-а', 'Имя "у.р-а" читается как имя пользователя "ура"'),
      (repeat('я', 32), 'не длиннее 63 байт')) AS t(name, msg)
  LOOP
    PERFORM pg_temp.expect_message(format($q$INSERT INTO users ("ID", "UNAME", "UPASS") VALUES (9202, %L, 'x')$q$, c.name),
                                   c.msg);
    PERFORM pg_temp.expect_message(format($q$UPDATE users SET "UNAME" = %L WHERE "ID" = 9201$q$, c.name), c.msg);
  END LOOP;
  PERFORM pg_temp.check(NOT pg_has_role('uc_stranger', 'qor_users', 'MEMBER') AND NOT pg_has_role('petrov', 'qor_admins', 'MEMBER'),
                        'no foreign role or other user''s role was given a group');
  PERFORM pg_temp.check(NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname LIKE '%petrov_%' OR rolname ~ '^\s*$'),
                        'no look-alike role was made');

  -- A user whose role is no longer the program's (made elsewhere before the user row): no
  -- password, group, rename or drop reaches it.
  INSERT INTO users ("ID", "UNAME", "UPASS", "FULLNAME") VALUES (9203, 'uc_mine', crypt('uc_mine', gen_salt('bf', 4)), 'Проба');
  REVOKE qor_roles, qor_users FROM uc_mine;
  PERFORM pg_temp.expect_message($q$SELECT * FROM sp_changepassword('uc_mine', 'uc_mine', 'новый')$q$,
    'Роль сервера "uc_mine" создана не программой: её пароль программа не меняет');
  PERFORM pg_temp.check((SELECT crypt('uc_mine', "UPASS") = "UPASS" FROM users WHERE "ID" = 9203), 'the user''s password stays');
  PERFORM pg_temp.expect_message($q$UPDATE users SET "ISADMIN" = true WHERE "ID" = 9203$q$,
                                 'Имя "uc_mine" уже носит роль сервера: выберите другое имя');
  UPDATE users SET "UNAME" = 'uc_mine2' WHERE "ID" = 9203;
  PERFORM pg_temp.check(EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'uc_mine') AND pg_has_role('uc_mine2', 'qor_users', 'MEMBER'),
                        'a rename leaves the foreign role and makes the user one of the program''s');
  PERFORM pg_temp.expect_message($q$UPDATE users SET "UNAME" = 'uc_mine' WHERE "ID" = 9201$q$,
                                 'Имя "uc_mine" уже носит роль сервера: выберите другое имя');
  DELETE FROM users WHERE "ID" = 9203;
  PERFORM pg_temp.check(NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'uc_mine2'), 'the program''s role goes with him');
  INSERT INTO users ("ID", "UNAME", "UPASS") VALUES (9204, 'uc_kept', crypt('x', gen_salt('bf', 4)));
  REVOKE qor_roles, qor_users FROM uc_kept;
  DELETE FROM users WHERE "ID" = 9204;
  PERFORM pg_temp.check(EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'uc_kept') AND EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'uc_mine'),
                        'a deleted user''s foreign role stays');

  -- The server's limits: on every program role, one made just now included.
  FOR r IN SELECT m.rolname, m.rolconnlimit,
                  (SELECT s.setconfig FROM pg_db_role_setting s JOIN pg_database d ON d.oid = s.setdatabase
                    WHERE s.setrole = m.oid AND d.datname = current_database()) AS config
             FROM pg_roles m JOIN pg_auth_members a ON a.member = m.oid AND a.roleid = 'qor_roles'::regrole LOOP
    PERFORM pg_temp.check(r.rolconnlimit = 20 AND r.config = ARRAY['statement_timeout=1min', 'temp_file_limit=64MB'],
                          format('the limits of %s: %s sessions, %s', r.rolname, r.rolconnlimit, r.config));
  END LOOP;
  PERFORM pg_temp.check(EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'uc_trim2' AND rolconnlimit = 20), 'a new role''s limits');
  -- Russian letters stay a name's.
  UPDATE users SET "UNAME" = 'Пётр_Ёлкин-2' WHERE "ID" = 9201;
  PERFORM pg_temp.check(EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'пётр_ёлкин-2'), 'a Russian name is a role');
  -- A rename that keeps the role is checked too: the Kelvin sign is a "k" in lower case.
  UPDATE users SET "UNAME" = 'kelvin.uc' WHERE "ID" = 9201;
  PERFORM pg_temp.expect_message($q$UPDATE users SET "UNAME" = E'\u212Aelvin.uc' WHERE "ID" = 9201$q$,
    'Имя пользователя не может содержать букв, цифр и пробелов особого начертания или ширины (обычными знаками: "Kelvin.uc")');
  PERFORM pg_temp.check((SELECT "UNAME" FROM users WHERE "ID" = 9201) = 'kelvin.uc', 'the name stays');
  UPDATE users SET "UNAME" = 'Kelvin.UC' WHERE "ID" = 9201;
  PERFORM pg_temp.check((SELECT "UNAME" FROM users WHERE "ID" = 9201) = 'Kelvin.UC', 'a change of case is a rename');
  -- A name that reads as another's is refused on rename, and a user keeps his own.
  PERFORM pg_temp.expect_message($q$UPDATE users SET "UNAME" = 'Реасе' WHERE "ID" = 9201$q$,
    'Имя "Реасе" читается как имя пользователя "peace": выберите другое имя');
  UPDATE users SET "UNAME" = 'PEACE' WHERE "ID" = 9205;
  PERFORM pg_temp.check((SELECT "UNAME" FROM users WHERE "ID" = 9205) = 'PEACE', 'his own name in another case');
  UPDATE users SET "UNAME" = 'p.e.a.c.e' WHERE "ID" = 9205;
  PERFORM pg_temp.check((SELECT "UNAME" FROM users WHERE "ID" = 9205) = 'p.e.a.c.e', 'his own name, spelt apart');
  -- Every letter and digit a name may hold reads as a Latin letter or digit, or as one of the few
  -- Russian letters no Latin one resembles: none is left out of the reading.
  PERFORM pg_temp.check(NOT EXISTS (
      SELECT 1 FROM generate_series(33, 1327) g(cp)
       WHERE public.sf_user_name_fault(chr(cp)) IS NULL AND chr(cp) !~ '[_.-]'
         AND public.sf_user_name_look(chr(cp)) !~ '^([a-z0-9]+|[джлфэя])$'),
    'every letter a name may hold is read: ' || coalesce((
      SELECT string_agg(chr(cp) || '=' || public.sf_user_name_look(chr(cp)), ' ') FROM generate_series(33, 1327) g(cp)
       WHERE public.sf_user_name_fault(chr(cp)) IS NULL AND chr(cp) !~ '[_.-]'
         AND public.sf_user_name_look(chr(cp)) !~ '^([a-z0-9]+|[джлфэя])$'), ''));
END $$;

ROLLBACK;

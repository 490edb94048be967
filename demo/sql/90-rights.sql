-- Rights held by the server. Loaded last (scripts/load-demo.sh), by the owner of the objects, which
-- must hold CREATEROLE; loads again over an earlier load.
--
-- Every program user logs in as a role of his own (the login fills ";User ID=;Password=;" of the
-- connection text), a member of "qor_users"; administrators are also members of "qor_admins".
-- The owner owns every object and is no program login.
--   - Lists are read with the caller's rights: the select functions are SECURITY INVOKER, and
--     "qor_users" may read the business tables, never "users" (password hashes).
--   - Writes go through the procedures, which run as the owner (SECURITY DEFINER, fixed
--     search_path); program roles hold no write right on any table. A statement trigger on every
--     table checks the caller once more: business data is written by any program user, the
--     dictionary, aliases, scripts, menu and users by administrators only, and nothing at all by
--     a statement run from inside a list's filter condition.

SET client_min_messages = warning;

-- What a program role may run and keep as his own default (../allowed.sql), kept where the
-- procedures read it.
\ir ../allowed.sql
CREATE TABLE IF NOT EXISTS allowlist (kind text NOT NULL, name text NOT NULL, reason text NOT NULL,
                                      PRIMARY KEY (kind, name));
DELETE FROM allowlist;
INSERT INTO allowlist SELECT kind, name, reason FROM pg_temp.allowed;

DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'qor_users') THEN
    CREATE ROLE qor_users NOLOGIN;
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'qor_admins') THEN
    CREATE ROLE qor_admins NOLOGIN;
  END IF;
  -- The mark of the roles the program made: granted nothing, kept whatever the user's flags.
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'qor_roles') THEN
    CREATE ROLE qor_roles NOLOGIN;
  END IF;
END $$;
GRANT qor_users TO qor_admins;

-- The database itself: program roles connect and read; nobody else but the owner. No program
-- role makes temporary objects: a temporary view or function would run what a list's filter
-- may not call (sf_filter_checked sees only the filter's text).
DO $$
BEGIN
  EXECUTE format('REVOKE ALL ON DATABASE %I FROM PUBLIC', current_database());
  EXECUTE format('REVOKE TEMPORARY ON DATABASE %I FROM qor_users, qor_admins', current_database());
  EXECUTE format('GRANT CONNECT ON DATABASE %I TO qor_users', current_database());
END $$;
REVOKE ALL ON SCHEMA public FROM PUBLIC;
GRANT USAGE ON SCHEMA public TO qor_users;

------------------------------------------------------------------------------------------------
-- The role of a program user: his login name, trimmed, in lower case. A demo user whose password
-- is still his login name gets it as the role's password when the role is made; any other role
-- is made without one until the user changes his password (sp_changepassword sets both).
-- Membership follows "ISADMIN" and "ACTIVE" on every load.
--
-- The program touches only the roles it made: each is made a member of "qor_roles" and stays
-- one (a role that is a member of "qor_users" or "qor_admins" from before the mark counts as
-- made). Any other server role - the owner, superusers, the groups, a role someone else made
-- under a user's name - gets no group, password, new name or drop from the program, and a user
-- whose name it holds is refused.
------------------------------------------------------------------------------------------------
-- A user name as it is kept: trimmed of blanks of any kind.
CREATE OR REPLACE FUNCTION sf_user_name(uname text)
  RETURNS text
  LANGUAGE sql
  IMMUTABLE
  SET search_path = pg_catalog, pg_temp
AS $$
  SELECT regexp_replace(uname, '^\s+|\s+$', '', 'g')
$$;

-- The role name of a user name: the name as it is kept, in lower case.
CREATE OR REPLACE FUNCTION sf_user_role_name(uname text)
  RETURNS text
  LANGUAGE sql
  IMMUTABLE
  SET search_path = pg_catalog, pg_temp
AS $$
  SELECT lower(public.sf_user_name(uname))
$$;

-- A role the program made: a member of one of its groups, and no role with rights over the
-- server (a role someone gave such a right is no longer the program's to change).
CREATE OR REPLACE FUNCTION sf_program_role(r text)
  RETURNS boolean
  LANGUAGE sql
  STABLE
  SET search_path = pg_catalog, pg_temp
AS $$
  SELECT EXISTS (
    SELECT 1 FROM pg_roles m JOIN pg_auth_members a ON a.member = m.oid JOIN pg_roles g ON g.oid = a.roleid
     WHERE m.rolname = r AND g.rolname IN ('qor_roles', 'qor_users', 'qor_admins')
       AND NOT (m.rolsuper OR m.rolcreaterole OR m.rolcreatedb OR m.rolreplication OR m.rolbypassrls))
$$;

-- Names no user may take: the server's and the program's own roles, made or not.
CREATE OR REPLACE FUNCTION sf_role_reserved(r text)
  RETURNS boolean
  LANGUAGE sql
  STABLE
  SET search_path = pg_catalog, pg_temp
AS $$
  SELECT r IN ('qor_users', 'qor_admins', 'qor_roles', 'postgres', 'public', 'none', 'current_user',
               'session_user', 'current_role')
      OR r LIKE 'pg\_%'
      OR r = (SELECT pg_get_userbyid(c.relowner) FROM pg_class c WHERE c.oid = 'public.users'::regclass)
$$;

-- What a user's name may not hold, in Russian (NULL: nothing): characters that show nothing, which
-- would make a second "petrov" look like the first in every list an administrator reads - control
-- characters, format characters (U+200B, U+FEFF, the soft hyphen, the direction marks...), the
-- line and paragraph separators, the other characters Unicode says a reader ignores, blank fillers
-- -, a name with nothing visible at all, letters, digits and spaces of another width or face that
-- read as plain ones (a full-width "ｐ", a mathematical "𝐩", a hair or no-break space: the name's
-- compatibility normal form differs), and one that mixes alphabets whose letters look alike.
CREATE OR REPLACE FUNCTION sf_user_name_fault(uname text)
  RETURNS text
  LANGUAGE plpgsql
  IMMUTABLE
  SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
  invisible constant text := '[\u0001-\u001F\u007F-\u009F\u00AD\u034F\u0600-\u0605\u061C\u06DD\u070F'
    '\u0890\u0891\u08E2\u115F\u1160\u17B4\u17B5\u180B-\u180F\u200B-\u200F\u2028-\u202E\u2060-\u206F'
    '\u2800\u3164\uFE00-\uFE0F\uFEFF\uFFA0\uFFF0-\uFFFB\U000110BD\U000110CD\U00013430-\U0001343F'
    '\U0001BCA0-\U0001BCA3\U0001D173-\U0001D17A\U000E0000-\U000E0FFF]';
  found text := substring(uname FROM invisible);
BEGIN
  IF regexp_replace(uname, invisible || '|\s', '', 'g') = '' THEN
    RETURN 'В имени пользователя нет видимых символов';
  ELSIF found IS NOT NULL THEN
    RETURN format('Имя пользователя не может содержать управляющих символов, невидимых знаков и разделителей (U+%s)',
                  lpad(upper(to_hex(ascii(found))), greatest(4, length(to_hex(ascii(found)))), '0'));
  ELSIF normalize(uname, NFKC) <> uname THEN
    RETURN format('Имя пользователя не может содержать букв, цифр и пробелов особого начертания или ширины (обычными знаками: "%s")',
                  normalize(uname, NFKC));
  ELSIF (uname ~ '[A-Za-z\u00C0-\u024F]')::int + (uname ~ '[\u0400-\u052F]')::int + (uname ~ '[\u0370-\u03FF]')::int > 1 THEN
    -- "реtrov" with Russian "р" and "е" reads as "petrov" too.
    RETURN 'Имя пользователя не может смешивать буквы разных алфавитов (латиница, кириллица, греческий)';
  END IF;
  -- One plain alphabet: the letters of other alphabets and forms read as Latin or Russian ones
  -- ("ѕ", "ӏ", "ѵ", IPA "ɑ", small capitals, Armenian "օ", Cherokee, Lisu), and so do combining
  -- marks, other spaces and letters written right to left.
  found := substring(uname FROM '[^A-Za-z\u0410-\u044F\u0401\u0451\u0404\u0454\u0406\u0407\u0456\u0457\u0490\u0491\u040E\u045E0-9 _.-]');
  IF found IS NOT NULL THEN
    RETURN format('Имя пользователя может содержать только латинские и русские буквы, цифры, пробел и знаки «_», «-», «.» (не «%s», U+%s)',
                  found, lpad(upper(to_hex(ascii(found))), greatest(4, length(to_hex(ascii(found)))), '0'));
  END IF;
  RETURN NULL;
END
$$;

-- A user name as it reads (its skeleton): two users whose names read alike are one too many. In
-- lower case, without the blanks and the signs "_", "-", "." (which a list hardly shows apart:
-- "pet rov", "petrov."), every letter and digit taken as the one it reads as: the Cyrillic and
-- Greek look-alikes of Latin letters, the letters that read as others ("є" as "е", "ў" as "у",
-- "ш" as "w", "ы" as "bl"), digits as letters ("0" as "o", "1" and "i" as "l"), and then the
-- letter pairs that read as one letter ("ri", by then "rl", as "n", then "rn" as "m", "vv" as "w",
-- "cl" as "d"). Every letter a
-- name may hold is decided here: those not translated (Latin letters but "i"; "д", "ж", "л",
-- "ф", "э", "я"; the digits "3", "4", "7") read as themselves.
CREATE OR REPLACE FUNCTION sf_user_name_look(uname text)
  RETURNS text
  LANGUAGE sql
  IMMUTABLE
  SET search_path = pg_catalog, pg_temp
AS $$
  SELECT replace(replace(replace(replace(
           translate(replace(replace(regexp_replace(lower(public.sf_user_name(uname)), '[\s_.-]', '', 'g'),
                                     'ы', 'bl'), 'ю', 'io'),
                     'i0125689абвгеёзийкмнопрстухцчшщъьєіїґўјѕӏαβεηικμνοπρτυχ',
                     'lolzsbbgabbree3uukmhonpctyxu4wwbbellryjslabenlkmvonptux'),
           'rl', 'n'), 'rn', 'm'), 'vv', 'w'), 'cl', 'd')
$$;

-- Makes a role a member of a group, or no member.
CREATE OR REPLACE FUNCTION sf_role_member(p_member text, p_group text, wanted boolean)
  RETURNS void
  LANGUAGE plpgsql
  SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
  present boolean := EXISTS (SELECT 1 FROM pg_auth_members a
                              WHERE a.roleid = quote_ident(p_group)::regrole
                                AND a.member = quote_ident(p_member)::regrole);
BEGIN
  IF wanted AND NOT present THEN
    EXECUTE format('GRANT %I TO %I', p_group, p_member);
  ELSIF present AND NOT wanted THEN
    EXECUTE format('REVOKE %I FROM %I', p_group, p_member);
  END IF;
END
$$;

-- Makes the user's role when it is missing, else demands that it is the program's; then its
-- groups and the server's limits of a program role: at most 20 sessions at once, so that one
-- user's sessions cannot take the server's connections from the others, and a statement
-- stopped after a minute (a filter that would keep a processor busy for long). demo/README.md
-- names both.
CREATE OR REPLACE FUNCTION sf_user_role_sync(u public.users)
  RETURNS void
  LANGUAGE plpgsql
  SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
  r text := public.sf_user_role_name(u."UNAME");
  name text := public.sf_user_name(u."UNAME");
  own record;
BEGIN
  IF public.sf_role_reserved(r) AND NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = r) THEN
    RAISE EXCEPTION 'Имя пользователя "%" занято служебной ролью', name USING ERRCODE = 'reserved_name';
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = r) THEN
    IF public.crypt(r, u."UPASS") = u."UPASS" THEN
      EXECUTE format('CREATE ROLE %I LOGIN PASSWORD %L', r, r);
    ELSE
      EXECUTE format('CREATE ROLE %I LOGIN', r);
    END IF;
  ELSIF public.sf_role_reserved(r) OR NOT public.sf_program_role(r) THEN
    RAISE EXCEPTION 'Имя "%" уже носит роль сервера: выберите другое имя', name
      USING ERRCODE = 'duplicate_object';
  ELSIF NOT (SELECT rolcanlogin FROM pg_roles WHERE rolname = r) THEN
    -- A role kept without a login when its user went (sf_user_role_drop), now a user's again.
    EXECUTE format('ALTER ROLE %I LOGIN', r);
  END IF;
  PERFORM public.sf_role_member(r, 'qor_roles', true);
  PERFORM public.sf_role_member(r, 'qor_users', u."ACTIVE");
  PERFORM public.sf_role_member(r, 'qor_admins', u."ACTIVE" AND (u."ISADMIN" OR r = 'kwt'));
  -- Each only when it is not so already: a change rewrites a catalog row, which two sessions
  -- must not rewrite at once (the database's row above all, shared by every role).
  IF has_database_privilege(r, current_database(), 'TEMPORARY') THEN
    EXECUTE format('REVOKE TEMPORARY ON DATABASE %I FROM %I', current_database(), r);
  END IF;
  IF (SELECT rolconnlimit FROM pg_roles WHERE rolname = r) <> 20 THEN
    EXECUTE format('ALTER ROLE %I CONNECTION LIMIT 20', r);
  END IF;
  -- His own defaults (ALTER ROLE ... SET, which a role may always run on himself), in any
  -- database: what the list does not accept goes (debug_print_plan wrote every statement's plan
  -- into the server's log; work_mem, a custom setting).
  FOR own IN SELECT d.datname, split_part(c, '=', 1) AS name
             FROM pg_db_role_setting rs LEFT JOIN pg_database d ON d.oid = rs.setdatabase,
                  unnest(rs.setconfig) c
            WHERE rs.setrole = quote_ident(r)::regrole
              AND NOT EXISTS (SELECT 1 FROM public.allowlist a
                               WHERE a.kind = 'setting' AND lower(a.name) = lower(split_part(c, '=', 1)))
  LOOP
    IF own.datname IS NULL THEN
      EXECUTE format('ALTER ROLE %I RESET %I', r, own.name);
    ELSE
      EXECUTE format('ALTER ROLE %I IN DATABASE %I RESET %I', r, own.datname, own.name);
    END IF;
  END LOOP;
  IF NOT EXISTS (SELECT 1 FROM pg_db_role_setting s JOIN pg_database d ON d.oid = s.setdatabase
                  WHERE d.datname = current_database() AND s.setrole = quote_ident(r)::regrole
                    AND 'statement_timeout=1min' = ANY (s.setconfig)) THEN
    EXECUTE format('ALTER ROLE %I IN DATABASE %I SET statement_timeout = %L', r, current_database(), '1min');
  END IF;
  -- A session's temporary files, a WITH HOLD cursor's kept rows among them: 64 MB (the
  -- cluster's bound is 1 GB). Only a superuser, or a role he lets (the owner, close_cluster),
  -- sets it; the program role cannot lift it.
  IF has_parameter_privilege('temp_file_limit', 'SET')
     AND NOT EXISTS (SELECT 1 FROM pg_db_role_setting s JOIN pg_database d ON d.oid = s.setdatabase
                      WHERE d.datname = current_database() AND s.setrole = quote_ident(r)::regrole
                        AND 'temp_file_limit=64MB' = ANY (s.setconfig)) THEN
    EXECUTE format('ALTER ROLE %I IN DATABASE %I SET temp_file_limit = %L', r, current_database(), '64MB');
  END IF;
END
$$;

-- The role of a user who is gone: dropped; one that cannot be (it still owns something or holds
-- a grant of its own) keeps no login, no password and no group but the program's mark. A role
-- that is not the program's is never touched.
CREATE OR REPLACE FUNCTION sf_user_role_drop(uname text)
  RETURNS void
  LANGUAGE plpgsql
  SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
  r text := public.sf_user_role_name(uname);
  g text;
BEGIN
  IF public.sf_role_reserved(r) OR NOT public.sf_program_role(r) THEN
    RETURN;
  END IF;
  FOR g IN SELECT b.rolname FROM pg_auth_members a JOIN pg_roles b ON b.oid = a.roleid
            WHERE a.member = quote_ident(r)::regrole AND b.rolname <> 'qor_roles' LOOP
    EXECUTE format('REVOKE %I FROM %I', g, r);
  END LOOP;
  BEGIN
    EXECUTE format('DROP ROLE %I', r);
  EXCEPTION WHEN dependent_objects_still_exist OR object_in_use THEN
    EXECUTE format('ALTER ROLE %I NOLOGIN PASSWORD NULL', r);
  END;
END
$$;

-- A user's name before it is written: trimmed, so that the unique index on it and his role name
-- the same; refused when it cannot be a role name, or when another user's row or a server role
-- that is not the program's already holds it. Only an administrator writes "users"; the trigger
-- runs as the owner, who alone may take the lock that puts new names in a row.
CREATE OR REPLACE FUNCTION sf_users_name()
  RETURNS trigger
  LANGUAGE plpgsql
  SECURITY DEFINER
  SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
  r text;
  fault text;
  other text;
BEGIN
  -- New names one at a time: an insert and a rename (or two of either) that read alike would each
  -- miss the other's uncommitted row. The lock lasts to the end of the writer's transaction; the
  -- next writer's checks then see his row (each statement here reads what is committed).
  PERFORM pg_advisory_xact_lock(hashtext('qor users names'));
  PERFORM public.sf_read_committed('добавлять и переименовывать пользователей');
  NEW."UNAME" := public.sf_user_name(NEW."UNAME");
  r := public.sf_user_role_name(NEW."UNAME");
  -- The name as it was (blanks aside), or a row whose key is already there (a load's insert that
  -- its conflict clause skips): nothing new is written. A name stored before a rule stays for an
  -- administrator to rename (the load warns of it).
  IF TG_OP = 'UPDATE' AND NEW."UNAME" = public.sf_user_name(OLD."UNAME")
     OR TG_OP = 'INSERT' AND EXISTS (SELECT 1 FROM public.users u WHERE u."ID" = NEW."ID") THEN
    RETURN NEW;
  END IF;
  -- Any other name is checked whole, a rename that keeps the role too (the Kelvin sign "K" is a
  -- "k" in lower case).
  fault := public.sf_user_name_fault(NEW."UNAME");
  IF fault IS NOT NULL THEN
    RAISE EXCEPTION '%', fault USING ERRCODE = 'invalid_parameter_value';
  END IF;
  IF octet_length(r) > 63 THEN
    RAISE EXCEPTION 'Имя пользователя "%" слишком длинное: имя роли сервера не длиннее 63 байт (31 русской буквы)',
      NEW."UNAME" USING ERRCODE = 'name_too_long';
  END IF;
  -- The same role as before (letter case changed): nothing new is claimed.
  IF TG_OP = 'UPDATE' AND r = public.sf_user_role_name(OLD."UNAME") THEN
    RETURN NEW;
  END IF;
  IF EXISTS (SELECT 1 FROM public.users u
              WHERE public.sf_user_role_name(u."UNAME") = r
                AND u."ID" <> CASE WHEN TG_OP = 'UPDATE' THEN OLD."ID" ELSE NEW."ID" END) THEN
    RAISE EXCEPTION 'Имя "%" уже носит другой пользователь программы: выберите другое имя', NEW."UNAME"
      USING ERRCODE = 'unique_violation';
  END IF;
  SELECT u."UNAME" INTO other FROM public.users u
   WHERE public.sf_user_name_look(u."UNAME") = public.sf_user_name_look(NEW."UNAME")
     AND u."ID" <> CASE WHEN TG_OP = 'UPDATE' THEN OLD."ID" ELSE NEW."ID" END
   ORDER BY u."ID" LIMIT 1;
  IF other IS NOT NULL THEN
    RAISE EXCEPTION 'Имя "%" читается как имя пользователя "%": выберите другое имя', NEW."UNAME", other
      USING ERRCODE = 'unique_violation';
  END IF;
  IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = r)
     AND (public.sf_role_reserved(r) OR NOT public.sf_program_role(r)) THEN
    RAISE EXCEPTION 'Имя "%" уже носит роль сервера: выберите другое имя', NEW."UNAME"
      USING ERRCODE = 'duplicate_object';
  END IF;
  IF public.sf_role_reserved(r) THEN
    RAISE EXCEPTION 'Имя пользователя "%" занято служебной ролью', NEW."UNAME" USING ERRCODE = 'reserved_name';
  END IF;
  RETURN NEW;
END
$$;
DROP TRIGGER IF EXISTS users_name ON users;
CREATE TRIGGER users_name BEFORE INSERT OR UPDATE OF "UNAME" ON users
  FOR EACH ROW EXECUTE FUNCTION sf_users_name();

-- A user an administrator adds or changes gets his role on the spot; a rename renames it (a
-- SCRAM password, the server's default, survives the rename: the user logs in with the password
-- he had, under the new name only); a deleted user's role goes with him. Groups follow
-- "ISADMIN" and "ACTIVE" on every change. Only the program's roles are renamed or dropped, and
-- only while no other user's row still bears the name.
CREATE OR REPLACE FUNCTION sf_users_roles()
  RETURNS trigger
  LANGUAGE plpgsql
  SECURITY DEFINER
  SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
  old_role text;
  new_role text;
BEGIN
  IF TG_OP IN ('DELETE', 'UPDATE') THEN
    old_role := public.sf_user_role_name(OLD."UNAME");
    IF EXISTS (SELECT 1 FROM public.users u WHERE public.sf_user_role_name(u."UNAME") = old_role) THEN
      old_role := NULL;
    END IF;
  END IF;
  IF TG_OP = 'DELETE' THEN
    IF old_role IS NOT NULL THEN
      PERFORM public.sf_user_role_drop(old_role);
    END IF;
    RETURN NULL;
  END IF;
  IF TG_OP = 'UPDATE' THEN
    new_role := public.sf_user_role_name(NEW."UNAME");
    IF old_role <> new_role AND NOT public.sf_role_reserved(old_role) AND public.sf_program_role(old_role) THEN
      IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = new_role) THEN
        RAISE EXCEPTION 'Имя "%" уже носит роль сервера: выберите другое имя', NEW."UNAME"
          USING ERRCODE = 'duplicate_object';
      END IF;
      BEGIN
        EXECUTE format('ALTER ROLE %I RENAME TO %I', old_role, new_role);
      EXCEPTION WHEN feature_not_supported THEN
        RAISE EXCEPTION 'Пользователя "%" нельзя переименовать, пока он работает в программе под этим именем',
          OLD."UNAME" USING ERRCODE = 'object_in_use';
      END;
    END IF;
  END IF;
  PERFORM public.sf_user_role_sync(NEW);
  RETURN NULL;
END
$$;
DROP TRIGGER IF EXISTS users_roles ON users;
CREATE TRIGGER users_roles AFTER INSERT OR DELETE OR UPDATE OF "UNAME", "ISADMIN", "ACTIVE" ON users
  FOR EACH ROW EXECUTE FUNCTION sf_users_roles();

DO $$
DECLARE
  u public.users;
  r text;
BEGIN
  -- Names written before they were trimmed, unless another user's row bears the trimmed one:
  -- such a row is left for an administrator, and the role follows the other row alone.
  UPDATE public.users p SET "UNAME" = sf_user_name(p."UNAME")
   WHERE p."UNAME" <> sf_user_name(p."UNAME")
     AND NOT EXISTS (SELECT 1 FROM public.users q WHERE q."ID" <> p."ID"
                        AND sf_user_role_name(q."UNAME") = sf_user_role_name(p."UNAME"));
  FOR u IN SELECT * FROM public.users p ORDER BY "ID" LOOP
    IF u."UNAME" <> sf_user_name(u."UNAME") THEN
      RAISE WARNING 'Имя "%" носит и другой пользователь: роль сервера следует только за ним', u."UNAME";
      CONTINUE;
    END IF;
    -- A name written before such names were refused stays for an administrator to rename.
    IF sf_user_name_fault(u."UNAME") IS NOT NULL THEN
      RAISE WARNING 'Пользователь % "%": %; переименуйте его', u."ID", u."UNAME", sf_user_name_fault(u."UNAME");
    END IF;
    IF EXISTS (SELECT 1 FROM public.users q WHERE q."ID" <> u."ID"
                  AND sf_user_name_look(q."UNAME") = sf_user_name_look(u."UNAME")) THEN
      RAISE WARNING 'Пользователь % "%": имя читается как имя пользователя "%"; переименуйте одного из них', u."ID", u."UNAME",
        (SELECT q."UNAME" FROM public.users q WHERE q."ID" <> u."ID"
            AND sf_user_name_look(q."UNAME") = sf_user_name_look(u."UNAME") ORDER BY q."ID" LIMIT 1);
    END IF;
    BEGIN
      PERFORM sf_user_role_sync(u);
    EXCEPTION WHEN duplicate_object OR reserved_name THEN
      -- A user whose name a role that is not the program's holds: the load goes on without him.
      RAISE WARNING '%', SQLERRM;
    END;
  END LOOP;
  -- A role left behind by a user deleted before roles followed the users.
  FOR r IN SELECT m.rolname FROM pg_roles m
            WHERE m.rolcanlogin
              AND EXISTS (SELECT 1 FROM pg_auth_members a
                           WHERE a.member = m.oid
                             AND a.roleid IN ('qor_users'::regrole, 'qor_admins'::regrole, 'qor_roles'::regrole))
              AND NOT EXISTS (SELECT 1 FROM public.users p WHERE sf_user_role_name(p."UNAME") = m.rolname) LOOP
    PERFORM sf_user_role_drop(r);
  END LOOP;
END $$;

------------------------------------------------------------------------------------------------
-- The write guard: a statement trigger on every table. TG_ARGV[0] 'admin' marks the tables only
-- administrators write. A write beneath a function that takes a filter condition (a list's
-- select function running the condition the client sent) is refused whoever asks: the
-- condition may read, never change. The call stack is the server's own and cannot be forged.
------------------------------------------------------------------------------------------------
-- Every open savepoint that wrote holds a lock on its transaction id until the transaction ends,
-- in the server's shared lock table, which one session of nested savepoints once filled (every
-- other login failed, "out of shared memory"). The program's statements release their savepoints
-- as they go; past 64 (where the server's per-session cache of them ends and every other session's
-- reads slow down) a program user's write is refused.
-- Counting them reads the whole shared lock table, so a write counts only when the ids might have
-- reached the bound: a temporary sequence of the session, which only the owner reaches, keeps the
-- transaction's start and an upper bound of the ids it holds (the last count, plus one for every
-- write since, as a write adds at most the id of its own savepoint). A transaction with no id yet
-- holds none, but its first write gives an id at once to it and to every savepoint open above
-- the write, however many were opened with no write: so that write counts the savepoints open,
-- by the memory context each keeps (PostgreSQL 15 shows the nesting nowhere else; reading the
-- session's own contexts is granted to the owner by the cluster's closing, and where it is not,
-- that count is none). A sequence the session lost (DISCARD TEMP, the transaction that made it
-- rolled back) is made again, and that write counts.
CREATE OR REPLACE FUNCTION sf_write_guard_ids()
  RETURNS void
  LANGUAGE plpgsql
  SECURITY DEFINER
  SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
  bound CONSTANT bigint := 64;
  -- The transaction's start in microseconds, times 128, plus the bound on the ids held.
  since bigint := (extract(epoch FROM transaction_timestamp()) * 1000000)::bigint;
  mark bigint := -1;
  held bigint := 0;
BEGIN
  IF pg_current_xact_id_if_assigned() IS NULL THEN
    -- Before any id is given: the ids this write gives but its own are the savepoints open.
    IF has_function_privilege('pg_catalog.pg_get_backend_memory_contexts()', 'EXECUTE') THEN
      SELECT count(*) INTO held FROM pg_catalog.pg_get_backend_memory_contexts()
       WHERE name = 'CurTransactionContext';
    END IF;
  ELSE
    IF to_regclass('pg_temp.qor_write_guard_ids') IS NOT NULL THEN
      mark := nextval('pg_temp.qor_write_guard_ids');
      IF mark / 128 = since AND mark % 128 < bound THEN
        RETURN;
      END IF;
    END IF;
    SELECT count(*) INTO held FROM pg_catalog.pg_locks
     WHERE pid = pg_backend_pid() AND locktype = 'transactionid';
  END IF;
  IF held >= bound THEN
    RAISE EXCEPTION 'Слишком много открытых точек сохранения с изменениями в одной транзакции (не более 64): сохраните или отмените изменения'
      USING ERRCODE = 'program_limit_exceeded';
  END IF;
  IF to_regclass('pg_temp.qor_write_guard_ids') IS NULL THEN
    CREATE TEMPORARY SEQUENCE qor_write_guard_ids AS bigint MINVALUE -1;
  END IF;
  PERFORM setval('pg_temp.qor_write_guard_ids', since * 128 + held);
END
$$;

CREATE OR REPLACE FUNCTION sf_write_guard()
  RETURNS trigger
  LANGUAGE plpgsql
  SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
  stack text;
BEGIN
  -- A function compiled under a search path without "public" (its own pinned one, or the
  -- caller's) is named schema-qualified in the stack.
  GET DIAGNOSTICS stack = PG_CONTEXT;
  IF EXISTS (
      SELECT 1
        FROM regexp_matches(stack, 'function (?:public\.)?([A-Za-z_0-9]+)\(([^)]*)\)', 'g') AS m,
             pg_proc p
       WHERE p.oid = to_regprocedure('public.' || m[1] || '(' || m[2] || ')')
         AND 'filter' = ANY (p.proargnames)) THEN
    RAISE EXCEPTION 'Условие отбора не может изменять данные (%)', TG_TABLE_NAME
      USING ERRCODE = 'read_only_sql_transaction';
  END IF;
  IF public.sf_is_owner() THEN
    RETURN NULL;
  END IF;
  PERFORM public.sf_write_guard_ids();
  IF TG_ARGV[0] = 'admin' THEN
    -- A user's own password change is the one write of "users" that is not an administrator's.
    IF public.sf_is_admin()
       OR (TG_TABLE_NAME = 'users' AND TG_OP = 'UPDATE'
           AND stack ~ 'function (public\.)?sp_changepassword\(') THEN
      RETURN NULL;
    END IF;
    RAISE EXCEPTION 'Недостаточно прав: изменять "%" может только администратор', TG_TABLE_NAME
      USING ERRCODE = 'insufficient_privilege';
  END IF;
  IF NOT pg_has_role(session_user, 'qor_users', 'MEMBER') THEN
    RAISE EXCEPTION 'Недостаточно прав: % не пользователь программы', session_user
      USING ERRCODE = 'insufficient_privilege';
  END IF;
  RETURN NULL;
END
$$;

DO $$
DECLARE
  t record;
  admin_tables text[] := ARRAY['aliases', 'lists', 'listfld', 'scripts', 'users', 'usermenu'];
BEGIN
  FOR t IN
    SELECT c.relname FROM pg_class c
     WHERE c.relnamespace = 'public'::regnamespace AND c.relkind IN ('r', 'p')
       AND c.relowner = (SELECT oid FROM pg_roles WHERE rolname = current_user)
  LOOP
    EXECUTE format('DROP TRIGGER IF EXISTS zz_write_guard ON %I', t.relname);
    EXECUTE format('CREATE TRIGGER zz_write_guard BEFORE INSERT OR UPDATE OR DELETE OR TRUNCATE'
                   ' ON %I FOR EACH STATEMENT EXECUTE FUNCTION sf_write_guard(%L)', t.relname,
                   CASE WHEN t.relname = ANY (admin_tables) THEN 'admin' ELSE 'data' END);
    -- Tables: read by program users (never "users"), written by nobody but the owner and the
    -- owner's procedures; the administrators' tables also by administrators.
    EXECUTE format('REVOKE ALL ON %I FROM PUBLIC, qor_users, qor_admins', t.relname);
    IF t.relname <> 'users' THEN
      EXECUTE format('GRANT SELECT ON %I TO qor_users', t.relname);
    END IF;
    IF t.relname = ANY (admin_tables) THEN
      EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE ON %I TO qor_admins', t.relname);
    END IF;
  END LOOP;
END $$;
-- The settings the program reads before the login procedure runs.
GRANT SELECT ON aliases, lists_v, listfld_v, scripts_v, vallist TO qor_users;
REVOKE ALL ON lists_v, listfld_v, scripts_v FROM PUBLIC;
-- The counters' last numbers (a grid setup's number is one they handed out); the sequences
-- themselves are drawn only through sf_counter and the procedures.
DO $$ BEGIN PERFORM sf_counters_view(); END $$;

------------------------------------------------------------------------------------------------
-- Functions: program users execute them, nobody else. A function that writes runs as the owner
-- with a fixed search path; one that reads (a list's select function, a check) runs with the
-- caller's rights. A writer is a function that is not declared STABLE or IMMUTABLE and takes
-- no filter condition; one that runs as the owner already keeps the search path it pinned.
------------------------------------------------------------------------------------------------
DO $$
DECLARE
  f record;
BEGIN
  FOR f IN
    SELECT p.oid::regprocedure AS sig, p.provolatile, p.prorettype,
           'filter' = ANY (coalesce(p.proargnames, '{}')) AS reader, p.prosecdef
      FROM pg_proc p
     WHERE p.pronamespace = 'public'::regnamespace
       AND p.proowner = (SELECT oid FROM pg_roles WHERE rolname = current_user)
       AND NOT EXISTS (SELECT 1 FROM pg_depend d
                        WHERE d.classid = 'pg_proc'::regclass AND d.objid = p.oid
                          AND d.deptype = 'e')
  LOOP
    EXECUTE format('REVOKE ALL ON FUNCTION %s FROM PUBLIC, qor_users', f.sig);
    -- Helpers: called by the procedures (as the owner), never by a program role.
    IF f.sig::text ~ '^(sf_(user_role_sync|user_role_drop|users_roles|role_member|items_keep_contents|gridsetup_own|users_name|files_room|sequence_floor|sequence_next|sequence_lock_key|counter_issued|read_committed|next|new_item_id|counter_draw|counter_floor|counters_view|regnum_floor|regnum_draw)|fp_clients_write)\(' THEN
      IF f.provolatile = 'v' AND f.prorettype <> 'trigger'::regtype AND NOT f.prosecdef THEN
        EXECUTE format('ALTER FUNCTION %s SET search_path = public, pg_temp', f.sig);
      END IF;
      CONTINUE;
    END IF;
    EXECUTE format('GRANT EXECUTE ON FUNCTION %s TO qor_users', f.sig);
    IF f.provolatile = 'v' AND f.prorettype <> 'trigger'::regtype AND NOT f.reader
       AND NOT f.prosecdef THEN
      EXECUTE format('ALTER FUNCTION %s SECURITY DEFINER SET search_path = public, pg_temp', f.sig);
    END IF;
  END LOOP;
END $$;
-- The login procedure: every role that connects calls it before it is known to be a user.
GRANT EXECUTE ON FUNCTION xp_user(text, text, integer, text) TO PUBLIC;

------------------------------------------------------------------------------------------------
-- Grid setups: the program rewrites a setup's conditions by deleting them with plain statements
-- ("Delete From Codes where TYPEID <> -42 and ID = :ID", "Delete From Numbers where ID = :ID"),
-- the same text for every server. Program users may delete exactly those rows: the conditions of
-- an existing setup, never its list row (-42), never another row of these tables.
------------------------------------------------------------------------------------------------
CREATE OR REPLACE FUNCTION sf_is_gridsetup(p_id bigint)
  RETURNS boolean LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT EXISTS (SELECT 1 FROM codes WHERE id = p_id AND typeid = -42)
     AND (sf_access_admin()
          OR coalesce((SELECT o.uid FROM gridsetupowners o WHERE o.id = p_id), sf_access_uid()) = sf_access_uid())
$$;
REVOKE ALL ON FUNCTION sf_is_gridsetup(bigint) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION sf_is_gridsetup(bigint) TO qor_users;
ALTER TABLE codes ENABLE ROW LEVEL SECURITY;
ALTER TABLE numbers ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS codes_read ON codes;
CREATE POLICY codes_read ON codes FOR SELECT USING (true);
DROP POLICY IF EXISTS numbers_read ON numbers;
CREATE POLICY numbers_read ON numbers FOR SELECT USING (true);
DROP POLICY IF EXISTS codes_setup_conditions ON codes;
CREATE POLICY codes_setup_conditions ON codes FOR DELETE TO qor_users
  USING (typeid <> -42 AND sf_is_gridsetup(id));
DROP POLICY IF EXISTS numbers_setup_conditions ON numbers;
CREATE POLICY numbers_setup_conditions ON numbers FOR DELETE TO qor_users USING (sf_is_gridsetup(id));
GRANT DELETE ON codes, numbers TO qor_users;

-- Named values: the program deletes a row with a plain statement ("delete from vallist where
-- ROOTID = :OLD_ROOTID"); a program user deletes his own values only, so that he can make room
-- under their bound. The organisation's go by the owner's hand.
DROP POLICY IF EXISTS vallist_delete_own ON vallist;
CREATE POLICY vallist_delete_own ON vallist FOR DELETE TO qor_users
  USING (EXISTS (SELECT 1 FROM vallist_owners o WHERE o.rootid = vallist."ROOTID" AND o.uid = sf_access_uid()));
GRANT DELETE ON vallist TO qor_users;

-- A cluster whose superuser has not let the owner bound the program roles' temporary files.
DO $$
BEGIN
  IF NOT has_parameter_privilege('temp_file_limit', 'SET') THEN
    RAISE WARNING 'Временные файлы программных ролей не ограничены: владельцу не дано право SET ON PARAMETER temp_file_limit (закройте кластер, close_cluster в scripts/pg-common.sh)';
  END IF;
END $$;

-- A routine that writes, locks, stores or notifies, or a language, still open to program roles
-- and not kept by the list: the cluster's superuser has not closed it (close_cluster in
-- scripts/pg-common.sh), which the load, as the owner, cannot.
DO $$
DECLARE
  what text;
BEGIN
  SELECT string_agg(x, ', ' ORDER BY x) INTO what FROM (
    SELECT DISTINCT n.nspname || '.' || p.proname AS x
      FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
     WHERE has_function_privilege('qor_users', p.oid, 'EXECUTE') AND n.nspname NOT LIKE 'pg\_temp\_%'
       AND pg_temp.unlisted_routine(p.oid)
    UNION
    SELECT 'language ' || l.lanname FROM pg_language l
     WHERE has_language_privilege('qor_users', l.oid, 'USAGE') AND pg_temp.unlisted_language(l.oid)) u;
  IF what IS NOT NULL THEN
    RAISE WARNING 'Программным ролям открыто то, чего нет в demo/allowed.sql (закройте кластер, close_cluster в scripts/pg-common.sh): %', what;
  END IF;
END $$;

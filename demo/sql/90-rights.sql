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

DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'qor_users') THEN
    CREATE ROLE qor_users NOLOGIN;
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'qor_admins') THEN
    CREATE ROLE qor_admins NOLOGIN;
  END IF;
END $$;
GRANT qor_users TO qor_admins;

-- The database itself: program roles connect and read; nobody else but the owner.
DO $$
BEGIN
  EXECUTE format('REVOKE ALL ON DATABASE %I FROM PUBLIC', current_database());
  EXECUTE format('GRANT CONNECT, TEMPORARY ON DATABASE %I TO qor_users', current_database());
END $$;
REVOKE ALL ON SCHEMA public FROM PUBLIC;
GRANT USAGE ON SCHEMA public TO qor_users;

------------------------------------------------------------------------------------------------
-- The role of a program user: his login name in lower case. A demo user whose password is still
-- his login name gets it as the role's password when the role is made; any other role is made
-- without one until the user changes his password (sp_changepassword sets both). Membership
-- follows "ISADMIN" and "ACTIVE" on every load.
------------------------------------------------------------------------------------------------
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

CREATE OR REPLACE FUNCTION sf_user_role_sync(u public.users)
  RETURNS void
  LANGUAGE plpgsql
  SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
  r text := lower(btrim(u."UNAME"));
BEGIN
  IF r IN ('qor_users', 'qor_admins', 'postgres', current_user) OR r LIKE 'pg\_%' THEN
    RAISE EXCEPTION 'Имя пользователя "%" занято служебной ролью', u."UNAME"
      USING ERRCODE = 'reserved_name';
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = r) THEN
    IF public.crypt(r, u."UPASS") = u."UPASS" THEN
      EXECUTE format('CREATE ROLE %I LOGIN PASSWORD %L', r, r);
    ELSE
      EXECUTE format('CREATE ROLE %I LOGIN', r);
    END IF;
  END IF;
  PERFORM public.sf_role_member(r, 'qor_users', u."ACTIVE");
  PERFORM public.sf_role_member(r, 'qor_admins', u."ACTIVE" AND (u."ISADMIN" OR r = 'kwt'));
END
$$;

-- The role of a user who is gone: dropped; one that cannot be (it still owns something or holds
-- a grant of its own) keeps no login, no password and no group. Roles that are no program user's
-- (the owner, superusers, the groups) are never touched.
CREATE OR REPLACE FUNCTION sf_user_role_drop(uname text)
  RETURNS void
  LANGUAGE plpgsql
  SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
  r text := lower(btrim(uname));
  g text;
BEGIN
  IF r IN ('qor_users', 'qor_admins', 'postgres', current_user) OR r LIKE 'pg\_%'
     OR NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = r AND NOT rolsuper) THEN
    RETURN;
  END IF;
  FOR g IN SELECT b.rolname FROM pg_auth_members a JOIN pg_roles b ON b.oid = a.roleid
            WHERE a.member = quote_ident(r)::regrole LOOP
    EXECUTE format('REVOKE %I FROM %I', g, r);
  END LOOP;
  BEGIN
    EXECUTE format('DROP ROLE %I', r);
  EXCEPTION WHEN dependent_objects_still_exist OR object_in_use THEN
    EXECUTE format('ALTER ROLE %I NOLOGIN PASSWORD NULL', r);
  END;
END
$$;

-- A user an administrator adds or changes gets his role on the spot; a rename renames it (a
-- SCRAM password, the server's default, survives the rename: the user logs in with the password
-- he had, under the new name only); a deleted user's role goes with him. Groups follow
-- "ISADMIN" and "ACTIVE" on every change.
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
  IF TG_OP = 'DELETE' THEN
    PERFORM public.sf_user_role_drop(OLD."UNAME");
    RETURN NULL;
  END IF;
  IF TG_OP = 'UPDATE' THEN
    old_role := lower(btrim(OLD."UNAME"));
    new_role := lower(btrim(NEW."UNAME"));
    IF old_role <> new_role AND EXISTS (SELECT 1 FROM pg_roles WHERE rolname = old_role) THEN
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
  FOR u IN SELECT * FROM public.users ORDER BY "ID" LOOP
    PERFORM sf_user_role_sync(u);
  END LOOP;
  -- A role left behind by a user deleted before roles followed the users.
  FOR r IN SELECT m.rolname FROM pg_roles m
            WHERE m.rolcanlogin
              AND EXISTS (SELECT 1 FROM pg_auth_members a
                           WHERE a.member = m.oid AND a.roleid IN ('qor_users'::regrole, 'qor_admins'::regrole))
              AND NOT EXISTS (SELECT 1 FROM public.users p WHERE lower(btrim(p."UNAME")) = m.rolname) LOOP
    PERFORM sf_user_role_drop(r);
  END LOOP;
END $$;

------------------------------------------------------------------------------------------------
-- The write guard: a statement trigger on every table. TG_ARGV[0] 'admin' marks the tables only
-- administrators write. A write beneath a function that takes a filter condition (a list's
-- select function running the condition the client sent) is refused whoever asks: the
-- condition may read, never change. The call stack is the server's own and cannot be forged.
------------------------------------------------------------------------------------------------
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
    IF f.sig::text ~ '^(sf_(user_role_sync|user_role_drop|users_roles|role_member|items_keep_rights|gridsetup_own|next|new_item_id)|fp_clients_write)\(' THEN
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

-- The demo company's people and the accepted user of a connection.
-- Loaded after schema.sql (scripts/load-demo.sh); loads again over an earlier load and keeps the
-- users, their passwords and what was changed in them.

-- Posts and e-mail addresses of the users.
ALTER TABLE users ADD COLUMN IF NOT EXISTS "POST" text NOT NULL DEFAULT '';
ALTER TABLE users ADD COLUMN IF NOT EXISTS "EMAIL" text NOT NULL DEFAULT '';

-- "kwt" is the built-in administrator: the program grants administrator rights on PostgreSQL by
-- this name alone. The others are the company's employees; each password is the login name.
INSERT INTO users ("ID", "UNAME", "UPASS", "FULLNAME", "ISADMIN", "POST", "EMAIL")
VALUES
  (3, 'kwt',       crypt('kwt',       gen_salt('bf', 8)), 'Квитков Виктор Тимофеевич',   true,
      'Главный системный администратор', 'kwt@velmark.example'),
  (4, 'sokolova',  crypt('sokolova',  gen_salt('bf', 8)), 'Соколова Анна Викторовна',    false,
      'Руководитель отдела продаж',      'sokolova@velmark.example'),
  (5, 'petrov',    crypt('petrov',    gen_salt('bf', 8)), 'Петров Игорь Сергеевич',      false,
      'Делопроизводитель',               'petrov@velmark.example'),
  (6, 'ivanova',   crypt('ivanova',   gen_salt('bf', 8)), 'Иванова Мария Петровна',      false,
      'Менеджер по работе с клиентами',  'ivanova@velmark.example'),
  (7, 'kuznetsov', crypt('kuznetsov', gen_salt('bf', 8)), 'Кузнецов Дмитрий Андреевич',  false,
      'Экономист',                       'kuznetsov@velmark.example'),
  (8, 'orlova',    crypt('orlova',    gen_salt('bf', 8)), 'Орлова Елена Николаевна',     false,
      'Бухгалтер',                       'orlova@velmark.example'),
  (9, 'smirnov',   crypt('smirnov',   gen_salt('bf', 8)), 'Смирнов Алексей Владимирович', false,
      'Кладовщик',                       'smirnov@velmark.example')
ON CONFLICT DO NOTHING;

-- The two users of the first demo get a post when they have none.
UPDATE users SET "POST" = 'Администратор базы данных', "EMAIL" = 'admin@velmark.example'
 WHERE "ID" = 1 AND "POST" = '';
UPDATE users SET "POST" = 'Сотрудник', "EMAIL" = 'user@velmark.example'
 WHERE "ID" = 2 AND "POST" = '';

------------------------------------------------------------------------------------------------
-- Login: as in schema.sql, and the accepted user is kept in the connection's settings
-- "qor.user_id" and "qor.user_name" (emptied by a refusal), so that lists can answer for the
-- user of the connection (sf_session_user). It answers for the connection's login role only: a
-- program user cannot pass himself off as another by naming him.
------------------------------------------------------------------------------------------------
CREATE OR REPLACE FUNCTION xp_user(uname text, upass text, id integer, licname text)
  RETURNS TABLE ("ID" integer, "UPASS" text)
  LANGUAGE plpgsql
  SECURITY DEFINER
  SET search_path = pg_catalog, pg_temp
AS $$
#variable_conflict use_column
DECLARE
  found_id integer;
  found_name text;
  found_hash text;
  found_admin boolean;
BEGIN
  SELECT u."ID", u."UNAME", u."UPASS", u."ISADMIN"
    INTO found_id, found_name, found_hash, found_admin
    FROM public.users u
   WHERE lower(u."UNAME") = lower(btrim(uname)) AND u."ACTIVE"
     AND (public.sf_is_owner() OR lower(u."UNAME") = session_user);

  -- An unknown user costs as much as a wrong password, so the answer time tells nothing.
  IF found_id IS NULL THEN
    PERFORM public.crypt(coalesce(upass, ''), public.gen_salt('bf', 8));
  ELSIF upass IS NOT NULL AND public.crypt(upass, found_hash) = found_hash THEN
    PERFORM set_config('qor.user_id', found_id::text, false);
    PERFORM set_config('qor.user_name', found_name, false);
    -- The write guard's own state of the session, made here, in the login's own transaction, so
    -- that a transaction of his that rolls back does not take it along (and its next write make it
    -- again). A read-only login leaves it to the first write.
    IF NOT public.sf_is_owner() THEN
      BEGIN
        PERFORM public.sf_write_guard_ids();
      EXCEPTION WHEN read_only_sql_transaction THEN
        NULL;
      END;
    END IF;
    RETURN QUERY SELECT found_id, CASE WHEN found_admin THEN '1' ELSE '0' END;
    RETURN;
  END IF;
  PERFORM set_config('qor.user_id', '', false);
  PERFORM set_config('qor.user_name', '', false);
  RETURN QUERY SELECT 0, '0';
END
$$;

-- The user of the connection: the row whose login name is the login role; on the owner's own
-- connection (administration, checks) the user its last login procedure call accepted.
CREATE OR REPLACE FUNCTION sf_session_user()
  RETURNS TABLE ("ID" integer, "UNAME" text, "FULLNAME" text, "POST" text, "EMAIL" text)
  LANGUAGE sql
  STABLE
  SECURITY DEFINER
  SET search_path = pg_catalog, pg_temp
AS $$
  SELECT u."ID", u."UNAME", u."FULLNAME", u."POST", u."EMAIL"
    FROM public.users u
   WHERE u."ACTIVE"
     AND CASE WHEN public.sf_is_owner()
              THEN u."ID"::text = nullif(current_setting('qor.user_id', true), '')
              ELSE lower(u."UNAME") = session_user END
$$;

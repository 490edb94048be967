-- The session date ("сеанс"): the working date each program user keeps on the server. The list
-- answers one row for the connection's user (SPDATE NULL meaning today); the modify procedure
-- stores it in that user's own row only. Loads again over an earlier load.

SET client_min_messages = warning;

CREATE TABLE IF NOT EXISTS sessiondates (
  userid integer PRIMARY KEY REFERENCES users ("ID") ON DELETE CASCADE,
  spdate date
);

-- A user's working date is his own: program roles read their own row only (the list reads it as
-- the owner).
ALTER TABLE sessiondates ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS sessiondates_own ON sessiondates;
CREATE POLICY sessiondates_own ON sessiondates FOR SELECT
  USING (public.sf_is_admin() OR userid = (SELECT u."ID" FROM public.sf_session_user() u));

------------------------------------------------------------------------------------------------
-- The list: always one row, so the calendar always has a record to edit; for a role that is no
-- program user ("USERID" NULL) the date stays NULL and the modify procedure refuses. An editable
-- list names all three statements: inserting stores the date as modifying does, deleting clears it.
------------------------------------------------------------------------------------------------
DROP FUNCTION IF EXISTS fp_session();
CREATE FUNCTION fp_session()
  RETURNS TABLE ("USERID" integer, "SPDATE" date)
  LANGUAGE sql
  STABLE
  SECURITY DEFINER
  SET search_path = pg_catalog, pg_temp
AS $$
  SELECT u."ID", s.spdate
    FROM (SELECT 1) AS one
    LEFT JOIN public.sf_session_user() u ON true
    LEFT JOIN public.sessiondates s ON s.userid = u."ID"
$$;

DROP FUNCTION IF EXISTS fp_session_u(date);
CREATE FUNCTION fp_session_u(new_spdate date)
  RETURNS TABLE ("USERID" integer, "SPDATE" date)
  LANGUAGE plpgsql
  SECURITY DEFINER
  SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
  uid integer := (SELECT u."ID" FROM public.sf_session_user() u);
BEGIN
  IF uid IS NULL THEN
    RAISE EXCEPTION 'Рабочую дату хранит только пользователь программы (%)', session_user
      USING ERRCODE = 'insufficient_privilege';
  END IF;
  RETURN QUERY INSERT INTO public.sessiondates AS x (userid, spdate) VALUES (uid, new_spdate)
               ON CONFLICT (userid) DO UPDATE SET spdate = EXCLUDED.spdate
               RETURNING x.userid, x.spdate;
END
$$;

DELETE FROM listfld WHERE "ROOTID" = 'сеанс';
DELETE FROM lists WHERE "ROOTID" = 'сеанс';
INSERT INTO lists ("ROOTID", "NAME", "COMPONENTNAME", "ALIASID", "TABLENAME", "TTLALIASES",
                   "PRIMARYFIELDS", "INSERTSQL", "MODIFYSQL", "DELETESQL")
VALUES
  ('сеанс', 'Сеанс', 'SessionList', 'QOR', 'FP_SESSION', '', 'USERID',
   'EXEC FP_SESSION_U :2', 'EXEC FP_SESSION_U :2', 'EXEC FP_SESSION_U NULL');

INSERT INTO listfld ("ROOTID", "FIELDNAME", "INDEX", "TAG", "NAME", "DISPLAYWIDTH", "VISIBLE",
                     "SEARCH", "REQUIRED", "CUSTOMFIELD", "PARAMNAME", "LINKLISTID", "LOOKUPKEYFIELDS",
                     "SELFFIELDNAME", "HINT", "DISPLAYFORMAT", "EDITFORMAT")
VALUES
  ('сеанс', 'USERID', 0, 1, 'Пользователь', 6, false, false, false, false, '', '', '', '', '', '', ''),
  ('сеанс', 'SPDATE', 1, 2, 'Рабочая дата', 10, true, false, false, false, '', '', '', '', '', '', '');

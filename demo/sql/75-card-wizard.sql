-- What the document card wizard needs of the workflow beyond its lists: an answer's post hands the
-- card the state it leads to, the letters of "письмо" are a list the card can append to, the
-- default recipients are named only by who may name them, and every kind's letter template uses
-- each marker of the letter builder, stored compressed. Loaded after 70-cards.sql, whose workflow
-- these functions complete; it can be loaded again (functions replaced, a template a user changed
-- kept).
--
-- Writes run as the owner with a pinned search_path, check the caller and refuse in Russian; a
-- modify or delete of a row changed since it was read is refused (sf_row_unchanged,
-- sf_refuse_if_present).

------------------------------------------------------------------------------------------------
-- "карточка_резолюции" modify: the row answers the state the new answer leads to (the card asks
-- for the transition from it) and keeps the stored answer EVTID the card read, so that a refused
-- transition can give the former answer back.
------------------------------------------------------------------------------------------------
DROP FUNCTION IF EXISTS fp_card_resolutions_u(integer, integer, date, integer, date);
CREATE FUNCTION fp_card_resolutions_u(old_id integer, new_etypeid integer, new_adate date,
    old_etypeid integer DEFAULT NULL, old_adate date DEFAULT NULL)
  RETURNS TABLE ("ID" integer, "ADATE" date, "NEXTSTATE" integer, "NEXTSTATENAME" text)
  LANGUAGE plpgsql
  SECURITY DEFINER
  SET search_path = public, pg_temp
AS $$
DECLARE
  me integer := sf_card_caller('отвечать на резолюцию');
  x resolutions;
  cur docstates;
BEGIN
  SELECT * INTO x FROM resolutions r WHERE r.id = old_id;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'Резолюция % не найдена', old_id USING ERRCODE = 'no_data_found';
  END IF;
  IF x.typeid IS DISTINCT FROM me AND NOT sf_is_admin() THEN
    RAISE EXCEPTION 'Недостаточно прав: отвечать на резолюцию может только её получатель'
      USING ERRCODE = 'insufficient_privilege';
  END IF;
  cur := sf_card_current(x.stateid);
  -- The rights entries decide who answers (demo/sql/80-access.sql), as in the card's first form;
  -- an answer moves the document on, so it changes the document too.
  PERFORM sf_access_check(cur.docid, 11);
  PERFORM sf_access_check(cur.docid, 2);
  IF new_etypeid IS NOT NULL AND NOT EXISTS (
       SELECT 1 FROM doctypeflow f JOIN documents d ON d.doctypeid = f.doctypeid
        WHERE d.id = cur.docid AND f.stateid = cur.typeid AND f.eventid = new_etypeid) THEN
    RAISE EXCEPTION 'Ответ «%» в состоянии «%» не предусмотрен',
      coalesce((SELECT ev.name FROM events ev WHERE ev.id = new_etypeid), new_etypeid::text),
      (SELECT st.name FROM states st WHERE st.id = cur.typeid) USING ERRCODE = 'check_violation';
  END IF;
  RETURN QUERY
    WITH u AS (
      UPDATE resolutions AS r
         SET evtid = new_etypeid,
             adate = CASE WHEN new_etypeid IS NULL THEN NULL ELSE coalesce(new_adate, current_date) END,
             -- The answer names who gave it: an administrator's answer in the recipient's place is his.
             answeredby = CASE WHEN new_etypeid IS NOT NULL THEN sf_access_uid() END
       WHERE r.id = old_id
         AND sf_row_unchanged(to_jsonb(r), jsonb_build_object('evtid', old_etypeid, 'adate', old_adate))
      RETURNING r.id, r.adate, r.evtid)
    SELECT u.id, u.adate, coalesce(ev.stateid, 0), coalesce(ns.name, '')
      FROM u LEFT JOIN events ev ON ev.id = u.evtid LEFT JOIN states ns ON ns.id = ev.stateid;
  IF NOT FOUND THEN
    PERFORM sf_refuse_if_present('resolutions', 'id', old_id);
  END IF;
END
$$;

------------------------------------------------------------------------------------------------
-- "карточка_резолюции_с": the recipients of the next resolutions (ID: the state row): the named
-- ones, then one proposal (ID 0) per answer the state allows, to the kind's default recipient.
-- DA, EA, IA: what the caller may do with the row (his own rows; proposals only become rows).
-- The proposals stay with a state once it ended (they can no longer become rows: IA 0), so that the letters written as the document leaves the state reach the recipients
-- it proposed and offer its answers.
------------------------------------------------------------------------------------------------
DROP FUNCTION IF EXISTS fp_card_nextres(integer, integer, text, text);
CREATE FUNCTION fp_card_nextres(id integer, folderbaseid integer, filter text, ord text)
  RETURNS TABLE ("ID" integer, "STATEID" integer, "SENDER" integer, "TYPEID" integer, "RECIPIENT" text,
                 "JOBNAME" text, "EMAIL" text, "NEWSTATE" integer, "NEWSTATENAME" text, "Name1" text,
                 "Name2" text, "Name3" text, "EVTID" integer, "STATETYPEID" integer, "DOCTYPEID" integer,
                 "TEXT" text, "DA" integer, "EA" integer, "IA" integer)
  LANGUAGE plpgsql
  STABLE
  SECURITY INVOKER
AS $$
DECLARE
  me integer := sf_card_employee();
  admin boolean := sf_is_admin();
  q text := 'SELECT r.id, r.stateid, r.sender, r.typeid, r.recipient, r.jobname, r.email, r.newstate, r.newstatename,'
            ' r.name1, r.name2, r.name3, r.evtid, r.statetypeid, r.doctypeid, r.text, r.da, r.ea, r.ia'
            ' FROM (SELECT n.id, n.stateid, n.sender, n.typeid, e.fullname AS recipient,'
            '              coalesce((SELECT ev.name FROM public.events ev WHERE ev.stateid = n.newstate ORDER BY ev.id LIMIT 1), '''')'
            '                || '' — '' || e.post AS jobname,'
            '              e.email, n.newstate, ns.name AS newstatename, split_part(e.fullname, '' '', 1) AS name1,'
            '              split_part(e.fullname, '' '', 2) AS name2, split_part(e.fullname, '' '', 3) AS name3,'
            '              (SELECT ev.id FROM public.events ev WHERE ev.stateid = n.newstate ORDER BY ev.id LIMIT 1) AS evtid,'
            '              s.typeid AS statetypeid, d.doctypeid, n.text,'
            '              CASE WHEN $2 OR n.sender = $3 THEN 1 ELSE 0 END AS da,'
            '              CASE WHEN $2 OR n.sender = $3 THEN 1 ELSE 0 END AS ea, 1 AS ia, 0 AS k'
            '         FROM public.nextresolutions n JOIN public.docstates s ON s.id = n.stateid'
            '         JOIN public.documents d ON d.id = s.docid JOIN public.employees e ON e.id = n.typeid'
            '         JOIN public.states ns ON ns.id = n.newstate WHERE n.stateid = $1'
            '       UNION ALL'
            '       SELECT 0, s.id, NULL, f.recipient, e.fullname, ev.name || '' — '' || e.post, e.email, ev.stateid,'
            '              ns.name, split_part(e.fullname, '' '', 1), split_part(e.fullname, '' '', 2),'
            '              split_part(e.fullname, '' '', 3), ev.id, s.typeid, d.doctypeid, '''', 0, 0,'
            '              CASE WHEN s.enddate IS NULL THEN 1 ELSE 0 END, 1'
            '         FROM public.docstates s JOIN public.documents d ON d.id = s.docid'
            '         JOIN public.doctypeflow f ON f.doctypeid = d.doctypeid AND f.stateid = s.typeid'
            '         JOIN public.events ev ON ev.id = f.eventid JOIN public.states ns ON ns.id = ev.stateid'
            '         JOIN public.employees e ON e.id = f.recipient'
            '        WHERE s.id = $1) AS r';
  order_by text := sf_order_clause(ord, ARRAY['id', 'stateid', 'sender', 'typeid', 'recipient', 'jobname', 'email',
                                              'newstate', 'newstatename', 'name1', 'name2', 'name3', 'evtid',
                                              'statetypeid', 'doctypeid', 'text', 'da', 'ea', 'ia']);
BEGIN
  IF coalesce(btrim(filter), '') <> '' THEN
    q := q || E' WHERE (\n' || sf_filter_checked(filter) || E'\n)';
  END IF;
  q := q || ' ORDER BY ' || concat_ws(', ', order_by, 'r.k, r.newstate, r.id');
  RETURN QUERY EXECUTE q USING fp_card_nextres.id, admin, me;
END
$$;

------------------------------------------------------------------------------------------------
-- "письмо": a letter once written stays as written; only an administrator corrects or removes one
-- (a list the card appends to carries all three statements).
------------------------------------------------------------------------------------------------
DROP FUNCTION IF EXISTS fp_letters_u(integer, text, text, text, text);
CREATE FUNCTION fp_letters_u(old_id integer, new_recipient text, new_lettertext text,
    old_recipient text DEFAULT NULL, old_lettertext text DEFAULT NULL)
  RETURNS SETOF integer
  LANGUAGE plpgsql
  SECURITY DEFINER
  SET search_path = public, pg_temp
AS $$
BEGIN
  IF NOT sf_is_admin() THEN
    RAISE EXCEPTION 'Недостаточно прав: написанное извещение исправляет только администратор'
      USING ERRCODE = 'insufficient_privilege';
  END IF;
  IF coalesce(btrim(new_recipient), '') = '' THEN
    RAISE EXCEPTION 'Не задано: Адрес получателя' USING ERRCODE = 'not_null_violation';
  END IF;
  -- A corrected letter is the corrector's: it no longer names the one who wrote it first.
  RETURN QUERY UPDATE letters AS x SET recipient = btrim(new_recipient), lettertext = coalesce(new_lettertext, ''),
                                       sender = sf_card_employee()
                WHERE x.id = old_id
                  AND sf_row_unchanged(to_jsonb(x), jsonb_build_object('recipient', old_recipient,
                                                                      'lettertext', old_lettertext))
                RETURNING x.id;
  IF NOT FOUND THEN
    PERFORM sf_refuse_if_present('letters', 'id', old_id);
    RAISE EXCEPTION 'Извещение % не найдено', old_id USING ERRCODE = 'no_data_found';
  END IF;
END
$$;

DROP FUNCTION IF EXISTS fp_letters_d(integer, text, text);
CREATE FUNCTION fp_letters_d(old_id integer, old_recipient text DEFAULT NULL, old_lettertext text DEFAULT NULL)
  RETURNS SETOF integer
  LANGUAGE plpgsql
  SECURITY DEFINER
  SET search_path = public, pg_temp
AS $$
BEGIN
  IF NOT sf_is_admin() THEN
    RAISE EXCEPTION 'Недостаточно прав: удалить извещение может только администратор'
      USING ERRCODE = 'insufficient_privilege';
  END IF;
  RETURN QUERY DELETE FROM letters AS x
                WHERE x.id = old_id
                  AND sf_row_unchanged(to_jsonb(x), jsonb_build_object('recipient', old_recipient,
                                                                      'lettertext', old_lettertext))
                RETURNING x.id;
  IF NOT FOUND THEN
    PERFORM sf_refuse_if_present('letters', 'id', old_id);
  END IF;
END
$$;

UPDATE lists SET "MODIFYSQL" = 'EXEC FP_LETTERS_U :-1, :2, :3, :-2, :-3', "DELETESQL" = 'EXEC FP_LETTERS_D :-1, :-2, :-3'
 WHERE "ROOTID" = 'письмо';

------------------------------------------------------------------------------------------------
-- FP_CARDEVENTS_CREATE: the default recipients become named ones only where recipients are chosen,
-- by a recipient of the state's resolutions (or an administrator), with the document's "Изменение"
-- (sf_card_names_recipients, as for the named ones of fp_card_nextres_i/_u/_d).
------------------------------------------------------------------------------------------------
DROP FUNCTION IF EXISTS fp_cardevents_create(integer, integer, integer);
CREATE FUNCTION fp_cardevents_create(baseid integer, statetypeid integer, doctypeid integer)
  RETURNS TABLE ("CNT" integer)
  LANGUAGE plpgsql
  SECURITY DEFINER
  SET search_path = public, pg_temp
AS $$
DECLARE
  me integer := sf_card_sender('называть получателей резолюций');
  cur docstates := sf_card_current(baseid);
  n integer;
BEGIN
  PERFORM sf_card_names_recipients(cur, me);
  INSERT INTO nextresolutions (id, stateid, newstate, sender, typeid, text)
  SELECT sf_next(62), cur.id, ev.stateid, me, f.recipient, ''
    FROM documents d JOIN doctypeflow f ON f.doctypeid = d.doctypeid AND f.stateid = cur.typeid
    JOIN events ev ON ev.id = f.eventid
   WHERE d.id = cur.docid
     AND NOT EXISTS (SELECT 1 FROM nextresolutions x
                      WHERE x.stateid = cur.id AND x.newstate = ev.stateid AND x.typeid = f.recipient);
  GET DIAGNOSTICS n = ROW_COUNT;
  RETURN QUERY SELECT n;
END
$$;

------------------------------------------------------------------------------------------------
-- The letter template of every kind (FP_DOCUMENTS, -508205): every marker of the builder, a tag
-- before one and a doubled "~", zlib-compressed. Replaces only the plain first template of
-- 70-cards.sql, so a template a user stored stays.
------------------------------------------------------------------------------------------------
UPDATE doctemplates
   SET image = decode('78da6d90c14ac34010865f65885775512f22d33d8978d267486c4a0e164b8d074196265e04032278d65788b691d6daf515fe79236713112a5e869d7ffe9dff6338cb87e796b334ee5b1ea6794c67593cbe4cf35e74950fb6f623cba61b2617fd6bcb23eb8ec89d6e1266f0789589dc63119a062ba9b6d98c82074f3afc905b7cb67a498e137bc226b1041fda43c23b66f2a86fbca1963bf54de1492668da6685b93c1c10c7948dd3412fda88ac3b6613dbdf886729f56ba3752ea5547fbc3bc14b37ebe2ee7fe25e107f963a4778d17d85548aae3885e2161a516bd4b2c5f2842fa5f4986aadd5a53e2c3a2ad3ddc8b437fd06e3dea31f', 'hex')
 WHERE kind = -508205
   AND image = convert_to('<html><body><p>~F ~O, добрый день.</p><p>Документ <a href="#">~H</a> ждёт вашего решения.</p>'
                          '<p>Ответить: <a href="#">~1</a> <a href="#">~2</a></p></body></html>', 'UTF8');

------------------------------------------------------------------------------------------------
-- The incoming letters open with the card wizard beside their states and resolutions: the
-- document's card ("Карточка документа", for the executor and the clerk) and the administrator's
-- ("Карточка администратора", DocAdminForm; the server refuses its transition to anybody else),
-- each a step over the card modules of "Форма.КарточкаМастер".
------------------------------------------------------------------------------------------------
UPDATE items i SET scriptid = 'Форма.КарточкаМастер', panelscriptid = '..ДокументМастер'
  FROM documents d
 WHERE d.id = i.id AND d.doctypeid = 1
   AND (i.scriptid, i.panelscriptid) IS DISTINCT FROM ('Форма.КарточкаМастер', '..ДокументМастер');

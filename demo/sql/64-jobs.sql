-- The jobs under "Отчёты": objects whose text is a report script, which the job frame shows,
-- saves and runs ("..Задание" places it; "Форма.Задание" makes the object module over the job's
-- row). A text is kept by object and type in "objtexts" and read and written through the list
-- "поле_текст". A job has the text of its report file in demo/reports/ (the load writes it,
-- scripts/load-demo.sh, while no user has changed the job's text), so a newer file reaches it and
-- what a user saved stays over a new load.
-- Loaded after the company tree and the reports' tables.

CREATE TABLE IF NOT EXISTS objtexts (
  id integer NOT NULL REFERENCES items (id) ON DELETE CASCADE,
  typeid integer NOT NULL,
  text text,
  -- The report file of demo/reports/ whose text a job starts with.
  source text,
  PRIMARY KEY (id, typeid)
);

-- Who last changed a text, and when: set by the server on every change of the text, whoever
-- writes it (the job frame shows it before a job runs, so that nobody runs a text changed by
-- someone else unawares). The user's login is kept, which every user has (a full name may be
-- empty); a text the load fills keeps none, and the load rewrites only such a text.
ALTER TABLE objtexts ADD COLUMN IF NOT EXISTS changedby text;
ALTER TABLE objtexts ADD COLUMN IF NOT EXISTS changedat timestamp(0);
CREATE OR REPLACE FUNCTION sf_objtexts_changed()
  RETURNS trigger
  LANGUAGE plpgsql
  SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
  IF TG_OP = 'INSERT' AND NEW.text IS NULL OR TG_OP = 'UPDATE' AND NEW.text IS NOT DISTINCT FROM OLD.text THEN
    RETURN NEW;
  END IF;
  NEW.changedby := (SELECT u."UNAME" FROM public.sf_session_user() u);
  NEW.changedat := localtimestamp(0);
  RETURN NEW;
END
$$;
DROP TRIGGER IF EXISTS objtexts_changed ON objtexts;
CREATE TRIGGER objtexts_changed BEFORE INSERT OR UPDATE OF text ON objtexts
  FOR EACH ROW EXECUTE FUNCTION sf_objtexts_changed();

-- Type 13: a job.
INSERT INTO items (id, name, typeid, imageindex, selectedindex, textstyle, objlistid, scriptid, panelscriptid) VALUES
  (137, 'Реестр клиентов с платежами',   13, 4, 4, 0, 'задание', 'Форма.Задание', '..Задание'),
  (138, 'Платежи в рублях по курсу дня', 13, 4, 4, 0, 'задание', 'Форма.Задание', '..Задание'),
  (139, 'Копия ведомости в таблицу',     13, 4, 4, 0, 'задание', 'Форма.Задание', '..Задание'),
  (143, 'Заказы за период',              13, 4, 4, 0, 'задание', 'Форма.Задание', '..Задание')
ON CONFLICT (id) DO UPDATE SET name = EXCLUDED.name, typeid = EXCLUDED.typeid, imageindex = EXCLUDED.imageindex,
  selectedindex = EXCLUDED.selectedindex, textstyle = EXCLUDED.textstyle, objlistid = EXCLUDED.objlistid,
  scriptid = EXCLUDED.scriptid, panelscriptid = EXCLUDED.panelscriptid;

INSERT INTO nodes (parentid, itemid, ord) VALUES (130, 137, 2), (130, 138, 3), (130, 139, 4), (130, 143, 5)
ON CONFLICT (parentid, itemid) DO NOTHING;

INSERT INTO objtexts (id, typeid, source) VALUES
  (137, 13, 'clients_orders.rep'), (138, 13, 'rates_lookup.rep'), (139, 13, 'copy_orders.rep'),
  (143, 13, 'orders_period.rep')
ON CONFLICT (id, typeid) DO UPDATE SET source = EXCLUDED.source;

-- "задание" (":ID"): the job the tree's node names, "ID", "BASEID" (the object whose text it is:
-- a shortcut's base, else the item itself), "TYPEID", "NAME"; read with the caller's rights.
DROP FUNCTION IF EXISTS fp_job(integer);
CREATE FUNCTION fp_job(ident integer)
  RETURNS TABLE ("ID" integer, "BASEID" integer, "TYPEID" integer, "NAME" text)
  LANGUAGE sql
  STABLE
  SECURITY INVOKER
AS $$
  SELECT i.id, coalesce(i.baseid, i.id), i.typeid, i.name FROM public.items i WHERE i.id = ident
$$;

-- "поле_текст" (":BASEID, :TYPEID"): the text of an object of a type, one row while the object
-- exists (an empty text when it has none yet), with who last changed it (his full name, his login
-- when he has none or is no longer a user) and when; read with the caller's rights.
DROP FUNCTION IF EXISTS fp_objtext(integer, integer);
CREATE FUNCTION fp_objtext(baseid integer, typeid integer)
  RETURNS TABLE ("ID" integer, "TYPEID" integer, "TEXT" text, "CHANGEDBY" text, "CHANGEDAT" timestamp)
  LANGUAGE plpgsql
  STABLE
  SECURITY INVOKER
AS $$
BEGIN
  -- The people's names are read as the program's lists read them (sql/80-access.sql).
  RETURN QUERY
  SELECT i.id, fp_objtext.typeid, t.text,
         coalesce((SELECT nullif(p.fullname, '') FROM public.sf_access_people() p WHERE p.uname = t.changedby),
                  t.changedby),
         t.changedat::timestamp
    FROM public.items i
    LEFT JOIN public.objtexts t ON t.id = i.id AND t.typeid = fp_objtext.typeid
   WHERE i.id = fp_objtext.baseid;
END
$$;

-- Modify: "EXEC FP_OBJTEXT_U :-1, :-2, :3, :-3": every text kept here is code that runs with the
-- rights of whoever runs it (a job's report script may run SQL and commands), so only an
-- administrator changes it, and only while it is still the one he read.
DROP FUNCTION IF EXISTS fp_objtext_u(integer, integer, text, text);
CREATE FUNCTION fp_objtext_u(old_id integer, old_typeid integer, new_text text, old_text text DEFAULT NULL)
  RETURNS TABLE ("ID" integer, "TYPEID" integer, "TEXT" text)
  LANGUAGE plpgsql
  SECURITY DEFINER
  SET search_path = public, pg_temp
AS $$
BEGIN
  PERFORM sf_admin_check('менять тексты заданий, отчётов, сценариев и форм');
  IF NOT EXISTS (SELECT 1 FROM items i WHERE i.id = old_id) THEN
    RAISE EXCEPTION 'Объект % не найден', old_id USING ERRCODE = 'no_data_found';
  END IF;
  INSERT INTO objtexts AS t (id, typeid) VALUES (old_id, old_typeid) ON CONFLICT (id, typeid) DO NOTHING;
  RETURN QUERY UPDATE objtexts AS t SET text = new_text
                WHERE t.id = old_id AND t.typeid = old_typeid
                  AND sf_row_unchanged(to_jsonb(t), jsonb_build_object('text', old_text))
            RETURNING t.id, t.typeid, t.text;
  IF NOT FOUND THEN
    -- The row is there: it was changed since the caller read it.
    PERFORM sf_refuse_if_present('objtexts', 'id', old_id);
  END IF;
END
$$;

-- Insert: "EXEC FP_OBJTEXT_I :1, :2, :3": the first text of an object that has none.
DROP FUNCTION IF EXISTS fp_objtext_i(integer, integer, text);
CREATE FUNCTION fp_objtext_i(new_id integer, new_typeid integer, new_text text)
  RETURNS TABLE ("ID" integer, "TYPEID" integer, "TEXT" text)
  LANGUAGE plpgsql
  SECURITY DEFINER
  SET search_path = public, pg_temp
AS $$
BEGIN
  PERFORM sf_admin_check('менять тексты заданий, отчётов, сценариев и форм');
  IF EXISTS (SELECT 1 FROM objtexts t WHERE t.id = new_id AND t.typeid = new_typeid AND coalesce(t.text, '') <> '') THEN
    -- Another user gave it a text meanwhile.
    PERFORM sf_refuse_if_present('objtexts', 'id', new_id);
  END IF;
  RETURN QUERY SELECT * FROM fp_objtext_u(new_id, new_typeid, new_text, NULL);
END
$$;

-- Delete: "EXEC FP_OBJTEXT_D :-1, :-2, :-3": the text emptied, as the modify changes it.
DROP FUNCTION IF EXISTS fp_objtext_d(integer, integer, text);
CREATE FUNCTION fp_objtext_d(old_id integer, old_typeid integer, old_text text DEFAULT NULL)
  RETURNS TABLE ("ID" integer, "TYPEID" integer, "TEXT" text)
  LANGUAGE plpgsql
  SECURITY DEFINER
  SET search_path = public, pg_temp
AS $$
BEGIN
  PERFORM sf_admin_check('менять тексты заданий, отчётов, сценариев и форм');
  RETURN QUERY SELECT * FROM fp_objtext_u(old_id, old_typeid, NULL, old_text);
END
$$;

------------------------------------------------------------------------------------------------
-- The dictionary rows of this file, rewritten on every load.
DELETE FROM lists WHERE "ROOTID" IN ('задание', 'поле_текст');
INSERT INTO lists ("ROOTID", "NAME", "COMPONENTNAME", "ALIASID", "TABLENAME", "TTLALIASES",
                   "PRIMARYFIELDS", "INSERTSQL", "MODIFYSQL", "DELETESQL")
VALUES
  ('задание', 'Задание', 'JobList', 'QOR', 'FP_JOB :ID', '', 'ID', '', '', ''),
  ('поле_текст', 'Текст объекта', 'ObjTextList', 'QOR', 'FP_OBJTEXT :BASEID, :TYPEID', '', 'ID',
   'EXEC FP_OBJTEXT_I :1, :2, :3', 'EXEC FP_OBJTEXT_U :-1, :-2, :3, :-3', 'EXEC FP_OBJTEXT_D :-1, :-2, :-3');

INSERT INTO listfld ("ROOTID", "FIELDNAME", "INDEX", "TAG", "NAME", "DISPLAYWIDTH", "VISIBLE",
                     "SEARCH", "CUSTOMFIELD", "DISPLAYFORMAT", "EDITFORMAT")
VALUES
  ('задание',    'ID',     0, 1, 'Номер',   6,  true,  false, false, '', ''),
  ('задание',    'BASEID', 1, 2, 'Объект',  6,  false, false, false, '', ''),
  ('задание',    'TYPEID', 2, 3, 'Тип',     6,  false, false, false, '', ''),
  ('задание',    'NAME',   3, 4, 'Задание', 40, true,  true,  false, '', ''),
  ('поле_текст', 'ID',     0, 1, 'Объект',  6,  false, false, false, '', ''),
  ('поле_текст', 'TYPEID', 1, 2, 'Тип',     6,  false, false, false, '', ''),
  ('поле_текст', 'TEXT',   2, 3, 'Текст',  60,  true,  false, false, '', ''),
  ('поле_текст', 'CHANGEDBY', 3, 4, 'Изменил', 30, false, false, false, '', ''),
  ('поле_текст', 'CHANGEDAT', 4, 5, 'Изменён', 16, false, false, false, 'dd.mm.yyyy hh:nn', '');

------------------------------------------------------------------------------------------------
-- The lists of the report wizards: the reports offered for an object ("фп_отчеты") and the
-- objects a chosen report applies to ("отчет_к"). Both are read with the caller's rights; which
-- report runs, and how, is the wizard's scripts' and the report generator's business.
------------------------------------------------------------------------------------------------
CREATE TABLE IF NOT EXISTS reports (
  id   integer PRIMARY KEY,
  name text NOT NULL CHECK (btrim(name) <> ''),
  note text NOT NULL DEFAULT ''
);

-- The tree objects a report applies to.
CREATE TABLE IF NOT EXISTS report_items (
  reportid integer NOT NULL REFERENCES reports (id) ON DELETE CASCADE,
  itemid   integer NOT NULL REFERENCES items (id) ON DELETE CASCADE,
  PRIMARY KEY (reportid, itemid)
);

INSERT INTO reports (id, name, note) VALUES
  (1, 'Реестр входящих документов за период', 'Входящие документы, зарегистрированные за выбранные дни'),
  (2, 'Карточка контрагента', 'Реквизиты и заказы выбранного контрагента'),
  (3, 'Список сотрудников по подразделениям', 'Сотрудники, сгруппированные по подразделениям'),
  (4, 'Реестр заказов за период', 'Заказы контрагентов за выбранные дни')
ON CONFLICT (id) DO UPDATE SET name = EXCLUDED.name, note = EXCLUDED.note;

INSERT INTO report_items (reportid, itemid) VALUES
  (1, 101), (1, 102),
  (2, 111), (2, 142),
  (3, 301), (3, 302),
  (4, 111)
ON CONFLICT DO NOTHING;

-- "фп_отчеты": the reports offered for the object baseid, all of them for NULL; the other
-- arguments are kept for the list's call form.
DROP FUNCTION IF EXISTS fp_reports(integer, integer, text, text, text);
CREATE FUNCTION fp_reports(unused integer, baseid integer, unused3 text, unused4 text, unused5 text)
  RETURNS TABLE ("ID" integer, "NAME" text, "NOTE" text)
  LANGUAGE sql
  STABLE
  SECURITY INVOKER
AS $$
  SELECT r.id, r.name, r.note
    FROM public.reports r
   WHERE $2 IS NULL
      OR EXISTS (SELECT 1 FROM public.report_items ri WHERE ri.reportid = r.id AND ri.itemid = $2)
   ORDER BY r.id
$$;

-- "отчет_к": the objects report reportid applies to, only the object baseid when one is given;
-- none for no report.
DROP FUNCTION IF EXISTS fp_report_objects(integer, integer, integer);
CREATE FUNCTION fp_report_objects(unused integer, baseid integer, reportid integer)
  RETURNS TABLE ("ID" integer, "NAME" text, "REPORTID" integer, "IMAGEINDEX" integer)
  LANGUAGE sql
  STABLE
  SECURITY INVOKER
AS $$
  SELECT i.id, i.name, ri.reportid, i.imageindex
    FROM public.report_items ri
    JOIN public.items i ON i.id = ri.itemid
   WHERE ri.reportid = $3 AND ($2 IS NULL OR i.id = $2)
   ORDER BY i.name, i.id
$$;

------------------------------------------------------------------------------------------------
-- The departments in the object tree: one item under "Подразделения" (302) per department of
-- "подразделения", numbered 320000 + the department's number, so the wizard "Новый сотрудник"
-- chooses the department in a tree step and its native steps reach the department's number from
-- the chosen item. A trigger keeps them with the book: a department added, renamed or removed
-- adds, renames or removes its item.
CREATE OR REPLACE FUNCTION sf_department_item() RETURNS trigger
  LANGUAGE plpgsql
AS $$
BEGIN
  IF TG_OP IN ('DELETE', 'UPDATE') AND (TG_OP = 'DELETE' OR OLD.id <> NEW.id) THEN
    DELETE FROM public.items WHERE id = 320000 + OLD.id;
  END IF;
  IF TG_OP IN ('INSERT', 'UPDATE') THEN
    INSERT INTO public.items (id, name, typeid, imageindex, selectedindex, textstyle)
    VALUES (320000 + NEW.id, NEW.name, 8, 6, 6, 0)
    ON CONFLICT (id) DO UPDATE SET name = EXCLUDED.name;
    INSERT INTO public.nodes (parentid, itemid, ord)
    SELECT 302, 320000 + NEW.id, NEW.id
     WHERE EXISTS (SELECT 1 FROM public.items WHERE id = 302)
       AND NOT EXISTS (SELECT 1 FROM public.nodes WHERE itemid = 320000 + NEW.id);
  END IF;
  RETURN NULL;
END
$$;
DROP TRIGGER IF EXISTS departments_item ON departments;
CREATE TRIGGER departments_item AFTER INSERT OR DELETE OR UPDATE OF id, name ON departments
  FOR EACH ROW EXECUTE FUNCTION sf_department_item();

-- The departments of a database loaded before the trigger: an item each, once.
INSERT INTO items (id, name, typeid, imageindex, selectedindex, textstyle)
SELECT 320000 + d.id, d.name, 8, 6, 6, 0 FROM departments d
ON CONFLICT (id) DO UPDATE SET name = EXCLUDED.name;
INSERT INTO nodes (parentid, itemid, ord)
SELECT 302, 320000 + d.id, d.id FROM departments d
 WHERE NOT EXISTS (SELECT 1 FROM nodes n WHERE n.itemid = 320000 + d.id);

------------------------------------------------------------------------------------------------
-- The dictionary rows of this file, rewritten on every load.
DELETE FROM lists WHERE "ROOTID" IN ('фп_отчеты', 'отчет_к');
INSERT INTO lists ("ROOTID", "NAME", "COMPONENTNAME", "ALIASID", "TABLENAME", "TTLALIASES",
                   "PRIMARYFIELDS", "INSERTSQL", "MODIFYSQL", "DELETESQL")
VALUES
  ('фп_отчеты', 'Отчёты', 'ReportsList', 'QOR', 'FP_REPORTS NULL, :BASEID, NULL, NULL, NULL', '', 'ID', '', '', ''),
  ('отчет_к', 'Объекты отчёта', 'ReportObjectsList', 'QOR', 'FP_REPORT_OBJECTS NULL, :BASEID, :SPBASEID', '', 'ID',
   '', '', '');

INSERT INTO listfld ("ROOTID", "FIELDNAME", "INDEX", "TAG", "NAME", "DISPLAYWIDTH", "VISIBLE",
                     "SEARCH", "REQUIRED", "CUSTOMFIELD", "PARAMNAME", "LINKLISTID", "LOOKUPKEYFIELDS",
                     "SELFFIELDNAME", "HINT", "DISPLAYFORMAT", "EDITFORMAT")
VALUES
  ('фп_отчеты', 'ID', 0, 1, 'Номер', 6, false, false, false, true, '', '', '', '', '', '', ''),
  ('фп_отчеты', 'NAME', 1, 2, 'Отчёт', 40, true, true, false, false, '', '', '', '', '', '', ''),
  ('фп_отчеты', 'NOTE', 2, 3, 'Описание', 50, true, true, false, false, '', '', '', '', '', '', ''),
  ('отчет_к', 'ID', 0, 1, 'Номер', 6, false, false, false, true, '', '', '', '', '', '', ''),
  ('отчет_к', 'NAME', 1, 2, 'Объект', 40, true, true, false, false, '', '', '', '', '', '', ''),
  ('отчет_к', 'REPORTID', 2, 3, 'Отчёт (номер)', 6, false, false, false, false, '', '', '', '', '', '', ''),
  ('отчет_к', 'IMAGEINDEX', 3, 0, 'Значок', 4, false, false, false, false, '', '', '', '', '', '', '');

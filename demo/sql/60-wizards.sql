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
-- "подразделения", so the wizard "Новый сотрудник" chooses the department in a tree step and its
-- native steps read the department's number from the chosen item ("BOOKROWID" of
-- "дерево_элемент"). A trigger keeps them with the book: a department added, renamed or removed
-- adds, renames or removes its item. The department owns its item by the book_items row the
-- trigger writes when it makes the item (numbered by the server, sf_new_item_id); it never
-- reaches an item by the department's number, so no number a caller gives a department names
-- another item of the tree.
CREATE OR REPLACE FUNCTION sf_department_item() RETURNS trigger
  LANGUAGE plpgsql
  SET search_path = public, pg_temp
AS $$
DECLARE
  item integer;
BEGIN
  IF TG_OP = 'DELETE' THEN
    DELETE FROM items i USING book_items b
     WHERE b.listid = 'подразделения' AND b.rowid = OLD.id AND i.id = b.itemid;
    RETURN NULL;
  END IF;
  IF TG_OP = 'UPDATE' AND OLD.id <> NEW.id THEN
    UPDATE book_items b SET rowid = NEW.id WHERE b.listid = 'подразделения' AND b.rowid = OLD.id;
  END IF;
  SELECT b.itemid INTO item FROM book_items b WHERE b.listid = 'подразделения' AND b.rowid = NEW.id;
  IF item IS NULL THEN
    item := sf_new_item_id();
    INSERT INTO items (id, name, typeid, imageindex, selectedindex, textstyle) VALUES (item, NEW.name, 8, 6, 6, 0);
    INSERT INTO book_items (listid, rowid, itemid) VALUES ('подразделения', NEW.id, item);
    INSERT INTO nodes (parentid, itemid, ord)
    SELECT 302, item, NEW.id WHERE EXISTS (SELECT 1 FROM items i WHERE i.id = 302);
  ELSE
    UPDATE items i SET name = NEW.name WHERE i.id = item AND i.name IS DISTINCT FROM NEW.name;
  END IF;
  RETURN NULL;
END
$$;
DROP TRIGGER IF EXISTS departments_item ON departments;
CREATE TRIGGER departments_item AFTER INSERT OR DELETE OR UPDATE OF id, name ON departments
  FOR EACH ROW EXECUTE FUNCTION sf_department_item();

-- A database loaded before the departments owned their items kept them at 320000 + the number:
-- the load (the owner, once) hands each department the item of that layout that still is one
-- (a department item under "Подразделения" of the department's name); every other department
-- without an item gets a new one through the trigger.
INSERT INTO book_items (listid, rowid, itemid)
SELECT 'подразделения', d.id, i.id
  FROM departments d JOIN items i ON i.id = 320000 + d.id AND i.typeid = 8 AND i.name = d.name
 WHERE EXISTS (SELECT 1 FROM nodes n WHERE n.itemid = i.id AND n.parentid = 302)
   AND NOT EXISTS (SELECT 1 FROM book_items b WHERE b.listid = 'подразделения' AND (b.rowid = d.id OR b.itemid = i.id))
ON CONFLICT DO NOTHING;
UPDATE departments d SET name = d.name
 WHERE NOT EXISTS (SELECT 1 FROM book_items b WHERE b.listid = 'подразделения' AND b.rowid = d.id);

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

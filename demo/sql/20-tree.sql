------------------------------------------------------------------------------------------------
-- The demo company's tree of business objects, completing the tree lists of schema.sql: every
-- item keeps its shortcut base, the list it opens and the stored form and panel scripts that show
-- it; the object list "дерево_элемент" reads them for the selected node and is edited through
-- procedures; "фп_компоненты" and "фп_элементы" list an object's components, "фп_справочник" is
-- the reference list of the access-elements node (the node whose parent is -300000).
------------------------------------------------------------------------------------------------
ALTER TABLE items ADD COLUMN IF NOT EXISTS baseid integer;
ALTER TABLE items ADD COLUMN IF NOT EXISTS objlistid text;
ALTER TABLE items ADD COLUMN IF NOT EXISTS scriptid text;
ALTER TABLE items ADD COLUMN IF NOT EXISTS panelscriptid text;

-- New items draw their numbers from the server: one sequence for every kind of item (folders,
-- documents, the items a book keeps for its rows), above the demo's fixed numbers, skipping a
-- number a load gave by hand. Never a caller's number, never the largest plus one.
CREATE SEQUENCE IF NOT EXISTS item_ids;
DO $$ BEGIN PERFORM setval('item_ids', greatest((SELECT last_value FROM item_ids), (SELECT max(id) FROM items), 1000)); END $$;

CREATE OR REPLACE FUNCTION sf_new_item_id()
  RETURNS integer
  LANGUAGE plpgsql
  SET search_path = public, pg_temp
AS $$
DECLARE
  n integer;
BEGIN
  LOOP
    n := nextval('public.item_ids');
    EXIT WHEN NOT EXISTS (SELECT 1 FROM items i WHERE i.id = n);
  END LOOP;
  RETURN n;
END
$$;

-- The items a book keeps for its rows (a department's item under "Подразделения"): the book's
-- list, the row's key in it, the item. The book's trigger finds its row's item here and nowhere
-- else; the row's number says nothing about the item's.
CREATE TABLE IF NOT EXISTS book_items (
  listid text NOT NULL,
  rowid  integer NOT NULL,
  itemid integer NOT NULL UNIQUE REFERENCES items (id) ON DELETE CASCADE,
  PRIMARY KEY (listid, rowid)
);

-- An item is renamed, moved or deleted through the tree's own procedures. What a trigger of another
-- table writes (a statement beneath a trigger) reaches only the items a book keeps for its rows, and
-- of any other item only the folder column the tree's own triggers keep (sql/45-browser-menu.sql).
CREATE OR REPLACE FUNCTION sf_items_owned()
  RETURNS trigger
  LANGUAGE plpgsql
  SET search_path = public, pg_temp
AS $$
BEGIN
  IF EXISTS (SELECT 1 FROM book_items b WHERE b.itemid = OLD.id)
     OR (TG_OP = 'UPDATE' AND to_jsonb(NEW) - 'parentid' = to_jsonb(OLD) - 'parentid') THEN
    RETURN CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END;
  END IF;
  RAISE EXCEPTION 'Недостаточно прав: объект дерева «%» меняют только процедуры дерева', OLD.name
    USING ERRCODE = 'insufficient_privilege';
END
$$;
DROP TRIGGER IF EXISTS items_owned ON items;
CREATE TRIGGER items_owned BEFORE UPDATE OR DELETE ON items
  FOR EACH ROW WHEN (pg_trigger_depth() > 0) EXECUTE FUNCTION sf_items_owned();

-- Text styles: 1 bold (folders), 3 red (overdue documents). Image indexes 0..6 as in schema.sql.
INSERT INTO items (id, name, typeid, imageindex, selectedindex, textstyle, objlistid, scriptid, panelscriptid) VALUES
  (100,     'ООО «Демо-Трейд»',  10, 0, 1, 1, 'фп_компоненты', NULL,           '..Панель.Папка'),
  (101,     'Документы',          2, 2, 3, 1, 'фп_компоненты', NULL,           '..Панель.Папка'),
  (102,     'Входящие',           6, 5, 5, 0, NULL,            NULL,           NULL),
  (103,     'Исходящие',          6, 5, 5, 0, NULL,            NULL,           NULL),
  (104,     'Приказы',            6, 5, 5, 0, NULL,            NULL,           NULL),
  (105,     'Договоры',           6, 5, 5, 0, NULL,            NULL,           NULL),
  (106,     'Договор № 7 (просрочен)', 4, 5, 5, 3, NULL,       NULL,           NULL),
  (110,     'Справочники',        2, 2, 3, 1, 'фп_компоненты', NULL,           '..Панель.Папка'),
  (111,     'Контрагенты',        3, 4, 4, 0, 'клиенты',       'Форма.Список', '..Панель.Список'),
  (112,     'Виды',               3, 4, 4, 0, 'виды',          'Форма.Список', '..Панель.Список'),
  (120,     'Реестры',            2, 2, 3, 1, 'фп_компоненты', NULL,           '..Панель.Папка'),
  (130,     'Отчёты',             2, 2, 3, 1, 'фп_компоненты', NULL,           '..Панель.Папка'),
  (140,     'Администрирование',  2, 2, 3, 1, 'фп_компоненты', NULL,           '..Панель.Папка'),
  (-300000, 'Доступ',             2, 2, 3, 1, NULL,            NULL,           NULL),
  (141,     'Элементы доступа',   9, 6, 6, 0, 'фп_справочник', NULL,           '..ЭлементыДоступа'),
  (142,     'Контрагенты (ярлык)', 3, 4, 4, 2, 'клиенты',      'Форма.Список', '..Панель.Список')
ON CONFLICT (id) DO UPDATE SET name = EXCLUDED.name, typeid = EXCLUDED.typeid, imageindex = EXCLUDED.imageindex,
  selectedindex = EXCLUDED.selectedindex, textstyle = EXCLUDED.textstyle, objlistid = EXCLUDED.objlistid,
  scriptid = EXCLUDED.scriptid, panelscriptid = EXCLUDED.panelscriptid;
UPDATE items SET baseid = 111 WHERE id = 142 AND baseid IS NULL;

INSERT INTO nodes (parentid, itemid, ord) VALUES
  (100, 101, 1), (100, 110, 2), (100, 120, 3), (100, 130, 4), (100, 140, 5),
  (101, 102, 1), (101, 103, 2), (101, 104, 3), (101, 105, 4), (105, 106, 1),
  (110, 111, 1), (110, 112, 2), (120, 142, 1),
  (140, -300000, 1), (-300000, 141, 1)
ON CONFLICT (parentid, itemid) DO NOTHING;

-- The object row of an item, as "дерево_элемент" and its editing procedures return it. Made anew
-- on every load: the functions that return it are dropped with it and made again below.
DROP TYPE IF EXISTS tree_item_row CASCADE;
CREATE TYPE tree_item_row AS (
  "ID" integer, "PARENTID" integer, "BASEID" integer, "TYPEID" integer, "NAME" text, "OBJLISTID" text,
  "SCRIPTID" text, "PANELSCRIPTID" text, "DA" boolean, "EA" boolean, "IA" boolean, "IMAGEINDEX" integer,
  "SELECTEDINDEX" integer, "STATEINDEX" integer, "COUNT" integer, "TEXTSTYLE" integer, "BOOKROWID" integer);

-- "дерево_элемент": the object row of a node. With FILTER set (an SQL condition over id, name,
-- typeid, objlistid, run with the caller's rights like the clients' filter), TOP 0 gives the first
-- matching item, 1 the next after Ident and -1 the previous one. Without Ident, ID names the item.
-- DA, EA and IA: the session user's rights to delete, edit and insert the item (sql/80-access.sql:
-- granted unless an entry denies).
-- BOOKROWID: the key of the book row the item shows (a department's number; book_items), NULL for
-- any other item.
DROP FUNCTION IF EXISTS fp_tree_item(integer, text, integer, integer);
CREATE FUNCTION fp_tree_item(ident integer, filter text, top integer, id integer)
  RETURNS SETOF tree_item_row
  LANGUAGE plpgsql
  STABLE
  SECURITY INVOKER
AS $$
#variable_conflict use_variable
DECLARE
  target integer := coalesce(ident, id);
  q text;
BEGIN
  IF coalesce(btrim(filter), '') <> '' THEN
    q := 'SELECT r.id FROM (SELECT i.id, i.name, i.typeid, i.objlistid FROM public.items i) AS r WHERE (' || E'\n'
         || sf_filter_checked(filter) || E'\n)';
    IF coalesce(top, 0) = 1 THEN
      q := q || ' AND r.id > $1 ORDER BY r.id LIMIT 1';
    ELSIF top = -1 THEN
      q := q || ' AND r.id < $1 ORDER BY r.id DESC LIMIT 1';
    ELSE
      q := q || ' ORDER BY r.id LIMIT 1';
    END IF;
    EXECUTE q INTO target USING target;
  END IF;
  RETURN QUERY
  SELECT i.id, (SELECT min(n.parentid) FROM nodes n WHERE n.itemid = i.id), i.baseid, i.typeid, i.name,
         i.objlistid, i.scriptid, i.panelscriptid, sf_access_allowed(i.id, 3), sf_access_allowed(i.id, 2),
         sf_access_allowed(i.id, 4), i.imageindex, i.selectedindex,
         i.stateindex, (SELECT count(*) FROM nodes n WHERE n.parentid = i.id)::integer, i.textstyle,
         (SELECT b.rowid FROM book_items b WHERE b.itemid = i.id)
    FROM items i WHERE i.id = target;
END
$$;

-- Appends an item under a parent (a shortcut when it has a base) and returns its row.
DROP FUNCTION IF EXISTS fp_tree_item_i(integer, integer, integer, text);
CREATE FUNCTION fp_tree_item_i(parentid integer, typeid integer, baseid integer, name text)
  RETURNS SETOF tree_item_row
  LANGUAGE plpgsql
AS $$
#variable_conflict use_variable
DECLARE
  new_id integer;
  b items%ROWTYPE;
BEGIN
  PERFORM sf_admin_check('менять дерево объектов');
  IF NOT EXISTS (SELECT 1 FROM items i WHERE i.id = parentid) THEN
    RAISE EXCEPTION 'Папка с номером % не найдена', parentid USING ERRCODE = 'no_data_found';
  END IF;
  SELECT * INTO b FROM items i WHERE i.id = baseid;
  IF baseid IS NOT NULL AND NOT FOUND THEN
    RAISE EXCEPTION 'Объект с номером % не найден', baseid USING ERRCODE = 'no_data_found';
  END IF;
  new_id := sf_new_item_id();
  INSERT INTO items (id, name, typeid, baseid, imageindex, selectedindex, objlistid, scriptid, panelscriptid)
  VALUES (new_id, coalesce(nullif(name, ''), b.name, 'Новый объект'), coalesce(typeid, b.typeid, 0), baseid,
          coalesce(b.imageindex, 0), coalesce(b.selectedindex, 1), b.objlistid, b.scriptid, b.panelscriptid);
  INSERT INTO nodes (parentid, itemid, ord)
  VALUES (parentid, new_id, (SELECT coalesce(max(n.ord), 0) + 1 FROM nodes n WHERE n.parentid = fp_tree_item_i.parentid));
  RETURN QUERY SELECT * FROM fp_tree_item(new_id, NULL, 0, NULL);
END
$$;

-- What a modify or delete of an item compares with the values the caller read: its folder, type,
-- base and name.
DROP FUNCTION IF EXISTS sf_tree_item_former(items);
CREATE FUNCTION sf_tree_item_former(i items)
  RETURNS jsonb
  LANGUAGE sql
  STABLE
AS $$
  SELECT jsonb_build_object('parentid', (SELECT min(n.parentid) FROM nodes n WHERE n.itemid = i.id),
                            'typeid', i.typeid, 'baseid', i.baseid, 'name', i.name)
$$;

-- Moves an item to another parent and changes its type and base; with the former values (folder,
-- type, base, name as the caller read them) only while the item still holds them.
DROP FUNCTION IF EXISTS fp_tree_item_u(integer, integer, integer, integer, integer, text);
DROP FUNCTION IF EXISTS fp_tree_item_u(integer, integer, integer, integer, integer, text, integer, integer,
                                       integer, text);
CREATE FUNCTION fp_tree_item_u(old_id integer, id integer, parentid integer, typeid integer, baseid integer, name text,
                               old_parentid integer DEFAULT NULL, old_typeid integer DEFAULT NULL,
                               old_baseid integer DEFAULT NULL, old_name text DEFAULT NULL)
  RETURNS SETOF tree_item_row
  LANGUAGE plpgsql
AS $$
#variable_conflict use_variable
BEGIN
  PERFORM sf_admin_check('менять дерево объектов');
  UPDATE items i SET typeid = coalesce(fp_tree_item_u.typeid, i.typeid), baseid = fp_tree_item_u.baseid,
                     name = coalesce(nullif(fp_tree_item_u.name, ''), i.name)
   WHERE i.id = old_id
     AND sf_row_unchanged(public.sf_tree_item_former(i),
           jsonb_build_object('parentid', old_parentid, 'typeid', old_typeid, 'baseid', old_baseid,
                              'name', old_name));
  IF NOT FOUND THEN
    PERFORM sf_refuse_if_present('items', 'id', old_id);
    RAISE EXCEPTION 'Объект с номером % не найден', old_id USING ERRCODE = 'no_data_found';
  END IF;
  IF parentid IS NOT NULL AND parentid IS DISTINCT FROM (SELECT min(n.parentid) FROM nodes n WHERE n.itemid = old_id) THEN
    IF parentid = old_id THEN
      RAISE EXCEPTION 'Объект % не может быть папкой самого себя', old_id;
    END IF;
    DELETE FROM nodes n WHERE n.itemid = old_id;
    INSERT INTO nodes (parentid, itemid, ord) VALUES (parentid, old_id, 0);
  END IF;
  RETURN QUERY SELECT * FROM fp_tree_item(old_id, NULL, 0, NULL);
END
$$;

-- Deletes an empty item; with the former values only while it still holds them.
DROP FUNCTION IF EXISTS fp_tree_item_d(integer);
DROP FUNCTION IF EXISTS fp_tree_item_d(integer, integer, integer, integer, text);
CREATE FUNCTION fp_tree_item_d(old_id integer, old_parentid integer DEFAULT NULL,
                               old_typeid integer DEFAULT NULL, old_baseid integer DEFAULT NULL,
                               old_name text DEFAULT NULL)
  RETURNS SETOF tree_item_row
  LANGUAGE plpgsql
AS $$
#variable_conflict use_variable
BEGIN
  PERFORM sf_admin_check('менять дерево объектов');
  -- As its trigger (items_keep_contents) does for everyone else, and for the owner's calls too.
  IF EXISTS (SELECT 1 FROM nodes n WHERE n.parentid = old_id) THEN
    RAISE EXCEPTION 'Объект % не пуст: сначала удалите вложенные объекты', old_id;
  END IF;
  RETURN QUERY SELECT * FROM fp_tree_item(old_id, NULL, 0, NULL);
  DELETE FROM items i
   WHERE i.id = old_id
     AND sf_row_unchanged(public.sf_tree_item_former(i),
           jsonb_build_object('parentid', old_parentid, 'typeid', old_typeid, 'baseid', old_baseid,
                              'name', old_name));
  IF NOT FOUND THEN
    PERFORM sf_refuse_if_present('items', 'id', old_id);
    RAISE EXCEPTION 'Объект с номером % не найден', old_id USING ERRCODE = 'no_data_found';
  END IF;
END
$$;

-- "фп_компоненты" and "фп_элементы": the items under an object (ID), filtered and sorted.
DROP FUNCTION IF EXISTS fp_tree_components(integer, text, text, text);
CREATE FUNCTION fp_tree_components(id integer, unused text, filter text, ord text)
  RETURNS TABLE ("ID" integer, "PARENTID" integer, "TYPEID" integer, "NAME" text, "OBJLISTID" text,
                 "SCRIPTID" text, "PANELSCRIPTID" text)
  LANGUAGE plpgsql
  STABLE
  SECURITY INVOKER
AS $$
#variable_conflict use_variable
DECLARE
  q text := 'SELECT r.* FROM (SELECT i.id, n.parentid, i.typeid, i.name, i.objlistid, i.scriptid, i.panelscriptid, n.ord'
            ' FROM public.items i JOIN public.nodes n ON n.itemid = i.id WHERE n.parentid = $1) AS r';
  order_by text := sf_order_clause(ord, ARRAY['id', 'parentid', 'typeid', 'name', 'objlistid', 'scriptid',
                                              'panelscriptid']);
BEGIN
  IF coalesce(btrim(filter), '') <> '' THEN
    q := q || E' WHERE (\n' || sf_filter_checked(filter) || E'\n)';
  END IF;
  q := q || ' ORDER BY ' || concat_ws(', ', order_by, 'r.ord', 'r.id');
  RETURN QUERY EXECUTE 'SELECT s.id, s.parentid, s.typeid, s.name, s.objlistid, s.scriptid, s.panelscriptid FROM ('
                       || q || ') AS s' USING id;
END
$$;

-- "фп_справочник": the access elements, the objects whose rights the administrator sets.
DROP FUNCTION IF EXISTS fp_access_elements(text, text);
CREATE FUNCTION fp_access_elements(filter text, ord text)
  RETURNS TABLE ("ID" integer, "NAME" text, "TYPEID" integer)
  LANGUAGE plpgsql
  STABLE
  SECURITY INVOKER
AS $$
#variable_conflict use_variable
DECLARE
  q text := 'SELECT r.id, r.name, r.typeid FROM (SELECT i.id, i.name, i.typeid FROM public.items i'
            ' WHERE i.objlistid IS NOT NULL) AS r';
  order_by text := sf_order_clause(ord, ARRAY['id', 'name', 'typeid']);
BEGIN
  IF coalesce(btrim(filter), '') <> '' THEN
    q := q || E' WHERE (\n' || sf_filter_checked(filter) || E'\n)';
  END IF;
  q := q || ' ORDER BY ' || concat_ws(', ', order_by, 'r.id');
  RETURN QUERY EXECUTE q;
END
$$;

DELETE FROM lists WHERE "ROOTID" IN ('дерево_элемент', 'фп_компоненты', 'фп_элементы', 'фп_справочник');
INSERT INTO lists ("ROOTID", "NAME", "COMPONENTNAME", "ALIASID", "TABLENAME", "PRIMARYFIELDS", "INSERTSQL",
                   "MODIFYSQL", "DELETESQL")
VALUES
  ('дерево_элемент', 'Дерево: элемент', 'TreeItemList', 'QOR', 'FP_TREE_ITEM :Ident, :FILTER, :TOP, :ID', 'ID',
   'EXEC FP_TREE_ITEM_I :2, :4, :3, :5', 'EXEC FP_TREE_ITEM_U :-1, :1, :2, :4, :3, :5, :-2, :-4, :-3, :-5', 'EXEC FP_TREE_ITEM_D :-1, :-2, :-4, :-3, :-5'),
  ('фп_компоненты', 'Компоненты', 'ComponentsList', 'QOR', 'FP_TREE_COMPONENTS :ID, NULL, :FILTER, :ORDER', 'ID',
   '', '', ''),
  ('фп_элементы', 'Элементы', 'ElementsList', 'QOR', 'FP_TREE_COMPONENTS :ID, NULL, :FILTER, :ORDER', 'ID', '', '', ''),
  ('фп_справочник', 'Элементы доступа', 'AccessElementsList', 'QOR', 'FP_ACCESS_ELEMENTS :FILTER, :ORDER', 'ID',
   '', '', '');

DELETE FROM listfld WHERE "ROOTID" IN ('дерево_элемент', 'дерево_потомки', 'дерево_путь', 'дерево_корни',
                                       'фп_компоненты', 'фп_элементы', 'фп_справочник');
INSERT INTO listfld ("ROOTID", "FIELDNAME", "INDEX", "TAG", "NAME", "DISPLAYWIDTH", "VISIBLE")
VALUES
  ('дерево_элемент', 'ID',            0, 1, 'Номер',          8, true),
  ('дерево_элемент', 'PARENTID',      1, 2, 'Папка',          8, true),
  ('дерево_элемент', 'BASEID',        2, 3, 'Основа',         8, true),
  ('дерево_элемент', 'TYPEID',        3, 4, 'Тип',            6, true),
  ('дерево_элемент', 'NAME',          4, 5, 'Наименование',  30, true),
  ('дерево_элемент', 'OBJLISTID',     5, 0, 'Список',        16, true),
  ('дерево_элемент', 'SCRIPTID',      6, 0, 'Форма',         16, true),
  ('дерево_элемент', 'PANELSCRIPTID', 7, 0, 'Панель',        16, true),
  ('дерево_элемент', 'BOOKROWID',     8, 0, 'Запись справочника', 8, false),
  ('дерево_потомки', 'NAME',          0, 0, 'Наименование',  30, true),
  ('дерево_потомки', 'ID',            1, 0, 'Номер',          8, true),
  ('дерево_путь',    'NAME',          0, 0, 'Наименование',  30, true),
  ('дерево_путь',    'ID',            1, 0, 'Номер',          8, true),
  ('дерево_корни',   'NAME',          0, 0, 'Наименование',  30, true),
  ('дерево_корни',   'ID',            1, 0, 'Номер',          8, true),
  ('фп_компоненты',  'ID',            0, 1, 'Номер',          8, true),
  ('фп_компоненты',  'NAME',          1, 0, 'Наименование',  30, true),
  ('фп_компоненты',  'OBJLISTID',     2, 0, 'Список',        16, true),
  ('фп_элементы',    'ID',            0, 1, 'Номер',          8, true),
  ('фп_элементы',    'NAME',          1, 0, 'Элемент',       30, true),
  ('фп_справочник',  'ID',            0, 1, 'Номер',          8, true),
  ('фп_справочник',  'NAME',          1, 0, 'Элемент доступа', 30, true),
  ('фп_справочник',  'TYPEID',        2, 0, 'Тип',            6, true);
-- The tree's find ("Найти") searches the items by name.
UPDATE listfld SET "SEARCH" = true WHERE "ROOTID" = 'дерево_элемент' AND "FIELDNAME" = 'NAME';

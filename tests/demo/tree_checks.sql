-- Assertions on the demo company's object tree (demo/sql/20-tree.sql), run by psql against the
-- test cluster (run_checks.sh). Everything runs in one transaction that is rolled back; the items
-- the checks add are numbered above the samples. psql variable "schema": the psql script of the
-- whole demo load (run again at the end).

\set ON_ERROR_STOP 1
SET client_min_messages = warning;
BEGIN;

\ir check_helpers.sql

------------------------------------------------------------------------------------------------
-- The company's tree: its sections in order, the reference books on their lists, the
-- access-elements node under -300000, a shortcut with its base, bold folders and a red document.
------------------------------------------------------------------------------------------------
DO $$
BEGIN
  PERFORM pg_temp.check((SELECT "NAME" FROM fp_tree_roots(100)) = 'ООО «Демо-Трейд»', 'the company root');
  PERFORM pg_temp.check(100 = ANY (SELECT "ID" FROM fp_tree_roots(NULL)), 'the company is a root');
  PERFORM pg_temp.check((SELECT array_agg("NAME") FROM fp_tree_children(100))
                        = ARRAY['Документы', 'Справочники', 'Реестры', 'Отчёты', 'Администрирование', 'Избранное'],
                        'the sections in order');
  PERFORM pg_temp.check((SELECT array_agg("NAME") FROM fp_tree_children(101))
                        = ARRAY['Входящие', 'Исходящие', 'Приказы', 'Договоры'], 'the document folders');
  PERFORM pg_temp.check((SELECT array_agg(("NAME", "OBJLISTID")::text ORDER BY "NAME") FROM fp_tree_components(110, NULL, '', ''))
                        = ARRAY['(Виды,виды)', '("Виды документов",виды_документов)', '(Контрагенты,клиенты)',
                                '(Подразделения,подразделения)', '(События,события)', '(Состояния,состояния)',
                                '(Сотрудники,сотрудники)'], 'the reference books on their lists');
  PERFORM pg_temp.check((SELECT ("PARENTID", "OBJLISTID", "PANELSCRIPTID")::text FROM fp_tree_item(141, NULL, 0, NULL))
                        = '(-300000,фп_справочник,..ЭлементыДоступа)', 'the access-elements node');
  PERFORM pg_temp.check((SELECT ("BASEID", "OBJLISTID", "SCRIPTID", "PANELSCRIPTID")::text FROM fp_tree_item(142, NULL, 0, NULL))
                        = (SELECT (111, "OBJLISTID", "SCRIPTID", "PANELSCRIPTID")::text FROM fp_tree_item(111, NULL, 0, NULL)),
                        'a shortcut keeps its base');
  PERFORM pg_temp.check((SELECT "TEXTSTYLE" FROM fp_tree_item(101, NULL, 0, NULL)) = 1, 'folders bold');
  PERFORM pg_temp.check((SELECT "TEXTSTYLE" FROM fp_tree_item(106, NULL, 0, NULL)) = 3, 'an overdue document red');
  PERFORM pg_temp.check((SELECT ("DA", "EA", "IA")::text FROM fp_tree_item(111, NULL, 0, NULL)) = '(t,t,t)',
                        'every right granted');
  PERFORM pg_temp.check((SELECT "ID" FROM fp_tree_item(NULL, NULL, 0, 112)) = 112, 'without Ident, ID names it');
  PERFORM pg_temp.check(NOT EXISTS (SELECT 1 FROM fp_tree_item(-5, NULL, 0, NULL)), 'an unknown item gives no row');
  -- Every stored script an item names is stored.
  PERFORM pg_temp.check(NOT EXISTS (
    SELECT 1 FROM items i
     WHERE (i.scriptid IS NOT NULL AND NOT EXISTS (SELECT 1 FROM scripts s WHERE s."ROOTID" = i.scriptid))
        OR (i.panelscriptid IS NOT NULL AND NOT EXISTS (SELECT 1 FROM scripts s WHERE s."ROOTID" = i.panelscriptid))),
    'the scripts items name are stored');
  PERFORM pg_temp.check((SELECT count(*) FROM scripts WHERE "ROOTID" IN ('..ПанельПеред', '..ПанельПосле', '..ЭлементыДоступа')) = 3,
                        'the stored panels around every panel');
  PERFORM pg_temp.check((SELECT array_agg("ROOTID" ORDER BY "ROOTID") FROM lists_v
                          WHERE "ROOTID" IN ('дерево_элемент', 'фп_компоненты', 'фп_элементы', 'фп_справочник'))
                        = ARRAY['дерево_элемент', 'фп_компоненты', 'фп_справочник', 'фп_элементы'], 'the lists');
  PERFORM pg_temp.check((SELECT count(*) FROM listfld_v WHERE "ROOTID" = 'дерево_элемент' AND "NAME" <> '') >= 8,
                        'the object list has Russian captions');
END $$;

------------------------------------------------------------------------------------------------
-- The find: with FILTER, TOP 0 gives the first match, 1 the next after Ident, -1 the previous.
-- The filter runs with the caller's rights, read-only.
------------------------------------------------------------------------------------------------
DO $$
BEGIN
  PERFORM pg_temp.check((SELECT "ID" FROM fp_tree_item(111, 'id >= 100 and name like ''В%''', 0, NULL)) = 102, 'the first match');
  PERFORM pg_temp.check((SELECT "ID" FROM fp_tree_item(102, 'id between 100 and 199 and name like ''В%''', 1, NULL)) = 112, 'the next match');
  PERFORM pg_temp.check((SELECT "ID" FROM fp_tree_item(112, 'id between 100 and 199 and name like ''В%''', -1, NULL)) = 102, 'the previous match');
  PERFORM pg_temp.check(NOT EXISTS (SELECT 1 FROM fp_tree_item(112, 'id between 100 and 199 and name like ''В%''', 1, NULL)), 'no next match');
  PERFORM pg_temp.check(
    (SELECT bool_and(NOT prosecdef AND provolatile = 's') FROM pg_proc
      WHERE pronamespace = 'public'::regnamespace AND proname IN ('fp_tree_item', 'fp_tree_components', 'fp_access_elements')),
    'the filtered lists run with the caller''s rights and are STABLE');
  PERFORM pg_temp.check((SELECT array_agg("NAME") FROM fp_tree_components(101, NULL, 'name <> ''Приказы''', 'NAME DESC'))
                        = ARRAY['Исходящие', 'Договоры', 'Входящие'], 'components filtered and sorted');
  PERFORM pg_temp.expect_message($q$SELECT * FROM fp_tree_components(101, NULL, '', 'name; drop table items')$q$, '');
END $$;

------------------------------------------------------------------------------------------------
-- Editing the object list: a shortcut appended under a folder takes its base's list and scripts;
-- moved to another folder; a folder with contents and a missing item are refused in Russian.
------------------------------------------------------------------------------------------------
DO $$
DECLARE
  new_id integer;
BEGIN
  SELECT "ID" INTO new_id FROM fp_tree_item_i(120, NULL, 112, '');
  PERFORM pg_temp.check((SELECT ("PARENTID", "BASEID", "NAME", "OBJLISTID")::text FROM fp_tree_item(new_id, NULL, 0, NULL))
                        = '(120,112,Виды,виды)', 'a shortcut appended');
  PERFORM fp_tree_item_u(new_id, new_id, 130, 3, 112, 'Виды (ярлык)');
  PERFORM pg_temp.check((SELECT ("PARENTID", "NAME")::text FROM fp_tree_item(new_id, NULL, 0, NULL))
                        = '(130,"Виды (ярлык)")', 'moved and renamed');
  PERFORM pg_temp.check((SELECT "ID" FROM fp_tree_item_d(new_id)) = new_id, 'deleted');
  PERFORM pg_temp.expect_message('SELECT * FROM fp_tree_item_d(100)', 'не пуст');
  PERFORM pg_temp.expect_message('SELECT * FROM fp_tree_item_d(-5)', 'не найден');
  PERFORM pg_temp.expect_message('SELECT * FROM fp_tree_item_u(-5, -5, 100, 1, NULL, '''')', 'не найден');
  PERFORM pg_temp.expect_message('SELECT * FROM fp_tree_item_i(-5, 1, NULL, ''x'')', 'не найдена');
  PERFORM pg_temp.expect_message('SELECT * FROM fp_tree_item_u(110, 110, 110, 2, NULL, '''')', 'самого себя');
END $$;

-- Loading again keeps the tree as it is.
CREATE TEMP TABLE tree_before AS
  SELECT (SELECT count(*) FROM items) AS items, (SELECT count(*) FROM nodes) AS nodes,
         (SELECT count(*) FROM lists) AS lists, (SELECT count(*) FROM listfld) AS fields;

\i :schema

DO $$
DECLARE
  b tree_before;
BEGIN
  SELECT * INTO b FROM tree_before;
  PERFORM pg_temp.check((SELECT count(*) FROM items) = b.items AND (SELECT count(*) FROM nodes) = b.nodes,
                        'items and nodes not doubled');
  PERFORM pg_temp.check((SELECT count(*) FROM lists) = b.lists AND (SELECT count(*) FROM listfld) = b.fields,
                        'lists and fields not doubled');
END $$;

-- An item renamed by another user since it was read: the delete and the modify that pass the
-- folder, type, base and name read are refused and the item stays; read again, it is deleted.
DO $$
DECLARE
  item integer;
BEGIN
  SELECT r."ID" INTO item FROM fp_tree_item_i(100, 1, NULL, 'Проба удаления') r;
  UPDATE items SET name = 'Проба удаления (Б)' WHERE items.id = item;
  PERFORM pg_temp.expect_error(format('SELECT * FROM fp_tree_item_d(%s, 100, 1, NULL, %L)', item,
                                      'Проба удаления'),
    'QV001', 'Запись изменена другим пользователем. Обновите список и повторите изменение.');
  PERFORM pg_temp.expect_error(format('SELECT * FROM fp_tree_item_u(%s, %s, 100, 1, NULL, %L, 100, 1, NULL, %L)',
                                      item, item, 'Новое', 'Проба удаления'),
    'QV001', 'Запись изменена другим пользователем');
  PERFORM pg_temp.check((SELECT name FROM items WHERE items.id = item) = 'Проба удаления (Б)',
                        'the other user''s name stays');
  PERFORM fp_tree_item_d(item, 100, 1, NULL, 'Проба удаления (Б)');
  PERFORM pg_temp.check(NOT EXISTS (SELECT 1 FROM items WHERE items.id = item), 'deleted after a re-read');
END $$;

ROLLBACK;
\echo demo tree checks passed

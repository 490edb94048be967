-- Assertions on the main road's demo rows (demo/sql/50-road.sql), run by psql against the test
-- cluster (run_checks.sh) in one transaction that is rolled back.

\set ON_ERROR_STOP 1
SET client_min_messages = warning;
BEGIN;

\ir check_helpers.sql

-- Every list node opens its own list through the object module's form and its book's panel,
-- and both stored scripts exist.
DO $$
BEGIN
  PERFORM pg_temp.check((SELECT array_agg(("ID", "OBJLISTID", "SCRIPTID", "PANELSCRIPTID")::text ORDER BY "ID")
                           FROM (SELECT r.* FROM unnest(ARRAY[111, 112, 301, 302, 303, 304, 305]) AS i(id),
                                        LATERAL fp_tree_item(i.id, NULL, 0, NULL) r) AS t)
                        = ARRAY['(111,клиенты,Форма.Объект,..Контрагенты)', '(112,виды,Форма.Объект,..Виды)',
                                '(301,сотрудники,Форма.Объект,..Сотрудники)',
                                '(302,подразделения,Форма.Объект,..Подразделения)',
                                '(303,виды_документов,Форма.Объект,..ВидыДокументов)',
                                '(304,состояния,Форма.Объект,..Состояния)', '(305,события,Форма.Объект,..События)'],
                        'the list nodes on their lists, form and panels');
  PERFORM pg_temp.check((SELECT count(*) FROM scripts
                          WHERE "ROOTID" IN ('Форма.Объект', '..Контрагенты', '..Виды', '..Сотрудники')) = 4,
                        'the form and the panels are stored');
  PERFORM pg_temp.check(EXISTS (SELECT 1 FROM lists WHERE "ROOTID" = 'сотрудники'), 'the employees list exists');
END $$;

-- "Избранное": last under the company's root, a folder with two shortcuts that keep their base.
DO $$
BEGIN
  PERFORM pg_temp.check((SELECT array_agg("NAME") FROM fp_tree_children(100))
                          [array_length((SELECT array_agg("NAME") FROM fp_tree_children(100)), 1)] = 'Избранное',
                        'Избранное last under the root');
  PERFORM pg_temp.check((SELECT ("TEXTSTYLE", "PANELSCRIPTID")::text FROM fp_tree_item(160, NULL, 0, NULL))
                        = '(1,..Панель.Папка)', 'Избранное a bold folder');
  PERFORM pg_temp.check((SELECT array_agg(("NAME", "BASEID", "OBJLISTID", "PANELSCRIPTID")::text ORDER BY "ID")
                           FROM (SELECT r.* FROM fp_tree_children(160) c, LATERAL fp_tree_item(c."ID", NULL, 0, NULL) r) t)
                        = ARRAY['("Контрагенты (ярлык)",111,клиенты,..Контрагенты)',
                                '("Сотрудники (ярлык)",301,сотрудники,..Сотрудники)'],
                        'the shortcuts keep their bases');
  PERFORM pg_temp.check((SELECT array_agg("NAME" ORDER BY "NAME") FROM fp_tree_path(100, 162))
                        = ARRAY['Избранное', 'ООО «Демо-Трейд»', 'Сотрудники (ярлык)'], 'the path to a shortcut');
END $$;

ROLLBACK;
\echo demo road checks passed

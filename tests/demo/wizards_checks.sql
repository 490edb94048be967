-- Assertions on the report wizards' lists of the demo database (demo/sql/60-wizards.sql), run by
-- psql against the test cluster (run_checks.sh). Every check raises on a wrong result; everything
-- is rolled back at the end. psql variable "schema": the psql script of the demo's load.

\set ON_ERROR_STOP 1
SET client_min_messages = warning;
BEGIN;

\ir check_helpers.sql

DO $$
BEGIN
  -- "фп_отчеты": every report for no object, an object's own ones, none for an object without.
  PERFORM pg_temp.check((SELECT array_agg("NAME" ORDER BY "ID") FROM fp_reports(NULL, NULL, NULL, NULL, NULL))
                        = ARRAY['Реестр входящих документов за период', 'Карточка контрагента',
                                'Список сотрудников по подразделениям', 'Реестр заказов за период'],
                        'all reports for no object');
  PERFORM pg_temp.check((SELECT array_agg("ID" ORDER BY "ID") FROM fp_reports(NULL, 111, NULL, NULL, NULL))
                        = ARRAY[2, 4], 'the counterparties'' reports');
  PERFORM pg_temp.check(NOT EXISTS (SELECT 1 FROM fp_reports(NULL, 112, NULL, NULL, NULL)),
                        'no report for the kinds');
  -- "отчет_к": the objects of a report, narrowed to one object, none without a report.
  PERFORM pg_temp.check((SELECT array_agg("NAME" ORDER BY "NAME") FROM fp_report_objects(NULL, NULL, 3))
                        = ARRAY['Подразделения', 'Сотрудники'], 'the objects of the staff list');
  PERFORM pg_temp.check((SELECT array_agg(("ID", "REPORTID")::text) FROM fp_report_objects(NULL, 142, 2))
                        = ARRAY['(142,2)'], 'one object of a report');
  PERFORM pg_temp.check(NOT EXISTS (SELECT 1 FROM fp_report_objects(NULL, NULL, NULL)), 'no report, no objects');
  -- The dictionary: the lists' call forms as the wizard's module passes them.
  PERFORM pg_temp.check((SELECT array_agg(("ROOTID", "TABLENAME")::text ORDER BY "ROOTID") FROM lists
                          WHERE "ROOTID" IN ('фп_отчеты', 'отчет_к'))
                        = ARRAY['(отчет_к,"FP_REPORT_OBJECTS NULL, :BASEID, :SPBASEID")',
                                '(фп_отчеты,"FP_REPORTS NULL, :BASEID, NULL, NULL, NULL")'], 'the two lists');
  -- Program users read the lists with their own rights and write nothing.
  PERFORM pg_temp.check(has_function_privilege('qor_users', 'fp_reports(integer, integer, text, text, text)', 'EXECUTE'),
                        'users run the reports list');
  PERFORM pg_temp.check(has_function_privilege('qor_users', 'fp_report_objects(integer, integer, integer)', 'EXECUTE'),
                        'users run the objects list');
  PERFORM pg_temp.check(NOT (SELECT prosecdef FROM pg_proc WHERE oid = 'fp_reports(integer, integer, text, text, text)'::regprocedure),
                        'the reports list runs with the caller''s rights');
  PERFORM pg_temp.check(has_table_privilege('qor_users', 'reports', 'SELECT')
                        AND NOT has_table_privilege('qor_users', 'reports', 'INSERT')
                        AND NOT has_table_privilege('qor_users', 'report_items', 'DELETE'),
                        'users read the reports and write none');

  -- The departments in the object tree: an item each under "Подразделения", kept with the book.
  PERFORM pg_temp.check((SELECT array_agg(("ID", "NAME")::text ORDER BY "ID") FROM fp_tree_children(302))
                        = (SELECT array_agg((b.itemid, d.name)::text ORDER BY b.itemid) FROM departments d
                             JOIN book_items b ON b.listid = 'подразделения' AND b.rowid = d.id),
                        'one item per department under Подразделения, each the department''s own');
  PERFORM pg_temp.check((SELECT array_agg(r."BOOKROWID" ORDER BY r."BOOKROWID") FROM fp_tree_children(302) c,
                                LATERAL fp_tree_item(c."ID", NULL, 0, NULL) r)
                        = (SELECT array_agg(id ORDER BY id) FROM departments),
                        'each item answers its department''s number');
  PERFORM pg_temp.check((SELECT "COUNT" FROM fp_tree_item(302, NULL, 0, NULL))
                        = (SELECT count(*) FROM departments), 'the book node counts its departments');
  PERFORM pg_temp.check((SELECT ("PARENTID", "OBJLISTID", "PANELSCRIPTID")::text FROM fp_tree_item(
                                  (SELECT itemid FROM book_items WHERE listid = 'подразделения' AND rowid = 2), NULL, 0, NULL))
                        = '(302,,)', 'a department item opens no view');
  PERFORM pg_temp.check((SELECT "ID" FROM fp_departments_i(NULL, 'Отдел кадров', '', '')) > 5, 'a new department');
  PERFORM pg_temp.check((SELECT count(*) FROM fp_tree_children(302) WHERE "NAME" = 'Отдел кадров') = 1,
                        'a new department gets its item');
  UPDATE departments SET name = 'Кадры' WHERE name = 'Отдел кадров';
  PERFORM pg_temp.check((SELECT array_agg(c."NAME") FROM fp_tree_children(302) c
                           JOIN book_items b ON b.itemid = c."ID" JOIN departments d ON d.id = b.rowid
                          WHERE d.name = 'Кадры') = ARRAY['Кадры'],
                        'a renamed department renames its item');
  UPDATE departments SET id = 990 WHERE name = 'Кадры';
  PERFORM pg_temp.check((SELECT "NAME" FROM fp_tree_item((SELECT itemid FROM book_items WHERE rowid = 990), NULL, 0, NULL))
                        = 'Кадры', 'a renumbered department keeps its item');
  DELETE FROM departments WHERE name = 'Кадры';
  PERFORM pg_temp.check(NOT EXISTS (SELECT 1 FROM items WHERE name = 'Кадры')
                        AND NOT EXISTS (SELECT 1 FROM book_items WHERE rowid = 990),
                        'a removed department takes its item');
END $$;

-- A second load keeps one row per report and object.
\i :schema
DO $$
BEGIN
  PERFORM pg_temp.check((SELECT count(*) FROM reports) = 4, 'four reports after a second load');
  PERFORM pg_temp.check((SELECT count(*) FROM report_items) = 7, 'seven report objects after a second load');
  PERFORM pg_temp.check((SELECT count(*) FROM listfld WHERE "ROOTID" IN ('фп_отчеты', 'отчет_к')) = 7,
                        'the lists'' fields once');
  PERFORM pg_temp.check((SELECT count(*) FROM nodes WHERE parentid = 302) = (SELECT count(*) FROM departments),
                        'one place per department after a second load');
END $$;

ROLLBACK;

-- A program user who adds a department through the book's procedure gets its item as well.
\c -reuse-previous=on 'user=petrov password=petrov'
SET client_min_messages = warning;
BEGIN;
\ir check_helpers.sql
DO $$
DECLARE
  new_id integer;
BEGIN
  SELECT "ID" INTO new_id FROM fp_departments_i(NULL, 'Отдел снабжения', '', '');
  PERFORM pg_temp.check((SELECT "NAME" FROM fp_tree_item((SELECT itemid FROM book_items
                                                             WHERE listid = 'подразделения' AND rowid = new_id),
                                                           NULL, 0, NULL)) = 'Отдел снабжения',
                        'a user''s new department in the tree');
END $$;
ROLLBACK;
\echo demo wizards checks passed

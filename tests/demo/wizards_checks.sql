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
END $$;

-- A second load keeps one row per report and object.
\i :schema
DO $$
BEGIN
  PERFORM pg_temp.check((SELECT count(*) FROM reports) = 4, 'four reports after a second load');
  PERFORM pg_temp.check((SELECT count(*) FROM report_items) = 7, 'seven report objects after a second load');
  PERFORM pg_temp.check((SELECT count(*) FROM listfld WHERE "ROOTID" IN ('фп_отчеты', 'отчет_к')) = 7,
                        'the lists'' fields once');
END $$;

ROLLBACK;
\echo demo wizards checks passed

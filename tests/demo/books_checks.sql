-- Assertions on the reference books, the node parameters and the references of the demo
-- database (demo/sql/30-books.sql), run by psql against the test cluster (run_checks.sh). Every
-- check raises on a wrong result; everything is rolled back at the end.

\set ON_ERROR_STOP 1
SET client_min_messages = warning;
BEGIN;

\ir check_helpers.sql

DO $$
DECLARE
  new_id integer;
BEGIN
  -- The books hang under the company's "Справочники" beside the counterparties and the kinds (a
  -- move in a parallel test may change their order, not their place).
  PERFORM pg_temp.check((SELECT array_agg("NAME" ORDER BY "NAME") FROM fp_tree_children(110))
                        = ARRAY['Виды', 'Виды документов', 'Контрагенты', 'Подразделения', 'События',
                                'Состояния', 'Сотрудники'], 'the books under Справочники');
  PERFORM pg_temp.check(NOT EXISTS (SELECT 1 FROM nodes WHERE parentid = 2 AND itemid BETWEEN 301 AND 305),
                        'no books under another Справочники');
  -- The books and their samples.
  PERFORM pg_temp.check((SELECT count(*) FROM employees WHERE id <= 25) = 25, '25 sample employees');
  PERFORM pg_temp.check((SELECT count(DISTINCT deptid) FROM employees WHERE id <= 25) = 5, 'in five departments');
  PERFORM pg_temp.check((SELECT count(*) FROM clients WHERE id <= 40) = 40, 'forty sample clients');
  PERFORM pg_temp.check((SELECT "VALUE" FROM counters WHERE "ID" = 0) >= 40, 'counter 0 after the forty clients');
  PERFORM pg_temp.check((SELECT array_agg("ID") FROM fp_employees('deptid = 2 AND id <= 25', 'FULLNAME'))
                        = ARRAY[25, 4, 5, 7, 6], 'employees of a department in name order');
  PERFORM pg_temp.check((SELECT pg_typeof("SALARY")::text FROM fp_employees('id = 1', NULL)) = 'double precision',
                        'a floating-point salary');
  PERFORM pg_temp.expect_error($x$SELECT * FROM fp_employees(NULL, 'SALARY; DROP TABLE employees')$x$, '22023');
  PERFORM pg_temp.check((SELECT array_agg("ID") FROM fp_states(NULL, NULL)) = ARRAY[1, 2, 3, 4, 5, 6], 'six states (the workflow adds Архив)');
  PERFORM pg_temp.check((SELECT "DEADLINE" FROM fp_states('id = 3', NULL)) = 10, 'deadline days of a state');
  PERFORM pg_temp.check((SELECT "STATEID" FROM fp_events('id = 3', NULL)) = 4, 'an answer leads to a state');

  -- Insert, modify, delete through the list's procedures; errors in Russian.
  SELECT "ID" INTO new_id FROM fp_employees_i(NULL, ' Новый Сотрудник ', 'Стажёр', 3, '', '', 1000.5);
  PERFORM pg_temp.check(new_id > 25, 'a new employee numbered by counter 7');
  PERFORM pg_temp.check((SELECT ("FULLNAME", "SALARY")::text FROM fp_employees_u(new_id, NULL, 'Новый Сотрудник',
                         'Менеджер', 3, 'a@b', '1', 2000.25)) = '("Новый Сотрудник",2000.25)', 'modified');
  PERFORM pg_temp.check((SELECT "ID" FROM fp_employees_d(new_id)) = new_id, 'deleted');
  PERFORM pg_temp.expect_error(format('SELECT * FROM fp_employees_d(%s)', new_id), 'P0002',
                               format('Сотрудник с номером %s не найден', new_id));
  PERFORM pg_temp.expect_error($x$SELECT * FROM fp_employees_i(NULL, ' ', '', 1, '', '', NULL)$x$, '23502',
                               'Не задано: Фамилия, имя, отчество');
  PERFORM pg_temp.expect_error($x$SELECT * FROM fp_employees_i(NULL, 'Кто-то', '', 99, '', '', NULL)$x$, '23503',
                               'Нет записи 99');
  PERFORM pg_temp.expect_error('SELECT * FROM fp_departments_d(1)', '23503',
                               'В подразделении 1 есть сотрудники');
  PERFORM pg_temp.expect_error('SELECT * FROM fp_states_d(2)', '23503', 'Состояние 2 используется');
  PERFORM pg_temp.expect_error('SELECT * FROM fp_doctypes_i(1, ''Дубль'', '''')', '23505',
                               'Вид документа с номером 1 уже есть');

  -- The node parameters: read by node, values modified through the list's procedure.
  PERFORM pg_temp.check((SELECT array_agg("ROOTID" ORDER BY "BASEID") FROM fp_tree_params(311, NULL, NULL, NULL))
                        = ARRAY['СРОК_ИСПОЛНЕНИЯ', 'ШАБЛОН_НОМЕРА', 'ОТВЕТСТВЕННЫЙ'], 'three parameters a kind');
  PERFORM pg_temp.check((SELECT "VSTRING" FROM fp_tree_params_u(2, 'ВХ-{N}/{Y}', NULL, NULL, NULL))
                        = 'ВХ-{N}/{Y}', 'a parameter modified');
  PERFORM pg_temp.check((SELECT "VSTRING" FROM fp_tree_params(311, NULL, 'rootid = ''ШАБЛОН_НОМЕРА''', NULL))
                        = 'ВХ-{N}/{Y}', 'filtered by key');
  PERFORM pg_temp.expect_error('SELECT * FROM fp_tree_params_u(-1, NULL, NULL, NULL, NULL)', 'P0002',
                               'Параметр -1 не найден');
  PERFORM pg_temp.check(NOT EXISTS (SELECT 1 FROM fp_tree_params(1, NULL, NULL, NULL)), 'a node without parameters');

  -- The references: the items that hold an object, with their folders.
  PERFORM pg_temp.check((SELECT array_agg(("ID", "PARENTID", "TreeEnabled")::text) FROM fp_refs(12, NULL, NULL, NULL))
                        = ARRAY['(10,8,1)'], 'a line is referred to by its invoice');
  PERFORM pg_temp.check((SELECT array_agg(("ID", "TreeEnabled")::text) FROM fp_refs(2, NULL, NULL, NULL))
                        = ARRAY['(1,0)'], 'the top cannot be opened as an item');
  PERFORM pg_temp.check(NOT EXISTS (SELECT 1 FROM fp_refs(1, NULL, NULL, NULL)), 'nothing refers to the top');

  -- The dictionary rows.
  PERFORM pg_temp.check((SELECT count(*) FROM lists WHERE "ROOTID" IN ('сотрудники', 'подразделения', 'виды_документов',
                         'состояния', 'события', 'дерево_параметры', 'фп_ссылки')) = 7, 'seven lists');
  PERFORM pg_temp.check((SELECT array_agg("FIELDNAME" ORDER BY "INDEX") FROM listfld WHERE "ROOTID" = 'сотрудники')
                        = ARRAY['ID', 'FULLNAME', 'POST', 'DEPTID', 'DEPTNAME', '-1C', 'EMAIL', 'PHONE', '-2C', '-3C',
                                'SALARY'], 'the employees'' fields with two title levels');
  PERFORM pg_temp.check((SELECT "LINKLISTID" FROM listfld WHERE "ROOTID" = 'сотрудники' AND "FIELDNAME" = 'DEPTID')
                        = 'подразделения', 'the department by lookup');
  PERFORM pg_temp.check(NOT EXISTS (SELECT 1 FROM lists WHERE "ROOTID" IN ('сотрудники', 'подразделения',
                         'виды_документов', 'состояния', 'события') AND ("INSERTSQL" = '' OR "MODIFYSQL" = ''
                         OR "DELETESQL" = '')), 'every book has its three procedures');
  PERFORM pg_temp.check((SELECT "TABLENAME" FROM lists WHERE "ROOTID" = 'дерево_параметры')
                        = 'FP_TREE_PARAMS :ID, NULL, :FILTER, :ORDER', 'parameters by the node');
  PERFORM pg_temp.check((SELECT "TABLENAME" FROM lists WHERE "ROOTID" = 'фп_ссылки')
                        = 'FP_REFS :BASEID, null, :FILTER, :ORDER', 'references by the object');
END $$;

ROLLBACK;
\echo demo book checks passed

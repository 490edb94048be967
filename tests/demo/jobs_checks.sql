-- Assertions on the demo's jobs (demo/sql/64-jobs.sql): the job objects under "Отчёты" with their
-- report scripts, the lists "задание" and "поле_текст", and the text's modify procedure, checked
-- as the demo's users themselves; what a user changes is rolled back or put back.

\set ON_ERROR_STOP 1
SET client_min_messages = warning;
\ir check_helpers.sql

-- The jobs as the owner reads them: under "Отчёты", each with the text of its report file.
DO $$
BEGIN
  PERFORM pg_temp.check((SELECT array_agg(n.itemid ORDER BY n.ord) FROM nodes n JOIN items i ON i.id = n.itemid
                          WHERE n.parentid = 130 AND i.typeid = 13) = ARRAY[137, 138, 139, 143], 'four jobs under "Отчёты"');
  PERFORM pg_temp.check((SELECT bool_and(i.objlistid = 'задание' AND i.scriptid = 'Форма.Задание'
                                         AND i.panelscriptid = '..Задание')
                           FROM items i WHERE i.id IN (137, 138, 139, 143)), 'each opens its form and the job panel');
  PERFORM pg_temp.check((SELECT array_agg(t.source ORDER BY t.id) FROM objtexts t WHERE t.typeid = 13)
                        = ARRAY['clients_orders.rep', 'rates_lookup.rep', 'copy_orders.rep', 'orders_period.rep'], 'the report files');
  PERFORM pg_temp.check((SELECT bool_and(t.text LIKE '-Mes "%' AND t.text LIKE '%-RepBuild%') FROM objtexts t
                          WHERE t.id IN (137, 138)), 'the texts of the report scripts');
  PERFORM pg_temp.check((SELECT t.text FROM objtexts t WHERE t.id = 139) LIKE '%-InsertIntoTable A report_copies%',
                        'the copy''s script');
  -- The orders of a period asks its period, kind and file format in a dialog.
  PERFORM pg_temp.check((SELECT t.text FROM objtexts t WHERE t.id = 143)
                        LIKE '%-Dialog%Var PERIOD%Var KIND%Var FMT%-RepFormat [%FMT]%-RepBuild%', 'the dialog job''s script');
  PERFORM pg_temp.check(EXISTS (SELECT 1 FROM scripts WHERE "ROOTID" = '..Задание' AND "SCRIPT" LIKE '%TJobFrame%'),
                        'the panel places the job frame');
  PERFORM pg_temp.check((SELECT ("INSERTSQL", "MODIFYSQL", "DELETESQL")::text FROM lists WHERE "ROOTID" = 'поле_текст')
                        = '("EXEC FP_OBJTEXT_I :1, :2, :3","EXEC FP_OBJTEXT_U :-1, :-2, :3, :-3","EXEC FP_OBJTEXT_D :-1, :-2, :-3")',
                        'the text list''s statements; modify and delete pass the text it read');
  PERFORM pg_temp.check((SELECT bool_and(prosecdef) FROM pg_proc WHERE proname IN ('fp_objtext_i', 'fp_objtext_u', 'fp_objtext_d')),
                        'the writes run as the owner');
  PERFORM pg_temp.check(NOT (SELECT prosecdef FROM pg_proc WHERE proname = 'fp_objtext'), 'the list reads as the caller');
END $$;

-- The clerk reads a job and changes its text while it is the one he read; a text changed since is
-- refused, nothing is written past the procedure.
\c -reuse-previous=on 'user=petrov password=petrov'
SET client_min_messages = warning;
\ir check_helpers.sql
BEGIN;
DO $$
DECLARE
  was text;
BEGIN
  PERFORM xp_user('petrov', 'petrov', 0, '');
  PERFORM pg_temp.check((SELECT ("ID", "BASEID", "TYPEID", "NAME")::text FROM fp_job(138))
                        = '(138,138,13,"Платежи в рублях по курсу дня")', 'the job''s row');
  SELECT "TEXT" INTO was FROM fp_objtext(138, 13);
  PERFORM pg_temp.check(was LIKE '-Mes "Платежи в рублях по курсу дня"%', 'the job''s text');
  PERFORM pg_temp.check((SELECT count(*) FROM fp_objtext(99999, 13)) = 0, 'no object, no row');
  PERFORM pg_temp.check((SELECT "TEXT" FROM fp_objtext_u(138, 13, '-Mes "Новый"', was)) = '-Mes "Новый"', 'changed');
  PERFORM pg_temp.check((SELECT "TEXT" FROM fp_objtext(138, 13)) = '-Mes "Новый"', 'and read back');
  PERFORM pg_temp.expect_error(format('SELECT * FROM fp_objtext_u(138, 13, %L, %L)', '-Mes "Поверх"', was), 'QV001',
                               'Запись изменена другим пользователем. Обновите список и повторите изменение.');
  PERFORM pg_temp.check((SELECT "TEXT" FROM fp_objtext(138, 13)) = '-Mes "Новый"', 'the refused change changed nothing');
  -- An object without a text yet: an empty one read, the first text written.
  PERFORM pg_temp.check((SELECT count(*) FROM fp_objtext(136, 13) WHERE "TEXT" IS NULL) = 1, 'an empty text');
  PERFORM pg_temp.check((SELECT "TEXT" FROM fp_objtext_u(136, 13, '-Mes "Первый"', NULL)) = '-Mes "Первый"',
                        'the first text of an object');
  PERFORM pg_temp.expect_error($q$SELECT * FROM fp_objtext_i(136, 13, 'поверх')$q$, 'QV001', 'Запись изменена другим пользователем');
  PERFORM pg_temp.check((SELECT "TEXT" FROM fp_objtext_d(136, 13, '-Mes "Первый"')) IS NULL, 'emptied');
  PERFORM pg_temp.check((SELECT "TEXT" FROM fp_objtext_i(136, 13, '-Mes "Снова"')) = '-Mes "Снова"', 'a first text again');
  PERFORM pg_temp.expect_error($q$SELECT * FROM fp_objtext_u(99999, 13, 'x', NULL)$q$, 'P0002', 'Объект 99999 не найден');
  PERFORM pg_temp.expect_error($q$UPDATE objtexts SET text = 'x'$q$, '42501', 'permission denied for table objtexts');
END $$;
ROLLBACK;

-- The administrator denies an executor editing one job: the procedure refuses him.
\c -reuse-previous=on 'user=kwt password=kwt'
SET client_min_messages = warning;
\ir check_helpers.sql
DO $$
BEGIN
  PERFORM xp_user('kwt', 'kwt', 0, '');
  PERFORM fp_access_opers_u(138, 6, 0, 2, false, true, false);
END $$;

\c -reuse-previous=on 'user=ivanova password=ivanova'
SET client_min_messages = warning;
\ir check_helpers.sql
BEGIN;
DO $$
BEGIN
  PERFORM xp_user('ivanova', 'ivanova', 0, '');
  PERFORM pg_temp.expect_error($q$SELECT * FROM fp_objtext_u(138, 13, '-Mes "x"', NULL)$q$, '42501',
    'Недостаточно прав: операция «Изменение» над объектом «Платежи в рублях по курсу дня» вам запрещена');
  PERFORM pg_temp.check((SELECT "TEXT" FROM fp_objtext_u(137, 13, '-Mes "x"', NULL)) = '-Mes "x"',
                        'another job she still edits');
END $$;
ROLLBACK;

\c -reuse-previous=on 'user=kwt password=kwt'
SET client_min_messages = warning;
\ir check_helpers.sql
DO $$
BEGIN
  PERFORM xp_user('kwt', 'kwt', 0, '');
  PERFORM fp_access_opers_u(138, 6, 0, 2, false, false, false);
  PERFORM pg_temp.check(NOT EXISTS (SELECT 1 FROM access_rights WHERE uid = 6 AND nodeid = 138), 'the entry is gone');
END $$;
\echo demo jobs checks passed

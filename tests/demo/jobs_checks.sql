-- Assertions on the demo's jobs (demo/sql/64-jobs.sql): the job objects under "Отчёты" with their
-- report scripts, the lists "задание" and "поле_текст", and the text's modify procedure, checked
-- as the demo's users themselves; what a user changes is rolled back.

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
  -- A user sees what a job built: it writes HTML unless its caller (or its dialog) names another
  -- format, names its title, and opens the file with the desktop's opener after building it.
  PERFORM pg_temp.check((SELECT bool_and(position('-Def "Fmt,[ISNULL[=Fmt];HTML]" -RepFormat [%Fmt] -Tag Title = ' IN t.text) > 0)
                           FROM objtexts t WHERE t.id IN (137, 138)), 'HTML unless the caller asks for another format');
  PERFORM pg_temp.check((SELECT t.text FROM objtexts t WHERE t.id = 143) LIKE '%Def HTML%-Tag Title = "Заказы за период"%',
                        'the dialog''s format HTML by default, the title named');
  PERFORM pg_temp.check((SELECT bool_and(position(E'-RepBuild\n-RepOpen' IN t.text) > 0)
                           FROM objtexts t WHERE t.id IN (137, 138, 143)), 'each job opens the report it built');
  PERFORM pg_temp.check(EXISTS (SELECT 1 FROM scripts WHERE "ROOTID" = '..Задание' AND "SCRIPT" LIKE '%TJobFrame%'),
                        'the panel places the job frame');
  PERFORM pg_temp.check((SELECT ("INSERTSQL", "MODIFYSQL", "DELETESQL")::text FROM lists WHERE "ROOTID" = 'поле_текст')
                        = '("EXEC FP_OBJTEXT_I :1, :2, :3","EXEC FP_OBJTEXT_U :-1, :-2, :3, :-3","EXEC FP_OBJTEXT_D :-1, :-2, :-3")',
                        'the text list''s statements; modify and delete pass the text it read');
  PERFORM pg_temp.check((SELECT bool_and(prosecdef) FROM pg_proc WHERE proname IN ('fp_objtext_i', 'fp_objtext_u', 'fp_objtext_d')),
                        'the writes run as the owner');
  PERFORM pg_temp.check(NOT (SELECT prosecdef FROM pg_proc WHERE proname = 'fp_objtext'), 'the list reads as the caller');
END $$;

-- The clerk reads a job's text but never changes it: the text is code that runs with the rights
-- of whoever runs the job. Nothing is written past the procedure either.
\c -reuse-previous=on 'user=petrov password=petrov'
SET client_min_messages = warning;
\ir check_helpers.sql
DO $$
DECLARE
  was text;
  call text;
BEGIN
  PERFORM xp_user('petrov', 'petrov', 0, '');
  PERFORM pg_temp.check((SELECT ("ID", "BASEID", "TYPEID", "NAME")::text FROM fp_job(138))
                        = '(138,138,13,"Платежи в рублях по курсу дня")', 'the job''s row');
  SELECT "TEXT" INTO was FROM fp_objtext(138, 13);
  PERFORM pg_temp.check(was LIKE '-Mes "Платежи в рублях по курсу дня"%', 'the job''s text');
  PERFORM pg_temp.check((SELECT count(*) FROM fp_objtext(99999, 13)) = 0, 'no object, no row');
  FOREACH call IN ARRAY ARRAY[format('fp_objtext_u(138, 13, %L, %L)', '-Exec "UPDATE users SET x = 1"', was),
                              'fp_objtext_i(136, 13, ''-Do "id" "" Dos'')', format('fp_objtext_d(138, 13, %L)', was),
                              'fp_objtext_u(99999, 13, ''x'', NULL)'] LOOP
    PERFORM pg_temp.expect_error('SELECT * FROM ' || call, '42501',
      'Недостаточно прав: менять тексты заданий, отчётов, сценариев и форм может только администратор');
  END LOOP;
  PERFORM pg_temp.check((SELECT "TEXT" FROM fp_objtext(138, 13)) = was, 'the refused changes changed nothing');
  PERFORM pg_temp.expect_error($q$UPDATE objtexts SET text = 'x'$q$, '42501', 'permission denied for table objtexts');
END $$;

-- The administrator changes a job's text while it is the one he read; a text changed since is
-- refused.
\c -reuse-previous=on 'user=kwt password=kwt'
SET client_min_messages = warning;
\ir check_helpers.sql
BEGIN;
DO $$
DECLARE
  was text;
BEGIN
  PERFORM xp_user('kwt', 'kwt', 0, '');
  SELECT "TEXT" INTO was FROM fp_objtext(138, 13);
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
END $$;
ROLLBACK;

-- Who last changed a text and when: the server records it on a change of the text only.
BEGIN;
DO $$
DECLARE
  was text;
  r record;
BEGIN
  PERFORM xp_user('kwt', 'kwt', 0, '');
  PERFORM pg_temp.check((SELECT "CHANGEDBY" IS NULL FROM fp_objtext(139, 13)), 'a text the load filled names nobody');
  SELECT "TEXT" INTO was FROM fp_objtext(139, 13);
  PERFORM fp_objtext_u(139, 13, was || ' ', was);
  SELECT * INTO r FROM fp_objtext(139, 13);
  PERFORM pg_temp.check(r."CHANGEDBY" = 'Квитков Виктор Тимофеевич'
                        AND r."CHANGEDAT" = localtimestamp(0),
                        format('the change recorded: %s %s', r."CHANGEDBY", r."CHANGEDAT"));
  PERFORM pg_temp.expect_error($q$UPDATE objtexts SET changedby = 'x'$q$, '42501', 'permission denied for table objtexts');
END $$;
ROLLBACK;
-- A load again gives a job the text of its report file while no user has changed it, so that a
-- newer demo reaches the job (it kept the text of the first load), and keeps a text a user saved.
\c -reuse-previous=on 'user=qor'
SET client_min_messages = warning;
BEGIN;
\ir check_helpers.sql
UPDATE objtexts SET text = '-Mes "Текст прежней загрузки"' WHERE id IN (138, 139) AND typeid = 13;
UPDATE objtexts SET changedby = NULL, changedat = NULL WHERE id = 138 AND typeid = 13;
UPDATE objtexts SET changedby = 'Квитков Виктор Тимофеевич', changedat = localtimestamp(0) WHERE id = 139 AND typeid = 13;
-- An administrator without a full name saves a job: the server names him by his login.
UPDATE users SET "FULLNAME" = '' WHERE "UNAME" = 'kwt';
DO $$
DECLARE
  r record;
BEGIN
  PERFORM xp_user('kwt', 'kwt', 0, '');
  PERFORM fp_objtext_u(143, 13, '-Mes "Текст безымянного администратора"', (SELECT text FROM objtexts WHERE id = 143 AND typeid = 13));
  SELECT * INTO r FROM fp_objtext(143, 13);
  PERFORM pg_temp.check(r."CHANGEDBY" = 'kwt', format('a nameless administrator''s save names his login: %s', r."CHANGEDBY"));
  PERFORM pg_temp.check((SELECT changedby FROM objtexts WHERE id = 143 AND typeid = 13) = 'kwt', 'recorded by his login');
  -- The load below runs as nobody, as it does in a session of its own.
  PERFORM xp_user('kwt', 'неверно', 0, '');
END $$;

\i :schema

DO $$
BEGIN
  PERFORM pg_temp.check((SELECT text FROM objtexts WHERE id = 138 AND typeid = 13) LIKE '-Mes "Платежи в рублях по курсу дня"%-RepBuild%',
                        'a text no user changed follows its file');
  PERFORM pg_temp.check((SELECT changedby IS NULL FROM objtexts WHERE id = 138 AND typeid = 13), 'and names nobody');
  PERFORM pg_temp.check((SELECT text FROM objtexts WHERE id = 139 AND typeid = 13) = '-Mes "Текст прежней загрузки"',
                        'a text a user saved stays');
  PERFORM pg_temp.check((SELECT text FROM objtexts WHERE id = 143 AND typeid = 13) = '-Mes "Текст безымянного администратора"',
                        'a nameless administrator''s text stays');
END $$;
ROLLBACK;
\echo demo jobs checks passed

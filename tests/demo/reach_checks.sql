-- What the procedures' writes reach, their triggers' included, checked as the demo's users
-- themselves against the test cluster (run_checks.sh): a book's trigger keeps the items its own
-- rows own and no other item of the tree, new items are numbered by the server, a letter follows
-- the identities an ordinary user cannot write, only who takes part in a document's state names
-- the next recipients, and the books that define the workflow are the administrators', their
-- kinds' parameters included. Everything
-- runs in transactions that are rolled back (one letter the owner writes is removed at the end).

\set ON_ERROR_STOP 1
SET client_min_messages = warning;
\ir check_helpers.sql
DELETE FROM letters WHERE id = 990001;
DELETE FROM resolutions WHERE id = 990001;
INSERT INTO letters (id, recipient, lettertext, sender) VALUES (990001, 'ivanova@velmark.example', 'Лично Ивановой', 1);

-- The departments book reaches only its own items: a department numbered 320000 below a folder,
-- a job or a document names no item of the tree. petrov (who may not change 7001) and ivanova
-- add and remove such departments; the folders 103 and 130, the job 137 with its text and their
-- places stay, and 7001 keeps refusing petrov's change.
\c -reuse-previous=on 'user=petrov password=petrov'
SET client_min_messages = warning;
\ir reach_departments.sql
DO $$
BEGIN
  -- Neither an item number nor an item of a book is his to take.
  PERFORM pg_temp.expect_error('SELECT sf_new_item_id()', '42501', 'permission denied for function sf_new_item_id');
  PERFORM pg_temp.expect_error($q$INSERT INTO book_items VALUES ('подразделения', 1, 103)$q$, '42501',
                               'permission denied for table book_items');
  PERFORM pg_temp.expect_error($q$SELECT * FROM fp_card_document_u(7001, 'Правка Петрова', NULL)$q$, '42501',
                               'Недостаточно прав: операция «Изменение» над объектом «Исходящее письмо № ИСХ-0001 от');
END $$;
\c -reuse-previous=on 'user=ivanova password=ivanova'
SET client_min_messages = warning;
\ir reach_departments.sql

\c -reuse-previous=on 'user=petrov password=petrov'
SET client_min_messages = warning;
\ir check_helpers.sql
-- The next document and the next department each get a new item: a department numbered after
-- the document's item by the book's counter leaves the document's node alone; by hand it is refused.
BEGIN;
DO $$
DECLARE
  doc integer;
  dept integer;
BEGIN
  SELECT * INTO doc FROM fp_card_document_i(1, 'Проба нумерации', NULL);
  PERFORM pg_temp.check(doc > (SELECT max(d.id) FROM documents d WHERE d.id <> doc), 'a new document follows the others');
  SELECT "ID" INTO dept FROM fp_departments_i(NULL, 'Отдел логистики', '', '');
  PERFORM pg_temp.expect_error(format('SELECT * FROM fp_departments_i(%s, ''Отдел по номеру документа'', '''', '''')',
                                      doc - 320000), '42501',
                               format('Недостаточно прав: номер %s счётчика 6 выдан не вам', doc - 320000));
  PERFORM pg_temp.check((SELECT name FROM items WHERE id = doc) LIKE 'Входящее письмо № ВХ-%',
                        'the document''s node keeps its name');
  PERFORM pg_temp.check((SELECT count(DISTINCT b.itemid) FROM book_items b
                          WHERE b.listid = 'подразделения' AND b.rowid = dept
                            AND b.itemid <> doc) = 1, 'the department has an item of its own');
  PERFORM pg_temp.check((SELECT count(*) FROM nodes WHERE itemid = doc) = 1, 'the document keeps its one place');
END $$;
ROLLBACK;

-- A trigger of another table never renames or deletes an item no book keeps: a trigger of this
-- test's own (the owner's, in a transaction rolled back), beneath a book's procedure, is refused
-- by the tree's guard; the folder column the tree's own triggers keep stays writable beneath them.
\c -reuse-previous=on 'user=qor'
SET client_min_messages = warning;
BEGIN;
\ir check_helpers.sql
CREATE FUNCTION pg_temp.rename_103() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  UPDATE public.items SET name = 'Захвачено' WHERE id = 103;
  RETURN NULL;
END $$;
CREATE FUNCTION pg_temp.drop_137() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  DELETE FROM public.items WHERE id = 137;
  RETURN NULL;
END $$;
CREATE TRIGGER reach_rename AFTER UPDATE ON departments FOR EACH ROW EXECUTE FUNCTION pg_temp.rename_103();
CREATE TRIGGER reach_drop AFTER DELETE ON departments FOR EACH ROW EXECUTE FUNCTION pg_temp.drop_137();
DO $$
BEGIN
  PERFORM pg_temp.expect_error($q$SELECT * FROM fp_departments_u(1, 1, 'Администрация', '', '')$q$, '42501',
                               'Недостаточно прав: объект дерева «Исходящие» меняют только процедуры дерева');
  PERFORM fp_departments_i(990, 'Отдел на минуту', '', '');
  PERFORM pg_temp.expect_error($q$SELECT * FROM fp_departments_d(990)$q$, '42501',
                               'Недостаточно прав: объект дерева «Реестр клиентов с платежами» меняют только процедуры дерева');
  PERFORM sp_movetreeitem(7001, 102);
  PERFORM pg_temp.check((SELECT parentid FROM items WHERE id = 7001) = 102, 'a move keeps the folder column');
END $$;
ROLLBACK;

\c -reuse-previous=on 'user=petrov password=petrov'
SET client_min_messages = warning;
\ir check_helpers.sql

-- Letters follow the users table's address: petrov, who may change any employee's address,
-- gives himself ivanova's and still reads none of her letters; his employee row keeps its link.
BEGIN;
DO $$
DECLARE
  e record;
BEGIN
  SELECT * INTO e FROM fp_employees('id = 27', NULL);
  PERFORM fp_employees_u(27, 27, e."FULLNAME", e."POST", e."DEPTID", 'ivanova@velmark.example', e."PHONE", e."SALARY");
  PERFORM pg_temp.check((SELECT email FROM employees WHERE id = 27) = 'ivanova@velmark.example', 'the address changed');
  PERFORM pg_temp.check(NOT EXISTS (SELECT 1 FROM letters WHERE id = 990001), 'the table hides her letter');
  PERFORM pg_temp.check(NOT EXISTS (SELECT 1 FROM fp_letters(NULL, NULL) WHERE "ID" = 990001), 'the list too');
  PERFORM pg_temp.check((SELECT uname FROM employees WHERE id = 27) = 'petrov', 'the link to his login stays');
END $$;
ROLLBACK;

-- The workflow: smirnov, no recipient of 7001's state, names nobody for its next state; petrov,
-- made a recipient there, still may not change 7001 and so names nobody either; sokolova, its
-- recipient, names them. petrov edits no event, state or kind; kwt does.
\c -reuse-previous=on 'user=smirnov password=smirnov'
SET client_min_messages = warning;
\ir check_helpers.sql
BEGIN;
DO $$
DECLARE
  cur integer := (SELECT id FROM docstates WHERE docid = 7001 AND enddate IS NULL);
  mine integer := (SELECT id FROM nextresolutions WHERE stateid = cur ORDER BY id LIMIT 1);
BEGIN
  PERFORM pg_temp.check((SELECT selreceiv FROM states WHERE id = (SELECT typeid FROM docstates WHERE id = cur)),
                        '7001''s state lets recipients be chosen');
  PERFORM pg_temp.expect_error(format('SELECT * FROM fp_card_nextres_i(%s, 3, 31, %L)', cur, 'Сам себе'), '42501',
                               'Недостаточно прав: получателей называют получатели резолюций этого состояния');
  PERFORM pg_temp.expect_error(format('SELECT * FROM fp_cardevents_create(%s, NULL, NULL)', cur), '42501',
                               'Недостаточно прав: получателей называют получатели резолюций этого состояния');
  IF mine IS NOT NULL THEN
    PERFORM pg_temp.expect_error(format('SELECT * FROM fp_card_nextres_u(%s, 3, 31, %L)', mine, 'Сам себе'), '42501',
                                 'Недостаточно прав');
  END IF;
  PERFORM pg_temp.check(NOT EXISTS (SELECT 1 FROM nextresolutions WHERE typeid = 31), 'smirnov is nobody''s recipient');
END $$;
ROLLBACK;

\c -reuse-previous=on 'user=petrov password=petrov'
SET client_min_messages = warning;
\ir check_helpers.sql
BEGIN;
DO $$
DECLARE
  cur integer := (SELECT id FROM docstates WHERE docid = 7001 AND enddate IS NULL);
BEGIN
  -- A resolution of the state for petrov, as the owner's procedures would give it.
  PERFORM pg_temp.check(NOT EXISTS (SELECT 1 FROM resolutions WHERE stateid = cur AND typeid = 27),
                        'petrov is no recipient of 7001''s state');
  PERFORM pg_temp.expect_error(format('SELECT * FROM fp_card_nextres_i(%s, 3, 27, %L)', cur, 'x'), '42501',
                               'Недостаточно прав: получателей называют получатели резолюций этого состояния');
  PERFORM pg_temp.expect_error(
    $q$SELECT * FROM fp_events_u(2, 2, 'Направить на исполнение', 4, 'Направить на исполнение', 3)$q$, '42501',
    'Недостаточно прав: изменять справочник «События» может только администратор');
  PERFORM pg_temp.expect_error($q$SELECT * FROM fp_events_i(NULL, 'Сразу в исполнено', 4)$q$, '42501',
    'Недостаточно прав: изменять справочник «События» может только администратор');
  PERFORM pg_temp.expect_error($q$SELECT * FROM fp_states_u(3, 3, 'На исполнении', 0)$q$, '42501',
    'Недостаточно прав: изменять справочник «Состояния» может только администратор');
  PERFORM pg_temp.expect_error($q$SELECT * FROM fp_doctypes_d(4)$q$, '42501',
    'Недостаточно прав: изменять справочник «Виды документов» может только администратор');
  PERFORM pg_temp.check((SELECT stateid FROM events WHERE id = 2) = 3, 'the event still leads to execution');
END $$;
ROLLBACK;

-- petrov made a recipient of 7001's state by the owner: the document's "Изменение" still stops him.
\c -reuse-previous=on 'user=qor'
SET client_min_messages = warning;
BEGIN;
INSERT INTO resolutions (id, stateid, sender, typeid, text)
SELECT 990001, id, 26, 27, 'Проба' FROM docstates WHERE docid = 7001 AND enddate IS NULL;
COMMIT;
\c -reuse-previous=on 'user=petrov password=petrov'
SET client_min_messages = warning;
\ir check_helpers.sql
BEGIN;
DO $$
DECLARE
  cur integer := (SELECT id FROM docstates WHERE docid = 7001 AND enddate IS NULL);
BEGIN
  PERFORM pg_temp.expect_error(format('SELECT * FROM fp_card_nextres_i(%s, 3, 27, %L)', cur, 'x'), '42501',
                               'Недостаточно прав: операция «Изменение» над объектом «Исходящее письмо № ИСХ-0001 от');
  PERFORM pg_temp.expect_error(format('SELECT * FROM fp_cardevents_create(%s, NULL, NULL)', cur), '42501',
                               'Недостаточно прав: операция «Изменение» над объектом «Исходящее письмо № ИСХ-0001 от');
END $$;
ROLLBACK;

\c -reuse-previous=on 'user=sokolova password=sokolova'
SET client_min_messages = warning;
\ir check_helpers.sql
BEGIN;
DO $$
DECLARE
  cur integer := (SELECT id FROM docstates WHERE docid = 7001 AND enddate IS NULL);
  n integer;
BEGIN
  SELECT "ID" INTO n FROM fp_card_nextres_i(cur, 3, 28, 'Исполнить');
  PERFORM fp_card_nextres_u(n, 3, 29, 'Исполнить в срок');
  PERFORM fp_card_nextres_d(n);
  PERFORM pg_temp.check((SELECT count(*) FROM letters WHERE id = 990001) = 0, 'sokolova reads no letter of ivanova''s');
END $$;
ROLLBACK;

\c -reuse-previous=on 'user=ivanova password=ivanova'
SET client_min_messages = warning;
\ir check_helpers.sql
DO $$
BEGIN
  PERFORM pg_temp.check((SELECT count(*) FROM fp_letters(NULL, NULL) WHERE "ID" = 990001) = 1, 'ivanova reads her letter');
END $$;

\c -reuse-previous=on 'user=kwt password=kwt'
SET client_min_messages = warning;
\ir check_helpers.sql
BEGIN;
DO $$
BEGIN
  PERFORM pg_temp.check((SELECT "STATEID" FROM fp_events_u(2, 2, 'Направить на исполнение', 3)) = 3,
                        'the administrator edits an event');
  PERFORM pg_temp.check((SELECT "NAME" FROM fp_states_i(NULL, 'Проба', 2)) = 'Проба', 'and adds a state');
END $$;
ROLLBACK;

-- Every card writer holds one rule: who brings a person into a document's workflow or moves it on
-- needs the document's "Изменение". petrov is a recipient of 7006's current state (an order, under
-- "Документы", where "Изменение" is denied him): he gives no resolution, answers none, removes
-- none of his own, moves the state nowhere, names nobody, links nothing. The owner gives him what
-- each writer would otherwise let through: his own unanswered resolution to ivanova, an answer
-- leading to "Отклонён", a named recipient of his.
\c -reuse-previous=on 'user=qor'
SET client_min_messages = warning;
DELETE FROM nextresolutions WHERE id = 990004;
DELETE FROM resolutions WHERE id IN (990002, 990003);
INSERT INTO resolutions (id, stateid, sender, typeid, text)
SELECT 990002, id, 27, 28, 'Петров Ивановой' FROM docstates WHERE docid = 7006 AND enddate IS NULL;
INSERT INTO resolutions (id, stateid, sender, typeid, text, evtid, adate)
SELECT 990003, id, 26, 27, 'Отклонить', 4, current_date FROM docstates WHERE docid = 7006 AND enddate IS NULL;
INSERT INTO nextresolutions (id, stateid, newstate, sender, typeid, text)
SELECT 990004, id, 2, 27, 28, 'Петров называет' FROM docstates WHERE docid = 7006 AND enddate IS NULL;
\c -reuse-previous=on 'user=petrov password=petrov'
SET client_min_messages = warning;
\ir check_helpers.sql
BEGIN;
DO $$
DECLARE
  cur integer := (SELECT id FROM docstates WHERE docid = 7006 AND enddate IS NULL);
  mine integer := (SELECT id FROM resolutions WHERE stateid = cur AND typeid = 27 AND evtid IS NULL ORDER BY id LIMIT 1);
  c record;
BEGIN
  PERFORM pg_temp.check(mine IS NOT NULL AND (SELECT selreceiv FROM states s JOIN docstates d ON d.typeid = s.id
                                               WHERE d.id = cur),
                        'petrov is a recipient of 7006''s state, which chooses recipients');
  FOR c IN SELECT * FROM (VALUES
      (format('fp_card_resolutions_i(%s, 31, %L)', cur, 'рассмотрите')),
      (format('fp_card_resolutions_u(%s, 4, NULL)', mine)),
      ('fp_card_resolutions_d(990002)'),
      ('fp_card_states_i(7006, 5)'),
      (format('fp_card_nextres_i(%s, 2, 31, %L)', cur, 'x')),
      ('fp_card_nextres_u(990004, 2, 31, ''x'')'),
      ('fp_card_nextres_d(990004)'),
      (format('fp_cardevents_create(%s, NULL, NULL)', cur)),
      ('fp_card_links_i(7006, 7001)'),
      ('fp_card_calc_schedule(7006)'),
      ('fp_card_document_u(7006, ''Правка Петрова'', NULL)')) AS t(call)
  LOOP
    PERFORM pg_temp.expect_error('SELECT * FROM ' || c.call, '42501',
                                 'Недостаточно прав: операция «Изменение» над объектом «Приказ № ПР-0002 от');
  END LOOP;
  PERFORM pg_temp.check(NOT EXISTS (SELECT 1 FROM resolutions WHERE typeid = 31)
                        AND (SELECT evtid FROM resolutions WHERE id = mine) IS NULL
                        AND EXISTS (SELECT 1 FROM resolutions WHERE id = 990002)
                        AND (SELECT id FROM docstates WHERE docid = 7006 AND enddate IS NULL) = cur,
                        '7006''s workflow is as it was');
END $$;
ROLLBACK;

-- sokolova, a recipient of 7001's state who may change it, still gives a resolution there; smirnov,
-- no recipient of it, gives none.
\c -reuse-previous=on 'user=sokolova password=sokolova'
SET client_min_messages = warning;
\ir check_helpers.sql
BEGIN;
DO $$
DECLARE
  cur integer := (SELECT id FROM docstates WHERE docid = 7001 AND enddate IS NULL);
BEGIN
  PERFORM pg_temp.check((SELECT "ID" FROM fp_card_resolutions_i(cur, 28, 'Подготовить ответ')) > 0,
                        'sokolova gives a resolution');
END $$;
ROLLBACK;
\c -reuse-previous=on 'user=smirnov password=smirnov'
SET client_min_messages = warning;
\ir check_helpers.sql
BEGIN;
DO $$
BEGIN
  PERFORM pg_temp.expect_error(format('SELECT * FROM fp_card_resolutions_i(%s, 31, %L)',
                                      (SELECT id FROM docstates WHERE docid = 7001 AND enddate IS NULL), 'Сам себе'),
                               '42501', 'Недостаточно прав: получателей называют получатели резолюций этого состояния');
END $$;
ROLLBACK;

-- A department's delete takes only its own item: kwt filed a document and a folder of his under a
-- new department's item, with texts of his on it and petrov denied "Изменение" under "Подразделения".
-- Neither petrov nor kwt deletes the department while its item holds them; the document keeps its
-- place and its refusal. With nothing but a text of kwt's on it, petrov still may not (the text is
-- code, an administrator's), kwt may.
\c -reuse-previous=on 'user=qor'
SET client_min_messages = warning;
DELETE FROM documents WHERE id = 990100;
DELETE FROM items WHERE id IN (990100, 990101);
DELETE FROM departments WHERE id = 990;
DELETE FROM access_rights WHERE uid = 5 AND nodeid = 302;
INSERT INTO departments (id, name) VALUES (990, 'Отдел проб');
INSERT INTO items (id, name, typeid) VALUES (990100, 'Приказ проб', 4), (990101, 'Папка проб', 2);
INSERT INTO nodes (parentid, itemid, ord)
SELECT b.itemid, i.id, i.id - 990099 FROM book_items b, items i
 WHERE b.listid = 'подразделения' AND b.rowid = 990 AND i.id IN (990100, 990101);
INSERT INTO documents (id, rootid, docdate, doctypeid, subject) VALUES (990100, 'ПР-П', current_date, 3, 'Проба');
INSERT INTO access_rights (uid, nodeid, formid, typeid, granted, denied, child) VALUES (5, 302, 0, 2, false, true, true);
\c -reuse-previous=on 'user=petrov password=petrov'
SET client_min_messages = warning;
\ir check_helpers.sql
BEGIN;
DO $$
DECLARE
  item integer := (SELECT itemid FROM book_items WHERE listid = 'подразделения' AND rowid = 990);
BEGIN
  PERFORM pg_temp.expect_error($q$SELECT * FROM fp_card_document_u(990100, 'Правка', NULL)$q$, '42501',
                               'Недостаточно прав: операция «Изменение» над объектом «Приказ проб»');
  PERFORM pg_temp.expect_error('SELECT * FROM fp_departments_d(990)', '2BP01',
                               'Объект «Отдел проб» не пуст: сначала перенесите или удалите вложенные объекты');
  PERFORM pg_temp.check((SELECT count(*) FROM nodes WHERE parentid = item) = 2, 'the document and the folder stay under it');
  PERFORM pg_temp.expect_error($q$SELECT * FROM fp_card_document_u(990100, 'Правка', NULL)$q$, '42501',
                               'Недостаточно прав: операция «Изменение» над объектом «Приказ проб»');
END $$;
ROLLBACK;
\c -reuse-previous=on 'user=kwt password=kwt'
SET client_min_messages = warning;
\ir check_helpers.sql
BEGIN;
DO $$
BEGIN
  PERFORM pg_temp.expect_error('SELECT * FROM fp_departments_d(990)', '2BP01',
                               'Объект «Отдел проб» не пуст: сначала перенесите или удалите вложенные объекты');
END $$;
ROLLBACK;
\c -reuse-previous=on 'user=qor'
SET client_min_messages = warning;
DELETE FROM documents WHERE id = 990100;
DELETE FROM items WHERE id IN (990100, 990101);
INSERT INTO objtexts (id, typeid, text)
SELECT itemid, 13, '-Mes "Задание отдела"' FROM book_items WHERE listid = 'подразделения' AND rowid = 990;
\c -reuse-previous=on 'user=petrov password=petrov'
SET client_min_messages = warning;
\ir check_helpers.sql
BEGIN;
DO $$
BEGIN
  PERFORM pg_temp.expect_error('SELECT * FROM fp_departments_d(990)', '42501',
    'Недостаточно прав: у объекта «Отдел проб» есть тексты заданий, отчётов или форм, удалить его может только администратор');
END $$;
ROLLBACK;
\c -reuse-previous=on 'user=kwt password=kwt'
SET client_min_messages = warning;
\ir check_helpers.sql
BEGIN;
DO $$
BEGIN
  PERFORM fp_departments_d(990);
  PERFORM pg_temp.check(NOT EXISTS (SELECT 1 FROM departments WHERE id = 990), 'kwt deletes it');
END $$;
ROLLBACK;
\c -reuse-previous=on 'user=qor'
SET client_min_messages = warning;
DELETE FROM departments WHERE id = 990;
DELETE FROM access_rights WHERE uid = 5 AND nodeid = 302;

-- An employee's link to his login is an administrator's: petrov may edit smirnov's row but not
-- delete it (to add it again without the link); a renumbered row keeps its link, whatever row takes
-- the old number.
\c -reuse-previous=on 'user=petrov password=petrov'
SET client_min_messages = warning;
\ir check_helpers.sql
BEGIN;
DO $$
DECLARE
  e record;
  n integer := (SELECT "VALUE" FROM sf_counter(7));  -- a number of the employees' counter
BEGIN
  SELECT * INTO e FROM fp_employees('id = 31', NULL);
  PERFORM pg_temp.expect_error('SELECT * FROM fp_employees_d(31)', '42501',
    'Недостаточно прав: сотрудника, связанного с пользователем программы, удаляет только администратор');
  PERFORM fp_employees_u(31, n, e."FULLNAME", e."POST", e."DEPTID", e."EMAIL", e."PHONE", e."SALARY");
  -- The number the row left is nobody's draw: no user gives it a row again.
  PERFORM pg_temp.expect_error(format('SELECT * FROM fp_employees_i(31, %L, %L, %s, NULL, NULL, 0)',
                                      e."FULLNAME", e."POST", e."DEPTID"), '42501',
                               'Недостаточно прав: номер 31 счётчика 7 выдан не вам');
  PERFORM pg_temp.check((SELECT uname FROM employees WHERE id = n) = 'smirnov'
                        AND NOT EXISTS (SELECT 1 FROM employees WHERE id = 31), 'the renumbered row keeps its link');
END $$;
ROLLBACK;

-- A kind's parameters are the book's: smirnov, whom no entry denies anything there, changes,
-- adds and removes none under "Виды документов", its kinds, what lies under a kind or a shortcut
-- to one elsewhere (an administrator's items, made here by the owner), while a node outside the
-- books keeps its parameters open to him as its rights say; kwt writes them.
\c -reuse-previous=on 'user=qor'
DELETE FROM items WHERE id IN (990301, 990302);
INSERT INTO items (id, name, typeid, baseid) VALUES (990301, 'Входящее письмо (ярлык)', 7, 311),
  (990302, 'Папка вида', 0, NULL);
INSERT INTO nodes (parentid, itemid, ord) VALUES (160, 990301, 99), (312, 990302, 99);
\c -reuse-previous=on 'user=smirnov password=smirnov'
SET client_min_messages = warning;
\ir check_helpers.sql
BEGIN;
DO $$
DECLARE
  refused text := 'Недостаточно прав: изменять справочник «Виды документов» может только администратор';
BEGIN
  PERFORM pg_temp.expect_error('SELECT * FROM fp_tree_params_u(2, ''X-{N}'', NULL, NULL, NULL)', '42501', refused);
  PERFORM pg_temp.expect_error('SELECT * FROM fp_tree_params_u(10, NULL, 99, NULL, NULL)', '42501', refused);
  PERFORM pg_temp.expect_error('SELECT * FROM fp_tree_params_d(3)', '42501', refused);
  PERFORM pg_temp.expect_error($x$SELECT * FROM fp_tree_params_i(NULL, 313, 'ПРОБА', 'Проба', 'x', NULL, NULL, NULL)$x$,
                               '42501', refused);
  PERFORM pg_temp.expect_error($x$SELECT * FROM fp_tree_params_i(NULL, 303, 'ПРОБА', 'Проба', 'x', NULL, NULL, NULL)$x$,
                               '42501', refused);
  PERFORM pg_temp.expect_error($x$SELECT * FROM fp_tree_params_i(NULL, 990301, 'ПРОБА', 'Проба', 'x', NULL, NULL, NULL)$x$,
                               '42501', refused);
  PERFORM pg_temp.expect_error($x$SELECT * FROM fp_tree_params_i(NULL, 990302, 'ПРОБА', 'Проба', 'x', NULL, NULL, NULL)$x$,
                               '42501', refused);
  PERFORM pg_temp.expect_error($x$SELECT * FROM fp_tree_params_i(NULL, 304, 'ПРОБА', 'Проба', 'x', NULL, NULL, NULL)$x$,
                               '42501', 'Недостаточно прав: изменять справочник «Состояния» может только администратор');
  PERFORM pg_temp.expect_error($x$SELECT * FROM fp_tree_params_i(NULL, 305, 'ПРОБА', 'Проба', 'x', NULL, NULL, NULL)$x$,
                               '42501', 'Недостаточно прав: изменять справочник «События» может только администратор');
  PERFORM pg_temp.check((SELECT "VSTRING" FROM fp_tree_params(311, NULL, 'baseid = 2', NULL)) <> 'X-{N}',
                        'the kind''s number template stays');
  PERFORM pg_temp.check((SELECT "ITEMID" FROM fp_tree_params_i(NULL, 160, 'ПРОБА', 'Проба', 'x', NULL, NULL, NULL)) = 160,
                        'a parameter outside the books');
END $$;
ROLLBACK;
\c -reuse-previous=on 'user=kwt password=kwt'
SET client_min_messages = warning;
\ir check_helpers.sql
BEGIN;
DO $$
BEGIN
  PERFORM pg_temp.check((SELECT "VSTRING" FROM fp_tree_params_u(2, 'X-{N}', NULL, NULL, NULL)) = 'X-{N}',
                        'an administrator changes a kind''s parameter');
  PERFORM pg_temp.check((SELECT "ITEMID" FROM fp_tree_params_i(NULL, 990301, 'ПРОБА', 'Проба', 'x', NULL, NULL, NULL))
                        = 990301, 'and adds one under the book');
END $$;
ROLLBACK;

\c -reuse-previous=on 'user=qor'
DELETE FROM items WHERE id IN (990301, 990302);
DELETE FROM nextresolutions WHERE id = 990004;
DELETE FROM resolutions WHERE id IN (990001, 990002, 990003);
DELETE FROM letters WHERE id = 990001;
\echo demo reach checks passed

-- What the procedures' writes reach, their triggers' included, checked as the demo's users
-- themselves against the test cluster (run_checks.sh): a book's trigger keeps the items its own
-- rows own and no other item of the tree, new items are numbered by the server, a letter follows
-- the identities an ordinary user cannot write, only who takes part in a document's state names
-- the next recipients, and the books that define the workflow are the administrators'. Everything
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
-- the document's item, by the book's counter or by hand, leaves the document's node alone.
BEGIN;
DO $$
DECLARE
  doc integer;
  dept integer;
BEGIN
  SELECT * INTO doc FROM fp_card_document_i(1, 'Проба нумерации', NULL);
  PERFORM pg_temp.check(doc > (SELECT max(d.id) FROM documents d WHERE d.id <> doc), 'a new document follows the others');
  SELECT "ID" INTO dept FROM fp_departments_i(NULL, 'Отдел логистики', '', '');
  PERFORM fp_departments_i(doc - 320000, 'Отдел по номеру документа', '', '');
  PERFORM pg_temp.check((SELECT name FROM items WHERE id = doc) LIKE 'Входящее письмо № ВХ-%',
                        'the document''s node keeps its name');
  PERFORM pg_temp.check((SELECT count(DISTINCT b.itemid) FROM book_items b
                          WHERE b.listid = 'подразделения' AND b.rowid IN (dept, doc - 320000)
                            AND b.itemid <> doc) = 2, 'both departments have items of their own');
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

\c -reuse-previous=on 'user=qor'
DELETE FROM resolutions WHERE id = 990001;
DELETE FROM letters WHERE id = 990001;
\echo demo reach checks passed

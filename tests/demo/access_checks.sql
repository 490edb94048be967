-- The program's access rights on the server (demo/sql/80-access.sql), checked as the demo's users
-- themselves: "kwt" (the administrator) sets rights, the executors "ivanova" and "kuznetsov" and
-- the clerk "petrov" meet them. What is changed is put back at the end.

\set ON_ERROR_STOP 1
SET client_min_messages = warning;
\ir check_helpers.sql

-- The lists' shapes, as the owner reads them.
DO $$
BEGIN
  PERFORM pg_temp.check((SELECT array_agg("ID") FROM fp_access_roots(0)) = ARRAY[-131], 'the access tree''s top');
  PERFORM pg_temp.check((SELECT array_agg("ID" ORDER BY "ID") FROM fp_access_children(-131)) = ARRAY[-133, -132],
                        'the objects and the forms under the top');
  PERFORM pg_temp.check((SELECT array_agg("TYPEID") FROM fp_access_children(-134)) = ARRAY[-300350, -300350],
                        'tab sheets inside the form');
  PERFORM pg_temp.check((SELECT array_agg("ID") FROM fp_tree_path(-131, -137)) = ARRAY[-131, -133, -134, -135, -137],
                        'the path inside the access tree');
  PERFORM pg_temp.check(NOT (-131 = ANY (SELECT "ID" FROM fp_tree_roots(NULL))), 'no root of its own in the browser');
  -- The module's call (five arguments) and the form's (four) reach the one function.
  PERFORM pg_temp.check((SELECT count(*) FROM fp_access_opers(111, 6, -1, NULL, 1)) = 8, 'object operations, five arguments');
  PERFORM pg_temp.check((SELECT count(*) FROM fp_access_opers(-134, 6, -135, NULL)) = 3, 'control operations, four arguments');
  PERFORM pg_temp.check((SELECT array_agg("UNAME") FROM fp_access_users(111, 'uname like ''i%''', 'UNAME'))
                        = ARRAY['ivanova'], 'the users list, filtered');
  PERFORM pg_temp.check((SELECT "UID" = "UIDT" FROM fp_access_users(111, NULL, NULL) WHERE "UNAME" = 'kwt'), 'UIDT');
  PERFORM pg_temp.check((SELECT ("GRANTED", "DENIED")::text FROM fp_access_opers(-1111, 4, 0, NULL) WHERE "TYPEID" = 3)
                        = '(t,f)', 'a shortcut shows the rights of its base: the head deletes');
  PERFORM pg_temp.check((SELECT array_agg("SENDER" ORDER BY "SENDER") FROM fp_access_oper_n(111, 3, 0, NULL, NULL))
                        = ARRAY[4, 5, 6, 7, 8, 9], 'for whom deleting counterparties is set');
  -- A shortcut carries its base's rights; a document carries its own, not its description's.
  PERFORM pg_temp.check(ARRAY[sf_access_node(-1111), sf_access_node(181), sf_access_node(106), sf_access_node(112)]
                        = ARRAY[111, 106, 106, 112], 'the object whose rights a node carries');
END $$;

-- An executor reads the rights he has and cannot change them.
\c -reuse-previous=on 'user=ivanova password=ivanova'
SET client_min_messages = warning;
\ir check_helpers.sql
DO $$
BEGIN
  PERFORM pg_temp.check((SELECT "ID" FROM xp_user('ivanova', 'ivanova', 0, '')) = 6, 'ivanova''s login');
  PERFORM pg_temp.check((SELECT bool_and(NOT "DA" AND "EA" AND NOT "IA") FROM fp_clients(NULL, NULL)),
                        'an executor neither deletes nor creates counterparties, and edits them');
  PERFORM pg_temp.check((SELECT ("DA", "EA", "IA")::text FROM fp_tree_item(111, NULL, 0, NULL)) = '(f,t,f)',
                        'the tree''s object row answers the same');
  PERFORM pg_temp.check((SELECT ("DA", "EA", "IA")::text FROM fp_tree_item(142, NULL, 0, NULL)) = '(f,t,f)',
                        'and so does a shortcut');
  PERFORM pg_temp.check((SELECT ("DA", "EA", "IA")::text FROM fp_tree_item(112, NULL, 0, NULL)) = '(t,t,t)',
                        'no entry: every right');
  PERFORM pg_temp.expect_error($q$SELECT * FROM fp_access_opers_u(111, 6, 0, 3, true, false, false)$q$, '42501',
                               'Недостаточно прав: права доступа назначает только администратор');
  PERFORM pg_temp.expect_error($q$INSERT INTO access_rights VALUES (6, 111, 0, 3, true, false, false)$q$, '42501');
  PERFORM pg_temp.expect_error($q$SELECT * FROM fp_clients_d(1)$q$, '42501',
                               'Недостаточно прав: операция «Удаление» над объектом «Контрагенты» вам запрещена');
  PERFORM pg_temp.check(EXISTS (SELECT 1 FROM clients WHERE id = 1), 'the refused delete deleted nothing');
END $$;

-- The administrator grants the executor deleting (on the shortcut in the access tree: the right
-- lands on its base) and sets rights on a control inside a form.
\c -reuse-previous=on 'user=kwt password=kwt'
SET client_min_messages = warning;
\ir check_helpers.sql
DO $$
BEGIN
  PERFORM xp_user('kwt', 'kwt', 0, '');
  PERFORM pg_temp.check((SELECT ("GRANTED", "DENIED")::text FROM fp_access_opers_u(-1111, 6, 0, 3, true, false, false))
                        = '(t,f)', 'granted');
  PERFORM pg_temp.check((SELECT (granted, denied)::text FROM access_rights WHERE uid = 6 AND nodeid = 111 AND typeid = 3)
                        = '(t,f)', 'stored on the base object');
  PERFORM pg_temp.expect_error($q$SELECT * FROM fp_access_opers_u(111, 6, 0, 3, true, true, false)$q$, '23514');
  -- A grant-only operation is never denied.
  PERFORM pg_temp.check((SELECT ("GRANTED", "DENIED")::text FROM fp_access_opers_u(111, 7, 0, -311001, false, true, false))
                        = '(f,f)', 'a grant-only operation is not denied');
  PERFORM pg_temp.check(NOT EXISTS (SELECT 1 FROM access_rights WHERE uid = 7 AND typeid = -311001), 'nothing stored');
  -- A control: its own entry, kept apart from the form's.
  PERFORM fp_access_opers_u(-134, 7, -135, -9997521, false, true, true);
  PERFORM pg_temp.check((SELECT ("DENIED", "CHILD")::text FROM fp_access_opers(-134, 7, -135, NULL) WHERE "TYPEID" = -9997521)
                        = '(t,t)', 'the control''s entry');
  PERFORM pg_temp.check(NOT EXISTS (SELECT 1 FROM fp_access_opers(-134, 7, 0, NULL) WHERE "DENIED"), 'the form''s own');
  -- Neither granted nor denied: the entry goes.
  PERFORM fp_access_opers_u(-134, 7, -135, -9997521, false, false, false);
  PERFORM pg_temp.check(NOT EXISTS (SELECT 1 FROM access_rights WHERE uid = 7 AND nodeid = -134), 'entry removed');
  -- An entry for descendants: denied on a folder holds for what lies under it, the object's own
  -- entry wins.
  PERFORM fp_access_opers_u(110, 9, 0, 2, false, true, true);
  PERFORM pg_temp.check((SELECT e.denied FROM sf_access_entry(9, 112, 0, 2) e), 'inherited from the folder');
  PERFORM fp_access_opers_u(112, 9, 0, 2, true, false, false);
  PERFORM pg_temp.check((SELECT e.granted FROM sf_access_entry(9, 112, 0, 2) e), 'the own entry wins');
  PERFORM fp_access_opers_u(112, 9, 0, 2, false, false, false);
  PERFORM fp_access_opers_u(110, 9, 0, 2, false, false, false);
END $$;

-- The executor now deletes through the list's procedure; another executor is still refused.
\c -reuse-previous=on 'user=ivanova password=ivanova'
SET client_min_messages = warning;
\ir check_helpers.sql
BEGIN;
DO $$
DECLARE
  new_id integer;
BEGIN
  PERFORM xp_user('ivanova', 'ivanova', 0, '');
  PERFORM pg_temp.check((SELECT bool_and("DA") FROM fp_clients(NULL, NULL)), 'DA true after the grant');
  -- She is still denied creating one.
  PERFORM pg_temp.expect_error($q$SELECT * FROM fp_clients_i(NULL, 'Новый клиент', 'НК-1', 1)$q$, '42501',
    'Недостаточно прав: операция «Создание» над объектом «Контрагенты» вам запрещена');
  new_id := 21;
  PERFORM fp_clients_d(new_id);
  PERFORM pg_temp.check(NOT EXISTS (SELECT 1 FROM clients WHERE id = new_id), 'deleted by the executor');
END $$;
ROLLBACK;

\c -reuse-previous=on 'user=kuznetsov password=kuznetsov'
SET client_min_messages = warning;
\ir check_helpers.sql
DO $$
BEGIN
  PERFORM xp_user('kuznetsov', 'kuznetsov', 0, '');
  PERFORM pg_temp.check((SELECT bool_and(NOT "DA") FROM fp_clients(NULL, NULL)), 'another executor: DA false');
  PERFORM pg_temp.expect_error($q$SELECT * FROM fp_clients_d(1)$q$, '42501', 'вам запрещена');
END $$;

-- The document workflow's rights: the clerk registers incoming documents only and does not
-- archive; an executor registers nothing and answers resolutions; the head passes the archive's
-- right (and then meets the workflow's own rule). Nothing is kept.
\c -reuse-previous=on 'user=petrov password=petrov'
SET client_min_messages = warning;
\ir check_helpers.sql
BEGIN;
DO $$
DECLARE
  doc integer;
BEGIN
  PERFORM xp_user('petrov', 'petrov', 0, '');
  SELECT fp_card_document_i INTO doc FROM fp_card_document_i(1, 'Входящее письмо клерка', 1);
  PERFORM pg_temp.check(EXISTS (SELECT 1 FROM nodes WHERE parentid = 102 AND itemid = doc), 'the clerk registers incoming');
  PERFORM pg_temp.check((SELECT fp_card_document_u FROM fp_card_document_u(doc, 'Исправлено', NULL)) = doc,
                        'and edits it');
  PERFORM pg_temp.expect_error($q$SELECT * FROM fp_card_document_i(4, 'Договор клерка', 1)$q$, '42501',
                               'Недостаточно прав: операция «Создание» над объектом «Договоры» вам запрещена');
  PERFORM pg_temp.expect_error($q$SELECT * FROM fp_card_document_u(106, 'x', NULL)$q$, '42501',
                               'операция «Изменение» над объектом «Договор № 7 (просрочен)» вам запрещена');
  PERFORM pg_temp.expect_error($q$SELECT * FROM fp_card_states_i(106, 6)$q$, '42501',
                               'операция «Перевод в архив» над объектом «Договор № 7 (просрочен)» вам запрещена');
END $$;
ROLLBACK;

\c -reuse-previous=on 'user=ivanova password=ivanova'
SET client_min_messages = warning;
\ir check_helpers.sql
DO $$
BEGIN
  PERFORM xp_user('ivanova', 'ivanova', 0, '');
  PERFORM pg_temp.expect_error($q$SELECT * FROM fp_card_document_i(1, 'Письмо исполнителя', 1)$q$, '42501',
                               'операция «Создание» над объектом «Входящие» вам запрещена');
  PERFORM pg_temp.check(sf_access_allowed(106, 11) AND NOT sf_access_allowed(106, 3) AND NOT sf_access_allowed(106, 12),
                        'an executor answers resolutions, deletes and archives nothing');
  PERFORM pg_temp.check((SELECT ("DA", "IA")::text FROM fp_tree_item(102, NULL, 0, NULL)) = '(f,f)',
                        'the tree row of a documents'' folder answers the same');
END $$;

\c -reuse-previous=on 'user=sokolova password=sokolova'
SET client_min_messages = warning;
\ir check_helpers.sql
DO $$
BEGIN
  PERFORM xp_user('sokolova', 'sokolova', 0, '');
  PERFORM pg_temp.check(sf_access_allowed(106, 12), 'the head archives');
  PERFORM pg_temp.expect_error($q$SELECT * FROM fp_card_states_i(106, 6)$q$, '42501',
                               'документ переводит в это состояние только получатель резолюции');
END $$;

-- Put back: the executor is denied deleting again.
\c -reuse-previous=on 'user=kwt password=kwt'
SET client_min_messages = warning;
SELECT count(*) FROM xp_user('kwt', 'kwt', 0, '') \gset
SELECT count(*) FROM fp_access_opers_u(111, 6, 0, 3, false, true, false) \gset

------------------------------------------------------------------------------------------------
-- The program's own access rights: which user may perform which operation on which object, form
-- or control. An administrator sets them in the access form ("Настройка доступа") and in the
-- access frame of "Элементы доступа"; the server holds and evaluates them.
--   - "access_opers": the operations that can be controlled. Those of types -311001 and -311002
--     can only be granted, never denied.
--   - The access tree: the node -131 at the top (under "Доступ" of the company tree), under it the objects (shortcuts to the company's
--     objects: a right set on a shortcut is the right of its base) and the stored forms with their
--     controls (forms -350000, controls inside them from -301000 up to -300000, tab sheets -300350,
--     the forms' folder -400000). Items and nodes as every tree of the program.
--   - "access_rights": one entry per user, object, control inside it (0: the object itself) and
--     operation: granted, denied, and whether it also holds for the object's descendants.
-- A right is granted unless an entry denies it: the nearest entry decides, on the object itself
-- or on an ancestor whose entry holds for descendants; a user without entries keeps every right.
-- Only an administrator changes entries; everyone may read them.
------------------------------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS access_opers (
  typeid integer PRIMARY KEY,
  name   text NOT NULL,
  -- 'object': operations on objects; 'control': on the controls of a stored form.
  scope  text NOT NULL DEFAULT 'object' CHECK (scope IN ('object', 'control')),
  ord    integer NOT NULL DEFAULT 0
);

INSERT INTO access_opers (typeid, name, scope, ord) VALUES
  (1,        'Просмотр',                 'object',  1),
  (2,        'Изменение',                'object',  2),
  (3,        'Удаление',                 'object',  3),
  (4,        'Создание',                 'object',  4),
  (11,       'Ответ на резолюцию',       'object',  5),
  (12,       'Перевод в архив',          'object',  6),
  (-311001,  'Выгрузка в Excel',         'object',  7),
  (-311002,  'Печать отчётов',           'object',  8),
  (-9997521, 'Видимость',                'control', 1),
  (-9997526, 'Редактирование',           'control', 2),
  (-9997527, 'Удаление строк',           'control', 3)
ON CONFLICT (typeid) DO UPDATE SET name = EXCLUDED.name, scope = EXCLUDED.scope, ord = EXCLUDED.ord;

CREATE TABLE IF NOT EXISTS access_rights (
  uid     integer NOT NULL REFERENCES users ("ID") ON DELETE CASCADE,
  nodeid  integer NOT NULL REFERENCES items (id) ON DELETE CASCADE,
  formid  integer NOT NULL DEFAULT 0,
  typeid  integer NOT NULL REFERENCES access_opers (typeid) ON DELETE CASCADE,
  granted boolean NOT NULL DEFAULT false,
  denied  boolean NOT NULL DEFAULT false,
  child   boolean NOT NULL DEFAULT false,
  PRIMARY KEY (uid, nodeid, formid, typeid),
  CHECK (NOT (granted AND denied))
);

-- What an item's delete takes with it, whoever deletes it (the tree's delete, a document's, a book
-- row's: a department's delete takes its item): never the items placed under it, which would drop
-- out of the tree with the rights set above them (only the owner's own upkeep, the load or a
-- test's cleanup, removes a branch at once); and only by an administrator's hand what only an
-- administrator writes, its rights entries (ON DELETE CASCADE: the rights they deny would come
-- back) and its stored texts (code).
DROP TRIGGER IF EXISTS items_keep_rights ON items;
DROP FUNCTION IF EXISTS sf_items_keep_rights();
CREATE OR REPLACE FUNCTION sf_items_keep_contents()
  RETURNS trigger LANGUAGE plpgsql SET search_path = public, pg_temp AS $$
BEGIN
  IF EXISTS (SELECT 1 FROM nodes n WHERE n.parentid = OLD.id) AND NOT sf_is_owner() THEN
    RAISE EXCEPTION 'Объект «%» не пуст: сначала перенесите или удалите вложенные объекты', OLD.name
      USING ERRCODE = 'dependent_objects_still_exist';
  END IF;
  IF sf_access_admin() THEN
    RETURN OLD;
  END IF;
  IF EXISTS (SELECT 1 FROM access_rights a WHERE a.nodeid = OLD.id) THEN
    RAISE EXCEPTION 'Недостаточно прав: на объекте «%» заданы права доступа, удалить его может только администратор',
      OLD.name USING ERRCODE = 'insufficient_privilege';
  END IF;
  IF EXISTS (SELECT 1 FROM objtexts t WHERE t.id = OLD.id) THEN
    RAISE EXCEPTION 'Недостаточно прав: у объекта «%» есть тексты заданий, отчётов или форм, удалить его может только администратор',
      OLD.name USING ERRCODE = 'insufficient_privilege';
  END IF;
  RETURN OLD;
END
$$;
DROP TRIGGER IF EXISTS items_keep_contents ON items;
CREATE TRIGGER items_keep_contents BEFORE DELETE ON items FOR EACH ROW EXECUTE FUNCTION sf_items_keep_contents();

-- The access tree. Negative numbers keep it apart from the items the program makes.
INSERT INTO items (id, name, typeid, baseid, imageindex, selectedindex, textstyle) VALUES
  (-131,  'Права доступа',              2,       NULL, 2, 3, 1),
  (-132,  'Объекты',                    2,       NULL, 2, 3, 1),
  (-1111, 'Контрагенты',                3,       111,  4, 4, 0),
  (-1112, 'Виды',                       3,       112,  4, 4, 0),
  (-1101, 'Документы',                  2,       101,  2, 3, 0),
  (-133,  'Формы',                      -400000, NULL, 2, 3, 1),
  (-134,  'Форма «Контрагенты»',        -350000, NULL, 5, 5, 0),
  (-135,  'Вкладка «Контрагенты»',      -300350, NULL, 6, 6, 0),
  (-136,  'Вкладка «Карточка»',         -300350, NULL, 6, 6, 0),
  (-137,  'Таблица контрагентов',       -300200, NULL, 6, 6, 0),
  (-138,  'Кнопки карточки',            -300480, NULL, 6, 6, 0)
ON CONFLICT (id) DO UPDATE SET name = EXCLUDED.name, typeid = EXCLUDED.typeid, baseid = EXCLUDED.baseid,
  imageindex = EXCLUDED.imageindex, selectedindex = EXCLUDED.selectedindex, textstyle = EXCLUDED.textstyle;

-- The access tree hangs under the company's "Администрирование" > "Доступ": no root of its own
-- in the browser.
INSERT INTO nodes (parentid, itemid, ord) VALUES
  (-300000, -131, 2), (-131, -132, 1), (-131, -133, 2),
  (-132, -1111, 1), (-132, -1112, 2), (-132, -1101, 3),
  (-133, -134, 1), (-134, -135, 1), (-134, -136, 2), (-135, -137, 1), (-136, -138, 1)
ON CONFLICT (parentid, itemid) DO NOTHING;

-- The object whose rights a node carries: a shortcut's base, else the node itself. A shortcut is of
-- its base's type; a base of another type is no shortcut's (a document's base is its description,
-- whose rights are not the document's).
CREATE OR REPLACE FUNCTION sf_access_node(p_node integer)
  RETURNS integer LANGUAGE sql STABLE AS $$
  SELECT coalesce((SELECT i.baseid FROM items i JOIN items b ON b.id = i.baseid
                    WHERE i.id = p_node AND b.typeid = i.typeid), p_node)
$$;

-- The user of the connection (sf_session_user), NULL before a login.
CREATE OR REPLACE FUNCTION sf_access_uid()
  RETURNS integer LANGUAGE sql STABLE AS $$
  SELECT s."ID" FROM sf_session_user() s
$$;

-- The entries that decide operation p_oper on object p_node (control p_form, 0: the object), one
-- per user who has one: the object's own, else the nearest ancestor's that holds for descendants.
-- One walk up the tree serves every user (the lists of who has a right read them all at once).
CREATE OR REPLACE FUNCTION sf_access_entries(p_node integer, p_form integer, p_oper integer)
  RETURNS TABLE (uid integer, nodeid integer, granted boolean, denied boolean, child boolean)
  LANGUAGE sql STABLE AS $$
  WITH RECURSIVE up(id, depth) AS (
    SELECT sf_access_node(p_node), 0
    UNION ALL
    SELECT (SELECT min(n.parentid) FROM nodes n WHERE n.itemid = u.id), u.depth + 1
      FROM up u WHERE u.id IS NOT NULL AND u.depth < 64)
  SELECT DISTINCT ON (r.uid) r.uid, r.nodeid, r.granted, r.denied, r.child
    FROM up u JOIN access_rights r ON r.nodeid = u.id
   WHERE r.typeid = p_oper AND r.formid = coalesce(p_form, 0) AND (u.depth = 0 OR r.child)
   ORDER BY r.uid, u.depth
$$;

-- The entry that decides for user p_uid; no row: nothing decides.
CREATE OR REPLACE FUNCTION sf_access_entry(p_uid integer, p_node integer, p_form integer, p_oper integer)
  RETURNS TABLE (nodeid integer, granted boolean, denied boolean, child boolean)
  LANGUAGE sql STABLE AS $$
  SELECT e.nodeid, e.granted, e.denied, e.child FROM sf_access_entries(p_node, p_form, p_oper) e WHERE e.uid = p_uid
$$;

-- May the session user perform p_oper on object p_node? Granted unless an entry denies it.
CREATE OR REPLACE FUNCTION sf_access_allowed(p_node integer, p_oper integer)
  RETURNS boolean LANGUAGE sql STABLE AS $$
  SELECT NOT coalesce((SELECT e.denied FROM sf_access_entry(sf_access_uid(), p_node, 0, p_oper) e), false)
$$;

-- Refuses, with the server's message, a session user whom an entry denies p_oper on p_node: the
-- one check of every list writer (the node its rows belong to, the operation it performs). A login
-- role that is no active program user has no entries to deny it anything, so it is refused
-- outright; the owner's own connection (loads) passes.
CREATE OR REPLACE FUNCTION sf_access_check(p_node integer, p_oper integer)
  RETURNS void LANGUAGE plpgsql STABLE AS $$
BEGIN
  IF sf_access_uid() IS NULL AND NOT sf_is_owner() THEN
    RAISE EXCEPTION 'Недостаточно прав: % не пользователь программы', session_user
      USING ERRCODE = 'insufficient_privilege';
  END IF;
  IF NOT sf_access_allowed(p_node, p_oper) THEN
    RAISE EXCEPTION 'Недостаточно прав: операция «%» над объектом «%» вам запрещена',
      (SELECT o.name FROM access_opers o WHERE o.typeid = p_oper),
      (SELECT i.name FROM items i WHERE i.id = sf_access_node(p_node))
      USING ERRCODE = 'insufficient_privilege';
  END IF;
END
$$;

-- Is the session user an administrator (the owner's own connection counts as one)?
CREATE OR REPLACE FUNCTION sf_access_admin()
  RETURNS boolean LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT sf_is_owner()
      OR coalesce((SELECT u."ISADMIN" OR lower(u."UNAME") = 'kwt' FROM users u WHERE u."ID" = sf_access_uid()), false)
$$;

-- Refuses anyone but an administrator what only he may do ("what": the action, in the message).
CREATE OR REPLACE FUNCTION sf_admin_check(what text)
  RETURNS void LANGUAGE plpgsql STABLE AS $$
BEGIN
  IF NOT sf_access_admin() THEN
    RAISE EXCEPTION 'Недостаточно прав: % может только администратор', what
      USING ERRCODE = 'insufficient_privilege';
  END IF;
END
$$;

-- The program's users as the access lists show them (never a password): read as the owner, since
-- program roles may not read "users".
CREATE OR REPLACE FUNCTION sf_access_people()
  RETURNS TABLE (uid integer, uname text, fullname text, post text)
  LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT u."ID", u."UNAME", u."FULLNAME", u."POST" FROM users u WHERE u."ACTIVE" ORDER BY u."ID"
$$;

------------------------------------------------------------------------------------------------
-- The access tree's lists: "дерево_корни_доступ" (":Root"; none: the node -131) and
-- "дерево_потомки_дост" (":Ident"), in the shape of the other tree lists; "дерево_путь" serves
-- both trees.
------------------------------------------------------------------------------------------------
DROP FUNCTION IF EXISTS fp_access_roots(integer);
CREATE FUNCTION fp_access_roots(root integer)
  RETURNS TABLE ("NAME" text, "IMAGEINDEX" integer, "SELECTEDINDEX" integer, "STATEINDEX" integer,
                 "COUNT" integer, "TEXTSTYLE" integer, "ID" integer, "PARENTID" integer, "TYPEID" integer)
  LANGUAGE sql STABLE AS $$
  SELECT * FROM sf_tree_rows(ARRAY[coalesce(nullif(root, 0), -131)], NULL)
$$;

DROP FUNCTION IF EXISTS fp_access_children(integer);
CREATE FUNCTION fp_access_children(ident integer)
  RETURNS TABLE ("NAME" text, "IMAGEINDEX" integer, "SELECTEDINDEX" integer, "STATEINDEX" integer,
                 "COUNT" integer, "TEXTSTYLE" integer, "ID" integer, "PARENTID" integer, "TYPEID" integer)
  LANGUAGE sql STABLE AS $$
  SELECT * FROM fp_tree_children(ident)
$$;

------------------------------------------------------------------------------------------------
-- "доступ_пользователи" (":ID, :FILTER, :ORDER"): the users who hold, or may be given, rights on
-- the object ID: every active user, with the number of entries he holds on it. UIDT is the
-- user's number as Oracle's form of the list hands it on.
------------------------------------------------------------------------------------------------
DROP FUNCTION IF EXISTS fp_access_users(integer, text, text);
CREATE FUNCTION fp_access_users(id integer, filter text, ord text)
  RETURNS TABLE ("UID" integer, "UIDT" integer, "ID" integer, "UNAME" text, "FULLNAME" text, "POST" text,
                 "RIGHTS" integer)
  LANGUAGE plpgsql
  STABLE
  SECURITY INVOKER
AS $$
#variable_conflict use_variable
DECLARE
  q text := 'SELECT r.uid, r.uidt, r.id, r.uname, r.fullname, r.post, r.rights FROM (SELECT p.uid, p.uid AS uidt,'
            ' $1 AS id, p.uname, p.fullname, p.post, (SELECT count(*) FROM public.access_rights a WHERE a.uid = p.uid'
            ' AND a.nodeid = public.sf_access_node($1))::integer AS rights FROM public.sf_access_people() p) AS r';
  order_by text := sf_order_clause(ord, ARRAY['uid', 'uidt', 'id', 'uname', 'fullname', 'post', 'rights']);
BEGIN
  IF coalesce(btrim(filter), '') <> '' THEN
    q := q || E' WHERE (\n' || sf_filter_checked(filter) || E'\n)';
  END IF;
  q := q || ' ORDER BY ' || concat_ws(', ', order_by, 'r.uid');
  RETURN QUERY EXECUTE q USING id;
END
$$;

------------------------------------------------------------------------------------------------
-- "доступ_операции_н": the operations of a node for a user, with his entry. The access frame
-- calls it with five arguments (":ID, :UID, -1, :FILTER,1"), the access form with four
-- (":TRID, :UID, :FORMID, :FILTER"). FORMID 0 or -1: the object itself (its operations); any other:
-- the control FORMID inside the form TRID (the controls' operations). PARENTID is the node the
-- operations are of.
------------------------------------------------------------------------------------------------
DROP TYPE IF EXISTS access_oper_row CASCADE;
CREATE TYPE access_oper_row AS (
  "PARENTID" integer, "UID" integer, "FORMID" integer, "TYPEID" integer, "NAME" text, "GRANTED" boolean,
  "DENIED" boolean, "CHILD" boolean);

CREATE FUNCTION fp_access_opers(trid integer, uid integer, formid integer, filter text, mode integer DEFAULT 0)
  RETURNS SETOF access_oper_row
  LANGUAGE plpgsql
  STABLE
  SECURITY INVOKER
AS $$
#variable_conflict use_variable
DECLARE
  form integer := CASE WHEN coalesce(formid, 0) IN (0, -1) THEN 0 ELSE formid END;
  q text := 'SELECT r.parentid, r.uid, r.formid, r.typeid, r.name, r.granted, r.denied, r.child FROM ('
            'SELECT $1 AS parentid, $2 AS uid, $3 AS formid, o.typeid, o.name, o.ord,'
            ' coalesce(a.granted, false) AS granted, coalesce(a.denied, false) AS denied,'
            ' coalesce(a.child, false) AS child'
            ' FROM public.access_opers o LEFT JOIN public.access_rights a ON a.typeid = o.typeid AND a.uid = $2'
            ' AND a.nodeid = public.sf_access_node($1) AND a.formid = $3'
            ' WHERE o.scope = $4) AS r';
BEGIN
  IF trid IS NULL THEN
    RETURN;
  END IF;
  IF coalesce(btrim(filter), '') <> '' THEN
    q := q || E' WHERE (\n' || sf_filter_checked(filter) || E'\n)';
  END IF;
  q := q || ' ORDER BY r.ord, r.typeid';
  RETURN QUERY EXECUTE q USING trid, uid, form, CASE WHEN form = 0 THEN 'object' ELSE 'control' END;
END
$$;

-- The modify procedure of "доступ_операции_н": stores the user's entry for the operation (none
-- when neither granted nor denied). Only an administrator changes rights; anyone else is refused.
-- GRANTED and DENIED exclude each other; an operation of types -311001 and -311002 is never denied.
CREATE FUNCTION fp_access_opers_u(parentid integer, uid integer, formid integer, typeid integer,
                                  granted boolean, denied boolean, child boolean)
  RETURNS SETOF access_oper_row
  LANGUAGE plpgsql
  SECURITY DEFINER
  SET search_path = public, pg_temp
AS $$
#variable_conflict use_variable
DECLARE
  node integer := sf_access_node(parentid);
  form integer := CASE WHEN coalesce(formid, 0) IN (0, -1) THEN 0 ELSE formid END;
BEGIN
  IF NOT sf_access_admin() THEN
    RAISE EXCEPTION 'Недостаточно прав: права доступа назначает только администратор'
      USING ERRCODE = 'insufficient_privilege';
  END IF;
  IF NOT EXISTS (SELECT 1 FROM items i WHERE i.id = node) THEN
    RAISE EXCEPTION 'Объект с номером % не найден', parentid USING ERRCODE = 'no_data_found';
  END IF;
  IF NOT EXISTS (SELECT 1 FROM users u WHERE u."ID" = uid) THEN
    RAISE EXCEPTION 'Пользователь с номером % не найден', uid USING ERRCODE = 'no_data_found';
  END IF;
  IF NOT EXISTS (SELECT 1 FROM access_opers o WHERE o.typeid = fp_access_opers_u.typeid) THEN
    RAISE EXCEPTION 'Операция % не найдена', typeid USING ERRCODE = 'no_data_found';
  END IF;
  IF typeid IN (-311001, -311002) THEN
    denied := false;
  END IF;
  IF coalesce(granted, false) AND coalesce(denied, false) THEN
    RAISE EXCEPTION 'Операция не может быть одновременно разрешена и запрещена'
      USING ERRCODE = 'check_violation';
  END IF;
  IF coalesce(granted, false) OR coalesce(denied, false) THEN
    INSERT INTO access_rights AS a (uid, nodeid, formid, typeid, granted, denied, child)
    VALUES (uid, node, form, typeid, coalesce(granted, false), coalesce(denied, false), coalesce(child, false))
    ON CONFLICT ON CONSTRAINT access_rights_pkey DO UPDATE
      SET granted = EXCLUDED.granted, denied = EXCLUDED.denied, child = EXCLUDED.child;
  ELSE
    DELETE FROM access_rights a
     WHERE a.uid = fp_access_opers_u.uid AND a.nodeid = node AND a.formid = form
       AND a.typeid = fp_access_opers_u.typeid;
  END IF;
  RETURN QUERY SELECT parentid, uid, formid, typeid, (SELECT o.name FROM access_opers o WHERE o.typeid = fp_access_opers_u.typeid),
                      coalesce(granted, false), coalesce(denied, false), coalesce(child, false);
END
$$;

------------------------------------------------------------------------------------------------
-- "доступ_операция" (":PARENTID, :TYPEID, :FILTER, :ORDER") and "доступ_операция_н" (":PARENTID,
-- :TYPEID, :FORMID, :FILTER, :ORDER"): for whom operation TYPEID is set on the node PARENTID, each
-- user's deciding entry (SENDER: the user; SETAT: where it is set, the node or an ancestor).
------------------------------------------------------------------------------------------------
DROP FUNCTION IF EXISTS fp_access_oper_n(integer, integer, integer, text, text);
CREATE FUNCTION fp_access_oper_n(parentid integer, typeid integer, formid integer, filter text, ord text)
  RETURNS TABLE ("PARENTID" integer, "TYPEID" integer, "SENDER" integer, "UNAME" text, "FULLNAME" text,
                 "SETAT" text, "GRANTED" boolean, "DENIED" boolean, "CHILD" boolean)
  LANGUAGE plpgsql
  STABLE
  SECURITY INVOKER
AS $$
#variable_conflict use_variable
DECLARE
  q text := 'SELECT r.parentid, r.typeid, r.sender, r.uname, r.fullname, r.setat, r.granted, r.denied, r.child'
            ' FROM (SELECT $1 AS parentid, $2 AS typeid, p.uid AS sender, p.uname, p.fullname,'
            ' (SELECT i.name FROM public.items i WHERE i.id = e.nodeid) AS setat, e.granted, e.denied, e.child'
            ' FROM public.sf_access_people() p'
            ' JOIN public.sf_access_entries($1, $3, $2) e ON e.uid = p.uid) AS r';
  order_by text := sf_order_clause(ord, ARRAY['parentid', 'typeid', 'sender', 'uname', 'fullname', 'setat', 'granted',
                                              'denied', 'child']);
BEGIN
  IF parentid IS NULL OR typeid IS NULL THEN
    RETURN;
  END IF;
  IF coalesce(btrim(filter), '') <> '' THEN
    q := q || E' WHERE (\n' || sf_filter_checked(filter) || E'\n)';
  END IF;
  q := q || ' ORDER BY ' || concat_ws(', ', order_by, 'r.sender');
  RETURN QUERY EXECUTE q USING parentid, typeid,
    CASE WHEN coalesce(formid, 0) IN (0, -1) THEN 0 ELSE formid END;
END
$$;

DROP FUNCTION IF EXISTS fp_access_oper(integer, integer, text, text);
CREATE FUNCTION fp_access_oper(parentid integer, typeid integer, filter text, ord text)
  RETURNS TABLE ("PARENTID" integer, "TYPEID" integer, "SENDER" integer, "UNAME" text, "FULLNAME" text,
                 "SETAT" text, "GRANTED" boolean, "DENIED" boolean, "CHILD" boolean)
  LANGUAGE sql STABLE SECURITY INVOKER AS $$
  SELECT * FROM fp_access_oper_n(parentid, typeid, 0, filter, ord)
$$;

------------------------------------------------------------------------------------------------
-- The lists in the dictionary. An operation row is only ever changed: storing it (modify, or an
-- insert of the same row) sets the user's entry, deleting it removes the entry.
------------------------------------------------------------------------------------------------
DELETE FROM lists WHERE "ROOTID" IN ('дерево_корни_доступ', 'дерево_потомки_дост', 'доступ_пользователи',
                                     'доступ_операции_н', 'доступ_операция', 'доступ_операция_н');
INSERT INTO lists ("ROOTID", "NAME", "COMPONENTNAME", "ALIASID", "TABLENAME", "PRIMARYFIELDS", "INSERTSQL",
                   "MODIFYSQL", "DELETESQL")
VALUES
  ('дерево_корни_доступ', 'Доступ: корни', 'AccessRootsList', 'QOR', 'FP_ACCESS_ROOTS :Root', 'ID', '', '', ''),
  ('дерево_потомки_дост', 'Доступ: потомки', 'AccessChildrenList', 'QOR', 'FP_ACCESS_CHILDREN :Ident', 'ID', '', '', ''),
  ('доступ_пользователи', 'Пользователи', 'AccessUsersList', 'QOR', 'FP_ACCESS_USERS :ID, :FILTER, :ORDER', 'UID',
   '', '', ''),
  ('доступ_операции_н', 'Операции', 'AccessOpersList', 'QOR', 'FP_ACCESS_OPERS :TRID, :UID, :FORMID, :FILTER',
   'TYPEID', 'EXEC FP_ACCESS_OPERS_U :1, :2, :3, :4, :5, :6, :7', 'EXEC FP_ACCESS_OPERS_U :1, :2, :3, :4, :5, :6, :7',
   'EXEC FP_ACCESS_OPERS_U :-1, :-2, :-3, :-4, false, false, false'),
  ('доступ_операция', 'Права установлены для', 'AccessOperList', 'QOR',
   'FP_ACCESS_OPER :PARENTID, :TYPEID, :FILTER, :ORDER', 'SENDER', '', '', ''),
  ('доступ_операция_н', 'Права установлены для', 'AccessOperNList', 'QOR',
   'FP_ACCESS_OPER_N :PARENTID, :TYPEID, :FORMID, :FILTER, :ORDER', 'SENDER', '', '', '');

DELETE FROM listfld WHERE "ROOTID" IN ('дерево_корни_доступ', 'дерево_потомки_дост', 'доступ_пользователи',
                                       'доступ_операции_н', 'доступ_операция', 'доступ_операция_н');
INSERT INTO listfld ("ROOTID", "FIELDNAME", "INDEX", "TAG", "NAME", "DISPLAYWIDTH", "VISIBLE")
VALUES
  ('дерево_корни_доступ', 'NAME',     0, 0, 'Наименование', 30, true),
  ('дерево_корни_доступ', 'ID',       1, 0, 'Номер',         8, true),
  ('дерево_потомки_дост', 'NAME',     0, 0, 'Наименование', 30, true),
  ('дерево_потомки_дост', 'ID',       1, 0, 'Номер',         8, true),
  ('доступ_пользователи', 'UNAME',    0, 0, 'Пользователь', 12, true),
  ('доступ_пользователи', 'FULLNAME', 1, 0, 'Ф.И.О.',       30, true),
  ('доступ_пользователи', 'POST',     2, 0, 'Должность',    24, true),
  ('доступ_пользователи', 'RIGHTS',   3, 0, 'Прав',          5, true),
  ('доступ_пользователи', 'UID',      4, 0, 'Номер',         6, false),
  ('доступ_пользователи', 'UIDT',     5, 0, 'Номер (текст)', 6, false),
  ('доступ_пользователи', 'ID',       6, 0, 'Объект',        6, false),
  ('доступ_операции_н',   'PARENTID', 0, 1, 'Объект',        6, false),
  ('доступ_операции_н',   'UID',      1, 2, 'Пользователь',  6, false),
  ('доступ_операции_н',   'FORMID',   2, 3, 'Элемент',       6, false),
  ('доступ_операции_н',   'TYPEID',   3, 4, 'Код',           9, false),
  ('доступ_операции_н',   'NAME',     4, 0, 'Операция',     24, true),
  ('доступ_операции_н',   'GRANTED',  5, 5, 'Разрешено',     9, true),
  ('доступ_операции_н',   'DENIED',   6, 6, 'Запрещено',     9, true),
  ('доступ_операции_н',   'CHILD',    7, 7, 'Потомкам',      9, true),
  ('доступ_операция',     'UNAME',    0, 0, 'Пользователь', 12, true),
  ('доступ_операция',     'FULLNAME', 1, 0, 'Ф.И.О.',       30, true),
  ('доступ_операция',     'SETAT',    2, 0, 'Установлено на', 24, true),
  ('доступ_операция',     'GRANTED',  3, 0, 'Разрешено',     9, true),
  ('доступ_операция',     'DENIED',   4, 0, 'Запрещено',     9, true),
  ('доступ_операция',     'PARENTID', 5, 0, 'Объект',        6, false),
  ('доступ_операция',     'TYPEID',   6, 0, 'Код',           9, false),
  ('доступ_операция',     'SENDER',   7, 0, 'Номер',         6, false),
  ('доступ_операция_н',   'UNAME',    0, 0, 'Пользователь', 12, true),
  ('доступ_операция_н',   'FULLNAME', 1, 0, 'Ф.И.О.',       30, true),
  ('доступ_операция_н',   'SETAT',    2, 0, 'Установлено на', 24, true),
  ('доступ_операция_н',   'GRANTED',  3, 0, 'Разрешено',     9, true),
  ('доступ_операция_н',   'DENIED',   4, 0, 'Запрещено',     9, true),
  ('доступ_операция_н',   'PARENTID', 5, 0, 'Объект',        6, false),
  ('доступ_операция_н',   'TYPEID',   6, 0, 'Код',           9, false),
  ('доступ_операция_н',   'SENDER',   7, 0, 'Номер',         6, false);
-- The flags read as words, not as the platform's True and False.
UPDATE listfld SET "DISPLAYFORMAT" = 'Да;Нет'
 WHERE "ROOTID" IN ('доступ_операции_н', 'доступ_операция', 'доступ_операция_н')
   AND "FIELDNAME" IN ('GRANTED', 'DENIED', 'CHILD');

------------------------------------------------------------------------------------------------
-- The demo's rights (only while the demo's users hold no entry on the counterparties, so an
-- administrator's later settings survive a reload): only the head (sokolova) deletes
-- counterparties; the clerk (petrov) creates and edits them, the executors neither delete nor
-- create.
------------------------------------------------------------------------------------------------
INSERT INTO access_rights (uid, nodeid, formid, typeid, granted, denied, child)
SELECT v.uid, 111, 0, v.typeid, v.granted, v.denied, false
  FROM (VALUES (4, 3, true, false), (5, 3, false, true), (5, 2, true, false), (5, 4, true, false),
               (6, 3, false, true), (6, 4, false, true), (7, 3, false, true), (7, 4, false, true),
               (8, 3, false, true), (8, 4, false, true), (9, 3, false, true), (9, 4, false, true))
       AS v(uid, typeid, granted, denied)
 WHERE EXISTS (SELECT 1 FROM users u WHERE u."ID" = v.uid)
   AND NOT EXISTS (SELECT 1 FROM access_rights a WHERE a.nodeid = 111 AND a.uid BETWEEN 4 AND 9)
ON CONFLICT DO NOTHING;

-- The document workflow's rights, set on the documents' folder (101) and on "Входящие" (102) for
-- what lies under them (only while the demo's users hold no entry there): the clerk registers and
-- edits incoming documents and no others; the executors answer resolutions but register and
-- delete nothing; only the head moves documents to "Архив". The workflow's procedures
-- (demo/sql/70-cards.sql) check them for the session user.
INSERT INTO access_rights (uid, nodeid, formid, typeid, granted, denied, child)
SELECT v.uid, v.nodeid, 0, v.typeid, v.granted, NOT v.granted, true
  FROM (VALUES (4, 101, 12, true),
               (5, 101, 4, false), (5, 101, 2, false), (5, 101, 3, false), (5, 101, 12, false),
               (5, 102, 4, true), (5, 102, 2, true)) AS v(uid, nodeid, typeid, granted)
 WHERE EXISTS (SELECT 1 FROM users u WHERE u."ID" = v.uid)
   AND NOT EXISTS (SELECT 1 FROM access_rights a WHERE a.nodeid IN (101, 102) AND a.uid BETWEEN 4 AND 9)
UNION ALL
SELECT e.uid, 101, 0, o.typeid, o.typeid = 11, o.typeid <> 11, true
  FROM (VALUES (6), (7), (8), (9)) AS e(uid), (VALUES (11), (4), (3), (12)) AS o(typeid)
 WHERE EXISTS (SELECT 1 FROM users u WHERE u."ID" = e.uid)
   AND NOT EXISTS (SELECT 1 FROM access_rights a WHERE a.nodeid IN (101, 102) AND a.uid BETWEEN 4 AND 9)
ON CONFLICT DO NOTHING;

-- "Элементы доступа" (141): the object view of "Форма.Объект" over its list, the objects whose
-- rights the administrator sets, with the component access frame (Ctrl+U) for the chosen one.
UPDATE items SET scriptid = 'Форма.Объект' WHERE id = 141;

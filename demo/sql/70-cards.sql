-- The document workflow of the demo company: documents with their registration cards, the states
-- a document passes with their deadlines, the resolutions of each state and the answers to them,
-- the recipients of the next resolutions, attachments and links between documents, registers,
-- notification letters. Loaded after the tree, the books and the browser's objects; it can be
-- loaded again: functions are replaced, its dictionary rows rewritten, sample rows kept (users'
-- edits stay).
--
-- Lists are read with the caller's rights (SECURITY INVOKER, FILTER run as the caller, ORDER
-- rebuilt by sf_order_clause). Every write goes through a procedure that runs as the owner with a
-- pinned search_path, checks who calls (sf_card_employee: the employee of the session's user) and
-- refuses in Russian; modify and delete take the former values and refuse a row changed since it
-- was read (sf_row_unchanged, sf_refuse_if_present).
--
-- Identifiers: a document is the tree item that shows it (items.id); a state row, a resolution, a
-- next resolution and a letter draw from counters 60, 61, 62 and 63. "BASEID" of a state row is
-- the document's current state row: the card positions itself on it, and the view-flag and
-- default-recipient procedures take it.

SET client_min_messages = warning;

------------------------------------------------------------------------------------------------
-- The books gain what the workflow needs.
------------------------------------------------------------------------------------------------
-- The program user an employee is (his login name): his own resolutions and letters.
ALTER TABLE employees ADD COLUMN IF NOT EXISTS uname text;
CREATE UNIQUE INDEX IF NOT EXISTS employees_uname ON employees (lower(uname)) WHERE uname IS NOT NULL;
-- The link is an administrator's to set: the workflow's procedures and the letters' policy trust it
-- (sf_card_employee). No procedure of the book writes it; any write that would change it is
-- refused unless an administrator or the load makes it, and so is the delete of a row that
-- carries it (the row added again under its number would carry none). A renumbered row keeps it.
CREATE OR REPLACE FUNCTION sf_employees_uname() RETURNS trigger
  LANGUAGE plpgsql
  SET search_path = public, pg_temp
AS $$
BEGIN
  IF TG_OP = 'DELETE' THEN
    IF OLD.uname IS NOT NULL AND NOT sf_is_admin() THEN
      RAISE EXCEPTION 'Недостаточно прав: сотрудника, связанного с пользователем программы, удаляет только администратор'
        USING ERRCODE = 'insufficient_privilege';
    END IF;
    RETURN OLD;
  END IF;
  IF NEW.uname IS DISTINCT FROM (CASE WHEN TG_OP = 'UPDATE' THEN OLD.uname END) AND NOT sf_is_admin() THEN
    RAISE EXCEPTION 'Недостаточно прав: связь сотрудника с пользователем программы задаёт только администратор'
      USING ERRCODE = 'insufficient_privilege';
  END IF;
  RETURN NEW;
END
$$;
DROP TRIGGER IF EXISTS employees_uname ON employees;
CREATE TRIGGER employees_uname BEFORE INSERT OR DELETE OR UPDATE OF uname ON employees
  FOR EACH ROW EXECUTE FUNCTION sf_employees_uname();

INSERT INTO employees (id, fullname, post, deptid, email, phone, salary, uname) VALUES
  (26, 'Соколова Анна Викторовна', 'Руководитель отдела продаж', 3, 'sokolova@velmark.example', '+7 495 200-26-75', 165000, 'sokolova'),
  (27, 'Петров Игорь Сергеевич', 'Делопроизводитель', 1, 'petrov@velmark.example', '+7 495 200-27-82', 56000, 'petrov'),
  (28, 'Иванова Мария Петровна', 'Менеджер по работе с клиентами', 3, 'ivanova@velmark.example', '+7 495 200-28-89', 92000, 'ivanova'),
  (29, 'Кузнецов Дмитрий Андреевич', 'Экономист', 2, 'kuznetsov@velmark.example', '+7 495 200-29-96', 97000, 'kuznetsov'),
  (30, 'Орлова Елена Николаевна', 'Бухгалтер', 2, 'orlova@velmark.example', '+7 495 200-30-03', 84000, 'orlova'),
  (31, 'Смирнов Алексей Владимирович', 'Кладовщик', 4, 'smirnov@velmark.example', '+7 495 200-31-10', 63000, 'smirnov')
ON CONFLICT (id) DO NOTHING;
DO $$
BEGIN
  PERFORM sf_counter_floor(7, 31);
END $$;

-- The states' flags: the recipients may be chosen (SELRECEIV), the transition goes through the
-- workflow administrator (GOTOADMIN), letters are written when a document leaves the state
-- (NOTIFYMAIL). Set once, when the columns are made; later loads keep what was changed.
DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM information_schema.columns
                  WHERE table_schema = 'public' AND table_name = 'states' AND column_name = 'selreceiv') THEN
    ALTER TABLE states ADD COLUMN selreceiv boolean NOT NULL DEFAULT false,
                       ADD COLUMN gotoadmin boolean NOT NULL DEFAULT false,
                       ADD COLUMN notifymail boolean NOT NULL DEFAULT false;
    UPDATE states SET selreceiv = id IN (1, 2), gotoadmin = id IN (3, 5), notifymail = id IN (1, 2, 3);
  END IF;
END $$;
INSERT INTO states (id, name, deadline) VALUES (6, 'Архив', NULL) ON CONFLICT (id) DO NOTHING;
INSERT INTO events (id, name, stateid) VALUES (6, 'Сдать в архив', 6) ON CONFLICT (id) DO NOTHING;
DO $$
BEGIN
  PERFORM sf_counter_floor(c.id, 6) FROM (VALUES (9), (10)) c(id);
END $$;

-- The workflow of a document kind: in a state, the answers that may be given (each leads to the
-- event's state) and who gets the resolutions of the state it leads to.
CREATE TABLE IF NOT EXISTS doctypeflow (
  doctypeid integer NOT NULL REFERENCES doctypes (id) ON DELETE CASCADE,
  stateid   integer NOT NULL REFERENCES states (id),
  eventid   integer NOT NULL REFERENCES events (id),
  recipient integer NOT NULL REFERENCES employees (id),
  PRIMARY KEY (doctypeid, stateid, eventid)
);
-- Letters, contracts and orders: registered (the clerk), considered (the head), executed (the
-- department), done or rejected, archived. An order goes to execution at once.
INSERT INTO doctypeflow (doctypeid, stateid, eventid, recipient)
SELECT k.id, f.stateid, f.eventid,
       CASE f.eventid WHEN 1 THEN 26 WHEN 2 THEN CASE k.id WHEN 4 THEN 29 WHEN 3 THEN 30 ELSE 28 END
                      WHEN 5 THEN 26 ELSE 27 END
  FROM doctypes k
  JOIN (VALUES (1, 1), (1, 4), (2, 2), (2, 4), (3, 3), (3, 5), (4, 6), (5, 6)) AS f(stateid, eventid)
    ON k.id IN (1, 2, 4) OR (k.id = 3 AND f.eventid <> 1)
 WHERE k.id BETWEEN 1 AND 4
ON CONFLICT DO NOTHING;
INSERT INTO doctypeflow (doctypeid, stateid, eventid, recipient) VALUES (3, 1, 2, 30)
ON CONFLICT DO NOTHING;

------------------------------------------------------------------------------------------------
-- Documents and what hangs on them.
------------------------------------------------------------------------------------------------
CREATE TABLE IF NOT EXISTS documents (
  id        integer PRIMARY KEY,                      -- the tree item that shows it
  rootid    text NOT NULL CHECK (btrim(rootid) <> ''), -- the registration number
  docdate   date NOT NULL,
  doctypeid integer NOT NULL REFERENCES doctypes (id),
  nextstate integer REFERENCES states (id),           -- waiting for the administrator's transition
  subject   text NOT NULL DEFAULT '',
  clientid  integer REFERENCES clients (id),           -- the correspondent
  filename  text NOT NULL DEFAULT '',
  body      bytea                                      -- the file: a bare zlib stream or the bytes
);

CREATE TABLE IF NOT EXISTS docstates (
  id       integer PRIMARY KEY,
  docid    integer NOT NULL REFERENCES documents (id) ON DELETE CASCADE,
  typeid   integer NOT NULL REFERENCES states (id),
  sdate    date NOT NULL,
  plandate date,                                      -- the deadline; NULL: none
  enddate  date,                                      -- NULL: the current state
  authorid integer REFERENCES employees (id)
);
CREATE UNIQUE INDEX IF NOT EXISTS docstates_current ON docstates (docid) WHERE enddate IS NULL;
-- A deadline an administrator set by hand: a recalculation by anyone else keeps it.
ALTER TABLE docstates ADD COLUMN IF NOT EXISTS planfixed boolean NOT NULL DEFAULT false;

-- The resolutions of a state: from SENDER to the recipient TYPEID, answered by an event.
CREATE TABLE IF NOT EXISTS resolutions (
  id      integer PRIMARY KEY,
  stateid integer NOT NULL REFERENCES docstates (id) ON DELETE CASCADE,
  sender  integer NOT NULL REFERENCES employees (id),
  typeid  integer NOT NULL REFERENCES employees (id),
  text    text NOT NULL DEFAULT '',
  evtid   integer REFERENCES events (id),
  adate   date,
  viewed  boolean NOT NULL DEFAULT false
);

-- Who answered: the program user (users."ID") who gave the answer, the recipient or the workflow
-- administrator who answered in his place (NULL: not answered, or answered before this was kept).
ALTER TABLE resolutions ADD COLUMN IF NOT EXISTS answeredby integer;

-- The recipients of the resolutions of the next state, named while the current one lasts.
CREATE TABLE IF NOT EXISTS nextresolutions (
  id       integer PRIMARY KEY,
  stateid  integer NOT NULL REFERENCES docstates (id) ON DELETE CASCADE,
  newstate integer NOT NULL REFERENCES states (id),
  sender   integer NOT NULL REFERENCES employees (id),
  typeid   integer NOT NULL REFERENCES employees (id),
  text     text NOT NULL DEFAULT ''
);

-- A document refers to another (a letter to its contract, an order to a letter).
CREATE TABLE IF NOT EXISTS doclinks (
  docid   integer NOT NULL REFERENCES documents (id) ON DELETE CASCADE,
  indoc   integer NOT NULL REFERENCES documents (id) ON DELETE CASCADE,
  created date NOT NULL DEFAULT current_date,
  PRIMARY KEY (docid, indoc),
  CHECK (docid <> indoc)
);

CREATE TABLE IF NOT EXISTS registers (
  id        integer PRIMARY KEY,
  name      text NOT NULL CHECK (btrim(name) <> ''),
  doctypeid integer REFERENCES doctypes (id),
  viewid    integer NOT NULL                          -- the tree item whose view shows it
);
CREATE TABLE IF NOT EXISTS regentries (
  regid   integer NOT NULL REFERENCES registers (id) ON DELETE CASCADE,
  docid   integer NOT NULL REFERENCES documents (id) ON DELETE CASCADE,
  regnum  integer NOT NULL,
  PRIMARY KEY (regid, docid)
);

-- The letter templates of a kind (FP_DOCUMENTS with its second argument -508205).
CREATE TABLE IF NOT EXISTS doctemplates (
  doctypeid integer NOT NULL REFERENCES doctypes (id) ON DELETE CASCADE,
  kind      integer NOT NULL,
  name      text NOT NULL DEFAULT '',
  image     bytea,
  PRIMARY KEY (doctypeid, kind)
);

-- Notification letters ("письмо"), sent by the mail service.
CREATE TABLE IF NOT EXISTS letters (
  id         integer PRIMARY KEY,
  recipient  text NOT NULL CHECK (btrim(recipient) <> ''),
  lettertext text NOT NULL DEFAULT '',
  created    timestamp NOT NULL DEFAULT localtimestamp(0),
  sender     integer REFERENCES employees (id)
);

-- The next number of a counter, as a value.
DROP FUNCTION IF EXISTS sf_next(integer);
CREATE FUNCTION sf_next(counter integer)
  RETURNS integer
  LANGUAGE sql
  SET search_path = public, pg_temp
AS $$ SELECT sf_counter_draw(counter)::integer $$;

-- The workflow's counters: a state row, a resolution, a named recipient, a letter.
DO $$
BEGIN
  PERFORM sf_counter_floor(c.id, c.v)
    FROM (VALUES (60, (SELECT max(id) FROM docstates)), (61, (SELECT max(id) FROM resolutions)),
                 (62, (SELECT max(id) FROM nextresolutions)), (63, (SELECT max(id) FROM letters))) c(id, v);
END $$;

-- A document's registration number: the prefix of its kind and a number of four digits at least.
-- The numbers of a kind are a sequence of its own ("regnum_<kind>", made with the kind), drawn
-- apart from the registering transaction: a registration never waits for another (open, idle or
-- unsaved), a number once drawn is never drawn again (a delete does not give it back), and a
-- registration rolled back leaves its number unused - a gap in the journal rather than a wait
-- for every other clerk. The server holds them unique per kind (documents_regnum).
CREATE OR REPLACE FUNCTION sf_regnum_text(p_prefix text, p_num bigint)
  RETURNS text
  LANGUAGE sql
  IMMUTABLE
AS $$
  SELECT coalesce(p_prefix, '') || lpad(p_num::text, greatest(4, length(p_num::text)), '0')
$$;

-- Makes the sequence of kind p_kind when missing and moves it past every number its documents bear.
CREATE OR REPLACE FUNCTION sf_regnum_floor(p_kind integer)
  RETURNS void
  LANGUAGE plpgsql
  SET search_path = public, pg_temp
AS $$
BEGIN
  PERFORM sf_sequence_floor('regnum_' || p_kind,
    (SELECT max(substr(d.rootid, length(k.prefix) + 1)::bigint)
       FROM documents d JOIN doctypes k ON k.id = d.doctypeid
      WHERE d.doctypeid = p_kind AND starts_with(d.rootid, k.prefix)
        AND substr(d.rootid, length(k.prefix) + 1) ~ '^[0-9]{1,9}$'));
END
$$;

-- A kind's sequence is made with the kind (and with its new number when it is renumbered), never
-- here: a registration that made it would keep every other clerk's registration of the kind
-- waiting on its open transaction.
DROP FUNCTION IF EXISTS sf_regnum_draw(integer);
CREATE FUNCTION sf_regnum_draw(p_kind integer)
  RETURNS bigint
  LANGUAGE plpgsql
  SET search_path = public, pg_temp
AS $$
BEGIN
  IF to_regclass('public.regnum_' || p_kind) IS NULL THEN
    RAISE EXCEPTION 'У вида документа % нет последовательности номеров: его нужно сохранить заново', p_kind
      USING ERRCODE = 'undefined_object';
  END IF;
  RETURN sf_sequence_next('regnum_' || p_kind);
END
$$;

------------------------------------------------------------------------------------------------
-- Who calls: the employee of the session's program user; a refusal without one.
------------------------------------------------------------------------------------------------
DROP POLICY IF EXISTS letters_own ON letters;
DROP FUNCTION IF EXISTS sf_card_employee();
CREATE FUNCTION sf_card_employee()
  RETURNS integer
  LANGUAGE sql
  STABLE
  SET search_path = public, pg_temp
AS $$
  SELECT e.id FROM employees e JOIN sf_session_user() s ON lower(e.uname) = lower(s."UNAME")
$$;

-- The caller's employee, or a refusal naming what he tried (administrators pass with NULL).
DROP FUNCTION IF EXISTS sf_card_caller(text);
CREATE FUNCTION sf_card_caller(what text)
  RETURNS integer
  LANGUAGE plpgsql
  STABLE
  SET search_path = public, pg_temp
AS $$
DECLARE
  e integer := sf_card_employee();
BEGIN
  IF e IS NULL AND NOT sf_is_admin() THEN
    RAISE EXCEPTION 'Недостаточно прав: % может только сотрудник', what USING ERRCODE = 'insufficient_privilege';
  END IF;
  RETURN e;
END
$$;

-- The caller's employee for a row that names who gave it (a resolution, a named recipient): an
-- administrator who is no employee has no name to give it under and is refused, never recorded as
-- another employee.
CREATE OR REPLACE FUNCTION sf_card_sender(what text)
  RETURNS integer
  LANGUAGE plpgsql
  STABLE
  SET search_path = public, pg_temp
AS $$
DECLARE
  e integer := sf_card_caller(what);
BEGIN
  IF e IS NULL THEN
    RAISE EXCEPTION 'Недостаточно прав: % может только сотрудник, а пользователь «%» не связан ни с одним сотрудником',
      what, (SELECT s."UNAME" FROM sf_session_user() s) USING ERRCODE = 'insufficient_privilege';
  END IF;
  RETURN e;
END
$$;

-- The current state row of a state row's document; a refusal when the row is no longer current.
DROP FUNCTION IF EXISTS sf_card_current(integer);
CREATE FUNCTION sf_card_current(p_stateid integer)
  RETURNS docstates
  LANGUAGE plpgsql
  STABLE
  SET search_path = public, pg_temp
AS $$
DECLARE
  s docstates;
BEGIN
  SELECT * INTO s FROM docstates WHERE id = p_stateid;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'Состояние документа % не найдено', p_stateid USING ERRCODE = 'no_data_found';
  END IF;
  IF s.enddate IS NOT NULL THEN
    RAISE EXCEPTION 'Документ уже перешёл в следующее состояние: обновите карточку' USING ERRCODE = 'QV001';
  END IF;
  RETURN s;
END
$$;

------------------------------------------------------------------------------------------------
-- "документ": the documents (ident: one document, NULL: all), as the card's object row; BASEID
-- repeats the document for the lists that take it (":BASEID").
------------------------------------------------------------------------------------------------
DROP FUNCTION IF EXISTS fp_card_document(integer, text, text);
CREATE FUNCTION fp_card_document(ident integer, filter text, ord text)
  RETURNS TABLE ("ID" integer, "BASEID" integer, "ROOTID" text, "DOCDATE" date, "DOCTYPEID" integer,
                 "DOCTYPENAME" text, "NEXTSTATE" integer, "SUBJECT" text, "CLIENTID" integer, "CLIENTNAME" text,
                 "STATENAME" text, "PLANDATE" date)
  LANGUAGE plpgsql
  STABLE
  SECURITY INVOKER
AS $$
DECLARE
  -- A shortcut to a document (an item that is no document, based on one) reads the document.
  target integer := coalesce((SELECT i.baseid FROM public.items i
                               WHERE i.id = ident AND NOT EXISTS (SELECT 1 FROM public.documents d WHERE d.id = i.id)
                                 AND EXISTS (SELECT 1 FROM public.documents d WHERE d.id = i.baseid)), ident);
  q text := 'SELECT r.id, r.id, r.rootid, r.docdate, r.doctypeid, r.doctypename, r.nextstate, r.subject, r.clientid,'
            ' r.clientname, r.statename, r.plandate'
            ' FROM (SELECT d.*, d.id AS baseid, k.name AS doctypename, c.name AS clientname, st.name AS statename,'
            '              s.plandate'
            '         FROM public.documents d JOIN public.doctypes k ON k.id = d.doctypeid'
            '         LEFT JOIN public.clients c ON c.id = d.clientid'
            '         LEFT JOIN public.docstates s ON s.docid = d.id AND s.enddate IS NULL'
            '         LEFT JOIN public.states st ON st.id = s.typeid) AS r WHERE ($1 IS NULL OR r.id = $1)';
  order_by text := sf_order_clause(ord, ARRAY['id', 'baseid', 'rootid', 'docdate', 'doctypeid', 'doctypename',
                                              'nextstate', 'subject', 'clientid', 'clientname', 'statename',
                                              'plandate']);
BEGIN
  IF coalesce(btrim(filter), '') <> '' THEN
    q := q || E' AND (\n' || sf_filter_checked(filter) || E'\n)';
  END IF;
  q := q || ' ORDER BY ' || concat_ws(', ', order_by, 'r.docdate DESC, r.id');
  RETURN QUERY EXECUTE q USING target;
END
$$;

-- A document's subject and pending state; the pending state only as the administrator's transition
-- or its clearing.
DROP FUNCTION IF EXISTS fp_card_document_u(integer, text, integer, text, integer);
CREATE FUNCTION fp_card_document_u(old_id integer, new_subject text, new_nextstate integer,
    old_subject text DEFAULT NULL, old_nextstate integer DEFAULT NULL)
  RETURNS SETOF integer
  LANGUAGE plpgsql
  SECURITY DEFINER
  SET search_path = public, pg_temp
AS $$
BEGIN
  PERFORM sf_card_caller('изменять документ');
  PERFORM sf_access_check(old_id, 2);
  RETURN QUERY UPDATE documents AS x SET subject = coalesce(new_subject, ''), nextstate = new_nextstate
                WHERE x.id = old_id
                  AND sf_row_unchanged(to_jsonb(x), jsonb_build_object('subject', old_subject, 'nextstate', old_nextstate))
                RETURNING x.id;
  IF NOT FOUND THEN
    PERFORM sf_refuse_if_present('documents', 'id', old_id);
    RAISE EXCEPTION 'Документ % не найден', old_id USING ERRCODE = 'no_data_found';
  END IF;
END
$$;

-- A new document of a kind: numbered after its kind's last, dated today, placed under its kind's
-- folder with its card's views, registered, in its first state.
DROP FUNCTION IF EXISTS fp_card_document_i(integer, text, integer);
CREATE FUNCTION fp_card_document_i(new_doctypeid integer, new_subject text, new_clientid integer)
  RETURNS SETOF integer
  LANGUAGE plpgsql
  SECURITY DEFINER
  SET search_path = public, pg_temp
AS $$
DECLARE
  me integer := sf_card_caller('регистрировать документы');
  k doctypes;
  new_id integer;
  num integer;
  folder integer;
BEGIN
  SELECT * INTO k FROM doctypes WHERE id = new_doctypeid;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'Не задан вид документа' USING ERRCODE = 'not_null_violation';
  END IF;
  folder := CASE k.id WHEN 1 THEN 102 WHEN 2 THEN 103 WHEN 3 THEN 104 WHEN 4 THEN 105 ELSE 101 END;
  -- The rights entries on the kind's folder (demo/sql/80-access.sql) decide who registers.
  PERFORM sf_access_check(folder, 4);
  new_id := sf_new_item_id();
  num := sf_regnum_draw(k.id);
  INSERT INTO documents (id, rootid, docdate, doctypeid, subject, clientid)
  VALUES (new_id, sf_regnum_text(k.prefix, num), current_date, k.id, coalesce(new_subject, ''), new_clientid);
  INSERT INTO items (id, name, typeid, imageindex, selectedindex, textstyle, objlistid, scriptid, panelscriptid)
  VALUES (new_id, k.name || ' № ' || sf_regnum_text(k.prefix, num) || ' от ' || to_char(current_date, 'DD.MM.YYYY'),
          4, 5, 5, 0, 'документ', 'Форма.Карточка', '..Документ');
  INSERT INTO nodes (parentid, itemid, ord)
  VALUES (folder, new_id, (SELECT coalesce(max(n.ord), 0) + 1 FROM nodes n WHERE n.parentid = folder));
  -- The kind's registers number it as the kind does.
  INSERT INTO regentries (regid, docid, regnum)
  SELECT g.id, new_id, num FROM registers g WHERE g.doctypeid = k.id;
  INSERT INTO docstates (id, docid, typeid, sdate, plandate, authorid)
  SELECT sf_next(60), new_id, st.id, current_date, current_date + st.deadline, me FROM states st WHERE st.id = 1;
  RETURN QUERY SELECT new_id;
END
$$;

-- A document with everything on it goes by an administrator's hand only, and only while nothing
-- refers to it.
DROP FUNCTION IF EXISTS fp_card_document_d(integer);
CREATE FUNCTION fp_card_document_d(old_id integer)
  RETURNS SETOF integer
  LANGUAGE plpgsql
  SECURITY DEFINER
  SET search_path = public, pg_temp
AS $$
BEGIN
  IF NOT sf_is_admin() THEN
    RAISE EXCEPTION 'Недостаточно прав: удалить документ может только администратор документооборота'
      USING ERRCODE = 'insufficient_privilege';
  END IF;
  PERFORM sf_access_check(old_id, 3);
  IF EXISTS (SELECT 1 FROM doclinks l WHERE l.indoc = old_id) OR EXISTS (SELECT 1 FROM items i WHERE i.baseid = old_id) THEN
    RAISE EXCEPTION 'На документ % ссылаются другие документы или ярлыки', old_id USING ERRCODE = 'foreign_key_violation';
  END IF;
  RETURN QUERY DELETE FROM documents d WHERE d.id = old_id RETURNING d.id;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'Документ % не найден', old_id USING ERRCODE = 'no_data_found';
  END IF;
  DELETE FROM nodes n WHERE n.itemid = old_id;
  DELETE FROM items i WHERE i.id = old_id;
END
$$;

------------------------------------------------------------------------------------------------
-- "карточка_состояния": the states a document passed (":ID, :FOLDERBASEID, :FILTER, :ORDER"; ID is
-- the document). Insert adds a state: the current one ends today, the new one gets its deadline.
------------------------------------------------------------------------------------------------
DROP FUNCTION IF EXISTS fp_card_states(integer, integer, text, text);
CREATE FUNCTION fp_card_states(id integer, folderbaseid integer, filter text, ord text)
  RETURNS TABLE ("ID" integer, "BASEID" integer, "DOCID" integer, "TYPEID" integer, "STATENAME" text,
                 "SDATE" date, "PLANDATE" date, "ENDDATE" date, "AUTHOR" text, "SELRECEIV" text,
                 "GOTOADMIN" text, "NOTIFYMAIL" text)
  LANGUAGE plpgsql
  STABLE
  SECURITY INVOKER
AS $$
DECLARE
  q text := 'SELECT r.id, r.baseid, r.docid, r.typeid, r.statename, r.sdate, r.plandate, r.enddate, r.author,'
            ' r.selreceiv, r.gotoadmin, r.notifymail'
            ' FROM (SELECT s.id, (SELECT c.id FROM public.docstates c WHERE c.docid = s.docid AND c.enddate IS NULL) AS baseid,'
            '              s.docid, s.typeid, st.name AS statename, s.sdate, s.plandate, s.enddate,'
            '              coalesce(e.fullname, '''') AS author,'
            '              CASE WHEN st.selreceiv THEN ''T'' ELSE ''F'' END AS selreceiv,'
            '              CASE WHEN st.gotoadmin THEN ''T'' ELSE ''F'' END AS gotoadmin,'
            '              CASE WHEN st.notifymail THEN ''T'' ELSE ''F'' END AS notifymail'
            '         FROM public.docstates s JOIN public.states st ON st.id = s.typeid'
            '         LEFT JOIN public.employees e ON e.id = s.authorid WHERE s.docid = $1) AS r';
  order_by text := sf_order_clause(ord, ARRAY['id', 'baseid', 'docid', 'typeid', 'statename', 'sdate', 'plandate',
                                              'enddate', 'author', 'selreceiv', 'gotoadmin', 'notifymail']);
BEGIN
  IF coalesce(btrim(filter), '') <> '' THEN
    q := q || E' WHERE (\n' || sf_filter_checked(filter) || E'\n)';
  END IF;
  q := q || ' ORDER BY ' || concat_ws(', ', order_by, 'r.sdate DESC, r.id DESC');
  RETURN QUERY EXECUTE q USING fp_card_states.id;
END
$$;

-- The state row as the list answers it.
DROP FUNCTION IF EXISTS sf_card_state_row(integer);
CREATE FUNCTION sf_card_state_row(p_id integer)
  RETURNS TABLE ("ID" integer, "BASEID" integer, "DOCID" integer, "TYPEID" integer, "STATENAME" text,
                 "SDATE" date, "PLANDATE" date, "ENDDATE" date, "AUTHOR" text, "SELRECEIV" text,
                 "GOTOADMIN" text, "NOTIFYMAIL" text)
  LANGUAGE sql
  STABLE
  SET search_path = public, pg_temp
AS $$
  SELECT r.* FROM docstates s, fp_card_states(s.docid, NULL, NULL, NULL) r WHERE s.id = p_id AND r."ID" = p_id
$$;

DROP FUNCTION IF EXISTS fp_card_states_i(integer, integer);
CREATE FUNCTION fp_card_states_i(new_docid integer, new_typeid integer)
  RETURNS TABLE ("ID" integer, "BASEID" integer, "DOCID" integer, "TYPEID" integer, "STATENAME" text,
                 "SDATE" date, "PLANDATE" date, "ENDDATE" date, "AUTHOR" text, "SELRECEIV" text,
                 "GOTOADMIN" text, "NOTIFYMAIL" text)
  LANGUAGE plpgsql
  SECURITY DEFINER
  SET search_path = public, pg_temp
AS $$
DECLARE
  me integer := sf_card_caller('переводить документ в следующее состояние');
  cur docstates;
  d documents;
  new_id integer;
BEGIN
  SELECT * INTO d FROM documents WHERE documents.id = new_docid FOR UPDATE;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'Документ % не найден', new_docid USING ERRCODE = 'no_data_found';
  END IF;
  IF NOT EXISTS (SELECT 1 FROM states WHERE states.id = new_typeid) THEN
    RAISE EXCEPTION 'Состояние % не найдено', new_typeid USING ERRCODE = 'no_data_found';
  END IF;
  -- "Архив" (6) is reached by whom the rights allow "Перевод в архив", administrators included.
  IF new_typeid = 6 THEN
    PERFORM sf_access_check(new_docid, 12);
  END IF;
  SELECT * INTO cur FROM docstates s WHERE s.docid = new_docid AND s.enddate IS NULL FOR UPDATE;
  IF cur.id IS NOT NULL AND NOT sf_is_admin() THEN
    -- A user moves a document only where his own answer leads, and not past the administrator.
    IF NOT EXISTS (SELECT 1 FROM resolutions r JOIN events ev ON ev.id = r.evtid
                    WHERE r.stateid = cur.id AND r.typeid = me AND ev.stateid = new_typeid) THEN
      RAISE EXCEPTION 'Недостаточно прав: документ переводит в это состояние только получатель резолюции, ответивший на неё'
        USING ERRCODE = 'insufficient_privilege';
    END IF;
    IF (SELECT st.gotoadmin FROM states st WHERE st.id = cur.typeid) THEN
      RAISE EXCEPTION 'Из состояния «%» документ переводит администратор документооборота',
        (SELECT st.name FROM states st WHERE st.id = cur.typeid) USING ERRCODE = 'insufficient_privilege';
    END IF;
  END IF;
  -- Moving the document on changes it: its named recipients become the new state's.
  PERFORM sf_access_check(new_docid, 2);
  IF cur.id IS NOT NULL THEN
    UPDATE docstates s SET enddate = greatest(current_date, s.sdate) WHERE s.id = cur.id;
  END IF;
  new_id := sf_next(60);
  INSERT INTO docstates (id, docid, typeid, sdate, plandate, authorid)
  SELECT new_id, new_docid, new_typeid, current_date, current_date + st.deadline, me FROM states st WHERE st.id = new_typeid;
  UPDATE documents SET nextstate = NULL WHERE documents.id = new_docid;
  -- The named recipients of the new state get its resolutions.
  IF cur.id IS NOT NULL THEN
    INSERT INTO resolutions (id, stateid, sender, typeid, text)
    SELECT sf_next(61), new_id, n.sender, n.typeid, n.text
      FROM nextresolutions n WHERE n.stateid = cur.id AND n.newstate = new_typeid ORDER BY n.id;
  END IF;
  RETURN QUERY SELECT * FROM sf_card_state_row(new_id);
END
$$;

-- A state's deadline is the workflow administrator's to change; so is taking back a document's last
-- step (the current state goes, the one before lasts again).
DROP FUNCTION IF EXISTS fp_card_states_u(integer, date, date);
CREATE FUNCTION fp_card_states_u(old_id integer, new_plandate date, old_plandate date DEFAULT NULL)
  RETURNS SETOF integer
  LANGUAGE plpgsql
  SECURITY DEFINER
  SET search_path = public, pg_temp
AS $$
BEGIN
  IF NOT sf_is_admin() THEN
    RAISE EXCEPTION 'Недостаточно прав: срок состояния меняет администратор документооборота'
      USING ERRCODE = 'insufficient_privilege';
  END IF;
  RETURN QUERY UPDATE docstates AS x SET plandate = new_plandate, planfixed = true
                WHERE x.id = old_id AND sf_row_unchanged(to_jsonb(x), jsonb_build_object('plandate', old_plandate))
                RETURNING x.id;
  IF NOT FOUND THEN
    PERFORM sf_refuse_if_present('docstates', 'id', old_id);
    RAISE EXCEPTION 'Состояние документа % не найдено', old_id USING ERRCODE = 'no_data_found';
  END IF;
END
$$;

DROP FUNCTION IF EXISTS fp_card_states_d(integer, date);
CREATE FUNCTION fp_card_states_d(old_id integer, old_plandate date DEFAULT NULL)
  RETURNS SETOF integer
  LANGUAGE plpgsql
  SECURITY DEFINER
  SET search_path = public, pg_temp
AS $$
DECLARE
  cur docstates;
BEGIN
  IF NOT sf_is_admin() THEN
    RAISE EXCEPTION 'Недостаточно прав: вернуть документ в прежнее состояние может только администратор документооборота'
      USING ERRCODE = 'insufficient_privilege';
  END IF;
  cur := sf_card_current(old_id);
  IF NOT EXISTS (SELECT 1 FROM docstates s WHERE s.docid = cur.docid AND s.id <> cur.id) THEN
    RAISE EXCEPTION 'Первое состояние документа не удаляют' USING ERRCODE = 'check_violation';
  END IF;
  RETURN QUERY DELETE FROM docstates x
                WHERE x.id = old_id AND sf_row_unchanged(to_jsonb(x), jsonb_build_object('plandate', old_plandate))
                RETURNING x.id;
  IF NOT FOUND THEN
    PERFORM sf_refuse_if_present('docstates', 'id', old_id);
  END IF;
  UPDATE docstates s SET enddate = NULL
   WHERE s.id = (SELECT p.id FROM docstates p WHERE p.docid = cur.docid ORDER BY p.sdate DESC, p.id DESC LIMIT 1);
END
$$;

------------------------------------------------------------------------------------------------
-- "карточка_события": the answers allowed in a state of a kind (CEVTID: the one given stays
-- offered); without a kind and state every event, so that the lookup names any stored answer.
------------------------------------------------------------------------------------------------
DROP FUNCTION IF EXISTS fp_card_events(integer, integer, integer, integer);
CREATE FUNCTION fp_card_events(cevtid integer, doctypeid integer, statetypeid integer, sender integer)
  RETURNS TABLE ("EVTID" integer, "EVENTNAME" text, "STATEID" integer)
  LANGUAGE sql
  STABLE
  SECURITY INVOKER
AS $$
  SELECT ev.id, ev.name, ev.stateid FROM public.events ev
   WHERE (fp_card_events.doctypeid IS NULL AND fp_card_events.statetypeid IS NULL)
      OR ev.id = fp_card_events.cevtid
      OR EXISTS (SELECT 1 FROM public.doctypeflow f
                  WHERE f.doctypeid = fp_card_events.doctypeid AND f.stateid = fp_card_events.statetypeid
                    AND f.eventid = ev.id)
   ORDER BY ev.id
$$;

------------------------------------------------------------------------------------------------
-- "карточка_резолюции": the resolutions of a state (ID: the state row). NEXTSTATE is the state the
-- row's answer leads to (0: none yet). Modify answers: only the recipient, only while the state
-- lasts, only with an answer the kind's workflow allows there.
------------------------------------------------------------------------------------------------
DROP FUNCTION IF EXISTS fp_card_resolutions(integer, integer, text, text);
CREATE FUNCTION fp_card_resolutions(id integer, folderbaseid integer, filter text, ord text)
  RETURNS TABLE ("ID" integer, "STATEID" integer, "SENDER" integer, "SENDER_NAME" text, "TYPEID" integer,
                 "RECIPIENT" text, "TEXT" text, "EVTID" integer, "ETYPEID" integer, "ADATE" date,
                 "NEXTSTATE" integer, "NEXTSTATENAME" text, "DOCTYPEID" integer, "STATETYPEID" integer,
                 "VIEWED" boolean)
  LANGUAGE plpgsql
  STABLE
  SECURITY INVOKER
AS $$
DECLARE
  q text := 'SELECT r.id, r.stateid, r.sender, r.sender_name, r.typeid, r.recipient, r.text, r.evtid, r.etypeid,'
            ' r.adate, r.nextstate, r.nextstatename, r.doctypeid, r.statetypeid, r.viewed'
            ' FROM (SELECT x.id, x.stateid, x.sender, se.fullname AS sender_name, x.typeid, re.fullname AS recipient,'
            '              x.text, x.evtid, x.evtid AS etypeid, x.adate, coalesce(ev.stateid, 0) AS nextstate,'
            '              coalesce(ns.name, '''') AS nextstatename, d.doctypeid, s.typeid AS statetypeid, x.viewed,'
            '              ev.name AS event_name'
            '         FROM public.resolutions x JOIN public.docstates s ON s.id = x.stateid'
            '         JOIN public.documents d ON d.id = s.docid'
            '         JOIN public.employees se ON se.id = x.sender JOIN public.employees re ON re.id = x.typeid'
            '         LEFT JOIN public.events ev ON ev.id = x.evtid LEFT JOIN public.states ns ON ns.id = ev.stateid'
            '        WHERE x.stateid = $1) AS r';
  -- The answer's column sorts by the event's name it shows.
  order_by text := sf_order_clause(ord, ARRAY['id', 'stateid', 'sender', 'sender_name', 'typeid', 'recipient',
                                              'text', 'evtid', 'etypeid', 'adate', 'nextstate', 'nextstatename',
                                              'doctypeid', 'statetypeid', 'viewed', 'event_name']);
BEGIN
  IF coalesce(btrim(filter), '') <> '' THEN
    q := q || E' WHERE (\n' || sf_filter_checked(filter) || E'\n)';
  END IF;
  q := q || ' ORDER BY ' || concat_ws(', ', order_by, 'r.id');
  RETURN QUERY EXECUTE q USING fp_card_resolutions.id;
END
$$;

-- The modify of "карточка_резолюции" (fp_card_resolutions_u): sql/75-card-wizard.sql.

-- A resolution of the current state brings its recipient into the document's workflow: given by
-- whom sf_card_names_recipients lets name recipients (below); removed by its sender while nobody
-- answered it and while he may change the document.
DROP FUNCTION IF EXISTS fp_card_resolutions_i(integer, integer, text);
CREATE FUNCTION fp_card_resolutions_i(new_stateid integer, new_typeid integer, new_text text)
  RETURNS TABLE ("ID" integer)
  LANGUAGE plpgsql
  SECURITY DEFINER
  SET search_path = public, pg_temp
AS $$
DECLARE
  me integer := sf_card_sender('давать резолюции');
  cur docstates := sf_card_current(new_stateid);
  new_id integer;
BEGIN
  PERFORM sf_card_names_recipients(cur, me);
  IF NOT EXISTS (SELECT 1 FROM employees e WHERE e.id = new_typeid) THEN
    RAISE EXCEPTION 'Не задан получатель резолюции' USING ERRCODE = 'not_null_violation';
  END IF;
  new_id := sf_next(61);
  INSERT INTO resolutions (id, stateid, sender, typeid, text)
  VALUES (new_id, cur.id, me, new_typeid, coalesce(new_text, ''));
  RETURN QUERY SELECT new_id;
END
$$;

DROP FUNCTION IF EXISTS fp_card_resolutions_d(integer, integer, date);
CREATE FUNCTION fp_card_resolutions_d(old_id integer, old_etypeid integer DEFAULT NULL, old_adate date DEFAULT NULL)
  RETURNS TABLE ("ID" integer)
  LANGUAGE plpgsql
  SECURITY DEFINER
  SET search_path = public, pg_temp
AS $$
DECLARE
  me integer := sf_card_caller('удалять резолюции');
  x resolutions;
BEGIN
  SELECT * INTO x FROM resolutions r WHERE r.id = old_id;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'Резолюция % не найдена', old_id USING ERRCODE = 'no_data_found';
  END IF;
  IF x.sender IS DISTINCT FROM me AND NOT sf_is_admin() THEN
    RAISE EXCEPTION 'Недостаточно прав: удалить резолюцию может только её автор' USING ERRCODE = 'insufficient_privilege';
  END IF;
  IF x.evtid IS NOT NULL THEN
    RAISE EXCEPTION 'На резолюцию уже ответили: её не удаляют' USING ERRCODE = 'check_violation';
  END IF;
  PERFORM sf_access_check((sf_card_current(x.stateid)).docid, 2);
  RETURN QUERY DELETE FROM resolutions r
                WHERE r.id = old_id
                  AND sf_row_unchanged(to_jsonb(r), jsonb_build_object('evtid', old_etypeid, 'adate', old_adate))
                RETURNING r.id;
  IF NOT FOUND THEN
    PERFORM sf_refuse_if_present('resolutions', 'id', old_id);
  END IF;
END
$$;

-- "карточка_резолюции_с" (fp_card_nextres): sql/75-card-wizard.sql.

-- Who brings a person into a document's workflow: gives a resolution in its current state
-- (fp_card_resolutions_i) or names the recipients of the next state's (fp_card_nextres_i/_u/_d,
-- fp_cardevents_create): an administrator, or a recipient of the current state's resolutions
-- where the state lets recipients be chosen; either of them only with the document's "Изменение"
-- (which every other writer of the workflow checks too).
DROP FUNCTION IF EXISTS sf_card_names_recipients(docstates, integer);
CREATE FUNCTION sf_card_names_recipients(cur docstates, me integer)
  RETURNS void
  LANGUAGE plpgsql
  STABLE
  SET search_path = public, pg_temp
AS $$
BEGIN
  IF NOT sf_is_admin() THEN
    -- A state not found chooses no recipients either: the check fails closed.
    IF (SELECT st.selreceiv FROM states st WHERE st.id = cur.typeid) IS NOT TRUE THEN
      RAISE EXCEPTION 'В состоянии «%» получателей не выбирают', (SELECT st.name FROM states st WHERE st.id = cur.typeid)
        USING ERRCODE = 'insufficient_privilege';
    END IF;
    IF NOT EXISTS (SELECT 1 FROM resolutions r WHERE r.stateid = cur.id AND r.typeid = me) THEN
      RAISE EXCEPTION 'Недостаточно прав: получателей называют получатели резолюций этого состояния'
        USING ERRCODE = 'insufficient_privilege';
    END IF;
  END IF;
  PERFORM sf_access_check(cur.docid, 2);
END
$$;

DROP FUNCTION IF EXISTS fp_card_nextres_i(integer, integer, integer, text);
CREATE FUNCTION fp_card_nextres_i(new_stateid integer, new_newstate integer, new_typeid integer, new_text text)
  RETURNS TABLE ("ID" integer)
  LANGUAGE plpgsql
  SECURITY DEFINER
  SET search_path = public, pg_temp
AS $$
DECLARE
  me integer := sf_card_sender('называть получателей резолюций');
  cur docstates := sf_card_current(new_stateid);
  new_id integer;
BEGIN
  PERFORM sf_card_names_recipients(cur, me);
  IF NOT EXISTS (SELECT 1 FROM employees e WHERE e.id = new_typeid) THEN
    RAISE EXCEPTION 'Не задан получатель резолюции' USING ERRCODE = 'not_null_violation';
  END IF;
  IF NOT EXISTS (SELECT 1 FROM states st WHERE st.id = new_newstate) THEN
    RAISE EXCEPTION 'Не задано состояние, для которого назначен получатель' USING ERRCODE = 'not_null_violation';
  END IF;
  new_id := sf_next(62);
  INSERT INTO nextresolutions (id, stateid, newstate, sender, typeid, text)
  VALUES (new_id, new_stateid, new_newstate, me, new_typeid, coalesce(new_text, ''));
  RETURN QUERY SELECT new_id;
END
$$;

-- Only the resolution's sender (or an administrator) changes or removes it, while the state lasts
-- and while he still names the state's recipients.
DROP FUNCTION IF EXISTS sf_card_own_nextres(integer, text);
CREATE FUNCTION sf_card_own_nextres(p_id integer, what text)
  RETURNS nextresolutions
  LANGUAGE plpgsql
  STABLE
  SET search_path = public, pg_temp
AS $$
DECLARE
  me integer := sf_card_caller(what);
  n nextresolutions;
BEGIN
  SELECT * INTO n FROM nextresolutions x WHERE x.id = p_id;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'Получатель резолюции % не найден', p_id USING ERRCODE = 'no_data_found';
  END IF;
  IF n.sender IS DISTINCT FROM me AND NOT sf_is_admin() THEN
    RAISE EXCEPTION 'Недостаточно прав: % может только автор резолюции', what USING ERRCODE = 'insufficient_privilege';
  END IF;
  PERFORM sf_card_names_recipients(sf_card_current(n.stateid), me);
  RETURN n;
END
$$;

DROP FUNCTION IF EXISTS fp_card_nextres_u(integer, integer, integer, text, integer, integer, text);
CREATE FUNCTION fp_card_nextres_u(old_id integer, new_newstate integer, new_typeid integer, new_text text,
    old_newstate integer DEFAULT NULL, old_typeid integer DEFAULT NULL, old_text text DEFAULT NULL)
  RETURNS TABLE ("ID" integer)
  LANGUAGE plpgsql
  SECURITY DEFINER
  SET search_path = public, pg_temp
AS $$
DECLARE
  -- The row names who gave it: whoever changes it gives it from then on (an administrator
  -- changes another's as himself, and one who is no employee not at all).
  me integer := sf_card_sender('изменять получателя резолюции');
BEGIN
  PERFORM sf_card_own_nextres(old_id, 'изменять получателя резолюции');
  RETURN QUERY UPDATE nextresolutions AS x
                  SET newstate = coalesce(new_newstate, x.newstate), typeid = coalesce(new_typeid, x.typeid),
                      text = coalesce(new_text, ''), sender = me
                WHERE x.id = old_id
                  AND sf_row_unchanged(to_jsonb(x), jsonb_build_object('newstate', old_newstate, 'typeid', old_typeid,
                                                                      'text', old_text))
                RETURNING x.id;
  IF NOT FOUND THEN
    PERFORM sf_refuse_if_present('nextresolutions', 'id', old_id);
  END IF;
END
$$;

DROP FUNCTION IF EXISTS fp_card_nextres_d(integer, integer, integer, text);
CREATE FUNCTION fp_card_nextres_d(old_id integer,
    old_newstate integer DEFAULT NULL, old_typeid integer DEFAULT NULL, old_text text DEFAULT NULL)
  RETURNS TABLE ("ID" integer)
  LANGUAGE plpgsql
  SECURITY DEFINER
  SET search_path = public, pg_temp
AS $$
BEGIN
  PERFORM sf_card_own_nextres(old_id, 'удалять получателя резолюции');
  RETURN QUERY DELETE FROM nextresolutions AS x
                WHERE x.id = old_id
                  AND sf_row_unchanged(to_jsonb(x), jsonb_build_object('newstate', old_newstate, 'typeid', old_typeid,
                                                                      'text', old_text))
                RETURNING x.id;
  IF NOT FOUND THEN
    PERFORM sf_refuse_if_present('nextresolutions', 'id', old_id);
  END IF;
END
$$;

-- FP_CARDEVENTS_CREATE (fp_cardevents_create): sql/75-card-wizard.sql.

-- FP_TESTVIEWDOC: whether the caller has read the resolutions addressed to him in the state.
DROP FUNCTION IF EXISTS fp_testviewdoc(integer);
CREATE FUNCTION fp_testviewdoc(baseid integer)
  RETURNS TABLE ("VIEWFLAG" boolean)
  LANGUAGE sql
  STABLE
  SECURITY INVOKER
AS $$
  SELECT bool_and(r.viewed) FROM public.resolutions r WHERE r.stateid = baseid AND r.typeid = public.sf_card_employee()
  HAVING count(*) > 0
$$;

-- FP_SETVIEWFLAG: the caller has read them.
DROP FUNCTION IF EXISTS fp_setviewflag(integer);
CREATE FUNCTION fp_setviewflag(baseid integer)
  RETURNS TABLE ("CNT" integer)
  LANGUAGE plpgsql
  SECURITY DEFINER
  SET search_path = public, pg_temp
AS $$
DECLARE
  me integer := sf_card_caller('отмечать ознакомление');
  n integer;
BEGIN
  UPDATE resolutions r SET viewed = true WHERE r.stateid = baseid AND r.typeid = me AND NOT r.viewed;
  GET DIAGNOSTICS n = ROW_COUNT;
  RETURN QUERY SELECT n;
END
$$;

------------------------------------------------------------------------------------------------
-- "карточка_приложения": the documents that refer to this one; "фп_перечень_предков": the ones
-- this one refers to (insert and delete a link).
------------------------------------------------------------------------------------------------
DROP FUNCTION IF EXISTS fp_card_attachments(integer, text, text);
CREATE FUNCTION fp_card_attachments(baseid integer, filter text, ord text)
  RETURNS TABLE ("ID" integer, "ROOTID" text, "DOCDATE" date, "DOCTYPENAME" text, "SUBJECT" text)
  LANGUAGE plpgsql
  STABLE
  SECURITY INVOKER
AS $$
DECLARE
  q text := 'SELECT r.id, r.rootid, r.docdate, r.doctypename, r.subject'
            ' FROM (SELECT d.id, d.rootid, d.docdate, k.name AS doctypename, d.subject'
            '         FROM public.doclinks l JOIN public.documents d ON d.id = l.docid'
            '         JOIN public.doctypes k ON k.id = d.doctypeid WHERE l.indoc = $1) AS r';
  order_by text := sf_order_clause(ord, ARRAY['id', 'rootid', 'docdate', 'doctypename', 'subject']);
BEGIN
  IF coalesce(btrim(filter), '') <> '' THEN
    q := q || E' WHERE (\n' || sf_filter_checked(filter) || E'\n)';
  END IF;
  q := q || ' ORDER BY ' || concat_ws(', ', order_by, 'r.docdate, r.id');
  RETURN QUERY EXECUTE q USING fp_card_attachments.baseid;
END
$$;

DROP FUNCTION IF EXISTS fp_card_links(integer, text, text);
CREATE FUNCTION fp_card_links(baseid integer, filter text, ord text)
  RETURNS TABLE ("BASEID" integer, "INDOC" integer, "INDOCNAME" text, "INCDATE" date, "DOCTYPENAME" text)
  LANGUAGE plpgsql
  STABLE
  SECURITY INVOKER
AS $$
DECLARE
  q text := 'SELECT r.baseid, r.indoc, r.indocname, r.incdate, r.doctypename'
            ' FROM (SELECT l.docid AS baseid, l.indoc, d.rootid || coalesce('' — '' || nullif(d.subject, ''''), '''') AS indocname,'
            '              d.docdate AS incdate, k.name AS doctypename'
            '         FROM public.doclinks l JOIN public.documents d ON d.id = l.indoc'
            '         JOIN public.doctypes k ON k.id = d.doctypeid WHERE l.docid = $1) AS r';
  order_by text := sf_order_clause(ord, ARRAY['baseid', 'indoc', 'indocname', 'incdate', 'doctypename']);
BEGIN
  IF coalesce(btrim(filter), '') <> '' THEN
    q := q || E' WHERE (\n' || sf_filter_checked(filter) || E'\n)';
  END IF;
  q := q || ' ORDER BY ' || concat_ws(', ', order_by, 'r.incdate, r.indoc');
  RETURN QUERY EXECUTE q USING fp_card_links.baseid;
END
$$;

DROP FUNCTION IF EXISTS fp_card_links_i(integer, integer);
CREATE FUNCTION fp_card_links_i(new_baseid integer, new_indoc integer)
  RETURNS TABLE ("BASEID" integer, "INDOC" integer)
  LANGUAGE plpgsql
  SECURITY DEFINER
  SET search_path = public, pg_temp
AS $$
BEGIN
  PERFORM sf_access_check(new_baseid, 2);
  PERFORM sf_card_caller('связывать документы');
  IF new_baseid = new_indoc THEN
    RAISE EXCEPTION 'Документ не может ссылаться на себя' USING ERRCODE = 'check_violation';
  END IF;
  IF NOT EXISTS (SELECT 1 FROM documents d WHERE d.id = new_indoc) THEN
    RAISE EXCEPTION 'Документ % не найден', new_indoc USING ERRCODE = 'no_data_found';
  END IF;
  BEGIN
    RETURN QUERY INSERT INTO doclinks AS l (docid, indoc) VALUES (new_baseid, new_indoc) RETURNING l.docid, l.indoc;
  EXCEPTION WHEN unique_violation THEN
    RAISE EXCEPTION 'Документ уже ссылается на документ %', new_indoc USING ERRCODE = 'unique_violation';
  END;
END
$$;

-- Another document referred to instead.
DROP FUNCTION IF EXISTS fp_card_links_u(integer, integer, integer);
CREATE FUNCTION fp_card_links_u(old_baseid integer, old_indoc integer, new_indoc integer)
  RETURNS TABLE ("BASEID" integer, "INDOC" integer)
  LANGUAGE plpgsql
  SECURITY DEFINER
  SET search_path = public, pg_temp
AS $$
BEGIN
  PERFORM sf_access_check(old_baseid, 2);
  PERFORM sf_card_caller('связывать документы');
  IF old_baseid = new_indoc THEN
    RAISE EXCEPTION 'Документ не может ссылаться на себя' USING ERRCODE = 'check_violation';
  END IF;
  IF NOT EXISTS (SELECT 1 FROM documents d WHERE d.id = new_indoc) THEN
    RAISE EXCEPTION 'Документ % не найден', new_indoc USING ERRCODE = 'no_data_found';
  END IF;
  BEGIN
    RETURN QUERY UPDATE doclinks l SET indoc = new_indoc WHERE l.docid = old_baseid AND l.indoc = old_indoc
                 RETURNING l.docid, l.indoc;
  EXCEPTION WHEN unique_violation THEN
    RAISE EXCEPTION 'Документ уже ссылается на документ %', new_indoc USING ERRCODE = 'unique_violation';
  END;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'Ссылка на документ % не найдена: обновите список', old_indoc USING ERRCODE = 'no_data_found';
  END IF;
END
$$;

DROP FUNCTION IF EXISTS fp_card_links_d(integer, integer);
CREATE FUNCTION fp_card_links_d(old_baseid integer, old_indoc integer)
  RETURNS TABLE ("BASEID" integer, "INDOC" integer)
  LANGUAGE plpgsql
  SECURITY DEFINER
  SET search_path = public, pg_temp
AS $$
BEGIN
  PERFORM sf_access_check(old_baseid, 2);
  PERFORM sf_card_caller('удалять ссылки документов');
  RETURN QUERY DELETE FROM doclinks l WHERE l.docid = old_baseid AND l.indoc = old_indoc RETURNING l.docid, l.indoc;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'Ссылка на документ % не найдена: обновите список', old_indoc USING ERRCODE = 'no_data_found';
  END IF;
END
$$;

------------------------------------------------------------------------------------------------
-- "фп_сост_окончания": the deadlines of a document's states; "фп_расч_регламент" recalculates them
-- from the states' days (a state that lasts gets its deadline anew).
------------------------------------------------------------------------------------------------
DROP FUNCTION IF EXISTS fp_card_statedates(integer, text, text);
CREATE FUNCTION fp_card_statedates(baseid integer, filter text, ord text)
  RETURNS TABLE ("ID" integer, "BASEID" integer, "TYPEID" integer, "STATENAME" text, "SDATE" date,
                 "PLANDATE" date, "ENDDATE" date, "OVERDUE" boolean)
  LANGUAGE plpgsql
  STABLE
  SECURITY INVOKER
AS $$
DECLARE
  q text := 'SELECT r.id, r.baseid, r.typeid, r.statename, r.sdate, r.plandate, r.enddate, r.overdue'
            ' FROM (SELECT s.id, s.docid AS baseid, s.typeid, st.name AS statename, s.sdate, s.plandate, s.enddate,'
            '              coalesce(s.plandate < coalesce(s.enddate, current_date), false) AS overdue'
            '         FROM public.docstates s JOIN public.states st ON st.id = s.typeid WHERE s.docid = $1) AS r';
  order_by text := sf_order_clause(ord, ARRAY['id', 'baseid', 'typeid', 'statename', 'sdate', 'plandate', 'enddate',
                                              'overdue']);
BEGIN
  IF coalesce(btrim(filter), '') <> '' THEN
    q := q || E' WHERE (\n' || sf_filter_checked(filter) || E'\n)';
  END IF;
  q := q || ' ORDER BY ' || concat_ws(', ', order_by, 'r.sdate, r.id');
  RETURN QUERY EXECUTE q USING fp_card_statedates.baseid;
END
$$;

DROP FUNCTION IF EXISTS fp_card_calc_schedule(integer);
CREATE FUNCTION fp_card_calc_schedule(baseid integer)
  RETURNS TABLE ("BASEID" integer, "CNT" integer)
  LANGUAGE plpgsql
  SECURITY DEFINER
  SET search_path = public, pg_temp
AS $$
DECLARE
  n integer;
BEGIN
  PERFORM sf_access_check(baseid, 2);
  PERFORM sf_card_caller('пересчитывать сроки');
  -- A deadline an administrator set stays unless an administrator recalculates.
  UPDATE docstates s SET plandate = s.sdate + st.deadline, planfixed = false
    FROM states st
   WHERE st.id = s.typeid AND s.docid = baseid AND s.enddate IS NULL
     AND (s.plandate IS DISTINCT FROM s.sdate + st.deadline OR s.planfixed)
     AND (NOT s.planfixed OR sf_is_admin());
  GET DIAGNOSTICS n = ROW_COUNT;
  RETURN QUERY SELECT baseid, n;
END
$$;

------------------------------------------------------------------------------------------------
-- Registers: "фп_реестры" (":ID, NULL, :FILTER, :ORDER"; ID: the view's tree item, NULL: every
-- register) and the registration cards "фп_карточки" (":ID, :REGID, :FILTER, :ORDER"; REGID NULL:
-- the cards of every register of the view, each once). A card is a component row of its
-- document's tree item.
------------------------------------------------------------------------------------------------
DROP FUNCTION IF EXISTS fp_registers(integer, integer, text, text);
CREATE FUNCTION fp_registers(id integer, unused integer, filter text, ord text)
  RETURNS TABLE ("ID" integer, "NAME" text, "DOCTYPEID" integer, "CNT" integer)
  LANGUAGE plpgsql
  STABLE
  SECURITY INVOKER
AS $$
DECLARE
  q text := 'SELECT r.id, r.name, r.doctypeid, r.cnt'
            ' FROM (SELECT g.id, g.name, g.doctypeid, (SELECT count(*)::integer FROM public.regentries e WHERE e.regid = g.id) AS cnt'
            '         FROM public.registers g'
            '        WHERE $1 IS NULL OR g.viewid = $1'
            '           OR NOT EXISTS (SELECT 1 FROM public.registers v WHERE v.viewid = $1)) AS r';
  order_by text := sf_order_clause(ord, ARRAY['id', 'name', 'doctypeid', 'cnt']);
BEGIN
  IF coalesce(btrim(filter), '') <> '' THEN
    q := q || E' WHERE (\n' || sf_filter_checked(filter) || E'\n)';
  END IF;
  q := q || ' ORDER BY ' || concat_ws(', ', order_by, 'r.id');
  RETURN QUERY EXECUTE q USING fp_registers.id;
END
$$;

DROP FUNCTION IF EXISTS fp_reg_cards(integer, integer, text, text);
CREATE FUNCTION fp_reg_cards(id integer, regid integer, filter text, ord text)
  RETURNS TABLE ("ID" integer, "PARENTID" integer, "TYPEID" integer, "NAME" text, "OBJLISTID" text,
                 "SCRIPTID" text, "PANELSCRIPTID" text, "REGID" integer, "REGNUM" integer, "ROOTID" text,
                 "DOCDATE" date, "DOCTYPEID" integer, "DOCTYPENAME" text, "SUBJECT" text, "CLIENTNAME" text,
                 "STATENAME" text, "PLANDATE" date)
  LANGUAGE plpgsql
  STABLE
  SECURITY INVOKER
AS $$
DECLARE
  q text := 'SELECT r.id, r.parentid, r.typeid, r.name, r.objlistid, r.scriptid, r.panelscriptid, r.regid, r.regnum,'
            ' r.rootid, r.docdate, r.doctypeid, r.doctypename, r.subject, r.clientname, r.statename, r.plandate'
            ' FROM (SELECT DISTINCT ON (d.id) d.id, i.parentid, i.typeid, i.name, i.objlistid, i.scriptid, i.panelscriptid,'
            '              e.regid, e.regnum, d.rootid, d.docdate, d.doctypeid, k.name AS doctypename, d.subject,'
            '              c.name AS clientname, st.name AS statename, s.plandate'
            '         FROM public.regentries e JOIN public.registers g ON g.id = e.regid'
            '         JOIN public.documents d ON d.id = e.docid JOIN public.doctypes k ON k.id = d.doctypeid'
            '         LEFT JOIN public.items i ON i.id = d.id LEFT JOIN public.clients c ON c.id = d.clientid'
            '         LEFT JOIN public.docstates s ON s.docid = d.id AND s.enddate IS NULL'
            '         LEFT JOIN public.states st ON st.id = s.typeid'
            '        WHERE ($2 IS NULL OR e.regid = $2)'
            '          AND ($1 IS NULL OR g.viewid = $1 OR NOT EXISTS (SELECT 1 FROM public.registers v WHERE v.viewid = $1))'
            '        ORDER BY d.id, e.regid) AS r';
  order_by text := sf_order_clause(ord, ARRAY['id', 'parentid', 'typeid', 'name', 'objlistid', 'scriptid',
                                              'panelscriptid', 'regid', 'regnum', 'rootid', 'docdate', 'doctypeid',
                                              'doctypename', 'subject', 'clientname', 'statename', 'plandate']);
BEGIN
  IF coalesce(btrim(filter), '') <> '' THEN
    q := q || E' WHERE (\n' || sf_filter_checked(filter) || E'\n)';
  END IF;
  q := q || ' ORDER BY ' || concat_ws(', ', order_by, 'r.docdate DESC, r.id');
  RETURN QUERY EXECUTE q USING fp_reg_cards.id, fp_reg_cards.regid;
END
$$;

-- "фп_документфайл": a document's file (DOCTYPEID: checked against the document's kind when given).
DROP FUNCTION IF EXISTS fp_doc_file(integer, integer);
CREATE FUNCTION fp_doc_file(id integer, doctypeid integer)
  RETURNS TABLE ("ID" integer, "NAME" text, "BODY" bytea)
  LANGUAGE sql
  STABLE
  SECURITY INVOKER
AS $$
  SELECT d.id, d.filename, d.body FROM public.documents d
   WHERE d.id = fp_doc_file.id AND (fp_doc_file.doctypeid IS NULL OR d.doctypeid = fp_doc_file.doctypeid)
$$;

-- FP_DOCUMENTS: the templates of a kind (-508205: the notification letter) with their text in
-- "IMAGE".
DROP FUNCTION IF EXISTS fp_documents(integer, integer);
CREATE FUNCTION fp_documents(doctypeid integer, kind integer)
  RETURNS TABLE ("ID" integer, "NAME" text, "IMAGE" bytea)
  LANGUAGE sql
  STABLE
  SECURITY INVOKER
AS $$
  SELECT t.doctypeid, t.name, t.image FROM public.doctemplates t
   WHERE t.doctypeid = fp_documents.doctypeid AND t.kind = fp_documents.kind
$$;

------------------------------------------------------------------------------------------------
-- "письмо": the notification letters; a user reads those he wrote or that go to him, and appends.
------------------------------------------------------------------------------------------------
DROP FUNCTION IF EXISTS fp_letters(text, text);
CREATE FUNCTION fp_letters(filter text, ord text)
  RETURNS TABLE ("ID" integer, "RECIPIENT" text, "LETTERTEXT" text, "CREATED" timestamp, "SENDER" integer)
  LANGUAGE plpgsql
  STABLE
  SECURITY INVOKER
AS $$
DECLARE
  q text := 'SELECT r.id, r.recipient, r.lettertext, r.created, r.sender'
            ' FROM (SELECT l.* FROM public.letters l) AS r';
  order_by text := sf_order_clause(ord, ARRAY['id', 'recipient', 'lettertext', 'created', 'sender']);
BEGIN
  IF coalesce(btrim(filter), '') <> '' THEN
    q := q || E' WHERE (\n' || sf_filter_checked(filter) || E'\n)';
  END IF;
  q := q || ' ORDER BY ' || concat_ws(', ', order_by, 'r.id');
  RETURN QUERY EXECUTE q;
END
$$;

-- A letter is read by its sender, its recipient and administrators alone, whatever reads the table
-- (the list above, or a filter's own query): row-level security for program roles. The owner's
-- procedures read every letter.
ALTER TABLE letters ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS letters_own ON letters;
-- Both identities are out of an ordinary user's reach: the sender is the employee his login is
-- linked to (employees.uname, an administrator's), the recipient's address is the one the users
-- table keeps for his login (users."EMAIL", an administrator's), never the employees' book address
-- that every user edits.
CREATE POLICY letters_own ON letters FOR SELECT
  USING (sf_is_admin() OR sender = sf_card_employee()
         OR lower(recipient) = (SELECT lower(nullif(btrim(u."EMAIL"), '')) FROM sf_session_user() u));

DROP FUNCTION IF EXISTS fp_letters_i(text, text);
CREATE FUNCTION fp_letters_i(new_recipient text, new_lettertext text)
  RETURNS TABLE ("ID" integer, "RECIPIENT" text, "LETTERTEXT" text, "CREATED" timestamp, "SENDER" integer)
  LANGUAGE plpgsql
  SECURITY DEFINER
  SET search_path = public, pg_temp
AS $$
DECLARE
  me integer := sf_card_caller('писать извещения');
  new_id integer;
BEGIN
  IF coalesce(btrim(new_recipient), '') = '' THEN
    RAISE EXCEPTION 'Не задано: Адрес получателя' USING ERRCODE = 'not_null_violation';
  END IF;
  new_id := sf_next(63);
  RETURN QUERY INSERT INTO letters AS l (id, recipient, lettertext, sender)
               VALUES (new_id, btrim(new_recipient), coalesce(new_lettertext, ''), me)
               RETURNING l.id, l.recipient, l.lettertext, l.created, l.sender;
END
$$;

------------------------------------------------------------------------------------------------
-- Sample data: about sixty documents of the four kinds over the last months, dated from the day
-- of the first load, in every state; made once (a later load keeps them and what users did).
------------------------------------------------------------------------------------------------
-- The registers, under the view "Журналы регистрации" in "Реестры".
INSERT INTO registers (id, name, doctypeid, viewid) VALUES
  (1, 'Входящие', 1, 7101), (2, 'Исходящие', 2, 7101), (3, 'Приказы по основной деятельности', 3, 7101),
  (4, 'Договоры', 4, 7101)
ON CONFLICT (id) DO NOTHING;

INSERT INTO doctemplates (doctypeid, kind, name, image)
SELECT k.id, -508205, 'Извещение',
       convert_to('<html><body><p>~F ~O, добрый день.</p><p>Документ <a href="#">~H</a> ждёт вашего решения.</p>'
                  '<p>Ответить: <a href="#">~1</a> <a href="#">~2</a></p></body></html>', 'UTF8')
  FROM doctypes k WHERE k.id BETWEEN 1 AND 4
ON CONFLICT DO NOTHING;

DO $$
DECLARE
  i integer;
  kind integer;
  folder integer;
  d date;
  path integer[];
  k integer;
  st integer;
  sid integer := 0;
  rid integer := 0;
  cur_id integer;
  step_date date;
  prev_sid integer;
  ev integer;
  docid integer;
  head integer;
  clerk integer := 27;
  num integer;
  paths integer[][] := ARRAY[[1, 0, 0, 0, 0], [1, 2, 0, 0, 0], [1, 2, 3, 0, 0], [1, 2, 3, 4, 0], [1, 5, 0, 0, 0],
                             [1, 2, 3, 4, 6]];
BEGIN
  IF EXISTS (SELECT 1 FROM documents) THEN
    RETURN;
  END IF;
  FOR i IN 0 .. 60 LOOP
    IF i = 0 THEN
      -- The contract that keeps its place, description and shortcut: long overdue in execution.
      docid := 106; kind := 4; d := current_date - 75; path := ARRAY[1, 2, 3];
    ELSE
      docid := 7000 + i;
      kind := 1 + (i % 4);
      d := current_date - ((i * 37) % 120);
      path := ARRAY(SELECT x FROM unnest(paths[1 + (i % 6):1 + (i % 6)][1:5]) AS x WHERE x <> 0);
      IF kind = 3 THEN
        path := array_remove(path, 2);
      END IF;
      -- Every fifth document entered its current state yesterday: its deadline lies ahead.
    END IF;
    num := (SELECT count(*) + 1 FROM documents x WHERE x.doctypeid = kind);
    folder := CASE kind WHEN 1 THEN 102 WHEN 2 THEN 103 WHEN 3 THEN 104 ELSE 105 END;
    INSERT INTO documents (id, rootid, docdate, doctypeid, subject, clientid, filename, body)
    VALUES (docid,
            CASE WHEN docid = 106 THEN 'ДГ-7' ELSE (SELECT prefix FROM doctypes WHERE id = kind) || lpad(num::text, 4, '0') END,
            d, kind,
            CASE kind WHEN 1 THEN 'Запрос коммерческого предложения' WHEN 2 THEN 'Ответ на претензию'
                      WHEN 3 THEN 'О проведении инвентаризации' ELSE 'Поставка оборудования' END
              || CASE WHEN kind <> 3 THEN ' (' || (SELECT name FROM clients WHERE id = 1 + (i % 20)) || ')' ELSE '' END,
            CASE WHEN kind IN (1, 2, 4) THEN 1 + (i % 20) END,
            'документ-' || docid || '.txt',
            convert_to('Текст документа ' || docid || E'.\nДата: ' || to_char(d, 'DD.MM.YYYY'), 'UTF8'));
    IF docid <> 106 THEN
      INSERT INTO items (id, name, typeid, imageindex, selectedindex, textstyle, objlistid, scriptid, panelscriptid)
      SELECT docid, k2.name || ' № ' || (SELECT rootid FROM documents WHERE id = docid) || ' от ' || to_char(d, 'DD.MM.YYYY'),
             4, 5, 5, 0, NULL, NULL, NULL
        FROM doctypes k2 WHERE k2.id = kind
      ON CONFLICT (id) DO NOTHING;
      INSERT INTO nodes (parentid, itemid, ord)
      VALUES (folder, docid, 100 + i) ON CONFLICT DO NOTHING;
    END IF;
    head := CASE kind WHEN 1 THEN 26 WHEN 4 THEN 26 ELSE 1 END;
    step_date := d;
    prev_sid := NULL;
    FOR k IN 1 .. array_length(path, 1) LOOP
      st := path[k];
      sid := sf_next(60);
      IF k = array_length(path, 1) AND i % 5 = 0 AND i > 0 THEN
        step_date := greatest(step_date, current_date - 1);
      END IF;
      IF prev_sid IS NOT NULL THEN
        UPDATE docstates SET enddate = step_date WHERE id = prev_sid;
      END IF;
      INSERT INTO docstates (id, docid, typeid, sdate, plandate, enddate, authorid)
      SELECT sid, docid, st, step_date, step_date + s.deadline, NULL, CASE WHEN k = 1 THEN clerk ELSE head END
        FROM states s WHERE s.id = st;
      -- The resolution of the state: the head to the kind's recipient for the answer that leads on.
      SELECT f.eventid INTO ev FROM doctypeflow f JOIN events e ON e.id = f.eventid
       WHERE f.doctypeid = kind AND f.stateid = st AND (k = array_length(path, 1) OR e.stateid = path[k + 1])
       ORDER BY (k < array_length(path, 1)) DESC, f.eventid LIMIT 1;
      IF ev IS NOT NULL THEN
        rid := sf_next(61);
        INSERT INTO resolutions (id, stateid, sender, typeid, text, evtid, adate, viewed)
        SELECT rid, sid, head,
               CASE WHEN k = 1 THEN clerk ELSE (SELECT f.recipient FROM doctypeflow f
                                                 WHERE f.doctypeid = kind AND f.stateid = path[k - 1] AND
                                                       (SELECT e.stateid FROM events e WHERE e.id = f.eventid) = st
                                                 LIMIT 1) END,
               CASE WHEN k = 1 THEN 'Зарегистрировать и передать на рассмотрение' ELSE 'Прошу рассмотреть и ответить' END,
               CASE WHEN k < array_length(path, 1) THEN ev END,
               CASE WHEN k < array_length(path, 1) THEN step_date + 1 END,
               k < array_length(path, 1);
      END IF;
      prev_sid := sid;
      IF k < array_length(path, 1) THEN
        step_date := least(step_date + 1 + (i % 3), current_date);
      END IF;
    END LOOP;
    -- A named recipient of the next resolutions on documents still being considered.
    IF path[array_length(path, 1)] = 2 THEN
      INSERT INTO nextresolutions (id, stateid, newstate, sender, typeid, text)
      VALUES (sf_next(62), prev_sid, 3, head, CASE kind WHEN 4 THEN 29 ELSE 28 END, 'Исполнить в срок');
    END IF;
    -- The registers of the kinds.
    INSERT INTO regentries (regid, docid, regnum) VALUES (kind, docid, num) ON CONFLICT DO NOTHING;
  END LOOP;
  -- Letters and orders refer to contracts, contracts to incoming letters.
  INSERT INTO doclinks (docid, indoc, created)
  SELECT a.id, b.id, greatest(a.docdate, b.docdate)
    FROM documents a JOIN documents b ON b.id = CASE WHEN a.doctypeid = 4 THEN 7004 + (a.id % 12) * 4 ELSE 106 END
   WHERE a.id <> b.id AND (a.id % 3 = 0 OR a.id = 106) AND b.doctypeid <> a.doctypeid
  ON CONFLICT DO NOTHING;
END $$;


-- Registration numbers unique per kind. Two documents of a kind that share one (registered twice
-- at once, or after a delete, before the numbers were drawn) are told apart first: the later one
-- gets the next number of its kind, with a warning.
DO $$
DECLARE
  d record;
  num integer;
BEGIN
  PERFORM sf_regnum_floor(k.id) FROM doctypes k;
  IF to_regclass('public.documents_regnum') IS NULL THEN
    FOR d IN SELECT x.id, x.rootid, x.doctypeid, k.prefix, k.name FROM documents x JOIN doctypes k ON k.id = x.doctypeid
              WHERE EXISTS (SELECT 1 FROM documents y WHERE y.doctypeid = x.doctypeid AND y.rootid = x.rootid AND y.id < x.id)
              ORDER BY x.id LOOP
      num := sf_regnum_draw(d.doctypeid);
      UPDATE documents SET rootid = sf_regnum_text(d.prefix, num) WHERE id = d.id;
      UPDATE items SET name = replace(name, d.rootid, sf_regnum_text(d.prefix, num)) WHERE id = d.id;
      UPDATE regentries SET regnum = num WHERE docid = d.id;
      RAISE WARNING 'Документ % («%») носил регистрационный номер %, уже данный другому документу того же вида: теперь он %',
        d.id, d.name, d.rootid, sf_regnum_text(d.prefix, num);
    END LOOP;
    CREATE UNIQUE INDEX documents_regnum ON documents (doctypeid, rootid);
  END IF;
END $$;

-- The documents above took fixed numbers: new items are numbered after them.
DO $$ BEGIN PERFORM setval('item_ids', greatest((SELECT last_value FROM item_ids), (SELECT max(id) FROM items))); END $$;

-- Overdue documents show red in the tree (style 3), the others plain; worked out at every load.
UPDATE items i SET textstyle = CASE WHEN s.plandate < current_date THEN 3 ELSE 0 END
  FROM docstates s
 WHERE s.docid = i.id AND s.enddate IS NULL AND i.typeid = 4
   AND i.textstyle IS DISTINCT FROM CASE WHEN s.plandate < current_date THEN 3 ELSE 0 END;

------------------------------------------------------------------------------------------------
-- The dictionary rows of this file, rewritten on every load.
------------------------------------------------------------------------------------------------
DELETE FROM lists WHERE "ROOTID" IN ('документ', 'карточка_состояния', 'карточка_резолюции', 'карточка_события',
  'карточка_резолюции_с', 'карточка_приложения', 'фп_перечень_предков', 'фп_сост_окончания', 'фп_расч_регламент',
  'фп_карточки', 'фп_реестры', 'фп_документфайл', 'письмо');
INSERT INTO lists ("ROOTID", "NAME", "COMPONENTNAME", "ALIASID", "TABLENAME", "TTLALIASES",
                   "PRIMARYFIELDS", "INSERTSQL", "MODIFYSQL", "DELETESQL")
VALUES
  ('документ', 'Документ', 'DocumentList', 'QOR', 'FP_CARD_DOCUMENT :ID, :FILTER, :ORDER', '', 'ID',
   'EXEC FP_CARD_DOCUMENT_I :5, :8, :9', 'EXEC FP_CARD_DOCUMENT_U :-1, :8, :7, :-8, :-7', 'EXEC FP_CARD_DOCUMENT_D :-1'),
  ('карточка_состояния', 'Состояния документа', 'CardStatesList', 'QOR',
   'FP_CARD_STATES :ID, :FOLDERBASEID, :FILTER, :ORDER', '', 'ID', 'EXEC FP_CARD_STATES_I :3, :4',
   'EXEC FP_CARD_STATES_U :-1, :7, :-7', 'EXEC FP_CARD_STATES_D :-1, :-7'),
  ('карточка_резолюции', 'Резолюции', 'CardEventsList', 'QOR',
   'FP_CARD_RESOLUTIONS :ID, :FOLDERBASEID, :FILTER, :ORDER', '', 'ID', 'EXEC FP_CARD_RESOLUTIONS_I :2, :5, :7',
   'EXEC FP_CARD_RESOLUTIONS_U :-1, :9, :10, :-9, :-10', 'EXEC FP_CARD_RESOLUTIONS_D :-1, :-9, :-10'),
  ('карточка_события', 'Ответы на резолюцию', 'CardEventChoiceList', 'QOR',
   'FP_CARD_EVENTS :CEVTID, :DOCTYPEID, :STATETYPEID, :SENDER', '', 'EVTID', '', '', ''),
  ('карточка_резолюции_с', 'Получатели резолюций', 'CardNextEventsList', 'QOR',
   'FP_CARD_NEXTRES :ID, :FOLDERBASEID, :FILTER, :ORDER', '', 'ID',
   'EXEC FP_CARD_NEXTRES_I :2, :8, :4, :16', 'EXEC FP_CARD_NEXTRES_U :-1, :8, :4, :16, :-8, :-4, :-16',
   'EXEC FP_CARD_NEXTRES_D :-1, :-8, :-4, :-16'),
  ('карточка_приложения', 'Приложения', 'CardChildList', 'QOR', 'FP_CARD_ATTACHMENTS :BASEID, :FILTER, :ORDER', '',
   'ID', '', '', ''),
  ('фп_перечень_предков', 'Основания', 'CardLinksList', 'QOR', 'FP_CARD_LINKS :BASEID, :FILTER, :ORDER', '',
   'INDOC', 'EXEC FP_CARD_LINKS_I :1, :2', 'EXEC FP_CARD_LINKS_U :-1, :-2, :2', 'EXEC FP_CARD_LINKS_D :-1, :-2'),
  ('фп_сост_окончания', 'Сроки', 'CardStateDatesList', 'QOR', 'FP_CARD_STATEDATES :BASEID, :FILTER, :ORDER', '',
   'ID', '', '', ''),
  ('фп_расч_регламент', 'Расчёт сроков', 'CardScheduleCalc', 'QOR', 'FP_CARD_CALC_SCHEDULE :BASEID', '', '', '', '', ''),
  ('фп_карточки', 'Регистрационные карточки', 'RegCardsList', 'QOR', 'FP_REG_CARDS :ID, :REGID, :FILTER, :ORDER', '',
   'ID', '', '', ''),
  ('фп_реестры', 'Реестры', 'RegistersList', 'QOR', 'FP_REGISTERS :ID, NULL, :FILTER, :ORDER', '', 'ID', '', '', ''),
  ('фп_документфайл', 'Файл документа', 'DocFileList', 'QOR', 'FP_DOC_FILE :ID, :DOCTYPEID', '', 'ID', '', '', ''),
  ('письмо', 'Извещения', 'LettersList', 'QOR', 'FP_LETTERS :FILTER, :ORDER', '', 'ID', 'EXEC FP_LETTERS_I :2, :3',
   '', '');

-- Fields in the order the procedures answer them; a tag numbers the field in the insert, modify
-- and delete texts.
INSERT INTO listfld ("ROOTID", "FIELDNAME", "INDEX", "TAG", "NAME", "DISPLAYWIDTH", "VISIBLE", "LINKLISTID",
                     "LOOKUPKEYFIELDS", "SELFFIELDNAME", "PARENTFIELDNAME", "DISPLAYFORMAT")
SELECT v.rootid, v.fieldname, v.idx - 1, CASE WHEN v.lookup THEN 0 ELSE v.idx END, v.caption, v.width, v.visible,
       v.linklist, v.lookupkeys, v.selffield, v.parentfield,
       CASE WHEN v.fieldname IN ('DOCDATE', 'SDATE', 'PLANDATE', 'ENDDATE', 'ADATE', 'INCDATE') THEN 'dd.mm.yyyy' ELSE '' END
  FROM (VALUES
    ('документ', 'ID', 1, 'Номер', 6, false, '', '', '', '', false),
    ('документ', 'BASEID', 2, 'Документ', 6, false, '', '', '', '', false),
    ('документ', 'ROOTID', 3, 'Рег. номер', 10, true, '', '', '', '', false),
    ('документ', 'DOCDATE', 4, 'Дата', 10, true, '', '', '', '', false),
    ('документ', 'DOCTYPEID', 5, 'Вид (номер)', 6, false, '', '', '', '', false),
    ('документ', 'DOCTYPENAME', 6, 'Вид документа', 18, true, '', '', '', '', false),
    ('документ', 'NEXTSTATE', 7, 'Ждёт перехода в', 6, false, '', '', '', '', false),
    ('документ', 'SUBJECT', 8, 'Содержание', 40, true, '', '', '', '', false),
    ('документ', 'CLIENTID', 9, 'Корреспондент (номер)', 6, false, '', '', '', '', false),
    ('документ', 'CLIENTNAME', 10, 'Корреспондент', 24, true, '', '', '', '', false),
    ('документ', 'STATENAME', 11, 'Состояние', 16, true, '', '', '', '', false),
    ('документ', 'PLANDATE', 12, 'Срок', 10, true, '', '', '', '', false),
    ('карточка_состояния', 'ID', 1, 'Номер', 6, false, '', '', '', '', false),
    ('карточка_состояния', 'BASEID', 2, 'Текущее', 6, false, '', '', '', '', false),
    ('карточка_состояния', 'DOCID', 3, 'Документ', 6, false, '', '', '', 'ID', false),
    ('карточка_состояния', 'TYPEID', 4, 'Состояние (номер)', 6, false, 'состояния', 'ID', '', '', false),
    ('карточка_состояния', 'STATENAME', 5, 'Состояние', 18, true, '', '', '', '', false),
    ('карточка_состояния', 'SDATE', 6, 'С', 10, true, '', '', '', '', false),
    ('карточка_состояния', 'PLANDATE', 7, 'Срок', 10, true, '', '', '', '', false),
    ('карточка_состояния', 'ENDDATE', 8, 'По', 10, true, '', '', '', '', false),
    ('карточка_состояния', 'AUTHOR', 9, 'Перевёл', 20, true, '', '', '', '', false),
    ('карточка_состояния', 'SELRECEIV', 10, 'Выбор получателей', 2, false, '', '', '', '', false),
    ('карточка_состояния', 'GOTOADMIN', 11, 'Через администратора', 2, false, '', '', '', '', false),
    ('карточка_состояния', 'NOTIFYMAIL', 12, 'Извещать', 2, false, '', '', '', '', false),
    ('карточка_резолюции', 'ID', 1, 'Номер', 6, false, '', '', '', '', false),
    ('карточка_резолюции', 'STATEID', 2, 'Состояние', 6, false, '', '', '', 'ID', false),
    ('карточка_резолюции', 'SENDER', 3, 'Автор (номер)', 6, false, '', '', '', '', false),
    ('карточка_резолюции', 'SENDER_NAME', 4, 'Автор', 20, true, '', '', '', '', false),
    ('карточка_резолюции', 'TYPEID', 5, 'Получатель (номер)', 6, false, '', '', '', '', false),
    ('карточка_резолюции', 'RECIPIENT', 6, 'Получатель', 20, true, '', '', '', '', false),
    ('карточка_резолюции', 'TEXT', 7, 'Резолюция', 30, true, '', '', '', '', false),
    ('карточка_резолюции', 'EVTID', 8, 'Ответ (сохранён)', 6, false, '', '', '', '', false),
    ('карточка_резолюции', 'ETYPEID', 9, 'Ответ (номер)', 6, false, 'карточка_события', 'EVTID', '', '', false),
    ('карточка_резолюции', 'ADATE', 10, 'Дата ответа', 10, true, '', '', '', '', false),
    ('карточка_резолюции', 'NEXTSTATE', 11, 'Ведёт в (номер)', 6, false, '', '', '', '', false),
    ('карточка_резолюции', 'NEXTSTATENAME', 12, 'Ведёт в', 16, true, '', '', '', '', false),
    ('карточка_резолюции', 'DOCTYPEID', 13, 'Вид документа', 6, false, '', '', '', '', false),
    ('карточка_резолюции', 'STATETYPEID', 14, 'Состояние (вид)', 6, false, '', '', '', '', false),
    ('карточка_резолюции', 'VIEWED', 15, 'Прочитано', 4, false, '', '', '', '', false),
    ('карточка_резолюции', 'EVENT_NAME', 16, 'Ответ', 24, true, '', '', 'ETYPEID.EVENTNAME', '', true),
    ('карточка_события', 'EVTID', 1, 'Номер', 6, false, '', '', '', '', false),
    ('карточка_события', 'EVENTNAME', 2, 'Ответ', 30, true, '', '', '', '', false),
    ('карточка_события', 'STATEID', 3, 'Ведёт в', 6, false, '', '', '', '', false),
    ('карточка_резолюции_с', 'ID', 1, 'Номер', 6, false, '', '', '', '', false),
    ('карточка_резолюции_с', 'STATEID', 2, 'Состояние', 6, false, '', '', '', 'ID', false),
    ('карточка_резолюции_с', 'SENDER', 3, 'Автор', 6, false, '', '', '', '', false),
    ('карточка_резолюции_с', 'TYPEID', 4, 'Получатель (номер)', 6, false, 'сотрудники', 'ID', '', '', false),
    ('карточка_резолюции_с', 'RECIPIENT', 5, 'Получатель', 24, true, '', '', '', '', false),
    ('карточка_резолюции_с', 'JOBNAME', 6, 'Поручение', 30, true, '', '', '', '', false),
    ('карточка_резолюции_с', 'EMAIL', 7, 'Почта', 20, true, '', '', '', '', false),
    ('карточка_резолюции_с', 'NEWSTATE', 8, 'Состояние (номер)', 6, false, 'состояния', 'ID', '', '', false),
    ('карточка_резолюции_с', 'NEWSTATENAME', 9, 'Для состояния', 16, true, '', '', '', '', false),
    ('карточка_резолюции_с', 'Name1', 10, 'Фамилия', 12, false, '', '', '', '', false),
    ('карточка_резолюции_с', 'Name2', 11, 'Имя', 12, false, '', '', '', '', false),
    ('карточка_резолюции_с', 'Name3', 12, 'Отчество', 12, false, '', '', '', '', false),
    ('карточка_резолюции_с', 'EVTID', 13, 'Ответ', 6, false, '', '', '', '', false),
    ('карточка_резолюции_с', 'STATETYPEID', 14, 'Состояние (вид)', 6, false, '', '', '', '', false),
    ('карточка_резолюции_с', 'DOCTYPEID', 15, 'Вид документа', 6, false, '', '', '', '', false),
    ('карточка_резолюции_с', 'TEXT', 16, 'Текст', 24, true, '', '', '', '', false),
    ('карточка_резолюции_с', 'DA', 17, 'Удаление', 2, false, '', '', '', '', false),
    ('карточка_резолюции_с', 'EA', 18, 'Изменение', 2, false, '', '', '', '', false),
    ('карточка_резолюции_с', 'IA', 19, 'Добавление', 2, false, '', '', '', '', false),
    ('карточка_приложения', 'ID', 1, 'Номер', 6, false, '', '', '', '', false),
    ('карточка_приложения', 'ROOTID', 2, 'Рег. номер', 10, true, '', '', '', '', false),
    ('карточка_приложения', 'DOCDATE', 3, 'Дата', 10, true, '', '', '', '', false),
    ('карточка_приложения', 'DOCTYPENAME', 4, 'Вид документа', 16, true, '', '', '', '', false),
    ('карточка_приложения', 'SUBJECT', 5, 'Содержание', 36, true, '', '', '', '', false),
    ('фп_перечень_предков', 'BASEID', 1, 'Документ', 6, false, '', '', '', 'ID', false),
    ('фп_перечень_предков', 'INDOC', 2, 'Основание (номер)', 6, false, '', '', '', '', false),
    ('фп_перечень_предков', 'INDOCNAME', 3, 'Основание', 36, true, '', '', '', '', false),
    ('фп_перечень_предков', 'INCDATE', 4, 'Дата', 10, true, '', '', '', '', false),
    ('фп_перечень_предков', 'DOCTYPENAME', 5, 'Вид документа', 16, true, '', '', '', '', false),
    ('фп_сост_окончания', 'ID', 1, 'Номер', 6, false, '', '', '', '', false),
    ('фп_сост_окончания', 'BASEID', 2, 'Документ', 6, false, '', '', '', '', false),
    ('фп_сост_окончания', 'TYPEID', 3, 'Состояние (номер)', 6, false, '', '', '', '', false),
    ('фп_сост_окончания', 'STATENAME', 4, 'Состояние', 18, true, '', '', '', '', false),
    ('фп_сост_окончания', 'SDATE', 5, 'С', 10, true, '', '', '', '', false),
    ('фп_сост_окончания', 'PLANDATE', 6, 'Срок', 10, true, '', '', '', '', false),
    ('фп_сост_окончания', 'ENDDATE', 7, 'По', 10, true, '', '', '', '', false),
    ('фп_сост_окончания', 'OVERDUE', 8, 'Просрочен', 4, true, '', '', '', '', false),
    ('фп_расч_регламент', 'BASEID', 1, 'Документ', 6, false, '', '', '', '', false),
    ('фп_расч_регламент', 'CNT', 2, 'Пересчитано', 6, true, '', '', '', '', false),
    ('фп_карточки', 'ID', 1, 'Номер', 6, false, '', '', '', '', false),
    ('фп_карточки', 'PARENTID', 2, 'Папка', 6, false, '', '', '', '', false),
    ('фп_карточки', 'TYPEID', 3, 'Тип', 6, false, '', '', '', '', false),
    ('фп_карточки', 'NAME', 4, 'Документ', 30, false, '', '', '', '', false),
    ('фп_карточки', 'OBJLISTID', 5, 'Список', 6, false, '', '', '', '', false),
    ('фп_карточки', 'SCRIPTID', 6, 'Форма', 6, false, '', '', '', '', false),
    ('фп_карточки', 'PANELSCRIPTID', 7, 'Панель', 6, false, '', '', '', '', false),
    ('фп_карточки', 'REGID', 8, 'Реестр', 6, false, '', '', '', '', false),
    ('фп_карточки', 'REGNUM', 9, '№ в реестре', 6, true, '', '', '', '', false),
    ('фп_карточки', 'ROOTID', 10, 'Рег. номер', 10, true, '', '', '', '', false),
    ('фп_карточки', 'DOCDATE', 11, 'Дата', 10, true, '', '', '', '', false),
    ('фп_карточки', 'DOCTYPEID', 12, 'Вид (номер)', 6, false, '', '', '', '', false),
    ('фп_карточки', 'DOCTYPENAME', 13, 'Вид документа', 16, true, '', '', '', '', false),
    ('фп_карточки', 'SUBJECT', 14, 'Содержание', 36, true, '', '', '', '', false),
    ('фп_карточки', 'CLIENTNAME', 15, 'Корреспондент', 22, true, '', '', '', '', false),
    ('фп_карточки', 'STATENAME', 16, 'Состояние', 16, true, '', '', '', '', false),
    ('фп_карточки', 'PLANDATE', 17, 'Срок', 10, true, '', '', '', '', false),
    ('фп_реестры', 'ID', 1, 'Номер', 6, false, '', '', '', '', false),
    ('фп_реестры', 'NAME', 2, 'Реестр', 28, true, '', '', '', '', false),
    ('фп_реестры', 'DOCTYPEID', 3, 'Вид документа', 6, false, '', '', '', '', false),
    ('фп_реестры', 'CNT', 4, 'Карточек', 6, true, '', '', '', '', false),
    ('фп_документфайл', 'ID', 1, 'Документ', 6, false, '', '', '', '', false),
    ('фп_документфайл', 'NAME', 2, 'Файл', 24, true, '', '', '', '', false),
    ('фп_документфайл', 'BODY', 3, 'Содержимое', 10, false, '', '', '', '', false),
    ('письмо', 'ID', 1, 'Номер', 6, false, '', '', '', '', false),
    ('письмо', 'RECIPIENT', 2, 'Кому', 24, true, '', '', '', '', false),
    ('письмо', 'LETTERTEXT', 3, 'Текст', 40, true, '', '', '', '', false),
    ('письмо', 'CREATED', 4, 'Создано', 16, true, '', '', '', '', false),
    ('письмо', 'SENDER', 5, 'Отправитель', 6, false, '', '', '', '', false)
  ) AS v(rootid, fieldname, idx, caption, width, visible, linklist, lookupkeys, selffield, parentfield, lookup);

------------------------------------------------------------------------------------------------
-- The views: a document's node shows its states and resolutions (TCardFrame over TCardDM, the
-- form "Форма.Карточка" and the panel "..Документ"); "Журналы регистрации" under "Реестры" shows
-- the registration cards grouped by register (TRegCardFrame over TRegCardDM, "Форма.Реестры" and
-- "..Реестры"). The contract 106 keeps its name, description and shortcut.
------------------------------------------------------------------------------------------------
INSERT INTO items (id, name, typeid, imageindex, selectedindex, textstyle, objlistid, scriptid, panelscriptid) VALUES
  (7101, 'Журналы регистрации', 3, 4, 4, 0, 'фп_реестры', 'Форма.Реестры', '..Реестры')
ON CONFLICT (id) DO UPDATE SET objlistid = EXCLUDED.objlistid, scriptid = EXCLUDED.scriptid,
  panelscriptid = EXCLUDED.panelscriptid;
INSERT INTO nodes (parentid, itemid, ord) VALUES (120, 7101, 3) ON CONFLICT (parentid, itemid) DO NOTHING;

UPDATE items i SET objlistid = 'документ', scriptid = 'Форма.Карточка', panelscriptid = '..Документ'
  FROM documents d
 WHERE d.id = i.id AND (i.objlistid, i.scriptid, i.panelscriptid) IS DISTINCT FROM ('документ', 'Форма.Карточка', '..Документ');
-- A shortcut to a document opens the document: it carries its base's list and scripts (as
-- fp_tree_item_i gives a new shortcut), and the document list reads the base through it.
UPDATE items s SET objlistid = b.objlistid, scriptid = b.scriptid, panelscriptid = b.panelscriptid
  FROM items b
 WHERE b.id = s.baseid AND EXISTS (SELECT 1 FROM documents d WHERE d.id = b.id)
   AND NOT EXISTS (SELECT 1 FROM documents d WHERE d.id = s.id)
   AND (s.objlistid, s.scriptid, s.panelscriptid) IS DISTINCT FROM (b.objlistid, b.scriptid, b.panelscriptid);

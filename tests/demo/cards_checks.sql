-- Assertions on the document workflow of the demo database (demo/sql/70-cards.sql), run by psql
-- against the test cluster (run_checks.sh): the lists answer the fields the card modules and
-- frames read, the sample data covers every state with deadlines past and ahead, the procedures
-- refuse in Russian what the caller may not do (checked as the users themselves), and a load
-- again keeps what users changed. psql variable "schema": the psql script of the whole demo load.

\set ON_ERROR_STOP 1
SET client_min_messages = warning;
BEGIN;

\ir check_helpers.sql

-- The columns a function answers, in order.
CREATE FUNCTION pg_temp.columns(fn text) RETURNS text[] LANGUAGE sql AS $$
  SELECT array_agg(a.name ORDER BY a.ord)
    FROM pg_proc p, unnest(p.proargnames, p.proargmodes) WITH ORDINALITY AS a(name, mode, ord)
   WHERE p.oid = fn::regproc AND a.mode = 't'
$$;
-- The current state row of a document.
CREATE FUNCTION pg_temp.cur(doc integer) RETURNS integer LANGUAGE sql AS $$
  SELECT id FROM docstates WHERE docid = doc AND enddate IS NULL
$$;

DO $$
DECLARE
  f record;
BEGIN
  -- Every list answers the fields the modules and frames read (as a subset, in any order).
  FOR f IN SELECT * FROM (VALUES
      ('fp_card_states', ARRAY['ID', 'BASEID', 'TYPEID', 'SELRECEIV', 'GOTOADMIN', 'NOTIFYMAIL']),
      ('fp_card_resolutions', ARRAY['ID', 'SENDER', 'TYPEID', 'NEXTSTATE', 'NEXTSTATENAME', 'ETYPEID', 'EVTID', 'ADATE',
                                    'DOCTYPEID', 'STATETYPEID']),
      ('fp_card_events', ARRAY['EVTID', 'EVENTNAME']),
      ('fp_card_nextres', ARRAY['ID', 'SENDER', 'TYPEID', 'DA', 'EA', 'IA', 'JOBNAME', 'EMAIL', 'NEWSTATE', 'Name1',
                                'Name2', 'Name3', 'EVTID', 'STATETYPEID', 'DOCTYPEID']),
      ('fp_card_document', ARRAY['ID', 'BASEID', 'NEXTSTATE', 'DOCTYPEID', 'ROOTID', 'DOCDATE']),
      ('fp_card_attachments', ARRAY['ID']),
      ('fp_card_links', ARRAY['INDOC', 'INCDATE', 'INDOCNAME']),
      ('fp_card_statedates', ARRAY['ID', 'BASEID', 'STATENAME']),
      ('fp_card_calc_schedule', ARRAY['BASEID']),
      ('fp_reg_cards', ARRAY['ID', 'REGID']),
      ('fp_registers', ARRAY['ID', 'NAME']),
      ('fp_doc_file', ARRAY['ID', 'BODY']),
      ('fp_documents', ARRAY['IMAGE']),
      ('fp_testviewdoc', ARRAY['VIEWFLAG']),
      ('fp_letters', ARRAY['RECIPIENT', 'LETTERTEXT'])) AS v(fn, wanted)
  LOOP
    PERFORM pg_temp.check(pg_temp.columns(f.fn) @> f.wanted, f.fn || ' answers ' || array_to_string(f.wanted, ', '));
  END LOOP;

  -- The dictionary: each list with its procedure's parameters, the answer by lookup.
  FOR f IN SELECT * FROM (VALUES
      ('карточка_состояния', 'FP_CARD_STATES :ID, :FOLDERBASEID, :FILTER, :ORDER'),
      ('карточка_резолюции', 'FP_CARD_RESOLUTIONS :ID, :FOLDERBASEID, :FILTER, :ORDER'),
      ('карточка_резолюции_с', 'FP_CARD_NEXTRES :ID, :FOLDERBASEID, :FILTER, :ORDER'),
      ('карточка_приложения', 'FP_CARD_ATTACHMENTS :BASEID, :FILTER, :ORDER'),
      ('фп_перечень_предков', 'FP_CARD_LINKS :BASEID, :FILTER, :ORDER'),
      ('фп_сост_окончания', 'FP_CARD_STATEDATES :BASEID, :FILTER, :ORDER'),
      ('фп_расч_регламент', 'FP_CARD_CALC_SCHEDULE :BASEID'),
      ('фп_карточки', 'FP_REG_CARDS :ID, :REGID, :FILTER, :ORDER'),
      ('фп_реестры', 'FP_REGISTERS :ID, NULL, :FILTER, :ORDER'),
      ('фп_документфайл', 'FP_DOC_FILE :ID, :DOCTYPEID')) AS v(id, proc)
  LOOP
    PERFORM pg_temp.check((SELECT "TABLENAME" FROM lists WHERE "ROOTID" = f.id) = f.proc, f.id || ': ' || f.proc);
  END LOOP;
  PERFORM pg_temp.check((SELECT ("LINKLISTID", "LOOKUPKEYFIELDS")::text FROM listfld
                          WHERE "ROOTID" = 'карточка_резолюции' AND "FIELDNAME" = 'ETYPEID')
                        = '(карточка_события,EVTID)', 'the answer looks up the allowed events');
  PERFORM pg_temp.check((SELECT "SELFFIELDNAME" FROM listfld
                          WHERE "ROOTID" = 'карточка_резолюции' AND "FIELDNAME" = 'EVENT_NAME') = 'ETYPEID.EVENTNAME',
                        'EVENT_NAME shows the answer''s name');
  PERFORM pg_temp.check((SELECT "TABLENAME" FROM lists WHERE "ROOTID" = 'карточка_события')
                        = 'FP_CARD_EVENTS :CEVTID, :DOCTYPEID, :STATETYPEID, :SENDER', 'the lookup''s parameters');
END $$;

-- The books gained the workflow.
DO $$
BEGIN
  PERFORM pg_temp.check((SELECT name FROM states WHERE id = 6) = 'Архив', 'the state Архив');
  PERFORM pg_temp.check((SELECT array_agg(id ORDER BY id) FROM states WHERE selreceiv) = ARRAY[1, 2]
                        AND (SELECT array_agg(id ORDER BY id) FROM states WHERE gotoadmin) = ARRAY[3, 5]
                        AND (SELECT array_agg(id ORDER BY id) FROM states WHERE notifymail) = ARRAY[1, 2, 3],
                        'the states'' flags');
  PERFORM pg_temp.check((SELECT count(DISTINCT doctypeid) FROM doctypeflow) = 4, 'every kind has its workflow');
  PERFORM pg_temp.check((SELECT array_agg("EVTID" ORDER BY "EVTID") FROM fp_card_events(NULL, 3, 1, NULL)) = ARRAY[2, 4],
                        'an order goes to execution or is rejected at once');
  PERFORM pg_temp.check((SELECT array_agg("EVTID" ORDER BY "EVTID") FROM fp_card_events(5, 1, 1, NULL)) = ARRAY[1, 4, 5],
                        'the answer given stays offered');
  PERFORM pg_temp.check((SELECT count(*) FROM fp_card_events(NULL, NULL, NULL, NULL)) = 6, 'without a state: every event');
  PERFORM pg_temp.check((SELECT array_agg(lower(uname) ORDER BY id) FROM employees WHERE uname IS NOT NULL)
                        = ARRAY['sokolova', 'petrov', 'ivanova', 'kuznetsov', 'orlova', 'smirnov'],
                        'the program users are employees');
END $$;

-- The sample documents.
DO $$
BEGIN
  PERFORM pg_temp.check((SELECT count(*) FROM documents) >= 60, 'about sixty documents');
  PERFORM pg_temp.check((SELECT count(DISTINCT doctypeid) FROM documents) = 4, 'of the four kinds');
  PERFORM pg_temp.check((SELECT count(DISTINCT typeid) FROM docstates WHERE enddate IS NULL) = 6, 'in every state');
  PERFORM pg_temp.check(EXISTS (SELECT 1 FROM docstates WHERE enddate IS NULL AND plandate < current_date)
                        AND EXISTS (SELECT 1 FROM docstates WHERE enddate IS NULL AND plandate >= current_date),
                        'deadlines past and ahead');
  PERFORM pg_temp.check(NOT EXISTS (SELECT 1 FROM items i JOIN docstates s ON s.docid = i.id AND s.enddate IS NULL
                                     WHERE (s.plandate < current_date) <> (i.textstyle = 3)),
                        'overdue documents red in the tree, the others not');
  PERFORM pg_temp.check((SELECT (name, baseid, textstyle)::text FROM items WHERE id = 106)
                        = '("Договор № 7 (просрочен)",189,3)', 'the contract 106 keeps its name and description');
  PERFORM pg_temp.check((SELECT baseid FROM items WHERE id = 181) = 106, 'and its shortcut');
  PERFORM pg_temp.check((SELECT "ROOTID" FROM fp_card_document(106, NULL, NULL)) = 'ДГ-7', 'its registration number');
  PERFORM pg_temp.check((SELECT ("ID", "ROOTID")::text FROM fp_card_document(181, NULL, NULL)) = '(106,ДГ-7)',
                        'the shortcut reads the contract');
  PERFORM pg_temp.check((SELECT ("OBJLISTID", "SCRIPTID", "PANELSCRIPTID")::text FROM fp_tree_item(181, NULL, 0, NULL))
                        = '(документ,Форма.Карточка,..Документ)', 'and opens as the contract does');
  PERFORM pg_temp.check((SELECT count(*) FROM nodes n JOIN documents d ON d.id = n.itemid
                          WHERE n.parentid IN (102, 103, 104, 105)) = (SELECT count(*) FROM documents),
                        'every document under Документы');
  PERFORM pg_temp.check(EXISTS (SELECT 1 FROM resolutions WHERE evtid IS NOT NULL)
                        AND EXISTS (SELECT 1 FROM resolutions r JOIN docstates s ON s.id = r.stateid
                                     WHERE s.enddate IS NULL AND r.evtid IS NULL), 'answered and open resolutions');
  PERFORM pg_temp.check(EXISTS (SELECT 1 FROM doclinks l JOIN documents a ON a.id = l.docid JOIN documents b ON b.id = l.indoc
                                 WHERE a.doctypeid <> 4 AND b.doctypeid = 4), 'letters refer to contracts');
  PERFORM pg_temp.check((SELECT array_agg("NAME" ORDER BY "ID") FROM fp_registers(7101, NULL, NULL, NULL))
                        = ARRAY['Входящие', 'Исходящие', 'Приказы по основной деятельности', 'Договоры'], 'four registers');
  PERFORM pg_temp.check((SELECT count(*) FROM fp_reg_cards(7101, NULL, NULL, NULL)) = (SELECT count(*) FROM documents),
                        'without a register every card once');
  PERFORM pg_temp.check((SELECT bool_and("DOCTYPEID" = 4) AND count(*) > 0 FROM fp_reg_cards(7101, 4, NULL, NULL)),
                        'a register''s cards');
  PERFORM pg_temp.check((SELECT array_agg("NAME") FROM fp_tree_children(120))
                        = ARRAY['Контрагенты (ярлык)', 'Договор № 7 (ярлык)', 'Журналы регистрации'],
                        'the register view under Реестры');
  PERFORM pg_temp.check((SELECT (objlistid, scriptid, panelscriptid)::text FROM items WHERE id = 106)
                        = '(документ,Форма.Карточка,..Документ)', 'a document''s view');
  PERFORM pg_temp.check((SELECT count(*) FROM scripts WHERE "ROOTID" IN ('Форма.Карточка', '..Документ', 'Форма.Реестры',
                                                                        '..Реестры')) = 4, 'the views'' scripts');
  -- A current state's lists: its resolutions, the proposed recipients (ID 0) with their permissions.
  PERFORM pg_temp.check((SELECT "BASEID" FROM fp_card_states(106, NULL, NULL, NULL) LIMIT 1) = pg_temp.cur(106),
                        'BASEID: the current state row');
  PERFORM pg_temp.check((SELECT array_agg(("ID", "DA", "EA", "IA", "NEWSTATE")::text ORDER BY "NEWSTATE")
                           FROM fp_card_nextres(pg_temp.cur(106), NULL, NULL, NULL))
                        = ARRAY['(0,0,0,1,2)', '(0,0,0,1,4)'], 'proposals in execution: back or done');
  PERFORM pg_temp.check((SELECT "JOBNAME" FROM fp_card_nextres(pg_temp.cur(106), NULL, NULL, NULL) WHERE "NEWSTATE" = 4)
                        LIKE 'Исполнено%', 'a proposal''s job begins with its answer');
  PERFORM pg_temp.expect_error($x$SELECT * FROM fp_card_states(106, NULL, NULL, 'ID; DROP TABLE documents')$x$, '22023');
  -- The schedule: a lost deadline of the current state is calculated again from the state's days.
  UPDATE docstates SET plandate = NULL WHERE id = pg_temp.cur(106);
  PERFORM pg_temp.check((SELECT "CNT" FROM fp_card_calc_schedule(106)) = 1, 'a lost deadline recalculated');
  PERFORM pg_temp.check((SELECT "PLANDATE" - "SDATE" FROM fp_card_statedates(106, NULL, NULL) WHERE "ID" = pg_temp.cur(106))
                        = 10, 'ten days in execution');
END $$;
ROLLBACK;

-- As the users themselves: kuznetsov holds the open resolution of the contract 106.
\c -reuse-previous=on 'user=petrov password=petrov'
SET client_min_messages = warning;
BEGIN;
\ir check_helpers.sql
CREATE FUNCTION pg_temp.cur(doc integer) RETURNS integer LANGUAGE sql AS $$
  SELECT id FROM docstates WHERE docid = doc AND enddate IS NULL
$$;
DO $$
DECLARE
  r integer := (SELECT id FROM resolutions WHERE stateid = pg_temp.cur(106) AND typeid = 29);
BEGIN
  PERFORM pg_temp.expect_error(format('SELECT * FROM fp_card_resolutions_u(%s, 3, NULL)', r), '42501',
                               'отвечать на резолюцию может только её получатель');
  PERFORM pg_temp.expect_error('SELECT * FROM fp_card_states_i(106, 4)', '42501',
                               'документ переводит в это состояние только получатель резолюции');
  PERFORM pg_temp.expect_error($x$UPDATE resolutions SET evtid = 3$x$, '42501');
  PERFORM pg_temp.expect_error(format('SELECT * FROM fp_card_nextres_i(%s, 4, 27, NULL)',
                                      (SELECT min(id) FROM docstates WHERE enddate IS NOT NULL)), 'QV001',
                               'Документ уже перешёл в следующее состояние');
  -- The filter reads, never writes.
  PERFORM pg_temp.expect_error(
    format($x$SELECT * FROM fp_card_resolutions(%s, NULL, '(SELECT count(*) FROM fp_setviewflag(%s)) > 0', NULL)$x$,
           pg_temp.cur(106), pg_temp.cur(106)), '42501', 'Условие отбора не может вызывать fp_setviewflag');
END $$;
ROLLBACK;

\c -reuse-previous=on 'user=kuznetsov password=kuznetsov'
SET client_min_messages = warning;
BEGIN;
\ir check_helpers.sql
CREATE FUNCTION pg_temp.cur(doc integer) RETURNS integer LANGUAGE sql AS $$
  SELECT id FROM docstates WHERE docid = doc AND enddate IS NULL
$$;
DO $$
DECLARE
  s integer := pg_temp.cur(106);
  r integer := (SELECT id FROM resolutions WHERE stateid = pg_temp.cur(106) AND typeid = 29);
  n integer;
BEGIN
  -- His own resolutions: unread until he says so.
  PERFORM pg_temp.check((SELECT "VIEWFLAG" FROM fp_testviewdoc(s)) IS FALSE, 'not read yet');
  PERFORM pg_temp.check((SELECT "CNT" FROM fp_setviewflag(s)) = 1, 'read now');
  PERFORM pg_temp.check((SELECT "VIEWFLAG" FROM fp_testviewdoc(s)), 'read');
  -- An answer the workflow does not allow in execution; a changed row; then his answer.
  PERFORM pg_temp.expect_error(format('SELECT * FROM fp_card_resolutions_u(%s, 1, NULL)', r), '23514',
                               'Ответ «Принять к рассмотрению» в состоянии «На исполнении» не предусмотрен');
  PERFORM pg_temp.expect_error(format('SELECT * FROM fp_card_resolutions_u(%s, 3, NULL, 5, NULL)', r), 'QV001',
                               'Запись изменена другим пользователем. Обновите список и повторите изменение.');
  PERFORM pg_temp.check((SELECT ("ADATE", "NEXTSTATE")::text FROM fp_card_resolutions_u(r, 3, NULL, NULL, NULL))
                        = format('(%s,4)', current_date), 'answered "Исполнено" today');
  PERFORM pg_temp.check((SELECT ("NEXTSTATE", "NEXTSTATENAME")::text FROM fp_card_resolutions(s, NULL, NULL, NULL)
                          WHERE "ID" = r) = '(4,Исполнен)', 'the answer leads to Исполнен');
  -- In execution the transition goes through the administrator.
  PERFORM pg_temp.expect_error('SELECT * FROM fp_card_states_i(106, 4)', '42501',
                               'Из состояния «На исполнении» документ переводит администратор документооборота');
  -- Recipients of the next resolutions: in execution they are not chosen.
  PERFORM pg_temp.expect_error(format('SELECT * FROM fp_card_nextres_i(%s, 4, 27, %L)', s, 'x'), '42501',
                               'В состоянии «На исполнении» получателей не выбирают');
  -- A named recipient someone else named he may not remove.
  SELECT id INTO n FROM nextresolutions LIMIT 1;
  PERFORM pg_temp.expect_error(format('SELECT * FROM fp_card_nextres_d(%s)', n), '42501',
                               'удалять получателя резолюции может только автор резолюции');
  PERFORM pg_temp.expect_error(format('SELECT * FROM fp_card_resolutions_d(%s)', r), '42501',
                               'удалить резолюцию может только её автор');
  PERFORM pg_temp.expect_error('SELECT * FROM fp_card_document_d(106)', '42501',
                               'удалить документ может только администратор документооборота');
  PERFORM pg_temp.expect_error(format('SELECT * FROM fp_card_states_u(%s, current_date)', s), '42501',
                               'срок состояния меняет администратор документооборота');
END $$;
ROLLBACK;

-- The administrator moves the document on; the named recipients of the new state get its
-- resolutions; a second move from the same card finds the state gone.
\c -reuse-previous=on 'user=kwt password=kwt'
SET client_min_messages = warning;
BEGIN;
\ir check_helpers.sql
CREATE FUNCTION pg_temp.cur(doc integer) RETURNS integer LANGUAGE sql AS $$
  SELECT id FROM docstates WHERE docid = doc AND enddate IS NULL
$$;
DO $$
DECLARE
  doc integer := (SELECT s.docid FROM docstates s JOIN nextresolutions n ON n.stateid = s.id
                   WHERE s.enddate IS NULL AND s.typeid = 2 AND n.newstate = 3 ORDER BY s.docid LIMIT 1);
  old_state integer := (SELECT id FROM docstates WHERE docid = doc AND enddate IS NULL);
  new_state integer;
BEGIN
  SELECT "ID" INTO new_state FROM fp_card_states_i(doc, 3);
  PERFORM pg_temp.check((SELECT enddate FROM docstates WHERE id = old_state) = current_date, 'the old state ended');
  PERFORM pg_temp.check((SELECT ("TYPEID", "BASEID", "PLANDATE")::text FROM fp_card_states(doc, NULL, NULL, NULL)
                          WHERE "ID" = new_state) = format('(3,%s,%s)', new_state, current_date + 10),
                        'the new state with its deadline');
  PERFORM pg_temp.check(EXISTS (SELECT 1 FROM fp_card_resolutions(new_state, NULL, NULL, NULL)
                                 WHERE "TEXT" = 'Исполнить в срок'), 'the named recipient''s resolution');
  -- An administrator who is no employee (kwt) gives no resolution and names nobody, by hand or as
  -- the kind's default recipients: such a row names who gave it, and his went in as employee 1's
  -- ("Орлов Виктор Павлович", who gave nothing).
  PERFORM pg_temp.expect_error(format('SELECT * FROM fp_cardevents_create(%s, 3, NULL)', new_state), '42501',
    'Недостаточно прав: называть получателей резолюций может только сотрудник, а пользователь «kwt» не связан ни с одним сотрудником');
  PERFORM pg_temp.expect_error(format('SELECT * FROM fp_card_nextres_i(%s, 4, 27, %L)', new_state, 'x'), '42501',
    'Недостаточно прав: называть получателей резолюций может только сотрудник, а пользователь «kwt»');
  PERFORM pg_temp.expect_error(format('SELECT * FROM fp_card_resolutions_i(%s, 27, %L)', new_state, 'x'), '42501',
    'Недостаточно прав: давать резолюции может только сотрудник, а пользователь «kwt»');
  PERFORM pg_temp.check((SELECT count(*) FROM resolutions WHERE stateid = new_state) = 1
                        AND NOT EXISTS (SELECT 1 FROM nextresolutions WHERE stateid = new_state),
                        'nothing given in his name or another''s');
  PERFORM pg_temp.check((SELECT "CNT" FROM fp_card_calc_schedule(doc)) = 0, 'the schedule holds');
  PERFORM pg_temp.check((SELECT "RECIPIENT" FROM fp_letters_i('petrov@velmark.example', '<p>x</p>')) =
                        'petrov@velmark.example', 'a letter appended');
  PERFORM pg_temp.expect_error($x$SELECT * FROM fp_letters_i(' ', 'x')$x$, '23502', 'Не задано: Адрес получателя');
  -- A new document: numbered, placed under its kind's folder, registered, in its first state; the
  -- first state stays; the document goes again.
  SELECT fp_card_document_i INTO doc FROM fp_card_document_i(4, 'Новый договор', 1);
  PERFORM pg_temp.check((SELECT "ROOTID" ~ '^ДГ-[0-9]{4,}$' AND substr("ROOTID", 4)::int > (
                                   SELECT max(substr(d.rootid, 4)::int) FROM documents d
                                    WHERE d.doctypeid = 4 AND d.rootid ~ '^ДГ-[0-9]+$' AND d.id <> doc)
                                 AND "STATENAME" = 'Зарегистрирован' FROM fp_card_document(doc, NULL, NULL)),
                        'a new contract numbered after the last, registered');
  PERFORM pg_temp.check((SELECT e.regnum FROM regentries e WHERE e.docid = doc)
                        = (SELECT substr(d.rootid, 4)::int FROM documents d WHERE d.id = doc), 'its register numbers it alike');
  PERFORM pg_temp.check(EXISTS (SELECT 1 FROM nodes WHERE parentid = 105 AND itemid = doc)
                        AND EXISTS (SELECT 1 FROM regentries WHERE regid = 4 AND docid = doc), 'in Договоры and its register');
  PERFORM pg_temp.expect_error(format('SELECT * FROM fp_card_states_d(%s)', pg_temp.cur(doc)), '23514',
                               'Первое состояние документа не удаляют');
  PERFORM pg_temp.check((SELECT fp_card_document_d FROM fp_card_document_d(doc)) = doc, 'deleted');
  PERFORM pg_temp.check(NOT EXISTS (SELECT 1 FROM items WHERE id = doc), 'with its node');
  PERFORM pg_temp.expect_error('SELECT * FROM fp_card_document_d(106)', '23503', 'На документ 106 ссылаются');
  -- Links: one added, pointed elsewhere, removed; a document never refers to itself.
  PERFORM pg_temp.check((SELECT "INDOC" FROM fp_card_links_i(7004, 7008)) = 7008, 'a link added');
  PERFORM pg_temp.check((SELECT "INDOC" FROM fp_card_links_u(7004, 7008, 7012)) = 7012, 'pointed elsewhere');
  PERFORM pg_temp.check((SELECT "INDOCNAME" FROM fp_card_links(7004, NULL, NULL) WHERE "INDOC" = 7012) LIKE 'ВХ-%',
                        'named by its number');
  PERFORM pg_temp.check((SELECT "INDOC" FROM fp_card_links_d(7004, 7012)) = 7012, 'removed');
  PERFORM pg_temp.expect_error('SELECT * FROM fp_card_links_u(7004, 7012, 7008)', 'P0002', 'обновите список');
  PERFORM pg_temp.expect_error('SELECT * FROM fp_card_links_i(7004, 7004)', '23514', 'Документ не может ссылаться на себя');
END $$;
ROLLBACK;

-- A load again keeps what users changed: an answer, a named recipient, a state's flags.
\c -reuse-previous=on 'user=qor'
SET client_min_messages = warning;
BEGIN;
\ir check_helpers.sql
CREATE TEMP TABLE cards_before AS
  SELECT (SELECT count(*) FROM documents) AS docs, (SELECT count(*) FROM docstates) AS states,
         (SELECT count(*) FROM resolutions) AS res, (SELECT count(*) FROM listfld) AS fields;
UPDATE resolutions SET evtid = 4, adate = current_date - 1 WHERE id = (SELECT min(id) FROM resolutions WHERE evtid IS NULL);
UPDATE states SET notifymail = false WHERE id = 1;
CREATE TEMP TABLE cards_edit AS SELECT min(id) AS rid FROM resolutions WHERE evtid = 4 AND adate = current_date - 1;

\i :schema

DO $$
DECLARE
  b cards_before;
BEGIN
  SELECT * INTO b FROM cards_before;
  PERFORM pg_temp.check((SELECT count(*) FROM documents) = b.docs AND (SELECT count(*) FROM docstates) = b.states
                        AND (SELECT count(*) FROM resolutions) = b.res, 'no sample doubled');
  PERFORM pg_temp.check((SELECT count(*) FROM listfld) = b.fields, 'no field doubled');
  PERFORM pg_temp.check((SELECT evtid FROM resolutions WHERE id = (SELECT rid FROM cards_edit)) = 4, 'the answer kept');
  PERFORM pg_temp.check(NOT (SELECT notifymail FROM states WHERE id = 1), 'the flag kept');
END $$;
ROLLBACK;
-- Who wrote a workflow row is who it names. sokolova, a recipient of 7001's state, names ivanova
-- for the next one. kwt, an administrator who is no employee, may not rewrite it (it would be
-- recorded as hers); orlova, an administrator who is an employee,
-- rewrites it and answers sokolova's resolution as herself, and the resolution the document gets
-- when it moves on, and the letter she corrects, are hers.
\c -reuse-previous=on 'user=qor'
SET client_min_messages = warning;
UPDATE users SET "ISADMIN" = true WHERE "ID" = 8;
INSERT INTO letters (id, recipient, lettertext, sender) VALUES (990101, 'ivanova@velmark.example', 'Текст Петрова', 27);
\c -reuse-previous=on 'user=sokolova password=sokolova'
SET client_min_messages = warning;
SELECT "ID" AS nres FROM fp_card_nextres_i((SELECT id FROM docstates WHERE docid = 7001 AND enddate IS NULL), 3, 28,
                                           'Исполнить, Соколова') \gset
\c -reuse-previous=on 'user=kwt password=kwt'
SET client_min_messages = warning;
BEGIN;
\ir check_helpers.sql
SELECT pg_temp.expect_error(format('SELECT * FROM fp_card_nextres_u(%s, 3, 29, %L)', :nres, 'Текст kwt'), '42501',
  'изменять получателя резолюции может только сотрудник, а пользователь «kwt» не связан ни с одним сотрудником') \g /dev/null
-- The workflow administrator answers in the recipient's place: the answer is recorded as his.
DO $$
DECLARE
  cur docstates := (SELECT s FROM docstates s WHERE s.docid = 7001 AND s.enddate IS NULL);
  r integer := (SELECT min(x.id) FROM resolutions x WHERE x.stateid = cur.id);
  ev integer := (SELECT f.eventid FROM doctypeflow f JOIN documents d ON d.doctypeid = f.doctypeid
                  WHERE d.id = 7001 AND f.stateid = cur.typeid ORDER BY f.eventid LIMIT 1);
BEGIN
  PERFORM fp_card_resolutions_u(r, ev, NULL);
  PERFORM pg_temp.check((SELECT answeredby FROM resolutions WHERE id = r) = 3, 'kwt''s answer in the recipient''s place is his');
END $$;
ROLLBACK;
\c -reuse-previous=on 'user=orlova password=orlova'
SET client_min_messages = warning;
BEGIN;
\ir check_helpers.sql
DO $$
DECLARE
  n integer := (SELECT id FROM nextresolutions WHERE text = 'Исполнить, Соколова');
  cur docstates := (SELECT s FROM docstates s WHERE s.docid = 7001 AND s.enddate IS NULL);
  r resolutions := (SELECT x FROM resolutions x WHERE x.stateid = cur.id AND x.typeid = 26 ORDER BY x.id LIMIT 1);
  ev integer := (SELECT f.eventid FROM doctypeflow f JOIN documents d ON d.doctypeid = f.doctypeid JOIN events e ON e.id = f.eventid
                  WHERE d.id = 7001 AND f.stateid = cur.typeid AND e.stateid = 3 LIMIT 1);
BEGIN
  PERFORM pg_temp.check((SELECT sender FROM nextresolutions WHERE id = n) = 26, 'sokolova named the recipient');
  PERFORM fp_card_nextres_u(n, 3, 29, 'Текст Орловой');
  PERFORM pg_temp.check((SELECT (sender, typeid, text)::text FROM nextresolutions WHERE id = n) = '(30,29,"Текст Орловой")',
                        'an administrator rewrites it as herself');
  IF r.id IS NOT NULL AND ev IS NOT NULL THEN
    PERFORM fp_card_resolutions_u(r.id, ev, NULL);
    PERFORM pg_temp.check((SELECT answeredby FROM resolutions WHERE id = r.id) = 8, 'she answers sokolova''s resolution as herself');
  END IF;
  PERFORM fp_card_states_i(7001, 3);
  PERFORM pg_temp.check((SELECT string_agg(x.sender || ':' || x.text, ',') FROM resolutions x JOIN docstates s ON s.id = x.stateid
                          WHERE s.docid = 7001 AND s.enddate IS NULL AND x.typeid = 29) = '30:Текст Орловой',
                        'the resolution the document gets is hers, with her text');
  PERFORM fp_letters_u(990101, 'ivanova@velmark.example', 'Текст Орловой', 'ivanova@velmark.example', 'Текст Петрова');
  PERFORM pg_temp.check((SELECT sender FROM letters WHERE id = 990101) = 30, 'a corrected letter is the corrector''s');
END $$;
ROLLBACK;
\c -reuse-previous=on 'user=qor'
SET client_min_messages = warning;
DELETE FROM nextresolutions WHERE id = :nres;
DELETE FROM letters WHERE id = 990101;
UPDATE users SET "ISADMIN" = false WHERE "ID" = 8;
\echo demo card checks passed

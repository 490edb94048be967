-- Assertions on what the document card wizard needs of the workflow (demo/sql/75-card-wizard.sql),
-- run by psql against the test cluster (run_checks.sh): an answer's post answers the state it
-- leads to and keeps the stored answer, the clerk moves an incoming letter on and appends its
-- letters, only an administrator corrects a letter, the default recipients are named only by a
-- recipient where recipients are chosen, every kind's template is stored compressed, and a load
-- again keeps a template a user changed. psql variable "schema": the psql script of the demo load.

\set ON_ERROR_STOP 1
SET client_min_messages = warning;
BEGIN;
\ir check_helpers.sql

CREATE FUNCTION pg_temp.columns(fn text) RETURNS text[] LANGUAGE sql AS $$
  SELECT array_agg(a.name ORDER BY a.ord)
    FROM pg_proc p, unnest(p.proargnames, p.proargmodes) WITH ORDINALITY AS a(name, mode, ord)
   WHERE p.oid = fn::regproc AND a.mode = 't'
$$;

DO $$
DECLARE
  f record;
BEGIN
  PERFORM pg_temp.check(pg_temp.columns('fp_card_resolutions_u') = ARRAY['ID', 'ADATE', 'NEXTSTATE', 'NEXTSTATENAME'],
                        'an answer''s post answers where it leads, not the stored answer');
  FOR f IN SELECT * FROM (VALUES
      ('fp_card_resolutions_u'), ('fp_letters_u'), ('fp_letters_d'), ('fp_cardevents_create'), ('fp_setviewflag'),
      ('fp_letters_i')) AS v(fn)
  LOOP
    PERFORM pg_temp.check((SELECT prosecdef AND proconfig @> ARRAY['search_path=public, pg_temp']
                             FROM pg_proc WHERE oid = f.fn::regproc), f.fn || ' runs as the owner on a pinned path');
  END LOOP;
  PERFORM pg_temp.check((SELECT ("INSERTSQL", "MODIFYSQL", "DELETESQL")::text FROM lists WHERE "ROOTID" = 'письмо')
                        = '("EXEC FP_LETTERS_I :2, :3","EXEC FP_LETTERS_U :-1, :2, :3, :-2, :-3","EXEC FP_LETTERS_D :-1, :-2, :-3")',
                        'the letters list carries all three statements');
  -- Every kind's notification template: a zlib stream (no plain template of the first load left).
  PERFORM pg_temp.check((SELECT count(*) FROM doctemplates WHERE kind = -508205 AND substr(image, 1, 2) = '\x78da'::bytea)
                        = 4, 'four compressed templates');
  PERFORM pg_temp.check((SELECT count(*) FROM fp_documents(1, -508205)) = 1, 'FP_DOCUMENTS answers the kind''s template');
  -- The incoming letters open with the card wizard; the other kinds keep the states' view.
  PERFORM pg_temp.check((SELECT bool_and((i.scriptid, i.panelscriptid) = ('Форма.КарточкаМастер', '..ДокументМастер'))
                           FROM items i JOIN documents d ON d.id = i.id WHERE d.doctypeid = 1), 'incoming letters: the wizard');
  PERFORM pg_temp.check((SELECT scriptid FROM items WHERE id = 106) = 'Форма.Карточка', 'a contract: the states'' view');
  PERFORM pg_temp.check((SELECT count(*) FROM scripts WHERE "ROOTID" IN ('Форма.КарточкаМастер', '..ДокументМастер')) = 2,
                        'the wizard''s scripts');
  PERFORM pg_temp.check((SELECT "SCRIPT" FROM scripts WHERE "ROOTID" = '..ДокументМастер') LIKE '%DocAdminForm = True%',
                        'the administrator''s card');
END $$;
ROLLBACK;

-- The clerk answers the registration of an incoming letter and moves it on; his letters go out.
\c -reuse-previous=on 'user=petrov password=petrov'
SET client_min_messages = warning;
BEGIN;
\ir check_helpers.sql
DO $$
DECLARE
  s integer := (SELECT id FROM docstates WHERE docid = 7012 AND enddate IS NULL);
  r integer := (SELECT id FROM resolutions WHERE stateid = (SELECT id FROM docstates WHERE docid = 7012 AND enddate IS NULL)
                                             AND typeid = 27);
  l integer;
BEGIN
  PERFORM pg_temp.check((SELECT ("ADATE", "NEXTSTATE", "NEXTSTATENAME")::text FROM fp_card_resolutions_u(r, 1, NULL))
                        = format('(%s,2,"На рассмотрении")', current_date), 'the answer leads to На рассмотрении');
  -- Taken back: no state ahead; then a changed row is refused with the standard text.
  PERFORM pg_temp.check((SELECT ("ADATE", "NEXTSTATE")::text FROM fp_card_resolutions_u(r, NULL, NULL, 1, current_date))
                        = '(,0)', 'taken back');
  PERFORM pg_temp.expect_error(format('SELECT * FROM fp_card_resolutions_u(%s, 1, NULL, 4, NULL)', r), 'QV001',
                               'Запись изменена другим пользователем. Обновите список и повторите изменение.');
  PERFORM fp_card_resolutions_u(r, 1, NULL);
  PERFORM pg_temp.check((SELECT "TYPEID" FROM fp_card_states_i(7012, 2)) = 2, 'moved to На рассмотрении');
  PERFORM pg_temp.check((SELECT enddate FROM docstates WHERE id = s) = current_date, 'registration ended');
  SELECT "ID" INTO l FROM fp_letters_i('sokolova@velmark.example', '<p>Документ ВХ-0004</p>');
  PERFORM pg_temp.check((SELECT "SENDER" FROM fp_letters(format('id = %s', l), NULL)) = 27, 'his letter, read back');
  PERFORM pg_temp.expect_error(format('SELECT * FROM fp_letters_u(%s, %L, %L)', l, 'x@y', 'x'), '42501',
                               'написанное извещение исправляет только администратор');
  PERFORM pg_temp.expect_error(format('SELECT * FROM fp_letters_d(%s)', l), '42501',
                               'удалить извещение может только администратор');
  -- Default recipients: not in a state he holds no resolution of.
  PERFORM pg_temp.expect_error(format('SELECT * FROM fp_cardevents_create(%s, 2, 1)',
                                      (SELECT id FROM docstates WHERE docid = 7012 AND enddate IS NULL)), '42501',
                               'получателей называют получатели резолюций этого состояния');
  PERFORM pg_temp.expect_error(format('SELECT * FROM fp_cardevents_create(%s, 3, 4)',
                                      (SELECT id FROM docstates WHERE docid = 106 AND enddate IS NULL)), '42501',
                               'В состоянии «На исполнении» получателей не выбирают');
END $$;
ROLLBACK;

-- The administrator corrects and removes a letter; a changed one is refused.
\c -reuse-previous=on 'user=kwt password=kwt'
SET client_min_messages = warning;
BEGIN;
\ir check_helpers.sql
DO $$
DECLARE
  l integer;
BEGIN
  SELECT "ID" INTO l FROM fp_letters_i('petrov@velmark.example', '<p>x</p>');
  PERFORM pg_temp.expect_error(format('SELECT * FROM fp_letters_u(%s, %L, %L, %L, %L)', l, 'a@b', 'y', 'other@b', '<p>x</p>'),
                               'QV001', 'Запись изменена другим пользователем');
  PERFORM pg_temp.check((SELECT fp_letters_u FROM fp_letters_u(l, 'a@b', 'y', 'petrov@velmark.example', '<p>x</p>')) = l,
                        'corrected');
  PERFORM pg_temp.check((SELECT fp_letters_d FROM fp_letters_d(l, 'a@b', 'y')) = l, 'removed');
  -- He is no employee: the default recipients would be named as given by nobody of the workflow.
  PERFORM pg_temp.expect_error(format('SELECT * FROM fp_cardevents_create(%s, 1, 1)',
                                      (SELECT id FROM docstates WHERE docid = 7024 AND enddate IS NULL)), '42501',
    'Недостаточно прав: называть получателей резолюций может только сотрудник, а пользователь «kwt» не связан ни с одним сотрудником');
END $$;
ROLLBACK;

-- A load again keeps a template a user changed.
\c -reuse-previous=on 'user=qor'
SET client_min_messages = warning;
BEGIN;
\ir check_helpers.sql
UPDATE doctemplates SET image = convert_to('<p>~N</p>', 'UTF8') WHERE doctypeid = 2 AND kind = -508205;

\i :schema

DO $$
BEGIN
  PERFORM pg_temp.check((SELECT convert_from(image, 'UTF8') FROM doctemplates WHERE doctypeid = 2 AND kind = -508205)
                        = '<p>~N</p>', 'the changed template kept');
  PERFORM pg_temp.check((SELECT count(*) FROM doctemplates WHERE kind = -508205) = 4, 'no template doubled');
END $$;
ROLLBACK;
\echo demo card wizard checks passed

-- Assertions on the tree browser's server side (demo/sql/40-browser.sql), run by psql against the
-- test cluster (run_checks.sh) in one transaction that is rolled back.

\set ON_ERROR_STOP 1
SET client_min_messages = warning;
BEGIN;

\ir check_helpers.sql

-- A move: the item leaves its folder and comes last under the new one; the tree lists follow.
DO $$
BEGIN
  PERFORM pg_temp.check((SELECT "RESULT" FROM sp_movetreeitem(112, 120)) = 1, 'the move answers 1');
  PERFORM pg_temp.check((SELECT array_agg("NAME") FROM fp_tree_children(120)) = ARRAY['Контрагенты (ярлык)', 'Договор № 7 (ярлык)', 'Журналы регистрации', 'Виды'],
                        'Виды last under Реестры');
  PERFORM pg_temp.check(NOT ('Виды' = ANY (SELECT "NAME" FROM fp_tree_children(110))), 'Виды left Справочники');
  PERFORM pg_temp.check((SELECT "PARENTID" FROM fp_tree_item(112, NULL, 0, NULL)) = 120, 'the object row follows');
END $$;

-- Refusals: into the item itself, into its own branch (any depth), missing items.
DO $$
BEGIN
  PERFORM pg_temp.expect_error('SELECT * FROM sp_movetreeitem(101, 101)', 'P0001',
                               'Нельзя переместить объект 101 в его собственную ветвь');
  PERFORM pg_temp.expect_error('SELECT * FROM sp_movetreeitem(101, 106)', 'P0001',
                               'Нельзя переместить объект 101 в его собственную ветвь');
  -- The object list's modify procedure meets the same refusal.
  PERFORM pg_temp.expect_error('SELECT * FROM fp_tree_item_u(101, 101, 106, NULL, NULL, '''')', 'P0001',
                               'Нельзя переместить объект 101 в его собственную ветвь');
  PERFORM pg_temp.expect_error('SELECT * FROM sp_movetreeitem(999999, 100)', 'P0002', 'Объект с номером 999999 не найден');
  PERFORM pg_temp.expect_error('SELECT * FROM sp_movetreeitem(101, 999999)', 'P0002', 'Объект с номером 999999 не найден');
END $$;

-- The child types under a folder: the types met under folders of its type, named.
DO $$
BEGIN
  PERFORM pg_temp.check(3 = ANY (SELECT "ID" FROM fp_tree_child_types(110)), 'a list type under a folder');
  PERFORM pg_temp.check((SELECT count(*) FROM fp_tree_child_types(999999)) = 0, 'nothing under a missing item');
  PERFORM pg_temp.check((SELECT "TABLENAME" FROM lists WHERE "ROOTID" = 'типы_потомков')
                        = 'FP_TREE_CHILD_TYPES :PARENTID', 'the list of child types');
END $$;

ROLLBACK;

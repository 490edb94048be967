-- Assertions on the drop menu's go-to statements (demo/sql/45-browser-menu.sql), run by psql
-- against the test cluster (run_checks.sh) in one transaction that is rolled back.

\set ON_ERROR_STOP 1
SET client_min_messages = warning;
BEGIN;

\ir check_helpers.sql

-- The statements the browser runs, as it sends them (mixed-case names, the node appended).
CREATE FUNCTION pg_temp.go_class(node integer) RETURNS text LANGUAGE plpgsql AS $$
DECLARE r record;
BEGIN
  EXECUTE 'Select I1.ParentID, N.TypeID From Items I1, Nodes N, Items I2 where I1.ID = N.TypeID and N.ID = I2.BaseID and I2.ID = '
          || node INTO r;
  RETURN r::text;
END $$;
CREATE FUNCTION pg_temp.go_doc(node integer) RETURNS text LANGUAGE plpgsql AS $$
DECLARE r record;
BEGIN
  EXECUTE 'Select I1.ParentID, I1.BASEID From Items I1, Items I2 where I1.ID = I2.BASEID and I2.ID = ' || node INTO r;
  RETURN r::text;
END $$;

-- The contract's shortcut leads to the contracts' class and to the contract's description; the
-- contract itself to its class; a reference book's shortcut to the books' class.
DO $$
BEGIN
  PERFORM pg_temp.check(pg_temp.go_class(181) = '(185,186)', 'shortcut: the class folder, then the class');
  PERFORM pg_temp.check(pg_temp.go_doc(181) = '(105,189)', 'shortcut: the contract''s folder, then its description');
  PERFORM pg_temp.check(pg_temp.go_class(106) = '(185,186)', 'the contract: its class');
  PERFORM pg_temp.check(pg_temp.go_class(142) = '(185,187)', 'a book''s shortcut: the books'' class');
  PERFORM pg_temp.check(pg_temp.go_class(101) = '(,)', 'an item without a base has no class to go to');
  PERFORM pg_temp.check((SELECT "PARENTID" FROM fp_tree_item(181, NULL, 0, NULL)) = 120, 'the shortcut in Реестры');
END $$;

-- An item's folder follows its place: a move, a new item, a deleted place.
DO $$
DECLARE
  new_id integer;
BEGIN
  PERFORM pg_temp.check((SELECT parentid FROM items WHERE id = 106) = 105, 'the folder of a loaded item');
  PERFORM sp_movetreeitem(181, 130);
  PERFORM pg_temp.check((SELECT parentid FROM items WHERE id = 181) = 130, 'a move changes the folder');
  SELECT "ID" INTO new_id FROM fp_tree_item_i(185, 11, NULL, 'Класс «Приказ»');
  PERFORM pg_temp.check((SELECT parentid FROM items WHERE id = new_id) = 185, 'a new item''s folder');
  DELETE FROM nodes WHERE itemid = new_id;
  PERFORM pg_temp.check((SELECT parentid FROM items WHERE id = new_id) IS NULL, 'no place, no folder');
  PERFORM pg_temp.check((SELECT id FROM nodes WHERE itemid = 189) = 189, 'a place is named by its item');
END $$;

-- A place carries its item's class: through a move, and when the class changes.
DO $$
BEGIN
  PERFORM sp_movetreeitem(106, 104);
  PERFORM pg_temp.check(pg_temp.go_class(181) = '(185,186)', 'a moved contract keeps its class');
  PERFORM pg_temp.check(pg_temp.go_doc(181) = '(104,189)', 'and its new folder');
  UPDATE items SET classid = 187 WHERE id = 106;
  PERFORM pg_temp.check((SELECT typeid FROM nodes WHERE itemid = 106) = 187, 'a new class reaches the place');
END $$;

ROLLBACK;
\echo demo browser menu checks passed

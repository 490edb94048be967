-- The tree browser's server side: moving an item by drag and drop, and the node types that may be
-- made under a node ("Создать потомка"). Loaded after the tree and the reference books.

-- An item never comes under itself or under an item of its own branch: the tree would hold a
-- cycle and its path and children lists would never end. Every way of placing an item meets this.
CREATE OR REPLACE FUNCTION sf_nodes_no_cycle() RETURNS trigger
  LANGUAGE plpgsql
AS $$
BEGIN
  IF NEW.parentid = NEW.itemid OR NEW.parentid IN (
      WITH RECURSIVE branch(id) AS (
        SELECT n.itemid FROM nodes n WHERE n.parentid = NEW.itemid
        UNION
        SELECT n.itemid FROM nodes n JOIN branch b ON n.parentid = b.id)
      SELECT id FROM branch) THEN
    RAISE EXCEPTION 'Нельзя переместить объект % в его собственную ветвь', NEW.itemid;
  END IF;
  RETURN NEW;
END
$$;
DROP TRIGGER IF EXISTS nodes_no_cycle ON nodes;
CREATE TRIGGER nodes_no_cycle BEFORE INSERT OR UPDATE ON nodes FOR EACH ROW EXECUTE FUNCTION sf_nodes_no_cycle();

-- Moves the item drag under the item drop (its only place afterwards, last among drop's items);
-- a move into its own branch is refused (the trigger above).
DROP FUNCTION IF EXISTS sp_movetreeitem(integer, integer);
CREATE FUNCTION sp_movetreeitem(drag integer, drop integer)
  RETURNS TABLE ("RESULT" integer)
  LANGUAGE plpgsql
AS $$
#variable_conflict use_variable
BEGIN
  PERFORM sf_admin_check('менять дерево объектов');
  IF NOT EXISTS (SELECT 1 FROM items i WHERE i.id = drag) THEN
    RAISE EXCEPTION 'Объект с номером % не найден', drag USING ERRCODE = 'no_data_found';
  END IF;
  IF NOT EXISTS (SELECT 1 FROM items i WHERE i.id = drop) THEN
    RAISE EXCEPTION 'Объект с номером % не найден', drop USING ERRCODE = 'no_data_found';
  END IF;
  DELETE FROM nodes n WHERE n.itemid = drag;
  INSERT INTO nodes (parentid, itemid, ord)
  VALUES (drop, drag, (SELECT coalesce(max(n.ord), 0) + 1 FROM nodes n WHERE n.parentid = drop));
  RETURN QUERY SELECT 1;
END
$$;

-- "типы_потомков" (":PARENTID"): the types of the items found under items of the node's own type,
-- each named by the item of that number when there is one.
DROP FUNCTION IF EXISTS fp_tree_child_types(integer);
CREATE FUNCTION fp_tree_child_types(parentid integer)
  RETURNS TABLE ("ID" integer, "NAME" text)
  LANGUAGE sql STABLE AS $$
  SELECT t.typeid, coalesce((SELECT i.name FROM items i WHERE i.id = t.typeid), 'Тип ' || t.typeid)
    FROM (SELECT DISTINCT c.typeid
            FROM items p JOIN nodes n ON n.parentid = p.id JOIN items c ON c.id = n.itemid
           WHERE p.typeid = (SELECT x.typeid FROM items x WHERE x.id = fp_tree_child_types.parentid)) t
   ORDER BY t.typeid
$$;

DELETE FROM lists WHERE "ROOTID" = 'типы_потомков';
INSERT INTO lists ("ROOTID", "NAME", "COMPONENTNAME", "ALIASID", "TABLENAME", "PRIMARYFIELDS", "INSERTSQL",
                   "MODIFYSQL", "DELETESQL")
VALUES ('типы_потомков', 'Типы потомков', 'ChildTypesList', 'QOR', 'FP_TREE_CHILD_TYPES :PARENTID', 'ID', '', '', '');
DELETE FROM listfld WHERE "ROOTID" = 'типы_потомков';
INSERT INTO listfld ("ROOTID", "FIELDNAME", "INDEX", "TAG", "NAME", "DISPLAYWIDTH", "VISIBLE")
VALUES
  ('типы_потомков', 'ID',   0, 0, 'Тип',          8, true),
  ('типы_потомков', 'NAME', 1, 0, 'Наименование', 30, true);

------------------------------------------------------------------------------------------------
-- The tree browser's drop menu, for administrators: "Перейти на класс" reads
--   Select I1.ParentID, N.TypeID From Items I1, Nodes N, Items I2
--    where I1.ID = N.TypeID and N.ID = I2.BaseID and I2.ID = <node>
-- and "Перейти на описание документа" reads
--   Select I1.ParentID, I1.BASEID From Items I1, Items I2 where I1.ID = I2.BASEID and I2.ID = <node>
-- and goes to the first column's node, then to the second's. The tables answer them here: an item
-- keeps its folder (items.parentid, following nodes) and the class it belongs to (items.classid);
-- a place in the tree is named by the item it places (nodes.id) and carries that item's class
-- (nodes.typeid), so a move, which places the item anew, keeps it.
-- The company's classes and document descriptions sit under "Администрирование"; a contract and
-- its shortcut in "Реестры" lead to both.
------------------------------------------------------------------------------------------------
ALTER TABLE items ADD COLUMN IF NOT EXISTS parentid integer;
ALTER TABLE nodes ADD COLUMN IF NOT EXISTS id integer GENERATED ALWAYS AS (itemid) STORED;
ALTER TABLE nodes ADD COLUMN IF NOT EXISTS typeid integer;
ALTER TABLE items ADD COLUMN IF NOT EXISTS classid integer;
CREATE INDEX IF NOT EXISTS nodes_id ON nodes (id);

-- A place carries its item's class.
CREATE OR REPLACE FUNCTION sf_nodes_typeid() RETURNS trigger
  LANGUAGE plpgsql
AS $$
BEGIN
  NEW.typeid := (SELECT i.classid FROM items i WHERE i.id = NEW.itemid);
  RETURN NEW;
END
$$;
DROP TRIGGER IF EXISTS nodes_typeid ON nodes;
CREATE TRIGGER nodes_typeid BEFORE INSERT OR UPDATE ON nodes FOR EACH ROW EXECUTE FUNCTION sf_nodes_typeid();

CREATE OR REPLACE FUNCTION sf_items_classid() RETURNS trigger
  LANGUAGE plpgsql
AS $$
BEGIN
  UPDATE nodes n SET typeid = NEW.classid WHERE n.itemid = NEW.id;
  RETURN NULL;
END
$$;
DROP TRIGGER IF EXISTS items_classid ON items;
CREATE TRIGGER items_classid AFTER UPDATE OF classid ON items FOR EACH ROW EXECUTE FUNCTION sf_items_classid();

-- An item's folder is its first place's parent, as the object list "дерево_элемент" reads it.
CREATE OR REPLACE FUNCTION sf_items_parentid() RETURNS trigger
  LANGUAGE plpgsql
AS $$
DECLARE
  affected integer[];
BEGIN
  IF TG_OP = 'DELETE' THEN
    affected := ARRAY[OLD.itemid];
  ELSIF TG_OP = 'UPDATE' THEN
    affected := ARRAY[OLD.itemid, NEW.itemid];
  ELSE
    affected := ARRAY[NEW.itemid];
  END IF;
  UPDATE items i SET parentid = (SELECT min(n.parentid) FROM nodes n WHERE n.itemid = i.id)
   WHERE i.id = ANY (affected);
  RETURN NULL;
END
$$;
DROP TRIGGER IF EXISTS nodes_items_parentid ON nodes;
CREATE TRIGGER nodes_items_parentid AFTER INSERT OR UPDATE OR DELETE ON nodes
  FOR EACH ROW EXECUTE FUNCTION sf_items_parentid();

-- Classes, document descriptions, a shortcut to the contract.
INSERT INTO items (id, name, typeid, imageindex, selectedindex, textstyle, objlistid, scriptid, panelscriptid) VALUES
  (185, 'Классы',               2, 2, 3, 1, 'фп_компоненты', NULL, '..Панель.Папка'),
  (186, 'Класс «Договор»',     11, 6, 6, 0, NULL,            NULL, NULL),
  (187, 'Класс «Справочник»',  11, 6, 6, 0, NULL,            NULL, NULL),
  (188, 'Описания документов',  2, 2, 3, 1, 'фп_компоненты', NULL, '..Панель.Папка'),
  (189, 'Описание договора',   12, 5, 5, 0, NULL,            NULL, NULL),
  (181, 'Договор № 7 (ярлык)',  4, 5, 5, 2, NULL,            NULL, NULL)
ON CONFLICT (id) DO UPDATE SET name = EXCLUDED.name, typeid = EXCLUDED.typeid, imageindex = EXCLUDED.imageindex,
  selectedindex = EXCLUDED.selectedindex, textstyle = EXCLUDED.textstyle, objlistid = EXCLUDED.objlistid,
  scriptid = EXCLUDED.scriptid, panelscriptid = EXCLUDED.panelscriptid;
UPDATE items SET baseid = 106 WHERE id = 181 AND baseid IS NULL;
-- The contract's description.
UPDATE items SET baseid = 189 WHERE id = 106 AND baseid IS NULL;

INSERT INTO nodes (parentid, itemid, ord) VALUES
  (140, 185, 2), (185, 186, 1), (185, 187, 2),
  (140, 188, 3), (188, 189, 1),
  (120, 181, 2)
ON CONFLICT (parentid, itemid) DO NOTHING;

-- The classes: the contract and its description are contracts, the company's reference books
-- are reference books.
UPDATE items SET classid = 186 WHERE id IN (106, 189) AND classid IS NULL;
UPDATE items SET classid = 187 WHERE id IN (111, 112) AND classid IS NULL;

-- Every item's folder, the earlier files' items included.
UPDATE items i SET parentid = (SELECT min(n.parentid) FROM nodes n WHERE n.itemid = i.id)
 WHERE i.parentid IS DISTINCT FROM (SELECT min(n.parentid) FROM nodes n WHERE n.itemid = i.id);

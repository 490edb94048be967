-- The main road through the company tree: the list nodes open their own list in the object view
-- (the stored form "Форма.Объект" makes the node's object module over the node's list, the book's
-- panel shows it in a grid), and "Избранное" under the root holds shortcuts to the lists used
-- most. Loaded after the tree, the reference books and the browser's objects.

-- Each list node: its list, the object module's form and the book's panel. A shortcut keeps its
-- base's list and scripts (as fp_tree_item_i makes them).
UPDATE items AS i
   SET objlistid = v.objlistid, scriptid = 'Форма.Объект', panelscriptid = v.panelscriptid
  FROM (VALUES (111, 'клиенты', '..Контрагенты'), (142, 'клиенты', '..Контрагенты'),
               (112, 'виды', '..Виды'),
               (301, 'сотрудники', '..Сотрудники'), (302, 'подразделения', '..Подразделения'),
               (303, 'виды_документов', '..ВидыДокументов'), (304, 'состояния', '..Состояния'),
               (305, 'события', '..События')) AS v(id, objlistid, panelscriptid)
 WHERE i.id = v.id;

-- "Избранное": a folder last under the company's root with shortcuts to the counterparties and
-- the employees.
INSERT INTO items (id, name, typeid, imageindex, selectedindex, textstyle, objlistid, scriptid, panelscriptid) VALUES
  (160, 'Избранное', 2, 2, 3, 1, 'фп_компоненты', NULL, '..Панель.Папка')
ON CONFLICT (id) DO UPDATE SET name = EXCLUDED.name, typeid = EXCLUDED.typeid, imageindex = EXCLUDED.imageindex,
  selectedindex = EXCLUDED.selectedindex, textstyle = EXCLUDED.textstyle, objlistid = EXCLUDED.objlistid,
  scriptid = EXCLUDED.scriptid, panelscriptid = EXCLUDED.panelscriptid;

INSERT INTO items (id, name, typeid, baseid, imageindex, selectedindex, textstyle, objlistid, scriptid, panelscriptid)
SELECT v.id, v.name, b.typeid, b.id, b.imageindex, b.selectedindex, 2, b.objlistid, b.scriptid, b.panelscriptid
  FROM (VALUES (161, 'Контрагенты (ярлык)', 111), (162, 'Сотрудники (ярлык)', 301)) AS v(id, name, base)
  JOIN items b ON b.id = v.base
ON CONFLICT (id) DO UPDATE SET name = EXCLUDED.name, baseid = EXCLUDED.baseid, typeid = EXCLUDED.typeid,
  imageindex = EXCLUDED.imageindex, selectedindex = EXCLUDED.selectedindex, textstyle = EXCLUDED.textstyle,
  objlistid = EXCLUDED.objlistid, scriptid = EXCLUDED.scriptid, panelscriptid = EXCLUDED.panelscriptid;

INSERT INTO nodes (parentid, itemid, ord) VALUES (100, 160, 6), (160, 161, 1), (160, 162, 2)
ON CONFLICT (parentid, itemid) DO NOTHING;

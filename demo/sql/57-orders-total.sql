-- A report node under "Отчёты": "Итоги заказов" opens the stored object script ".ИтогиЗаказов"
-- (scripts/orders-total.txt) in a window of its own: it reads the list "заказы", sums the orders'
-- amounts at or above the amount typed and writes the total in words; its buttons and its list's
-- events are routines of its own code. Loaded after the company tree.

INSERT INTO items (id, name, typeid, imageindex, selectedindex, textstyle, objlistid, scriptid, panelscriptid) VALUES
  (136, 'Итоги заказов', 3, 4, 4, 0, 'заказы', NULL, '.ИтогиЗаказов')
ON CONFLICT (id) DO UPDATE SET name = EXCLUDED.name, typeid = EXCLUDED.typeid, imageindex = EXCLUDED.imageindex,
  selectedindex = EXCLUDED.selectedindex, textstyle = EXCLUDED.textstyle, objlistid = EXCLUDED.objlistid,
  scriptid = EXCLUDED.scriptid, panelscriptid = EXCLUDED.panelscriptid;

INSERT INTO nodes (parentid, itemid, ord) VALUES (130, 136, 1)
ON CONFLICT (parentid, itemid) DO NOTHING;

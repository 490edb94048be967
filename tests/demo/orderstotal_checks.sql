-- Assertions on the report node of the stored object script (demo/sql/57-orders-total.sql), run by
-- psql against the test cluster (run_checks.sh) in one transaction that is rolled back.

\set ON_ERROR_STOP 1
SET client_min_messages = warning;
BEGIN;

\ir check_helpers.sql

DO $$
BEGIN
  PERFORM pg_temp.check((SELECT ("NAME", "OBJLISTID", "SCRIPTID", "PANELSCRIPTID")::text
                           FROM fp_tree_item(136, NULL, 0, NULL))
                        = '("Итоги заказов",заказы,,.ИтогиЗаказов)', 'the node opens the object script on its list');
  PERFORM pg_temp.check(136 IN (SELECT "ID" FROM fp_tree_children(130)), 'the node is under Отчёты');
  PERFORM pg_temp.check((SELECT array_agg("NAME") FROM fp_tree_path(100, 136))
                        @> ARRAY['ООО «Демо-Трейд»', 'Отчёты', 'Итоги заказов'], 'the path to the node');
  -- The script is stored under its key, with its form, its button and its code.
  PERFORM pg_temp.check((SELECT "SCRIPT" FROM scripts WHERE "ROOTID" = '.ИтогиЗаказов')
                        LIKE '!OrdersTotal:TForm%OnClick = RecalcButtonClick%BuildCurrencyString%',
                        'the object script is stored');
  PERFORM pg_temp.check(EXISTS (SELECT 1 FROM lists WHERE "ROOTID" = 'заказы'), 'the orders list exists');
  -- The window reads every order, not the last month's of the list's own search: the demo's orders
  -- are of 2024, so that search left it at "Заказов: 0".
  PERFORM pg_temp.check((SELECT "SCRIPT" FROM scripts WHERE "ROOTID" = '.ИтогиЗаказов')
                        LIKE '%SPExec.Params = '':1, NULL, :ORDER''%', 'the script passes no search');
  PERFORM pg_temp.check((SELECT count(*) FROM fp_orders(NULL, NULL, NULL) WHERE "ORDERDATE" < date '2025-01-01') >= 5,
                        'the demo''s orders of 2024 are read');
END $$;

ROLLBACK;
\echo demo orders total checks passed

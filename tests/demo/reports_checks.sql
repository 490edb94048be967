-- Assertions on the reports' demo tables (demo/sql/62-reports.sql, 95-reports-rights.sql), run
-- by psql against the test cluster (run_checks.sh) as the demo user petrov, inside transactions
-- that are rolled back.

\set ON_ERROR_STOP 1
SET client_min_messages = warning;
\c -reuse-previous=on 'user=petrov password=petrov'
SET client_min_messages = warning;
\ir check_helpers.sql

BEGIN;
-- The look-up and the payments are read by every program user; the sums are exact.
DO $$
BEGIN
  PERFORM pg_temp.check((SELECT count(*) FROM currencies) >= 6, 'the rates are readable');
  PERFORM pg_temp.check((SELECT sum(amount) FROM payments WHERE id BETWEEN 3000000001 AND 3000000008)
                        = 96732.74, 'the sample payments sum to the cent');
  PERFORM pg_temp.check((SELECT note FROM payments WHERE id = 3000000005) = 'Ёлочные игрушки', 'Russian text');
  PERFORM pg_temp.expect_error($q$INSERT INTO payments (id, clientid, paid, amount) VALUES (1, 1, now(), 1)$q$,
                               '42501', 'permission denied for table payments');
  PERFORM pg_temp.expect_error($q$UPDATE currencies SET rate = 2$q$, '42501', 'permission denied for table currencies');
END $$;

-- The copies: a plain insert is allowed, a negative sum is refused in Russian; nothing else.
DO $$
BEGIN
  INSERT INTO report_copies (batch, num, name, amount) VALUES ('проверка', 1, 'Строка', 10.50);
  PERFORM pg_temp.check((SELECT amount FROM report_copies WHERE batch = 'проверка') = 10.50, 'a copy is written');
  PERFORM pg_temp.expect_error($q$INSERT INTO report_copies (batch, num, name, amount) VALUES ('проверка', 2, 'Минус', -1)$q$,
                               '23514', 'Сумма не может быть отрицательной: -1.00 (Минус)');
  PERFORM pg_temp.expect_error($q$DELETE FROM report_copies$q$, '42501', 'permission denied for table report_copies');
  PERFORM pg_temp.expect_error($q$UPDATE report_copies SET amount = 0$q$, '42501', 'permission denied for table report_copies');
END $$;
ROLLBACK;
\echo demo reports checks passed

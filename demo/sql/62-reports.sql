-- The tables the demo's report scripts (demo/reports/) read and write.
--   currencies      a look-up table the reports cache: a text code, a rate day and a rate
--   payments        the clients' payments: bigint numbers, moments, sums to the cent, a mark
--   report_copies   where a report copies its table (INSERTINTOTABLE): the one table program
--                   users write with plain statements (95-reports-rights.sql grants it); a sum
--                   must not be negative
-- Loads again over an earlier load: the tables are kept, the sample rows written anew.

CREATE TABLE IF NOT EXISTS currencies (
  code     text NOT NULL,
  ratedate date NOT NULL,
  name     text NOT NULL CHECK (btrim(name) <> ''),
  rate     numeric(12, 4) NOT NULL CHECK (rate > 0),
  PRIMARY KEY (code, ratedate)
);

CREATE TABLE IF NOT EXISTS payments (
  id        bigint PRIMARY KEY,
  clientid  integer NOT NULL REFERENCES clients (id),
  paid      timestamp(0) NOT NULL,
  amount    numeric(14, 2) NOT NULL,
  currency  text NOT NULL DEFAULT 'RUB',
  confirmed boolean NOT NULL DEFAULT false,
  note      text NOT NULL DEFAULT ''
);

CREATE TABLE IF NOT EXISTS report_copies (
  batch     text NOT NULL,
  num       integer NOT NULL,
  name      text NOT NULL CHECK (btrim(name) <> ''),
  amount    numeric(14, 2) NOT NULL CHECK (amount >= 0),
  orderdate date,
  isvip     boolean NOT NULL DEFAULT false,
  note      text NOT NULL DEFAULT '',
  created   timestamp(0)
);

INSERT INTO currencies (code, ratedate, name, rate) VALUES
  ('RUB', date '2024-01-01', 'Российский рубль', 1),
  ('USD', date '2024-01-15', 'Доллар США',       89.6883),
  ('USD', date '2024-02-01', 'Доллар США',       90.4040),
  ('EUR', date '2024-01-15', 'Евро',             99.1919),
  ('EUR', date '2024-02-01', 'Евро',             97.8123),
  ('CNY', date '2024-02-01', 'Китайский юань',   12.5640)
ON CONFLICT (code, ratedate) DO UPDATE SET name = EXCLUDED.name, rate = EXCLUDED.rate;

-- Ids above 2^31: the column is bigint and the reports must not cut it.
INSERT INTO payments (id, clientid, paid, amount, currency, confirmed, note) VALUES
  (3000000001, 1, timestamp '2024-02-03 10:15:00', 10000.10, 'RUB', true,  'Аванс по заказу 0001'),
  (3000000002, 1, timestamp '2024-02-10 16:40:30',  4999.95, 'RUB', true,  'Окончательный расчёт'),
  (3000000003, 2, timestamp '2024-02-05 09:00:00',   120.35, 'USD', false, 'Предоплата «Василёк»'),
  (3000000004, 2, timestamp '2024-02-06 11:30:00',  2500.01, 'RUB', true,  'Доставка'),
  (3000000005, 3, timestamp '2024-01-20 14:05:00',    99.99, 'EUR', true,  'Ёлочные игрушки'),
  (3000000006, 3, timestamp '2024-01-25 08:45:15',  1234.56, 'RUB', false, ''),
  (3000000007, 4, timestamp '2024-02-01 12:00:00',     0.01, 'RUB', true,  'Проверка счёта'),
  (3000000008, 5, timestamp '2024-02-14 18:20:00', 77777.77, 'CNY', true,  'Оптовая партия')
ON CONFLICT (id) DO UPDATE
  SET clientid = EXCLUDED.clientid, paid = EXCLUDED.paid, amount = EXCLUDED.amount,
      currency = EXCLUDED.currency, confirmed = EXCLUDED.confirmed, note = EXCLUDED.note;

-- A copy the table refuses is refused in words the user reads in the report's log: the checks of
-- the table stand behind these.
CREATE OR REPLACE FUNCTION report_copies_check() RETURNS trigger
  LANGUAGE plpgsql
  SECURITY INVOKER
  SET search_path = public, pg_temp
AS $$
BEGIN
  IF btrim(NEW.name) = '' THEN
    RAISE EXCEPTION 'Не указано наименование' USING ERRCODE = 'check_violation';
  END IF;
  IF NEW.amount < 0 THEN
    RAISE EXCEPTION 'Сумма не может быть отрицательной: % (%)', NEW.amount, NEW.name USING ERRCODE = 'check_violation';
  END IF;
  RETURN NEW;
END
$$;
DROP TRIGGER IF EXISTS report_copies_check ON report_copies;
CREATE TRIGGER report_copies_check BEFORE INSERT OR UPDATE ON report_copies
  FOR EACH ROW EXECUTE FUNCTION report_copies_check();

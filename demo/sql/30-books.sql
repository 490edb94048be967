-- Reference books under "Справочники" (departments, employees, document kinds, states, events),
-- the default parameters of tree nodes ("дерево_параметры"), the references to an object
-- ("фп_ссылки") and further sample clients. Loaded after schema.sql in name order; it can be
-- loaded again: functions are replaced, its dictionary rows rewritten, sample rows kept.
-- Each book follows the clients' conventions: a select function taking the FILTER the program
-- composes (run with the caller's rights) and an ORDER checked by sf_order_clause, and insert
-- (no ID: the next number of its counter), modify and delete functions that report a missing
-- or still used row as an error.
-- The books that define the document workflow (document kinds, states, events: the states an answer
-- leads to and the flags the workflow's procedures obey) are written by administrators only; the
-- departments and employees by whom the rights entries on their nodes allow.

CREATE TABLE IF NOT EXISTS departments (
  id    integer PRIMARY KEY,
  name  text NOT NULL CHECK (btrim(name) <> ''),
  head  text NOT NULL DEFAULT '',
  phone text NOT NULL DEFAULT ''
);

CREATE TABLE IF NOT EXISTS employees (
  id       integer PRIMARY KEY,
  fullname text NOT NULL CHECK (btrim(fullname) <> ''),
  post     text NOT NULL DEFAULT '',
  deptid   integer NOT NULL REFERENCES departments (id),
  email    text NOT NULL DEFAULT '',
  phone    text NOT NULL DEFAULT '',
  salary   double precision
);

CREATE TABLE IF NOT EXISTS doctypes (
  id     integer PRIMARY KEY,
  name   text NOT NULL CHECK (btrim(name) <> ''),
  prefix text NOT NULL DEFAULT ''
);

CREATE TABLE IF NOT EXISTS states (
  id       integer PRIMARY KEY,
  name     text NOT NULL CHECK (btrim(name) <> ''),
  deadline integer CHECK (deadline IS NULL OR deadline >= 0)
);

CREATE TABLE IF NOT EXISTS events (
  id      integer PRIMARY KEY,
  name    text NOT NULL CHECK (btrim(name) <> ''),
  stateid integer REFERENCES states (id)
);

------------------------------------------------------------------------------------------------
-- "подразделения": подразделения.
DROP FUNCTION IF EXISTS fp_departments(text, text);
CREATE FUNCTION fp_departments(filter text, ord text)
  RETURNS TABLE ("ID" integer, "NAME" text, "HEAD" text, "PHONE" text)
  LANGUAGE plpgsql
  STABLE
  SECURITY INVOKER
AS $$
DECLARE
  q text := 'SELECT r.id, r.name, r.head, r.phone FROM (SELECT * FROM public.departments) AS r';
  order_by text := sf_order_clause(ord, ARRAY['id', 'name', 'head', 'phone']);
BEGIN
  IF coalesce(btrim(filter), '') <> '' THEN
    q := q || E' WHERE (\n' || sf_filter_checked(filter) || E'\n)';
  END IF;
  q := q || ' ORDER BY ' || concat_ws(', ', order_by, 'r.id');
  RETURN QUERY EXECUTE q;
END
$$;

DROP FUNCTION IF EXISTS fp_departments_i(integer, text, text, text);
CREATE FUNCTION fp_departments_i(new_id integer, new_name text, new_head text, new_phone text)
  RETURNS TABLE ("ID" integer, "NAME" text, "HEAD" text, "PHONE" text)
  LANGUAGE plpgsql
AS $$
BEGIN
  PERFORM sf_access_check(302, 4);
  IF coalesce(btrim(new_name), '') = '' THEN
    RAISE EXCEPTION 'Не задано: Подразделение' USING ERRCODE = 'not_null_violation';
  END IF;
  IF new_id IS NULL THEN
    SELECT s."VALUE" INTO new_id FROM sf_counter(6) s;
  ELSE
    PERFORM sf_counter_issued(6, new_id);
  END IF;
  BEGIN
    RETURN QUERY INSERT INTO departments AS x (id, name, head, phone) VALUES (new_id, btrim(new_name), coalesce(new_head, ''), coalesce(new_phone, ''))
                 RETURNING x.id, x.name, x.head, x.phone;
  EXCEPTION
    WHEN unique_violation THEN
      RAISE EXCEPTION 'Подразделение с номером % уже есть', new_id USING ERRCODE = 'unique_violation';
  END;
END
$$;

DROP FUNCTION IF EXISTS fp_departments_u(integer, integer, text, text, text);
DROP FUNCTION IF EXISTS fp_departments_u(integer, integer, text, text, text, text, text, text);
CREATE FUNCTION fp_departments_u(old_id integer, new_id integer, new_name text, new_head text, new_phone text,
    old_name text DEFAULT NULL, old_head text DEFAULT NULL, old_phone text DEFAULT NULL)
  RETURNS TABLE ("ID" integer, "NAME" text, "HEAD" text, "PHONE" text)
  LANGUAGE plpgsql
AS $$
BEGIN
  PERFORM sf_counter_issued(6, new_id, old_id);
  PERFORM sf_access_check(302, 2);
  IF coalesce(btrim(new_name), '') = '' THEN
    RAISE EXCEPTION 'Не задано: Подразделение' USING ERRCODE = 'not_null_violation';
  END IF;
  BEGIN
    RETURN QUERY UPDATE departments AS x SET id = coalesce(new_id, old_id), name = btrim(new_name), head = coalesce(new_head, ''), phone = coalesce(new_phone, '')
                  WHERE x.id = old_id AND sf_row_unchanged(to_jsonb(x), jsonb_build_object('name', old_name, 'head', old_head, 'phone', old_phone)) RETURNING x.id, x.name, x.head, x.phone;
  EXCEPTION
    WHEN unique_violation THEN
      RAISE EXCEPTION 'Подразделение с номером % уже есть', new_id USING ERRCODE = 'unique_violation';
    WHEN foreign_key_violation THEN
      RAISE EXCEPTION 'Запись % используется или ссылается на отсутствующую', old_id
        USING ERRCODE = 'foreign_key_violation';
  END;
  IF NOT FOUND THEN
    PERFORM sf_refuse_if_present('departments', 'id', old_id);
    RAISE EXCEPTION 'Подразделение с номером % не найдено', old_id USING ERRCODE = 'no_data_found';
  END IF;
END
$$;

DROP FUNCTION IF EXISTS fp_departments_d(integer);
DROP FUNCTION IF EXISTS fp_departments_d(integer, text, text, text);
CREATE FUNCTION fp_departments_d(old_id integer,
    old_name text DEFAULT NULL, old_head text DEFAULT NULL, old_phone text DEFAULT NULL)
  RETURNS TABLE ("ID" integer, "NAME" text, "HEAD" text, "PHONE" text)
  LANGUAGE plpgsql
AS $$
BEGIN
  PERFORM sf_access_check(302, 3);
  BEGIN
    RETURN QUERY DELETE FROM departments AS x WHERE x.id = old_id AND sf_row_unchanged(to_jsonb(x), jsonb_build_object('name', old_name, 'head', old_head, 'phone', old_phone)) RETURNING x.id, x.name, x.head, x.phone;
  EXCEPTION WHEN foreign_key_violation THEN
    RAISE EXCEPTION 'В подразделении % есть сотрудники: сначала переведите их', old_id
      USING ERRCODE = 'foreign_key_violation';
  END;
  IF NOT FOUND THEN
    PERFORM sf_refuse_if_present('departments', 'id', old_id);
    RAISE EXCEPTION 'Подразделение с номером % не найдено', old_id USING ERRCODE = 'no_data_found';
  END IF;
END
$$;

------------------------------------------------------------------------------------------------
-- "сотрудники": сотрудники.
DROP FUNCTION IF EXISTS fp_employees(text, text);
CREATE FUNCTION fp_employees(filter text, ord text)
  RETURNS TABLE ("ID" integer, "FULLNAME" text, "POST" text, "DEPTID" integer, "EMAIL" text, "PHONE" text, "SALARY" double precision)
  LANGUAGE plpgsql
  STABLE
  SECURITY INVOKER
AS $$
DECLARE
  q text := 'SELECT r.id, r.fullname, r.post, r.deptid, r.email, r.phone, r.salary'
            ' FROM (SELECT e.*, (SELECT d.name FROM public.departments d WHERE d.id = e.deptid) AS deptname'
            '         FROM public.employees e) AS r';
  -- The department's column sorts by the name it shows.
  order_by text := sf_order_clause(ord, ARRAY['id', 'fullname', 'post', 'deptid', 'email', 'phone', 'salary',
                                              'deptname']);
BEGIN
  IF coalesce(btrim(filter), '') <> '' THEN
    q := q || E' WHERE (\n' || sf_filter_checked(filter) || E'\n)';
  END IF;
  q := q || ' ORDER BY ' || concat_ws(', ', order_by, 'r.id');
  RETURN QUERY EXECUTE q;
END
$$;

DROP FUNCTION IF EXISTS fp_employees_i(integer, text, text, integer, text, text, double precision);
CREATE FUNCTION fp_employees_i(new_id integer, new_fullname text, new_post text, new_deptid integer, new_email text, new_phone text, new_salary double precision)
  RETURNS TABLE ("ID" integer, "FULLNAME" text, "POST" text, "DEPTID" integer, "EMAIL" text, "PHONE" text, "SALARY" double precision)
  LANGUAGE plpgsql
AS $$
BEGIN
  PERFORM sf_access_check(301, 4);
  IF coalesce(btrim(new_fullname), '') = '' THEN
    RAISE EXCEPTION 'Не задано: Фамилия, имя, отчество' USING ERRCODE = 'not_null_violation';
  END IF;
  IF new_id IS NULL THEN
    SELECT s."VALUE" INTO new_id FROM sf_counter(7) s;
  ELSE
    PERFORM sf_counter_issued(7, new_id);
  END IF;
  BEGIN
    RETURN QUERY INSERT INTO employees AS x (id, fullname, post, deptid, email, phone, salary) VALUES (new_id, btrim(new_fullname), coalesce(new_post, ''), new_deptid, coalesce(new_email, ''), coalesce(new_phone, ''), new_salary)
                 RETURNING x.id, x.fullname, x.post, x.deptid, x.email, x.phone, x.salary;
  EXCEPTION
    WHEN unique_violation THEN
      RAISE EXCEPTION 'Сотрудник с номером % уже есть', new_id USING ERRCODE = 'unique_violation';
    WHEN foreign_key_violation THEN
      RAISE EXCEPTION 'Нет записи % в справочнике «подразделения»', new_deptid USING ERRCODE = 'foreign_key_violation';
  END;
END
$$;

DROP FUNCTION IF EXISTS fp_employees_u(integer, integer, text, text, integer, text, text, double precision);
DROP FUNCTION IF EXISTS fp_employees_u(integer, integer, text, text, integer, text, text, double precision, text, text, integer, text, text, double precision);
CREATE FUNCTION fp_employees_u(old_id integer, new_id integer, new_fullname text, new_post text, new_deptid integer, new_email text, new_phone text, new_salary double precision,
    old_fullname text DEFAULT NULL, old_post text DEFAULT NULL, old_deptid integer DEFAULT NULL, old_email text DEFAULT NULL, old_phone text DEFAULT NULL, old_salary double precision DEFAULT NULL)
  RETURNS TABLE ("ID" integer, "FULLNAME" text, "POST" text, "DEPTID" integer, "EMAIL" text, "PHONE" text, "SALARY" double precision)
  LANGUAGE plpgsql
AS $$
BEGIN
  PERFORM sf_counter_issued(7, new_id, old_id);
  PERFORM sf_access_check(301, 2);
  IF coalesce(btrim(new_fullname), '') = '' THEN
    RAISE EXCEPTION 'Не задано: Фамилия, имя, отчество' USING ERRCODE = 'not_null_violation';
  END IF;
  BEGIN
    RETURN QUERY UPDATE employees AS x SET id = coalesce(new_id, old_id), fullname = btrim(new_fullname), post = coalesce(new_post, ''), deptid = new_deptid, email = coalesce(new_email, ''), phone = coalesce(new_phone, ''), salary = new_salary
                  WHERE x.id = old_id AND sf_row_unchanged(to_jsonb(x), jsonb_build_object('fullname', old_fullname, 'post', old_post, 'deptid', old_deptid, 'email', old_email, 'phone', old_phone, 'salary', old_salary)) RETURNING x.id, x.fullname, x.post, x.deptid, x.email, x.phone, x.salary;
  EXCEPTION
    WHEN unique_violation THEN
      RAISE EXCEPTION 'Сотрудник с номером % уже есть', new_id USING ERRCODE = 'unique_violation';
    WHEN foreign_key_violation THEN
      RAISE EXCEPTION 'Запись % используется или ссылается на отсутствующую', old_id
        USING ERRCODE = 'foreign_key_violation';
  END;
  IF NOT FOUND THEN
    PERFORM sf_refuse_if_present('employees', 'id', old_id);
    RAISE EXCEPTION 'Сотрудник с номером % не найден', old_id USING ERRCODE = 'no_data_found';
  END IF;
END
$$;

DROP FUNCTION IF EXISTS fp_employees_d(integer);
DROP FUNCTION IF EXISTS fp_employees_d(integer, text, text, integer, text, text, double precision);
CREATE FUNCTION fp_employees_d(old_id integer,
    old_fullname text DEFAULT NULL, old_post text DEFAULT NULL, old_deptid integer DEFAULT NULL, old_email text DEFAULT NULL, old_phone text DEFAULT NULL, old_salary double precision DEFAULT NULL)
  RETURNS TABLE ("ID" integer, "FULLNAME" text, "POST" text, "DEPTID" integer, "EMAIL" text, "PHONE" text, "SALARY" double precision)
  LANGUAGE plpgsql
AS $$
BEGIN
  PERFORM sf_access_check(301, 3);
  BEGIN
    RETURN QUERY DELETE FROM employees AS x WHERE x.id = old_id AND sf_row_unchanged(to_jsonb(x), jsonb_build_object('fullname', old_fullname, 'post', old_post, 'deptid', old_deptid, 'email', old_email, 'phone', old_phone, 'salary', old_salary)) RETURNING x.id, x.fullname, x.post, x.deptid, x.email, x.phone, x.salary;
  EXCEPTION WHEN foreign_key_violation THEN
    RAISE EXCEPTION 'Запись % используется: сначала удалите ссылки на неё', old_id
      USING ERRCODE = 'foreign_key_violation';
  END;
  IF NOT FOUND THEN
    PERFORM sf_refuse_if_present('employees', 'id', old_id);
    RAISE EXCEPTION 'Сотрудник с номером % не найден', old_id USING ERRCODE = 'no_data_found';
  END IF;
END
$$;

------------------------------------------------------------------------------------------------
-- "виды_документов": виды документов.
DROP FUNCTION IF EXISTS fp_doctypes(text, text);
CREATE FUNCTION fp_doctypes(filter text, ord text)
  RETURNS TABLE ("ID" integer, "NAME" text, "PREFIX" text)
  LANGUAGE plpgsql
  STABLE
  SECURITY INVOKER
AS $$
DECLARE
  q text := 'SELECT r.id, r.name, r.prefix FROM (SELECT * FROM public.doctypes) AS r';
  order_by text := sf_order_clause(ord, ARRAY['id', 'name', 'prefix']);
BEGIN
  IF coalesce(btrim(filter), '') <> '' THEN
    q := q || E' WHERE (\n' || sf_filter_checked(filter) || E'\n)';
  END IF;
  q := q || ' ORDER BY ' || concat_ws(', ', order_by, 'r.id');
  RETURN QUERY EXECUTE q;
END
$$;

DROP FUNCTION IF EXISTS fp_doctypes_i(integer, text, text);
CREATE FUNCTION fp_doctypes_i(new_id integer, new_name text, new_prefix text)
  RETURNS TABLE ("ID" integer, "NAME" text, "PREFIX" text)
  LANGUAGE plpgsql
AS $$
BEGIN
  PERFORM sf_admin_check('изменять справочник «Виды документов»');
  IF coalesce(btrim(new_name), '') = '' THEN
    RAISE EXCEPTION 'Не задано: Вид документа' USING ERRCODE = 'not_null_violation';
  END IF;
  IF new_id IS NULL THEN
    SELECT s."VALUE" INTO new_id FROM sf_counter(8) s;
  ELSE
    PERFORM sf_counter_issued(8, new_id);
  END IF;
  BEGIN
    RETURN QUERY INSERT INTO doctypes AS x (id, name, prefix) VALUES (new_id, btrim(new_name), coalesce(new_prefix, ''))
                 RETURNING x.id, x.name, x.prefix;
    -- Its registration numbers, made with the kind: the first registrations of a new kind never
    -- wait for each other.
    PERFORM sf_regnum_floor(new_id);
  EXCEPTION
    WHEN unique_violation THEN
      RAISE EXCEPTION 'Вид документа с номером % уже есть', new_id USING ERRCODE = 'unique_violation';
  END;
END
$$;

DROP FUNCTION IF EXISTS fp_doctypes_u(integer, integer, text, text);
DROP FUNCTION IF EXISTS fp_doctypes_u(integer, integer, text, text, text, text);
CREATE FUNCTION fp_doctypes_u(old_id integer, new_id integer, new_name text, new_prefix text,
    old_name text DEFAULT NULL, old_prefix text DEFAULT NULL)
  RETURNS TABLE ("ID" integer, "NAME" text, "PREFIX" text)
  LANGUAGE plpgsql
AS $$
BEGIN
  PERFORM sf_counter_issued(8, new_id, old_id);
  PERFORM sf_admin_check('изменять справочник «Виды документов»');
  IF coalesce(btrim(new_name), '') = '' THEN
    RAISE EXCEPTION 'Не задано: Вид документа' USING ERRCODE = 'not_null_violation';
  END IF;
  BEGIN
    RETURN QUERY UPDATE doctypes AS x SET id = coalesce(new_id, old_id), name = btrim(new_name), prefix = coalesce(new_prefix, '')
                  WHERE x.id = old_id AND sf_row_unchanged(to_jsonb(x), jsonb_build_object('name', old_name, 'prefix', old_prefix)) RETURNING x.id, x.name, x.prefix;
  EXCEPTION
    WHEN unique_violation THEN
      RAISE EXCEPTION 'Вид документа с номером % уже есть', new_id USING ERRCODE = 'unique_violation';
    WHEN foreign_key_violation THEN
      RAISE EXCEPTION 'Запись % используется или ссылается на отсутствующую', old_id
        USING ERRCODE = 'foreign_key_violation';
  END;
  IF NOT FOUND THEN
    PERFORM sf_refuse_if_present('doctypes', 'id', old_id);
    RAISE EXCEPTION 'Вид документа с номером % не найден', old_id USING ERRCODE = 'no_data_found';
  END IF;
  -- A renumbered kind takes its registration numbers along (none is given again), made here with
  -- the kind, never inside a registration.
  IF new_id IS DISTINCT FROM old_id AND new_id IS NOT NULL THEN
    IF to_regclass('public.regnum_' || old_id) IS NOT NULL AND to_regclass('public.regnum_' || new_id) IS NULL THEN
      EXECUTE format('ALTER SEQUENCE public.%I RENAME TO %I', 'regnum_' || old_id, 'regnum_' || new_id);
    END IF;
    PERFORM sf_regnum_floor(new_id);
  END IF;
END
$$;

DROP FUNCTION IF EXISTS fp_doctypes_d(integer);
DROP FUNCTION IF EXISTS fp_doctypes_d(integer, text, text);
CREATE FUNCTION fp_doctypes_d(old_id integer,
    old_name text DEFAULT NULL, old_prefix text DEFAULT NULL)
  RETURNS TABLE ("ID" integer, "NAME" text, "PREFIX" text)
  LANGUAGE plpgsql
AS $$
BEGIN
  PERFORM sf_admin_check('изменять справочник «Виды документов»');
  BEGIN
    RETURN QUERY DELETE FROM doctypes AS x WHERE x.id = old_id AND sf_row_unchanged(to_jsonb(x), jsonb_build_object('name', old_name, 'prefix', old_prefix)) RETURNING x.id, x.name, x.prefix;
  EXCEPTION WHEN foreign_key_violation THEN
    RAISE EXCEPTION 'Запись % используется: сначала удалите ссылки на неё', old_id
      USING ERRCODE = 'foreign_key_violation';
  END;
  IF NOT FOUND THEN
    PERFORM sf_refuse_if_present('doctypes', 'id', old_id);
    RAISE EXCEPTION 'Вид документа с номером % не найден', old_id USING ERRCODE = 'no_data_found';
  END IF;
END
$$;

------------------------------------------------------------------------------------------------
-- "состояния": состояния.
DROP FUNCTION IF EXISTS fp_states(text, text);
CREATE FUNCTION fp_states(filter text, ord text)
  RETURNS TABLE ("ID" integer, "NAME" text, "DEADLINE" integer)
  LANGUAGE plpgsql
  STABLE
  SECURITY INVOKER
AS $$
DECLARE
  q text := 'SELECT r.id, r.name, r.deadline FROM (SELECT * FROM public.states) AS r';
  order_by text := sf_order_clause(ord, ARRAY['id', 'name', 'deadline']);
BEGIN
  IF coalesce(btrim(filter), '') <> '' THEN
    q := q || E' WHERE (\n' || sf_filter_checked(filter) || E'\n)';
  END IF;
  q := q || ' ORDER BY ' || concat_ws(', ', order_by, 'r.id');
  RETURN QUERY EXECUTE q;
END
$$;

DROP FUNCTION IF EXISTS fp_states_i(integer, text, integer);
CREATE FUNCTION fp_states_i(new_id integer, new_name text, new_deadline integer)
  RETURNS TABLE ("ID" integer, "NAME" text, "DEADLINE" integer)
  LANGUAGE plpgsql
AS $$
BEGIN
  PERFORM sf_admin_check('изменять справочник «Состояния»');
  IF coalesce(btrim(new_name), '') = '' THEN
    RAISE EXCEPTION 'Не задано: Состояние' USING ERRCODE = 'not_null_violation';
  END IF;
  IF new_id IS NULL THEN
    SELECT s."VALUE" INTO new_id FROM sf_counter(9) s;
  ELSE
    PERFORM sf_counter_issued(9, new_id);
  END IF;
  BEGIN
    RETURN QUERY INSERT INTO states AS x (id, name, deadline) VALUES (new_id, btrim(new_name), new_deadline)
                 RETURNING x.id, x.name, x.deadline;
  EXCEPTION
    WHEN unique_violation THEN
      RAISE EXCEPTION 'Состояние с номером % уже есть', new_id USING ERRCODE = 'unique_violation';
  END;
END
$$;

DROP FUNCTION IF EXISTS fp_states_u(integer, integer, text, integer);
DROP FUNCTION IF EXISTS fp_states_u(integer, integer, text, integer, text, integer);
CREATE FUNCTION fp_states_u(old_id integer, new_id integer, new_name text, new_deadline integer,
    old_name text DEFAULT NULL, old_deadline integer DEFAULT NULL)
  RETURNS TABLE ("ID" integer, "NAME" text, "DEADLINE" integer)
  LANGUAGE plpgsql
AS $$
BEGIN
  PERFORM sf_counter_issued(9, new_id, old_id);
  PERFORM sf_admin_check('изменять справочник «Состояния»');
  IF coalesce(btrim(new_name), '') = '' THEN
    RAISE EXCEPTION 'Не задано: Состояние' USING ERRCODE = 'not_null_violation';
  END IF;
  BEGIN
    RETURN QUERY UPDATE states AS x SET id = coalesce(new_id, old_id), name = btrim(new_name), deadline = new_deadline
                  WHERE x.id = old_id AND sf_row_unchanged(to_jsonb(x), jsonb_build_object('name', old_name, 'deadline', old_deadline)) RETURNING x.id, x.name, x.deadline;
  EXCEPTION
    WHEN unique_violation THEN
      RAISE EXCEPTION 'Состояние с номером % уже есть', new_id USING ERRCODE = 'unique_violation';
    WHEN foreign_key_violation THEN
      RAISE EXCEPTION 'Запись % используется или ссылается на отсутствующую', old_id
        USING ERRCODE = 'foreign_key_violation';
  END;
  IF NOT FOUND THEN
    PERFORM sf_refuse_if_present('states', 'id', old_id);
    RAISE EXCEPTION 'Состояние с номером % не найдено', old_id USING ERRCODE = 'no_data_found';
  END IF;
END
$$;

DROP FUNCTION IF EXISTS fp_states_d(integer);
DROP FUNCTION IF EXISTS fp_states_d(integer, text, integer);
CREATE FUNCTION fp_states_d(old_id integer,
    old_name text DEFAULT NULL, old_deadline integer DEFAULT NULL)
  RETURNS TABLE ("ID" integer, "NAME" text, "DEADLINE" integer)
  LANGUAGE plpgsql
AS $$
BEGIN
  PERFORM sf_admin_check('изменять справочник «Состояния»');
  BEGIN
    RETURN QUERY DELETE FROM states AS x WHERE x.id = old_id AND sf_row_unchanged(to_jsonb(x), jsonb_build_object('name', old_name, 'deadline', old_deadline)) RETURNING x.id, x.name, x.deadline;
  EXCEPTION WHEN foreign_key_violation THEN
    RAISE EXCEPTION 'Состояние % используется в событиях: сначала удалите их', old_id
      USING ERRCODE = 'foreign_key_violation';
  END;
  IF NOT FOUND THEN
    PERFORM sf_refuse_if_present('states', 'id', old_id);
    RAISE EXCEPTION 'Состояние с номером % не найдено', old_id USING ERRCODE = 'no_data_found';
  END IF;
END
$$;

------------------------------------------------------------------------------------------------
-- "события": события.
DROP FUNCTION IF EXISTS fp_events(text, text);
CREATE FUNCTION fp_events(filter text, ord text)
  RETURNS TABLE ("ID" integer, "NAME" text, "STATEID" integer)
  LANGUAGE plpgsql
  STABLE
  SECURITY INVOKER
AS $$
DECLARE
  q text := 'SELECT r.id, r.name, r.stateid'
            ' FROM (SELECT e.*, (SELECT s.name FROM public.states s WHERE s.id = e.stateid) AS statename'
            '         FROM public.events e) AS r';
  -- The new state's column sorts by the name it shows.
  order_by text := sf_order_clause(ord, ARRAY['id', 'name', 'stateid', 'statename']);
BEGIN
  IF coalesce(btrim(filter), '') <> '' THEN
    q := q || E' WHERE (\n' || sf_filter_checked(filter) || E'\n)';
  END IF;
  q := q || ' ORDER BY ' || concat_ws(', ', order_by, 'r.id');
  RETURN QUERY EXECUTE q;
END
$$;

DROP FUNCTION IF EXISTS fp_events_i(integer, text, integer);
CREATE FUNCTION fp_events_i(new_id integer, new_name text, new_stateid integer)
  RETURNS TABLE ("ID" integer, "NAME" text, "STATEID" integer)
  LANGUAGE plpgsql
AS $$
BEGIN
  PERFORM sf_admin_check('изменять справочник «События»');
  IF coalesce(btrim(new_name), '') = '' THEN
    RAISE EXCEPTION 'Не задано: Событие' USING ERRCODE = 'not_null_violation';
  END IF;
  IF new_id IS NULL THEN
    SELECT s."VALUE" INTO new_id FROM sf_counter(10) s;
  ELSE
    PERFORM sf_counter_issued(10, new_id);
  END IF;
  BEGIN
    RETURN QUERY INSERT INTO events AS x (id, name, stateid) VALUES (new_id, btrim(new_name), new_stateid)
                 RETURNING x.id, x.name, x.stateid;
  EXCEPTION
    WHEN unique_violation THEN
      RAISE EXCEPTION 'Событие с номером % уже есть', new_id USING ERRCODE = 'unique_violation';
    WHEN foreign_key_violation THEN
      RAISE EXCEPTION 'Нет записи % в справочнике «состояния»', new_stateid USING ERRCODE = 'foreign_key_violation';
  END;
END
$$;

DROP FUNCTION IF EXISTS fp_events_u(integer, integer, text, integer);
DROP FUNCTION IF EXISTS fp_events_u(integer, integer, text, integer, text, integer);
CREATE FUNCTION fp_events_u(old_id integer, new_id integer, new_name text, new_stateid integer,
    old_name text DEFAULT NULL, old_stateid integer DEFAULT NULL)
  RETURNS TABLE ("ID" integer, "NAME" text, "STATEID" integer)
  LANGUAGE plpgsql
AS $$
BEGIN
  PERFORM sf_counter_issued(10, new_id, old_id);
  PERFORM sf_admin_check('изменять справочник «События»');
  IF coalesce(btrim(new_name), '') = '' THEN
    RAISE EXCEPTION 'Не задано: Событие' USING ERRCODE = 'not_null_violation';
  END IF;
  BEGIN
    RETURN QUERY UPDATE events AS x SET id = coalesce(new_id, old_id), name = btrim(new_name), stateid = new_stateid
                  WHERE x.id = old_id AND sf_row_unchanged(to_jsonb(x), jsonb_build_object('name', old_name, 'stateid', old_stateid)) RETURNING x.id, x.name, x.stateid;
  EXCEPTION
    WHEN unique_violation THEN
      RAISE EXCEPTION 'Событие с номером % уже есть', new_id USING ERRCODE = 'unique_violation';
    WHEN foreign_key_violation THEN
      RAISE EXCEPTION 'Запись % используется или ссылается на отсутствующую', old_id
        USING ERRCODE = 'foreign_key_violation';
  END;
  IF NOT FOUND THEN
    PERFORM sf_refuse_if_present('events', 'id', old_id);
    RAISE EXCEPTION 'Событие с номером % не найдено', old_id USING ERRCODE = 'no_data_found';
  END IF;
END
$$;

DROP FUNCTION IF EXISTS fp_events_d(integer);
DROP FUNCTION IF EXISTS fp_events_d(integer, text, integer);
CREATE FUNCTION fp_events_d(old_id integer,
    old_name text DEFAULT NULL, old_stateid integer DEFAULT NULL)
  RETURNS TABLE ("ID" integer, "NAME" text, "STATEID" integer)
  LANGUAGE plpgsql
AS $$
BEGIN
  PERFORM sf_admin_check('изменять справочник «События»');
  BEGIN
    RETURN QUERY DELETE FROM events AS x WHERE x.id = old_id AND sf_row_unchanged(to_jsonb(x), jsonb_build_object('name', old_name, 'stateid', old_stateid)) RETURNING x.id, x.name, x.stateid;
  EXCEPTION WHEN foreign_key_violation THEN
    RAISE EXCEPTION 'Запись % используется: сначала удалите ссылки на неё', old_id
      USING ERRCODE = 'foreign_key_violation';
  END;
  IF NOT FOUND THEN
    PERFORM sf_refuse_if_present('events', 'id', old_id);
    RAISE EXCEPTION 'Событие с номером % не найдено', old_id USING ERRCODE = 'no_data_found';
  END IF;
END
$$;

INSERT INTO departments (id, name, head, phone) VALUES
  (1, 'Администрация', 'Орлов Виктор Павлович', '+7 495 100-00-01'),
  (2, 'Бухгалтерия', 'Зайцева Ирина Львовна', '+7 495 100-00-02'),
  (3, 'Отдел продаж', 'Медведев Павел Ильич', '+7 495 100-00-03'),
  (4, 'Склад', 'Волков Степан Игоревич', '+7 495 100-00-04'),
  (5, 'Юридический отдел', 'Белова Елена Андреевна', '+7 495 100-00-05')
ON CONFLICT (id) DO NOTHING;

INSERT INTO employees (id, fullname, post, deptid, email, phone, salary) VALUES
  (1, 'Орлов Виктор Павлович', 'Генеральный директор', 1, 'orlov@demo.local', '+7 495 200-01-00', 250000),
  (2, 'Соболева Ксения Олеговна', 'Секретарь', 1, 'soboleva@demo.local', '+7 495 200-02-07', 60000.5),
  (3, 'Громов Артём Сергеевич', 'Заместитель директора', 1, 'gromov@demo.local', '+7 495 200-03-14', 180000),
  (4, 'Зайцева Ирина Львовна', 'Главный бухгалтер', 2, 'zayceva@demo.local', '+7 495 200-04-21', 150000.75),
  (5, 'Киселёва Дарья Ивановна', 'Бухгалтер', 2, 'kiseleva@demo.local', '+7 495 200-05-28', 85000.25),
  (6, 'Фомин Олег Петрович', 'Бухгалтер', 2, 'fomin@demo.local', '+7 495 200-06-35', 82500),
  (7, 'Титова Вера Николаевна', 'Кассир', 2, 'titova@demo.local', '+7 495 200-07-42', 55000),
  (8, 'Медведев Павел Ильич', 'Начальник отдела', 3, 'medvedev@demo.local', '+7 495 200-08-49', 160000),
  (9, 'Ершов Илья Андреевич', 'Менеджер', 3, 'ershov@demo.local', '+7 495 200-09-56', 95000.4),
  (10, 'Лаптева Нина Юрьевна', 'Менеджер', 3, 'lapteva@demo.local', '+7 495 200-10-63', 93000.6),
  (11, 'Кудрявцев Роман Олегович', 'Менеджер', 3, 'kudryavcev@demo.local', '+7 495 200-11-70', 91000),
  (12, 'Жукова Алина Сергеевна', 'Менеджер', 3, 'zhukova@demo.local', '+7 495 200-12-77', 90000),
  (13, 'Морозов Глеб Викторович', 'Стажёр', 3, 'morozov@demo.local', '+7 495 200-13-84', 45000.333),
  (14, 'Волков Степан Игоревич', 'Заведующий складом', 4, 'volkov@demo.local', '+7 495 200-14-91', 120000),
  (15, 'Карпов Денис Алексеевич', 'Кладовщик', 4, 'karpov@demo.local', '+7 495 200-15-98', 65000),
  (16, 'Семенов Юрий Борисович', 'Кладовщик', 4, 'semenov@demo.local', '+7 495 200-16-05', 64000),
  (17, 'Пахомов Антон Ильич', 'Грузчик', 4, 'pahomov@demo.local', '+7 495 200-17-12', 50000),
  (18, 'Рыбаков Иван Семёнович', 'Водитель', 4, 'rybakov@demo.local', '+7 495 200-18-19', 58000.9),
  (19, 'Белова Елена Андреевна', 'Начальник отдела', 5, 'belova@demo.local', '+7 495 200-19-26', 170000),
  (20, 'Гусев Максим Олегович', 'Юрист', 5, 'gusev@demo.local', '+7 495 200-20-33', 110000),
  (21, 'Тарасова Мария Павловна', 'Юрист', 5, 'tarasova@demo.local', '+7 495 200-21-40', 108000.1),
  (22, 'Щербаков Лев Романович', 'Помощник юриста', 5, 'scherbakov@demo.local', '+7 495 200-22-47', 70000),
  (23, 'Ёжикова Полина Артёмовна', 'Делопроизводитель', 1, 'ezhikova@demo.local', '+7 495 200-23-54', 52000),
  (24, 'Агеев Никита Денисович', 'Системный администратор', 1, 'ageev@demo.local', '+7 495 200-24-61', 125000.45),
  (25, 'Дьячкова Ольга Фёдоровна', 'Экономист', 2, 'dyachkova@demo.local', '+7 495 200-25-68', 99000)
ON CONFLICT (id) DO NOTHING;

INSERT INTO doctypes (id, name, prefix) VALUES
  (1, 'Входящее письмо', 'ВХ-'),
  (2, 'Исходящее письмо', 'ИСХ-'),
  (3, 'Приказ', 'ПР-'),
  (4, 'Договор', 'ДГ-')
ON CONFLICT (id) DO NOTHING;

INSERT INTO states (id, name, deadline) VALUES
  (1, 'Зарегистрирован', 1),
  (2, 'На рассмотрении', 3),
  (3, 'На исполнении', 10),
  (4, 'Исполнен', NULL),
  (5, 'Отклонён', NULL)
ON CONFLICT (id) DO NOTHING;

INSERT INTO events (id, name, stateid) VALUES
  (1, 'Принять к рассмотрению', 2),
  (2, 'Направить на исполнение', 3),
  (3, 'Исполнено', 4),
  (4, 'Отклонить', 5),
  (5, 'Вернуть на доработку', 2)
ON CONFLICT (id) DO NOTHING;

-- Counters 6 to 10 number new rows of the books, 11 new node parameters; each starts after its
-- sample rows.
DO $$
BEGIN
  PERFORM sf_counter_floor(c.id, c.v)
    FROM (VALUES (6, 5), (7, 25), (8, 4), (9, 5), (10, 5), (11, 13)) c(id, v);
END $$;

-- Twenty further counterparties (21 to 40), so the lists scroll. The last "ООО" client by name
-- stays a buyer (kind 1), as the data layer's end-to-end test of the clients reads it.
INSERT INTO clients (id, name, code, kindid) VALUES
  (21, 'ООО «Полярный круг»', 'ПОЛ-021', 1),
  (22, 'АО «Речной порт»', 'РЕЧ-022', 2),
  (23, 'ИП Васильев Пётр Ильич', 'ВАС-023', 1),
  (24, 'ООО «Зелёный лист»', 'ЗЕЛ-024', 3),
  (25, 'ЗАО «Медный всадник»', 'ЗМЕ-025', 2),
  (26, 'ООО «Старый мельник»', 'СТА-026', 1),
  (27, 'Фролова Татьяна Ивановна', 'ФРО-027', 4),
  (28, 'ООО «Светлый путь»', 'СВЕ-028', 3),
  (29, 'АО «Тульские пряники»', 'ТУЛ-029', 2),
  (30, 'ИП Григорьев Олег Юрьевич', 'ГРИ-030', 1),
  (31, 'ООО «Морской бриз»', 'МОР-031', 3),
  (32, 'ПАО «Камский кабель»', 'ПКА-032', 2),
  (33, 'ООО «Гранит»', 'ГРА-033', 1),
  (34, 'Антонова Вера Петровна', 'АНТ-034', 4),
  (35, 'ООО «Южный ветер»', 'ЮЖН-035', 1),
  (36, 'АО «Ладога»', 'ЛАД-036', 2),
  (37, 'ИП Комаров Семён Львович', 'КОМ-037', 1),
  (38, 'ООО «Весна»', 'ВЕС-038', 1),
  (39, 'ООО «Байкал-Сервис»', 'БАЙ-039', 3),
  (40, 'ЗАО «Алтайский мёд»', 'ЗАЛ-040', 2)
ON CONFLICT (id) DO NOTHING;

UPDATE clients AS c
   SET adate = date '2023-06-01' + (c.id - 20) * 11,
       isvip = c.id IN (22, 32)
 WHERE c.id BETWEEN 21 AND 40 AND c.adate IS NULL;
DO $$
BEGIN
  PERFORM sf_counter_floor(0, 40);
END $$;

------------------------------------------------------------------------------------------------
-- The books in the company's tree under its "Справочники" (110), after the counterparties and the
-- kinds, and the document kinds under theirs. A database loaded before keeps them under the
-- dictionary tree's own "Справочники" (2): they move; a book placed elsewhere since stays there.
INSERT INTO items (id, name, typeid, imageindex, selectedindex, textstyle) VALUES
  (301, 'Сотрудники',       6, 4, 4, 0),
  (302, 'Подразделения',    6, 4, 4, 0),
  (303, 'Виды документов',  6, 4, 4, 0),
  (304, 'Состояния',        6, 4, 4, 0),
  (305, 'События',          6, 4, 4, 0),
  (311, 'Входящее письмо',  7, 5, 5, 0),
  (312, 'Исходящее письмо', 7, 5, 5, 0),
  (313, 'Приказ',           7, 5, 5, 0),
  (314, 'Договор',          7, 5, 5, 0)
ON CONFLICT (id) DO NOTHING;

DELETE FROM nodes WHERE parentid = 2 AND itemid BETWEEN 301 AND 305;
INSERT INTO nodes (parentid, itemid, ord)
SELECT 110, b.itemid, b.ord FROM (VALUES (301, 11), (302, 12), (303, 13), (304, 14), (305, 15)) AS b(itemid, ord)
 WHERE NOT EXISTS (SELECT 1 FROM nodes n WHERE n.itemid = b.itemid);
INSERT INTO nodes (parentid, itemid, ord) VALUES
  (303, 311, 1), (303, 312, 2), (303, 313, 3), (303, 314, 4)
ON CONFLICT (parentid, itemid) DO NOTHING;

-- The default parameters of a node: one row each, ROOTID the key the stored-value routines read.
CREATE TABLE IF NOT EXISTS nodeparams (
  baseid   integer PRIMARY KEY,
  itemid   integer NOT NULL REFERENCES items (id) ON DELETE CASCADE,
  rootid   text NOT NULL CHECK (btrim(rootid) <> ''),
  caption  text NOT NULL DEFAULT '',
  vstring  text,
  vinteger integer,
  vdate    date,
  ref_name text,
  UNIQUE (itemid, rootid)
);

INSERT INTO nodeparams (baseid, itemid, rootid, caption, vstring, vinteger, vdate, ref_name) VALUES
  (1,  311, 'СРОК_ИСПОЛНЕНИЯ', 'Срок исполнения, дней', NULL,       10,   NULL,         NULL),
  (2,  311, 'ШАБЛОН_НОМЕРА',   'Шаблон номера',         'ВХ-{N}',   NULL, NULL,         NULL),
  (3,  311, 'ОТВЕТСТВЕННЫЙ',   'Ответственный',         NULL,       NULL, NULL,         'Соболева Ксения Олеговна'),
  (4,  312, 'СРОК_ИСПОЛНЕНИЯ', 'Срок исполнения, дней', NULL,       5,    NULL,         NULL),
  (5,  312, 'ШАБЛОН_НОМЕРА',   'Шаблон номера',         'ИСХ-{N}',  NULL, NULL,         NULL),
  (6,  312, 'ОТВЕТСТВЕННЫЙ',   'Ответственный',         NULL,       NULL, NULL,         'Ёжикова Полина Артёмовна'),
  (7,  313, 'СРОК_ИСПОЛНЕНИЯ', 'Срок исполнения, дней', NULL,       3,    NULL,         NULL),
  (8,  313, 'ШАБЛОН_НОМЕРА',   'Шаблон номера',         'ПР-{N}',   NULL, NULL,         NULL),
  (9,  313, 'ОТВЕТСТВЕННЫЙ',   'Ответственный',         NULL,       NULL, NULL,         'Громов Артём Сергеевич'),
  (10, 314, 'СРОК_ИСПОЛНЕНИЯ', 'Срок исполнения, дней', NULL,       30,   NULL,         NULL),
  (11, 314, 'ШАБЛОН_НОМЕРА',   'Шаблон номера',         'ДГ-{N}/{Y}', NULL, NULL,       NULL),
  (12, 314, 'ОТВЕТСТВЕННЫЙ',   'Ответственный',         NULL,       NULL, NULL,         'Гусев Максим Олегович'),
  (13, 314, 'ДЕЙСТВУЕТ_С',     'Действует с',           NULL,       NULL, '2024-01-01', NULL)
ON CONFLICT (baseid) DO NOTHING;

-- "дерево_параметры" (":ID, NULL, :FILTER, :ORDER"): the parameters of the node ident.
DROP FUNCTION IF EXISTS fp_tree_params(integer, integer, text, text);
CREATE FUNCTION fp_tree_params(ident integer, unused integer, filter text, ord text)
  RETURNS TABLE ("BASEID" integer, "ITEMID" integer, "ROOTID" text, "NAME" text, "VSTRING" text,
                 "VINTEGER" integer, "VDATE" date, "REF_NAME" text)
  LANGUAGE plpgsql
  STABLE
  SECURITY INVOKER
AS $$
DECLARE
  -- The caption is the list's NAME: sorted and searched under that name too.
  q text := 'SELECT r.baseid, r.itemid, r.rootid, r.caption, r.vstring, r.vinteger, r.vdate, r.ref_name'
            ' FROM (SELECT p.*, p.caption AS name FROM public.nodeparams p WHERE p.itemid = $1) AS r';
  order_by text := sf_order_clause(ord, ARRAY['baseid', 'itemid', 'rootid', 'caption', 'name', 'vstring', 'vinteger',
                                              'vdate', 'ref_name']);
BEGIN
  IF coalesce(btrim(filter), '') <> '' THEN
    q := q || E' WHERE (\n' || sf_filter_checked(filter) || E'\n)';
  END IF;
  q := q || ' ORDER BY ' || concat_ws(', ', order_by, 'r.baseid');
  RETURN QUERY EXECUTE q USING ident;
END
$$;

-- The books only administrators write ("Виды документов", "Состояния", "События": 303-305) hold
-- what lies under them in the tree, through any of its places or a shortcut's base: a kind's
-- parameters (its deadline, number template, responsible) are the book's, refused to anyone else
-- with the book's own message, whatever rights entries say.
CREATE OR REPLACE FUNCTION sf_admin_books_check(p_item integer)
  RETURNS void
  LANGUAGE plpgsql
  STABLE
AS $$
DECLARE
  book integer;
BEGIN
  WITH RECURSIVE up(id) AS (
    SELECT p_item
    UNION
    SELECT s.id FROM up, LATERAL (SELECT i.baseid FROM public.items i WHERE i.id = up.id AND i.baseid IS NOT NULL
                                  UNION ALL
                                  SELECT n.parentid FROM public.nodes n WHERE n.itemid = up.id) AS s(id))
  SELECT min(up.id) INTO book FROM up WHERE up.id IN (303, 304, 305);
  IF book IS NOT NULL THEN
    PERFORM sf_admin_check(format('изменять справочник «%s»',
      CASE book WHEN 303 THEN 'Виды документов' WHEN 304 THEN 'Состояния' ELSE 'События' END));
  END IF;
END
$$;

-- Insert: "EXEC FP_TREE_PARAMS_I :1, :2, :3, :4, :5, :6, :7, :8" (no BASEID: the next of counter
-- 11); a node holds a key once.
DROP FUNCTION IF EXISTS fp_tree_params_i(integer, integer, text, text, text, integer, date, text);
CREATE FUNCTION fp_tree_params_i(new_baseid integer, new_itemid integer, new_rootid text, new_caption text,
                                 new_vstring text, new_vinteger integer, new_vdate date, new_ref_name text)
  RETURNS TABLE ("BASEID" integer, "ITEMID" integer, "ROOTID" text, "NAME" text, "VSTRING" text,
                 "VINTEGER" integer, "VDATE" date, "REF_NAME" text)
  LANGUAGE plpgsql
AS $$
BEGIN
  PERFORM sf_admin_books_check(new_itemid);
  PERFORM sf_access_check(new_itemid, 4);
  IF coalesce(btrim(new_rootid), '') = '' THEN
    RAISE EXCEPTION 'Не задан ключ параметра' USING ERRCODE = 'not_null_violation';
  END IF;
  IF new_baseid IS NULL THEN
    SELECT s."VALUE" INTO new_baseid FROM sf_counter(11) s;
  ELSE
    PERFORM sf_counter_issued(11, new_baseid);
  END IF;
  BEGIN
    RETURN QUERY INSERT INTO nodeparams AS p (baseid, itemid, rootid, caption, vstring, vinteger, vdate, ref_name)
                 VALUES (new_baseid, new_itemid, btrim(new_rootid), coalesce(new_caption, ''), new_vstring,
                         new_vinteger, new_vdate, new_ref_name)
              RETURNING p.baseid, p.itemid, p.rootid, p.caption, p.vstring, p.vinteger, p.vdate, p.ref_name;
  EXCEPTION
    WHEN unique_violation THEN
      RAISE EXCEPTION 'Параметр % уже есть у узла %', new_rootid, new_itemid USING ERRCODE = 'unique_violation';
    WHEN foreign_key_violation THEN
      RAISE EXCEPTION 'Нет узла %', new_itemid USING ERRCODE = 'foreign_key_violation';
  END;
END
$$;

-- Modify: "EXEC FP_TREE_PARAMS_U :-1, :5, :6, :7, :8, :-5, :-6, :-7, :-8": only the values change,
-- and only while they are still the ones the caller read.
DROP FUNCTION IF EXISTS fp_tree_params_u(integer, text, integer, date, text);
DROP FUNCTION IF EXISTS fp_tree_params_u(integer, text, integer, date, text, text, integer, date, text);
CREATE FUNCTION fp_tree_params_u(old_baseid integer, new_vstring text, new_vinteger integer,
                                 new_vdate date, new_ref_name text, old_vstring text DEFAULT NULL,
                                 old_vinteger integer DEFAULT NULL, old_vdate date DEFAULT NULL,
                                 old_ref_name text DEFAULT NULL)
  RETURNS TABLE ("BASEID" integer, "ITEMID" integer, "ROOTID" text, "NAME" text, "VSTRING" text,
                 "VINTEGER" integer, "VDATE" date, "REF_NAME" text)
  LANGUAGE plpgsql
AS $$
BEGIN
  PERFORM sf_admin_books_check((SELECT p.itemid FROM nodeparams p WHERE p.baseid = old_baseid));
  PERFORM sf_access_check((SELECT p.itemid FROM nodeparams p WHERE p.baseid = old_baseid), 2);
  RETURN QUERY UPDATE nodeparams AS p
                  SET vstring = new_vstring, vinteger = new_vinteger, vdate = new_vdate,
                      ref_name = new_ref_name
                WHERE p.baseid = old_baseid
                  AND sf_row_unchanged(to_jsonb(p), jsonb_build_object('vstring', old_vstring,
                        'vinteger', old_vinteger, 'vdate', old_vdate, 'ref_name', old_ref_name))
            RETURNING p.baseid, p.itemid, p.rootid, p.caption, p.vstring, p.vinteger, p.vdate, p.ref_name;
  IF NOT FOUND THEN
    PERFORM sf_refuse_if_present('nodeparams', 'baseid', old_baseid);
    RAISE EXCEPTION 'Параметр % не найден', old_baseid USING ERRCODE = 'no_data_found';
  END IF;
END
$$;

-- Delete: "EXEC FP_TREE_PARAMS_D :-1, :-5, :-6, :-7, :-8": only while the values are still the ones
-- the caller read.
DROP FUNCTION IF EXISTS fp_tree_params_d(integer);
DROP FUNCTION IF EXISTS fp_tree_params_d(integer, text, integer, date, text);
CREATE FUNCTION fp_tree_params_d(old_baseid integer, old_vstring text DEFAULT NULL,
                                 old_vinteger integer DEFAULT NULL, old_vdate date DEFAULT NULL,
                                 old_ref_name text DEFAULT NULL)
  RETURNS TABLE ("BASEID" integer, "ITEMID" integer, "ROOTID" text, "NAME" text, "VSTRING" text,
                 "VINTEGER" integer, "VDATE" date, "REF_NAME" text)
  LANGUAGE plpgsql
AS $$
BEGIN
  PERFORM sf_admin_books_check((SELECT p.itemid FROM nodeparams p WHERE p.baseid = old_baseid));
  PERFORM sf_access_check((SELECT p.itemid FROM nodeparams p WHERE p.baseid = old_baseid), 3);
  RETURN QUERY DELETE FROM nodeparams AS p
                WHERE p.baseid = old_baseid
                  AND sf_row_unchanged(to_jsonb(p), jsonb_build_object('vstring', old_vstring,
                        'vinteger', old_vinteger, 'vdate', old_vdate, 'ref_name', old_ref_name))
            RETURNING p.baseid, p.itemid, p.rootid, p.caption, p.vstring, p.vinteger, p.vdate, p.ref_name;
  IF NOT FOUND THEN
    PERFORM sf_refuse_if_present('nodeparams', 'baseid', old_baseid);
    RAISE EXCEPTION 'Параметр % не найден', old_baseid USING ERRCODE = 'no_data_found';
  END IF;
END
$$;

-- "фп_ссылки" (":BASEID, null, :FILTER, :ORDER"): the items that hold the object (its places
-- in the tree), each with its own folder; TreeEnabled 1 when the item can be opened in the tree
-- (it has a folder of its own).
DROP FUNCTION IF EXISTS fp_refs(integer, integer, text, text);
CREATE FUNCTION fp_refs(baseid integer, unused integer, filter text, ord text)
  RETURNS TABLE ("ID" integer, "PARENTID" integer, "NAME" text, "TreeEnabled" integer)
  LANGUAGE plpgsql
  STABLE
  SECURITY INVOKER
AS $$
DECLARE
  q text := 'SELECT r.id, r.parentid, r.name, r.treeenabled FROM ('
            'SELECT i.id, (SELECT min(u.parentid) FROM public.nodes u WHERE u.itemid = i.id) AS parentid,'
            ' i.name, (EXISTS (SELECT 1 FROM public.nodes u WHERE u.itemid = i.id))::integer AS treeenabled'
            ' FROM public.nodes n JOIN public.items i ON i.id = n.parentid WHERE n.itemid = $1) AS r';
  order_by text := sf_order_clause(ord, ARRAY['id', 'parentid', 'name', 'treeenabled']);
BEGIN
  IF coalesce(btrim(filter), '') <> '' THEN
    q := q || E' WHERE (\n' || sf_filter_checked(filter) || E'\n)';
  END IF;
  q := q || ' ORDER BY ' || concat_ws(', ', order_by, 'r.id');
  RETURN QUERY EXECUTE q USING baseid;
END
$$;

------------------------------------------------------------------------------------------------
-- The dictionary rows of this file, rewritten on every load.
DELETE FROM lists WHERE "ROOTID" IN ('подразделения', 'сотрудники', 'виды_документов', 'состояния', 'события', 'дерево_параметры', 'фп_ссылки');
INSERT INTO lists ("ROOTID", "NAME", "COMPONENTNAME", "ALIASID", "TABLENAME", "TTLALIASES",
                   "PRIMARYFIELDS", "INSERTSQL", "MODIFYSQL", "DELETESQL")
VALUES
  ('подразделения', 'Подразделения', 'DepartmentsList', 'QOR', 'FP_DEPARTMENTS :FILTER, :ORDER', 'ORD=(NAME)', 'ID',
   'EXEC FP_DEPARTMENTS_I :1, :2, :3, :4', 'EXEC FP_DEPARTMENTS_U :-1, :1, :2, :3, :4, :-2, :-3, :-4', 'EXEC FP_DEPARTMENTS_D :-1, :-2, :-3, :-4'),
  ('сотрудники', 'Сотрудники', 'EmployeesList', 'QOR', 'FP_EMPLOYEES :FILTER, :ORDER', 'ORD=(FULLNAME)', 'ID',
   'EXEC FP_EMPLOYEES_I :1, :2, :3, :4, :5, :6, :7', 'EXEC FP_EMPLOYEES_U :-1, :1, :2, :3, :4, :5, :6, :7, :-2, :-3, :-4, :-5, :-6, :-7', 'EXEC FP_EMPLOYEES_D :-1, :-2, :-3, :-4, :-5, :-6, :-7'),
  ('виды_документов', 'Виды документов', 'DocTypesList', 'QOR', 'FP_DOCTYPES :FILTER, :ORDER', 'ORD=(NAME)', 'ID',
   'EXEC FP_DOCTYPES_I :1, :2, :3', 'EXEC FP_DOCTYPES_U :-1, :1, :2, :3, :-2, :-3', 'EXEC FP_DOCTYPES_D :-1, :-2, :-3'),
  ('состояния', 'Состояния', 'StatesList', 'QOR', 'FP_STATES :FILTER, :ORDER', 'ORD=(NAME)', 'ID',
   'EXEC FP_STATES_I :1, :2, :3', 'EXEC FP_STATES_U :-1, :1, :2, :3, :-2, :-3', 'EXEC FP_STATES_D :-1, :-2, :-3'),
  ('события', 'События', 'EventsList', 'QOR', 'FP_EVENTS :FILTER, :ORDER', 'ORD=(NAME)', 'ID',
   'EXEC FP_EVENTS_I :1, :2, :3', 'EXEC FP_EVENTS_U :-1, :1, :2, :3, :-2, :-3', 'EXEC FP_EVENTS_D :-1, :-2, :-3'),
  ('дерево_параметры', 'Параметры узла', 'TreeParamsList', 'QOR', 'FP_TREE_PARAMS :ID, NULL, :FILTER, :ORDER', '', 'BASEID',
   'EXEC FP_TREE_PARAMS_I :1, :2, :3, :4, :5, :6, :7, :8', 'EXEC FP_TREE_PARAMS_U :-1, :5, :6, :7, :8, :-5, :-6, :-7, :-8', 'EXEC FP_TREE_PARAMS_D :-1, :-5, :-6, :-7, :-8'),
  ('фп_ссылки', 'Ссылки на объект', 'RefsList', 'QOR', 'FP_REFS :BASEID, null, :FILTER, :ORDER', 'ORD=(NAME)', 'ID',
   '', '', '');

INSERT INTO listfld ("ROOTID", "FIELDNAME", "INDEX", "TAG", "NAME", "DISPLAYWIDTH", "VISIBLE",
                     "SEARCH", "REQUIRED", "CUSTOMFIELD", "PARAMNAME", "LINKLISTID", "LOOKUPKEYFIELDS",
                     "SELFFIELDNAME", "HINT", "DISPLAYFORMAT", "EDITFORMAT")
VALUES
  ('подразделения', 'ID', 0, 1, 'Номер', 6, true, false, false, true, 'COUNTER6', '', '', '', '', '', ''),
  ('подразделения', 'NAME', 1, 2, 'Подразделение', 30, true, true, true, false, '', '', '', '', 'Название подразделения', '', ''),
  ('подразделения', 'HEAD', 2, 3, 'Руководитель', 30, true, true, false, false, '', '', '', '', '', '', ''),
  ('подразделения', 'PHONE', 3, 4, 'Телефон', 14, true, false, false, false, '', '', '', '', '', '', ''),
  ('сотрудники', 'ID', 0, 1, 'Номер', 6, true, false, false, true, 'COUNTER7', '', '', '', '', '', ''),
  ('сотрудники', 'FULLNAME', 1, 2, 'Фамилия, имя, отчество', 36, true, true, true, false, '', '', '', '', '', '', ''),
  ('сотрудники', 'POST', 2, 3, 'Должность', 24, true, true, false, false, '', '', '', '', '', '', ''),
  ('сотрудники', 'DEPTID', 3, 4, 'Подразделение (номер)', 6, false, false, true, false, '', 'подразделения', 'ID', '', '', '', ''),
  ('сотрудники', 'DEPTNAME', 4, 0, 'Подразделение', 24, true, false, false, false, '', '', '', 'DEPTID.NAME', '', '', ''),
  ('сотрудники', 'EMAIL', 5, 5, 'Почта', 24, true, true, false, false, '', '', '', '', 'Адрес электронной почты', '', ''),
  ('сотрудники', 'PHONE', 6, 6, 'Телефон', 14, true, true, false, false, '', '', '', '', '', '', ''),
  ('сотрудники', 'SALARY', 7, 7, 'Оклад', 12, true, true, false, false, '', '', '', '', 'Оклад в рублях', '#,##0.00', ''),
  ('виды_документов', 'ID', 0, 1, 'Номер', 6, true, false, false, true, 'COUNTER8', '', '', '', '', '', ''),
  ('виды_документов', 'NAME', 1, 2, 'Вид документа', 30, true, true, true, false, '', '', '', '', '', '', ''),
  ('виды_документов', 'PREFIX', 2, 3, 'Префикс номера', 10, true, true, false, false, '', '', '', '', 'Начало номера документа этого вида', '', ''),
  ('состояния', 'ID', 0, 1, 'Номер', 6, true, false, false, true, 'COUNTER9', '', '', '', '', '', ''),
  ('состояния', 'NAME', 1, 2, 'Состояние', 30, true, true, true, false, '', '', '', '', '', '', ''),
  ('состояния', 'DEADLINE', 2, 3, 'Срок, дней', 8, true, true, false, false, '', '', '', '', 'Срок пребывания в состоянии, дней', '', ''),
  ('события', 'ID', 0, 1, 'Номер', 6, true, false, false, true, 'COUNTER10', '', '', '', '', '', ''),
  ('события', 'NAME', 1, 2, 'Событие', 30, true, true, true, false, '', '', '', '', 'Ответ по ходу работы с документом', '', ''),
  ('события', 'STATEID', 2, 3, 'Новое состояние (номер)', 6, false, false, false, false, '', 'состояния', 'ID', '', '', '', ''),
  ('события', 'STATENAME', 3, 0, 'Новое состояние', 24, true, false, false, false, '', '', '', 'STATEID.NAME', '', '', '');

-- The employees' titles: "Сотрудник" over the number, the name, the post and the department, "Связь" over the mail and the
-- phone, and right after them the upper level "Сведения~'о сотруднике" over both.
UPDATE listfld SET "INDEX" = "INDEX" + 1 WHERE "ROOTID" = 'сотрудники' AND "INDEX" >= 5;
UPDATE listfld SET "INDEX" = "INDEX" + 1 WHERE "ROOTID" = 'сотрудники' AND "INDEX" >= 8;
UPDATE listfld SET "INDEX" = "INDEX" + 1 WHERE "ROOTID" = 'сотрудники' AND "INDEX" >= 9;
INSERT INTO listfld ("ROOTID", "FIELDNAME", "INDEX", "TAG", "NAME", "DISPLAYWIDTH", "VISIBLE")
VALUES
  ('сотрудники', '-1C', 5, 0, 'Сотрудник', 0, true),
  ('сотрудники', '-2C', 8, 0, 'Связь', 0, true),
  ('сотрудники', '-3C', 9, 0, 'Сведения~''о сотруднике', 0, true);

INSERT INTO listfld ("ROOTID", "FIELDNAME", "INDEX", "TAG", "NAME", "DISPLAYWIDTH", "VISIBLE",
                     "SEARCH", "CUSTOMFIELD", "DISPLAYFORMAT", "EDITFORMAT")
VALUES
  ('дерево_параметры', 'BASEID',   0, 1, 'Номер',         6,  false, false, true,  '', ''),
  ('дерево_параметры', 'ITEMID',   1, 2, 'Узел',          6,  false, false, false, '', ''),
  ('дерево_параметры', 'ROOTID',   2, 3, 'Ключ',         18,  true,  true,  false, '', ''),
  ('дерево_параметры', 'NAME',     3, 4, 'Параметр',     24,  true,  true,  false, '', ''),
  ('дерево_параметры', 'VSTRING',  4, 5, 'Строка',       20,  true,  false, false, '', ''),
  ('дерево_параметры', 'VINTEGER', 5, 6, 'Число',         8,  true,  false, false, '', ''),
  ('дерево_параметры', 'VDATE',    6, 7, 'Дата',         10,  true,  false, false, 'dd.mm.yyyy', ''),
  ('дерево_параметры', 'REF_NAME', 7, 8, 'Ссылка',       24,  true,  false, false, '', ''),
  ('фп_ссылки',        'ID',       0, 1, 'Номер',         6,  true,  false, true,  '', ''),
  ('фп_ссылки',        'PARENTID', 1, 2, 'Папка',         6,  false, false, false, '', ''),
  ('фп_ссылки',        'NAME',     2, 3, 'Ссылается',    36,  true,  true,  false, '', ''),
  ('фп_ссылки',        'TreeEnabled', 3, 4, 'В дереве',   6,  false, false, false, '', '');

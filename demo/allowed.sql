-- What a program role may run in the demo's database, each with its reason: the routines that are
-- neither STABLE nor IMMUTABLE (they write, lock, store, notify, log or change a setting), the
-- languages, and the parameters a role may keep as his own default (ALTER ROLE ... SET).
--
-- Read by the cluster's superuser (close_cluster in scripts/pg-common.sh: EXECUTE and USAGE are
-- taken from PUBLIC on whatever this list does not keep, the database's owner keeps them) and by
-- the load (sql/99-allowed.sql: kept in the table "allowlist"; a program role's own defaults that
-- are not kept here are cleared, and a routine still open to him that is not named is warned of).
-- tests/demo/allowlist_test.sh fails on an executable routine or usable language not named here.
--
-- Needs no naming, since no statement can call it: a routine that takes an "internal" argument or
-- returns a trigger or a handler; a language that is not trusted (only a superuser writes in
-- it); a definer procedure of the demo's own, each of which belongs to a class the rights test
-- knows (tests/sql/demorights_pg_test.cpp).
--
-- kind: routine (schema.name, every overload), language, setting (accepted as a role's default).
SET client_min_messages = warning;
DROP TABLE IF EXISTS pg_temp.allowed;
CREATE TEMPORARY TABLE allowed (kind text NOT NULL, name text NOT NULL, reason text NOT NULL,
                                PRIMARY KEY (kind, name));
INSERT INTO pg_temp.allowed (kind, name, reason) VALUES
  ('routine', 'pg_catalog.nextval', 'the sequence''s own rights decide (USAGE, UPDATE); program roles hold none'),
  ('routine', 'pg_catalog.currval', 'the sequence''s own rights decide; reads the session''s own value'),
  ('routine', 'pg_catalog.lastval', 'reads the session''s own last value'),
  ('routine', 'pg_catalog.setval', 'the sequence''s own UPDATE right decides; program roles hold none'),
  ('routine', 'pg_catalog.set_config', 'does what SET does, which no right governs; a role''s own defaults are kept by the settings below'),
  ('routine', 'pg_catalog.current_query', 'reads the session''s own statement'),
  ('routine', 'pg_catalog.clock_timestamp', 'reads the clock'),
  ('routine', 'pg_catalog.timeofday', 'reads the clock'),
  ('routine', 'pg_catalog.random', 'a random number: writes nothing'),
  ('routine', 'pg_catalog.setseed', 'seeds the session''s own random numbers'),
  ('routine', 'pg_catalog.gen_random_uuid', 'a random number: writes nothing'),
  ('routine', 'pg_catalog.pg_sleep', 'holds only its own session, which the statement time-out ends'),
  ('routine', 'pg_catalog.pg_sleep_for', 'holds only its own session, which the statement time-out ends'),
  ('routine', 'pg_catalog.pg_sleep_until', 'holds only its own session, which the statement time-out ends'),
  ('routine', 'pg_catalog.pg_cancel_backend', 'checks its caller: his own sessions only (the same role, or pg_signal_backend)'),
  ('routine', 'pg_catalog.pg_terminate_backend', 'checks its caller: his own sessions only (the same role, or pg_signal_backend)'),
  ('routine', 'pg_catalog.pg_stat_clear_snapshot', 'the session''s own statistics snapshot'),
  ('routine', 'pg_catalog.pg_stat_force_next_flush', 'the session''s own statistics'),
  ('routine', 'pg_catalog.pg_stat_get_recovery_prefetch', 'reads the server''s statistics'),
  ('routine', 'pg_catalog.pg_stat_get_xact_blocks_fetched', 'reads the transaction''s own statistics'),
  ('routine', 'pg_catalog.pg_stat_get_xact_blocks_hit', 'reads the transaction''s own statistics'),
  ('routine', 'pg_catalog.pg_stat_get_xact_function_calls', 'reads the transaction''s own statistics'),
  ('routine', 'pg_catalog.pg_stat_get_xact_function_self_time', 'reads the transaction''s own statistics'),
  ('routine', 'pg_catalog.pg_stat_get_xact_function_total_time', 'reads the transaction''s own statistics'),
  ('routine', 'pg_catalog.pg_stat_get_xact_numscans', 'reads the transaction''s own statistics'),
  ('routine', 'pg_catalog.pg_stat_get_xact_tuples_deleted', 'reads the transaction''s own statistics'),
  ('routine', 'pg_catalog.pg_stat_get_xact_tuples_fetched', 'reads the transaction''s own statistics'),
  ('routine', 'pg_catalog.pg_stat_get_xact_tuples_hot_updated', 'reads the transaction''s own statistics'),
  ('routine', 'pg_catalog.pg_stat_get_xact_tuples_inserted', 'reads the transaction''s own statistics'),
  ('routine', 'pg_catalog.pg_stat_get_xact_tuples_returned', 'reads the transaction''s own statistics'),
  ('routine', 'pg_catalog.pg_stat_get_xact_tuples_updated', 'reads the transaction''s own statistics'),
  ('routine', 'pg_catalog.pg_blocking_pids', 'reads the lock table'),
  ('routine', 'pg_catalog.pg_safe_snapshot_blocking_pids', 'reads the lock table'),
  ('routine', 'pg_catalog.pg_isolation_test_session_is_blocked', 'reads the lock table'),
  ('routine', 'pg_catalog.pg_lock_status', 'reads the lock table (pg_locks)'),
  ('routine', 'pg_catalog.pg_notification_queue_usage', 'reads the notification queue''s fill'),
  ('routine', 'pg_catalog.pg_prepared_xact', 'reads the prepared transactions (pg_prepared_xacts)'),
  ('routine', 'pg_catalog.pg_last_committed_xact', 'reads the server''s state'),
  ('routine', 'pg_catalog.pg_xact_commit_timestamp', 'reads the server''s state'),
  ('routine', 'pg_catalog.pg_xact_commit_timestamp_origin', 'reads the server''s state'),
  ('routine', 'pg_catalog.pg_xact_status', 'reads the server''s state'),
  ('routine', 'pg_catalog.txid_status', 'reads the server''s state'),
  ('routine', 'pg_catalog.pg_get_multixact_members', 'reads the server''s state'),
  ('routine', 'pg_catalog.pg_control_checkpoint', 'reads the server''s state'),
  ('routine', 'pg_catalog.pg_control_init', 'reads the server''s state'),
  ('routine', 'pg_catalog.pg_control_recovery', 'reads the server''s state'),
  ('routine', 'pg_catalog.pg_control_system', 'reads the server''s state'),
  ('routine', 'pg_catalog.pg_current_wal_flush_lsn', 'reads the server''s state'),
  ('routine', 'pg_catalog.pg_current_wal_insert_lsn', 'reads the server''s state'),
  ('routine', 'pg_catalog.pg_current_wal_lsn', 'reads the server''s state'),
  ('routine', 'pg_catalog.pg_last_wal_receive_lsn', 'reads the server''s state'),
  ('routine', 'pg_catalog.pg_last_wal_replay_lsn', 'reads the server''s state'),
  ('routine', 'pg_catalog.pg_last_xact_replay_timestamp', 'reads the server''s state'),
  ('routine', 'pg_catalog.pg_is_in_recovery', 'reads the server''s state'),
  ('routine', 'pg_catalog.pg_is_wal_replay_paused', 'reads the server''s state'),
  ('routine', 'pg_catalog.pg_get_wal_replay_pause_state', 'reads the server''s state'),
  ('routine', 'pg_catalog.pg_get_wal_resource_managers', 'reads the server''s state'),
  ('routine', 'pg_catalog.pg_jit_available', 'reads the server''s state'),
  ('routine', 'pg_catalog.pg_collation_actual_version', 'reads the system''s collation version'),
  ('routine', 'pg_catalog.pg_database_collation_actual_version', 'reads the system''s collation version'),
  ('routine', 'pg_catalog.pg_database_size', 'reads a size (CONNECT on the database decides)'),
  ('routine', 'pg_catalog.pg_tablespace_size', 'reads a size'),
  ('routine', 'pg_catalog.pg_relation_size', 'reads a size'),
  ('routine', 'pg_catalog.pg_table_size', 'reads a size'),
  ('routine', 'pg_catalog.pg_indexes_size', 'reads a size'),
  ('routine', 'pg_catalog.pg_total_relation_size', 'reads a size'),
  ('routine', 'pg_catalog.pg_partition_ancestors', 'reads the catalog'),
  ('routine', 'pg_catalog.pg_partition_tree', 'reads the catalog'),
  ('routine', 'pg_catalog.pg_sequence_last_value', 'reads a sequence (its own SELECT or USAGE right decides)'),
  ('routine', 'public.gen_random_bytes', 'pgcrypto: random bytes, writes nothing'),
  ('routine', 'public.gen_random_uuid', 'pgcrypto: a random number, writes nothing'),
  ('routine', 'public.gen_salt', 'pgcrypto: a random salt, writes nothing'),
  ('routine', 'public.pgp_pub_encrypt', 'pgcrypto: a cipher with a random key, writes nothing'),
  ('routine', 'public.pgp_pub_encrypt_bytea', 'pgcrypto: a cipher with a random key, writes nothing'),
  ('routine', 'public.pgp_sym_encrypt', 'pgcrypto: a cipher with a random key, writes nothing'),
  ('routine', 'public.pgp_sym_encrypt_bytea', 'pgcrypto: a cipher with a random key, writes nothing'),
  -- plpgsql is not kept: a DO block needs it, and a program role runs none (RAISE LOG wrote
  -- without bound to the server's log).
  ('language', 'sql', 'a program role has no schema to create in (no CREATE on public, no TEMPORARY on the database), so he makes no function in it; DO takes none'),
  ('setting', 'DateStyle', 'how dates are shown to his own sessions'),
  ('setting', 'IntervalStyle', 'how intervals are shown to his own sessions'),
  ('setting', 'TimeZone', 'his own sessions'' time zone'),
  ('setting', 'application_name', 'the name his sessions show'),
  ('setting', 'extra_float_digits', 'how numbers are shown to his own sessions'),
  ('setting', 'statement_timeout', 'the load''s own: a minute in the demo''s database, set again by every load (a role''s other value is cleared)'),
  ('setting', 'temp_file_limit', 'the load''s own: 64 MB of temporary files a session (a WITH HOLD cursor''s rows among them), which only the owner, let by the superuser, sets');

-- Whether a routine needs an entry it lacks: it is neither STABLE nor IMMUTABLE, a statement can
-- call it (no "internal" argument, no trigger or handler returned), it is no definer procedure of
-- the database's owner, and the list does not name it.
DROP FUNCTION IF EXISTS pg_temp.unlisted_routine(oid);
CREATE FUNCTION pg_temp.unlisted_routine(f oid) RETURNS boolean LANGUAGE sql STABLE AS $$
  SELECT p.provolatile = 'v'
     AND p.prorettype NOT IN ('trigger'::regtype, 'event_trigger'::regtype, 'language_handler'::regtype,
                              'fdw_handler'::regtype, 'index_am_handler'::regtype, 'table_am_handler'::regtype,
                              'tsm_handler'::regtype)
     AND NOT 'internal'::regtype = ANY (p.proargtypes)
     AND NOT (p.prosecdef AND p.proowner = (SELECT d.datdba FROM pg_database d WHERE d.datname = current_database()))
     AND NOT EXISTS (SELECT 1 FROM pg_temp.allowed a WHERE a.kind = 'routine' AND a.name = n.nspname || '.' || p.proname)
    FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
   WHERE p.oid = f
$$;
-- Whether a language needs an entry it lacks: a trusted one the list does not name.
DROP FUNCTION IF EXISTS pg_temp.unlisted_language(oid);
CREATE FUNCTION pg_temp.unlisted_language(l oid) RETURNS boolean LANGUAGE sql STABLE AS $$
  SELECT x.lanpltrusted AND NOT EXISTS (SELECT 1 FROM pg_temp.allowed a WHERE a.kind = 'language' AND a.name = x.lanname)
    FROM pg_language x WHERE x.oid = l
$$;

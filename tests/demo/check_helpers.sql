-- The assertion helpers of the demo checks, read by each check script inside its transaction.

CREATE FUNCTION pg_temp.check(ok boolean, what text) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  IF ok IS NOT TRUE THEN
    RAISE EXCEPTION 'check failed: %', what;
  END IF;
END $$;

-- Runs stmt and demands that it fails with the given SQLSTATE (and, when given, a message
-- containing msg); nothing it did survives.
CREATE FUNCTION pg_temp.expect_error(stmt text, state text, msg text DEFAULT NULL)
RETURNS void LANGUAGE plpgsql AS $$
DECLARE
  got_state text;
  got_msg text;
BEGIN
  BEGIN
    EXECUTE stmt;
  EXCEPTION WHEN OTHERS THEN
    got_state := SQLSTATE;
    got_msg := SQLERRM;
  END;
  IF got_state IS NULL THEN
    RAISE EXCEPTION 'check failed: no error from %', stmt;
  END IF;
  IF got_state <> state OR (msg IS NOT NULL AND position(msg IN got_msg) = 0) THEN
    RAISE EXCEPTION 'check failed: % gave % "%", expected % "%"', stmt, got_state, got_msg,
      state, coalesce(msg, '');
  END IF;
END $$;

-- Runs stmt and demands that it fails with a message containing msg, whatever its SQLSTATE.
CREATE FUNCTION pg_temp.expect_message(stmt text, msg text) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
  got text;
BEGIN
  BEGIN
    EXECUTE stmt;
  EXCEPTION WHEN OTHERS THEN
    got := SQLERRM;
  END;
  IF got IS NULL OR position(msg IN got) = 0 THEN
    RAISE EXCEPTION 'check failed: % gave "%", expected "%"', stmt, coalesce(got, 'no error'), msg;
  END IF;
END $$;

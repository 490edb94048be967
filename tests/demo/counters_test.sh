#!/usr/bin/env bash
# Counters and registration numbers on the test cluster (QOR_PG_*), through real logins: petrov
# draws from every counter he may and registers a document, then leaves his transaction open and
# idle; kwt draws from every counter at once and registers a document of the same kind, sokolova
# adds a client, and none of it waits. Who may draw which counter; a document's registration number is
# drawn, never repeated after a delete, and unique per kind on the server.
# Skipped (77) without a cluster.
set -uo pipefail
psql=$1
source "$(dirname "$0")/check_lib.sh"

# A statement that waits more than five seconds for a lock is stopped: nothing here may wait for
# the other session.
export PGOPTIONS="-c lock_timeout=5s"

docs=()
work_dir=""
cleanup() {
  local d
  [ -n "$work_dir" ] && rm -rf "$work_dir"
  for d in "${docs[@]}"; do owner "SELECT fp_card_document_d($d)" >/dev/null; done
  owner "DELETE FROM clients WHERE name LIKE 'Проба счётчиков%'; DELETE FROM orders WHERE num = 'x' AND note = '';
         DELETE FROM countries WHERE name = 'Проба счётчиков'; DELETE FROM regions WHERE name = 'Проба счётчиков';
         DELETE FROM departments WHERE name = 'Проба счётчиков';
         DELETE FROM access_rights WHERE uid = 9131; DELETE FROM users WHERE \"ID\" = 9131" >/dev/null
  owner "DROP ROLE IF EXISTS cn_denied" >/dev/null
}
cleanup
work_dir=$(mktemp -d)
trap cleanup EXIT
expect "the user made" "$(owner "INSERT INTO users (\"ID\", \"UNAME\", \"UPASS\", \"FULLNAME\") VALUES
  (9131, 'cn_denied', crypt('cn_denied', gen_salt('bf', 4)), 'Проба Без прав');
  INSERT INTO access_rights (uid, nodeid, formid, typeid, granted, denied, child)
  SELECT 9131, n.id, 0, 4, false, true, true FROM (VALUES (100), (1)) n(id)")" ""

# --- petrov draws from every counter he may, all at once, and registers an incoming document, then
# sits idle with his transaction open, as the program does with manual saving and an Insert left
# unsaved (or as anyone may with psql).
coproc HOLDER {
  PGPASSWORD=petrov "$psql" -X -q -tA -w -h "$QOR_PG_HOST" -p "$QOR_PG_PORT" -U petrov -d "$QOR_PG_DATABASE" 2>&1
}
echo "BEGIN; SELECT count(*) FROM unnest(ARRAY[0, 1, 2, 3, 4, 5, 6, 7, 11]) g, sf_counter(g);
      SELECT d FROM fp_card_document_i(1, 'Проба счётчиков: первый', NULL) d;" >&"${HOLDER[1]}"
read -r -t 60 held <&"${HOLDER[0]}"
expect "the holder's draws" "$held" 9
read -r -t 60 held_doc <&"${HOLDER[0]}"
[[ $held_doc =~ ^[0-9]+$ ]] || fail "the holder's registration: $held_doc"
expect "the holder's transaction is open" "$(owner "SELECT count(*) > 0 FROM pg_locks l JOIN pg_stat_activity a
  USING (pid) WHERE a.usename = 'petrov' AND l.locktype = 'transactionid'")" t

# --- Meanwhile kwt draws from every counter a program user may and registers an incoming document,
# sokolova adds a client. Nothing waits.
out=$(as kwt "SELECT string_agg(g::text, ',') FROM unnest(ARRAY[0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]) g, sf_counter(g)")
expect "kwt draws from every counter" "$out" "0,1,2,3,4,5,6,7,8,9,10,11"
doc=$(as kwt "SELECT d FROM fp_card_document_i(1, 'Проба счётчиков: второй', NULL) d")
[[ $doc =~ ^[0-9]+$ ]] || fail "kwt's registration: $doc"
[[ $doc =~ ^[0-9]+$ ]] && docs+=("$doc")
out=$(as sokolova "SELECT \"NAME\" FROM fp_clients_i(NULL, 'Проба счётчиков: клиент', '', 1)")
expect "sokolova adds a client" "$out" "Проба счётчиков: клиент"
echo "COMMIT;" >&"${HOLDER[1]}"
exec {HOLDER[1]}>&-
wait "$HOLDER_PID" 2>/dev/null
[[ $held_doc =~ ^[0-9]+$ ]] && docs+=("$held_doc")
expect "two numbers for two registrations" \
  "$(owner "SELECT count(DISTINCT rootid) FROM documents WHERE id IN (${held_doc:-0}, ${doc:-0})")" 2

# --- Who draws which counter: each only from the counters of the writers he may use.
while IFS='|' read -r who counter refusal; do
  expect_in "$who draws counter $counter" "$(as "$who" "SELECT * FROM sf_counter($counter)")" "$refusal"
done <<'CASES'
petrov|8|Недостаточно прав: брать номера видов документов, состояний и событий может только администратор
petrov|60|Недостаточно прав: номера счётчика 60 выдают только процедуры сервера
kwt|63|Недостаточно прав: номера счётчика 63 выдают только процедуры сервера
petrov|64|Недостаточно прав: номера счётчика 64 выдают только процедуры сервера
cn_denied|1|Недостаточно прав: операция «Создание» над объектом
cn_denied|2|Недостаточно прав: операция «Создание» над объектом
cn_denied|5|Недостаточно прав: операция «Создание» над объектом
cn_denied|7|Недостаточно прав: операция «Создание» над объектом
CASES
expect_in "the sequence itself" "$(as petrov "SELECT nextval('counter_60')")" "permission denied for sequence counter_60"
expect_in "a kind's numbers" "$(as petrov "SELECT nextval('regnum_1')")" "permission denied for sequence regnum_1"
for helper in "sf_counter_draw(60)" "sf_regnum_draw(1)" "sf_counter_floor(0, 1000000)" "sf_regnum_floor(1)" "sf_next(60)"; do
  expect_in "the helper $helper" "$(as petrov "SELECT $helper")" "permission denied for function ${helper%%(*}"
done

# --- A number a user gives a new row himself (or a row he renumbers) is one the counter handed out:
# a number ahead of it would make the next user's draw collide.
ahead=$(( $(owner "SELECT \"VALUE\" FROM counters WHERE \"ID\" = 0") + 5 ))
expect_in "a client numbered ahead of the counter" \
  "$(as petrov "SELECT * FROM fp_clients_i($ahead, 'Проба счётчиков: вперёд', '', 1)")" \
  "Недостаточно прав: номер $ahead счётчик 0 ещё не выдавал"
expect_in "a client renumbered ahead of it" \
  "$(as petrov "SELECT u.* FROM clients c, fp_clients_u(c.id, $ahead, c.name, c.code, c.kindid) u
               WHERE c.name = 'Проба счётчиков: клиент'")" \
  "Недостаточно прав: номер $ahead счётчик 0 ещё не выдавал"
expect_in "an order numbered ahead of its counter" \
  "$(as petrov "SELECT * FROM fp_orders_i((SELECT \"VALUE\" + 3 FROM counters WHERE \"ID\" = 1), 1, 'x', NULL, NULL, 0, '')")" \
  "счётчик 1 ещё не выдавал"
expect "nothing numbered ahead" "$(owner "SELECT count(*) FROM clients WHERE id >= $ahead")" 0
# A row that bears such a number already (the owner's) keeps it when a user edits it.
owner "INSERT INTO clients (id, name, code, kindid) VALUES ($ahead + 100, 'Проба счётчиков: владельца', '', 1)" >/dev/null
expect "a user edits a row numbered ahead" "$(as petrov "SELECT \"ID\" FROM fp_clients_u($ahead + 100, $ahead + 100,
  'Проба счётчиков: правка', '', 1)")" "$((ahead + 100))"

# --- A drawn number is the drawer's: petrov draws a client's and an order's number (the program
# draws when the row is made and stores it when he saves); sokolova, who reads the counters and
# may create both, stores no row under them first, nor renumbers her own client to one; petrov's
# save then goes through. A number the counter handed to nobody now is refused alike.
mine=$(as petrov "SELECT \"VALUE\" FROM sf_counter(0)")
order_no=$(as petrov "SELECT \"VALUE\" FROM sf_counter(1)")
expect "the counters view shows petrov's draw at once" "$(as sokolova "SELECT \"VALUE\" >= $mine FROM counters WHERE \"ID\" = 0")" t
expect_in "sokolova stores a client under petrov's number" \
  "$(as sokolova "SELECT * FROM fp_clients_i($mine, 'Проба счётчиков: чужой номер', '', 1)")" \
  "Недостаточно прав: номер $mine счётчика 0 выдан не вам"
expect_in "sokolova renumbers her client to petrov's number" \
  "$(as sokolova "SELECT u.* FROM clients c, fp_clients_u(c.id, $mine, c.name, c.code, c.kindid) u
                 WHERE c.name = 'Проба счётчиков: клиент'")" \
  "Недостаточно прав: номер $mine счётчика 0 выдан не вам"
expect_in "sokolova stores an order under petrov's number" \
  "$(as sokolova "SELECT * FROM fp_orders_i($order_no, 1, 'x', NULL, NULL, 0, '')")" \
  "Недостаточно прав: номер $order_no счётчика 1 выдан не вам"
expect "petrov saves his client under his number" \
  "$(as petrov "SELECT \"ID\" FROM fp_clients_i($mine, 'Проба счётчиков: свой номер', '', 1)")" "$mine"
expect_in "petrov's number serves one row" \
  "$(as petrov "SELECT * FROM fp_clients_i($mine, 'Проба счётчиков: снова', '', 1)")" \
  "Недостаточно прав: номер $mine счётчика 0 выдан не вам"
expect "sokolova's client keeps its number" "$(owner "SELECT count(*) FROM clients WHERE name = 'Проба счётчиков: клиент' AND id <> $mine")" 1
# Every writer that takes a caller's number (the lists' insert writers) checks it alike.
for w in "fp_countries_i(%s, 'Проба счётчиков')|3" "fp_regions_i(%s, 1, 'Проба счётчиков')|4" \
         "fp_departments_i(%s, 'Проба счётчиков', '', '')|6"; do
  call=${w%|*}; counter=${w#*|}
  n=$(as kwt "SELECT \"VALUE\" FROM sf_counter($counter)")
  # shellcheck disable=SC2059
  expect_in "sokolova writes under kwt's number: $call" "$(as sokolova "SELECT * FROM $(printf "$call" "$n")")" \
    "счётчика $counter выдан не вам"
done
# And every writer that renumbers a row: kwt's row may take his own draw, not a number the counter
# handed out to nobody (the owner's draw) nor one ahead of the counter.
for w in "fp_countries_u(%s, %s, 'Проба счётчиков')|fp_countries_i(%s, 'Проба счётчиков')|countries|3" \
         "fp_regions_u(%s, %s, 1, 'Проба счётчиков')|fp_regions_i(%s, 1, 'Проба счётчиков')|regions|4" \
         "fp_departments_u(%s, %s, 'Проба счётчиков', '', '')|fp_departments_i(%s, 'Проба счётчиков', '', '')|departments|6"; do
  IFS='|' read -r upd ins table counter <<<"$w"
  # shellcheck disable=SC2059
  row=$(as kwt "SELECT \"ID\" FROM $(printf "$ins" "$(as kwt "SELECT \"VALUE\" FROM sf_counter($counter)")")")
  nobodys=$(owner "SELECT \"VALUE\" FROM sf_counter($counter)")
  # shellcheck disable=SC2059
  expect_in "kwt renumbers his row to nobody's number: $upd" "$(as kwt "SELECT * FROM $(printf "$upd" "$row" "$nobodys")")" \
    "Недостаточно прав: номер $nobodys счётчика $counter выдан не вам"
  # shellcheck disable=SC2059
  expect_in "kwt renumbers it ahead of the counter: $upd" \
    "$(as kwt "SELECT * FROM $(printf "$upd" "$row" "$((nobodys + 1000))")")" \
    "Недостаточно прав: номер $((nobodys + 1000)) счётчик $counter ещё не выдавал"
  mine=$(as kwt "SELECT \"VALUE\" FROM sf_counter($counter)")
  # shellcheck disable=SC2059
  expect "kwt renumbers it to his own draw: $upd" "$(as kwt "SELECT \"ID\" FROM $(printf "$upd" "$row" "$mine")")" "$mine"
  owner "DELETE FROM $table WHERE id IN (${row:-0}, ${mine:-0})" >/dev/null
done

# --- A floor (the load's, run while users work) never moves a counter back over a draw: petrov
# draws 3,000 numbers while the owner floors the counter again and again; the two overlapped
# (each began before the other ended) and no number came twice.
# The floor runs on until it is stopped; the draws begin once it runs and it still runs when they end.
( PGAPPNAME=counters_floor owner "SELECT count(sf_counter_floor(0, 0)) FROM generate_series(1, 100000000)" >/dev/null ) &
floor_pid=$!
floor_runs() {
  owner "SELECT count(*) FROM pg_stat_activity WHERE application_name = 'counters_floor' AND state = 'active'"
}
for _ in $(seq 300); do [ "$(floor_runs)" = 1 ] && break; sleep 0.1; done
expect "the floor runs before the draws" "$(floor_runs)" 1
draws=$(as petrov "SELECT count(*) || '|' || count(DISTINCT v) FROM (SELECT sf_counter(0) v FROM generate_series(1, 3000)) x")
expect "the floor still runs after the draws" "$(floor_runs)" 1
owner "SELECT pg_cancel_backend(pid) FROM pg_stat_activity WHERE application_name = 'counters_floor'" >/dev/null
wait "$floor_pid"
expect "petrov's 3,000 draws beside the floor: count|distinct" "$draws" "3000|3000"

# The floor and a draw exclude each other, each waiting on the other's hold of the counter's lock
# (the floor reads the counter and sets it: a draw between the two would be handed out again).
# A draw in progress (the owner holds the lock as a draw does) keeps a floor that would move the
# counter on waiting, the counter unmoved; a floor in progress keeps petrov's draw waiting.
coproc HOLD {
  PGPASSWORD="$QOR_PG_PASSWORD" "$psql" -X -q -tA -h "$QOR_PG_HOST" -p "$QOR_PG_PORT" -U "$QOR_PG_USER" \
    -d "$QOR_PG_DATABASE" 2>&1
}
echo "SELECT pg_advisory_lock_shared(4127, sf_sequence_lock_key('counter_0')), 'held';" >&"${HOLD[1]}"
read -r -t 60 held <&"${HOLD[0]}"
expect "a draw's hold of the counter" "$held" "|held"
before=$(owner "SELECT \"VALUE\" FROM counters WHERE \"ID\" = 0")
( PGAPPNAME=counters_floor_wait owner "SELECT sf_counter_floor(0, $((before + 50)))" >"$work_dir/floor.out" ) &
floor_pid=$!
expect_waiting "the floor waits for the draw in progress" "a.application_name = 'counters_floor_wait' AND l.locktype = 'advisory'"
expect "the counter unmoved meanwhile" "$(owner "SELECT \"VALUE\" FROM counters WHERE \"ID\" = 0")" "$before"
echo "SELECT pg_advisory_unlock_shared(4127, sf_sequence_lock_key('counter_0'));" >&"${HOLD[1]}"
read -r -t 60 _ <&"${HOLD[0]}"
wait "$floor_pid"
expect "the floor after the draw" "$(owner "SELECT \"VALUE\" FROM counters WHERE \"ID\" = 0")" "$((before + 50))"
echo "SELECT pg_advisory_lock(4127, sf_sequence_lock_key('counter_0')), 'held';" >&"${HOLD[1]}"
read -r -t 60 held <&"${HOLD[0]}"
( PGAPPNAME=counters_draw_wait as petrov "SELECT \"VALUE\" FROM sf_counter(0)" >"$work_dir/draw.out" ) &
draw_pid=$!
expect_waiting "petrov's draw waits for the floor in progress" "a.application_name = 'counters_draw_wait' AND l.locktype = 'advisory'"
echo "SELECT pg_advisory_unlock(4127, sf_sequence_lock_key('counter_0'));" >&"${HOLD[1]}"
exec {HOLD[1]}>&-
wait "$HOLD_PID" 2>/dev/null
wait "$draw_pid"
expect "petrov's draw after the floor" "$(cat "$work_dir/draw.out")" "$((before + 51))"

# --- A kind renumbered takes its registration numbers along, made with it, never in a registration.
kind_new=$(as kwt "SELECT \"VALUE\" FROM sf_counter(8)")
kind=$(as kwt "SELECT \"ID\" FROM fp_doctypes_i(NULL, 'Проба счётчиков: вид', 'ПС-')")
expect "a new kind's sequence is there" "$(owner "SELECT to_regclass('regnum_$kind') IS NOT NULL")" t
expect "kwt renumbers the kind" "$(as kwt "SELECT \"ID\" FROM fp_doctypes_u($kind, $kind_new, 'Проба счётчиков: вид', 'ПС-')")" "$kind_new"
expect "the renumbered kind's sequence is there before any registration" \
  "$(owner "SELECT to_regclass('regnum_$kind_new') IS NOT NULL AND to_regclass('regnum_$kind') IS NULL")" t
owner "DELETE FROM doctypes WHERE id = $kind_new; DROP SEQUENCE IF EXISTS regnum_$kind_new" >/dev/null

# --- A registration number is never given again: after a delete the next registration of the kind
# gets a new one; the server refuses a second document of a kind with a number already there.
last=$(owner "SELECT rootid FROM documents WHERE id = ${doc:-0}")
owner "SELECT fp_card_document_d(${doc:-0})" >/dev/null
docs=("${docs[@]/$doc}")
again=$(as petrov "SELECT d FROM fp_card_document_i(1, 'Проба счётчиков: третий', NULL) d")
[[ $again =~ ^[0-9]+$ ]] && docs+=("$again")
again_num=$(owner "SELECT rootid FROM documents WHERE id = ${again:-0}")
[ -n "$again_num" ] && [ "$again_num" != "$last" ] || fail "the number after a delete: $again_num, deleted $last"
expect_in "a kind's number twice" "$(owner "INSERT INTO documents (id, rootid, docdate, doctypeid)
  VALUES (-9131, '$again_num', current_date, 1)")" 'duplicate key value violates unique constraint "documents_regnum"'
expect "the register numbers it as the kind does" \
  "$(owner "SELECT k.prefix || lpad(e.regnum::text, 4, '0') FROM regentries e JOIN documents d ON d.id = e.docid
            JOIN doctypes k ON k.id = d.doctypeid WHERE e.docid = ${again:-0}")" "$again_num"
docs=(${docs[@]})

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "counters: all checks passed"

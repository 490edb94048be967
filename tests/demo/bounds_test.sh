#!/usr/bin/env bash
# What one user may store, through real logins on the test cluster (QOR_PG_*): a WITH HOLD
# cursor's kept rows stop at the session's bound; the organisation's named values are the
# administrators', a user's own are his (read, changed and deleted by him alone, a hundred at
# most, each small); a file and a user's files together have their bounds, by every writer and
# from two sessions at once; every text a user writes has its bound, by whichever procedure.
# Skipped (77) without a cluster.
set -uo pipefail
psql=$1
source "$(dirname "$0")/check_lib.sh"

work_dir=""
cleanup() {
  [ -n "$work_dir" ] && rm -rf "$work_dir"
  owner "DELETE FROM vallist WHERE \"ROOTID\" LIKE 'ПРОБА_ГРАНИЦ%';
         DELETE FROM files WHERE \"NAME\" LIKE 'Проба границ%';
         DELETE FROM letters WHERE lettertext LIKE 'Проба границ%'; DELETE FROM clients WHERE name = 'Проба границ клиент';
         UPDATE vallist SET \"VINTEGER\" = 2 WHERE \"ROOTID\" = 'ЧИСЛО_КОПИЙ'" >/dev/null
}
cleanup
work_dir=$(mktemp -d)
trap cleanup EXIT

# --- A WITH HOLD cursor keeps its rows in a temporary file once its transaction ends: 64 MB a
# session, which the role cannot lift.
expect_in "a held cursor of 200 MB" "$(as petrov "BEGIN;
  DECLARE c CURSOR WITH HOLD FOR SELECT repeat('x', 1000) FROM generate_series(1, 200000);
  COMMIT;")" 'temporary file size exceeds temp_file_limit (65536kB)'
expect "a small one" "$(as petrov "BEGIN; DECLARE c CURSOR WITH HOLD FOR SELECT g FROM generate_series(1, 1000) g;
  COMMIT; FETCH 2 FROM c;")" "1
2"
expect_in "lifting the bound" "$(as petrov "SET temp_file_limit = -1")" 'permission denied to set parameter "temp_file_limit"'

# --- Named values. The organisation's: an administrator's to write and rename, no one else's.
while IFS='|' read -r call refusal; do
  expect_in "petrov: $call" "$(as petrov "SELECT * FROM $call")" "$refusal"
done <<'CASES'
vallist_put('ЧИСЛО_КОПИЙ', 'ЧИСЛО_КОПИЙ', NULL, 99, NULL, NULL, NULL, NULL)|Недостаточно прав: значение «ЧИСЛО_КОПИЙ» общее для организации, его изменяет только администратор
vallist_put(NULL, 'СТАВКА_НДС', NULL, NULL, 0, NULL, NULL, NULL)|Недостаточно прав: значение «СТАВКА_НДС» общее для организации
vallist_put('ОРГАНИЗАЦИЯ', 'ПРОБА_ГРАНИЦ_ИМЯ', 'ООО «Ромашка»', NULL, NULL, NULL, NULL, NULL)|Недостаточно прав: значение «ОРГАНИЗАЦИЯ» общее для организации
CASES
expect "the organisation's values stay" "$(owner "SELECT string_agg(\"ROOTID\" || '=' || coalesce(\"VSTRING\",
  \"VINTEGER\"::text, \"VFLOAT\"::text), ',' ORDER BY \"ROOTID\") FROM vallist
  WHERE \"ROOTID\" IN ('ОРГАНИЗАЦИЯ', 'СТАВКА_НДС', 'ЧИСЛО_КОПИЙ')")" "ОРГАНИЗАЦИЯ=ООО «Северная звезда»,СТАВКА_НДС=20,ЧИСЛО_КОПИЙ=2"
expect_in "petrov deletes one" "$(as petrov "DELETE FROM vallist WHERE \"ROOTID\" = 'ЧИСЛО_КОПИЙ' RETURNING 'gone'")" ""
expect "kwt writes one" "$(as kwt "SELECT \"VINTEGER\" FROM vallist_put('ЧИСЛО_КОПИЙ', 'ЧИСЛО_КОПИЙ', NULL, 3, NULL, NULL, NULL, NULL)")" 3

# A user's own: his to write, rename and delete; nobody else reads, changes or deletes it.
expect "petrov's own value" "$(as petrov "SELECT \"VSTRING\" FROM vallist_put(NULL, 'ПРОБА_ГРАНИЦ_П', 'моё', NULL, NULL, NULL, NULL, NULL)")" "моё"
expect "he renames it" "$(as petrov "SELECT \"ROOTID\" FROM vallist_put('ПРОБА_ГРАНИЦ_П', 'ПРОБА_ГРАНИЦ_П2', 'моё', NULL, NULL, NULL, NULL, NULL)")" \
  "ПРОБА_ГРАНИЦ_П2"
expect "he reads it" "$(as petrov "SELECT count(*) FROM vallist WHERE \"ROOTID\" = 'ПРОБА_ГРАНИЦ_П2'")" 1
expect "sokolova does not" "$(as sokolova "SELECT count(*) FROM vallist WHERE \"ROOTID\" = 'ПРОБА_ГРАНИЦ_П2'")" 0
expect "but reads the organisation's" "$(as sokolova "SELECT count(*) FROM vallist WHERE \"ROOTID\" = 'ОРГАНИЗАЦИЯ'")" 1
# (An administrator's write would make it the organisation's: below.)
for who in sokolova; do
  expect_in "$who writes petrov's" \
    "$(as $who "SELECT * FROM vallist_put(NULL, 'ПРОБА_ГРАНИЦ_П2', 'чужое', NULL, NULL, NULL, NULL, NULL)")" \
    "Недостаточно прав: значение «ПРОБА_ГРАНИЦ_П2» принадлежит другому пользователю"
  expect "$who deletes petrov's" "$(as $who "DELETE FROM vallist WHERE \"ROOTID\" = 'ПРОБА_ГРАНИЦ_П2' RETURNING 'gone'")" ""
done
expect "petrov's stays his" "$(owner "SELECT \"VSTRING\" || ':' || o.uid FROM vallist v JOIN vallist_owners o
  ON o.rootid = v.\"ROOTID\" WHERE v.\"ROOTID\" = 'ПРОБА_ГРАНИЦ_П2'")" "моё:5"
expect "he deletes it" "$(as petrov "DELETE FROM vallist WHERE \"ROOTID\" = 'ПРОБА_ГРАНИЦ_П2' RETURNING 'gone'")" "gone"

# The per-user totals and the look-alike check count what is committed: their writers run in
# READ COMMITTED only, whatever the transaction or the session's default asks (a REPEATABLE READ
# transaction reads its first snapshot: three of petrov's sessions once stored 150 MB of files).
while IFS='|' read -r who setup call refusal; do
  expect_in "$who, $setup: $call" "$(as "$who" "$setup; SELECT * FROM $call")" "$refusal"
done <<'CASES'
petrov|BEGIN ISOLATION LEVEL REPEATABLE READ|vallist_put(NULL, 'ПРОБА_ГРАНИЦ_RR', 'x', NULL, NULL, NULL, NULL, NULL)|Нельзя сохранять свои значения в транзакции с уровнем изоляции REPEATABLE READ: только READ COMMITTED
petrov|SET default_transaction_isolation = 'serializable'; COMMIT|vallist_put(NULL, 'ПРОБА_ГРАНИЦ_RR', 'x', NULL, NULL, NULL, NULL, NULL)|Нельзя сохранять свои значения в транзакции с уровнем изоляции SERIALIZABLE
petrov|BEGIN ISOLATION LEVEL REPEATABLE READ|fp_files_i(NULL, 'Проба границ RR', '', 'x')|Нельзя сохранять файлы в транзакции с уровнем изоляции REPEATABLE READ
petrov|SET default_transaction_isolation = 'serializable'; COMMIT|fp_files_i(NULL, 'Проба границ RR', '', 'x')|Нельзя сохранять файлы в транзакции с уровнем изоляции SERIALIZABLE
CASES
expect_in "kwt adds a user in REPEATABLE READ" "$(as kwt "BEGIN ISOLATION LEVEL REPEATABLE READ;
  INSERT INTO users (\"ID\", \"UNAME\", \"UPASS\", \"FULLNAME\") VALUES (9301, 'secnzol', 'x', 'Проба')")" \
  "Нельзя добавлять и переименовывать пользователей в транзакции с уровнем изоляции REPEATABLE READ"
expect "nothing stored in those" "$(owner "SELECT (SELECT count(*) FROM vallist WHERE \"ROOTID\" = 'ПРОБА_ГРАНИЦ_RR')
  + (SELECT count(*) FROM files WHERE \"NAME\" = 'Проба границ RR') + (SELECT count(*) FROM users WHERE \"ID\" = 9301)")" 0

# An organisation's new value stays the administrators' whatever the order of the writes. kwt
# writes a new key in his open transaction (manual saving); petrov writes the same key meanwhile
# and waits for kwt's transaction (asserted: his session waits on a lock while kwt's is open);
# kwt saves: petrov is refused, both read kwt's value, and kwt rewrites it.
overlap kwt "BEGIN; SELECT \"VSTRING\" FROM vallist_put(NULL, 'ПРОБА_ГРАНИЦ_ОРГ', 'организации', NULL, NULL, NULL, NULL, NULL);" \
  petrov "SELECT * FROM vallist_put(NULL, 'ПРОБА_ГРАНИЦ_ОРГ', 'моё', NULL, NULL, NULL, NULL, NULL)" \
  "petrov's write waits for kwt's open transaction" "a.usename = 'petrov' AND l.locktype = 'transactionid'"
expect "kwt's new key in his open transaction" "$first_out" "организации"
expect_in "petrov's write after kwt saved" "$second_out" \
  "Недостаточно прав: значение «ПРОБА_ГРАНИЦ_ОРГ» общее для организации"
expect "kwt reads the organisation's value" "$(as kwt "SELECT \"VSTRING\" FROM vallist WHERE \"ROOTID\" = 'ПРОБА_ГРАНИЦ_ОРГ'")" "организации"
expect "petrov reads it too" "$(as petrov "SELECT \"VSTRING\" FROM vallist WHERE \"ROOTID\" = 'ПРОБА_ГРАНИЦ_ОРГ'")" "организации"
expect "kwt rewrites it" "$(as kwt "SELECT \"VSTRING\" FROM vallist_put('ПРОБА_ГРАНИЦ_ОРГ', 'ПРОБА_ГРАНИЦ_ОРГ', 'снова', NULL, NULL, NULL, NULL, NULL)")" "снова"
expect "petrov's write left no trace" "$(owner "SELECT count(*) FROM vallist_owners WHERE rootid = 'ПРОБА_ГРАНИЦ_ОРГ' AND uid IS NOT NULL")" 0
# A user who adds a key first does not keep the administrators from making it the organisation's:
# kwt's write takes the key over; petrov and sokolova read kwt's value, petrov writes it no more.
expect "petrov adds a key first" "$(as petrov "SELECT \"VSTRING\" FROM vallist_put(NULL, 'ПРОБА_ГРАНИЦ_ПЕРВЫЙ', 'моё', NULL, NULL, NULL, NULL, NULL)")" "моё"
expect "kwt makes it the organisation's" \
  "$(as kwt "SELECT \"VSTRING\" FROM vallist_put(NULL, 'ПРОБА_ГРАНИЦ_ПЕРВЫЙ', 'организации', NULL, NULL, NULL, NULL, NULL)")" "организации"
expect "petrov reads the organisation's value" "$(as petrov "SELECT \"VSTRING\" FROM vallist WHERE \"ROOTID\" = 'ПРОБА_ГРАНИЦ_ПЕРВЫЙ'")" "организации"
expect "sokolova reads it" "$(as sokolova "SELECT \"VSTRING\" FROM vallist WHERE \"ROOTID\" = 'ПРОБА_ГРАНИЦ_ПЕРВЫЙ'")" "организации"
expect_in "petrov writes it no more" \
  "$(as petrov "SELECT * FROM vallist_put('ПРОБА_ГРАНИЦ_ПЕРВЫЙ', 'ПРОБА_ГРАНИЦ_ПЕРВЫЙ', 'моё', NULL, NULL, NULL, NULL, NULL)")" \
  "общее для организации"

# Each small, a hundred at most: the hundred and first is refused, also from a second session
# at once: the second waits for the first's open transaction (asserted: its session waits on a lock
# while the first's is open), then counts what the first stored.
expect_in "a key of 101 characters" \
  "$(as petrov "SELECT * FROM vallist_put(NULL, 'ПРОБА_ГРАНИЦ' || repeat('Я', 89), 'x', NULL, NULL, NULL, NULL, NULL)")" \
  "Значение поля «ROOTID» слишком длинное: 101 знаков, а допустимо не больше 100"
expect_in "a text of 97 MB" \
  "$(as petrov "SELECT * FROM vallist_put(NULL, 'ПРОБА_ГРАНИЦ_Б', repeat('я', 97 * 1048576), NULL, NULL, NULL, NULL, NULL)")" \
  "Значение поля «VSTRING» слишком длинное: 101711872 знаков, а допустимо не больше 1000"
expect "ninety-nine values" "$(as petrov "SELECT count(*) FROM generate_series(1, 99) g,
  vallist_put(NULL, 'ПРОБА_ГРАНИЦ_' || g, repeat('я', 1000), NULL, NULL, NULL, NULL, NULL)")" 99
overlap petrov "BEGIN; SELECT \"ROOTID\" FROM vallist_put(NULL, 'ПРОБА_ГРАНИЦ_A', 'x', NULL, NULL, NULL, NULL, NULL);" \
  petrov "SELECT * FROM vallist_put(NULL, 'ПРОБА_ГРАНИЦ_B', 'x', NULL, NULL, NULL, NULL, NULL)" \
  "the second session waits for the first's open transaction" "a.usename = 'petrov'"
expect "the hundredth, in an open transaction" "$first_out" "ПРОБА_ГРАНИЦ_A"
expect_in "the hundred and first, from a second session" "$second_out" \
  "Недостаточно места: у пользователя уже 100 своих значений, больше не хранится"
expect "petrov's own values" "$(owner "SELECT count(*) FROM vallist_owners WHERE uid = 5")" 100

# --- Files: each 10 MB at most, a user's together 100 MB, by both writers.
mb() { echo "decode(repeat('ab', $1 * 1048576), 'hex')"; }
expect_in "a file of 11 MB" "$(as petrov "SELECT \"ID\" FROM fp_files_i(NULL, 'Проба границ', '', $(mb 11))")" \
  "Файл слишком велик: 11534336 байт, а в поле «BODY» хранится не больше 10485760 байт (10.0 МБ)"
expect "nine of 10 MB" "$(as petrov "SELECT count(*) FROM generate_series(1, 9) g,
  fp_files_i(NULL, 'Проба границ ' || g, '', $(mb 10))")" 9
small=$(as petrov "SELECT \"ID\" FROM fp_files_i(NULL, 'Проба границ малый', '', $(mb 1))")
expect "and one of 9 MB: 100 MB" "$(as petrov "SELECT count(*) FROM fp_files_i(NULL, 'Проба границ 9', '', $(mb 9))")" 1
expect_in "one more megabyte" "$(as petrov "SELECT \"ID\" FROM fp_files_i(NULL, 'Проба границ 10', '', $(mb 1))")" \
  "Недостаточно места: файлы пользователя заняли бы 101.0 МБ, а хранится не больше 100 МБ"
expect_in "a file grown past them" "$(as petrov "SELECT \"ID\" FROM fp_files_u($small, $small, 'Проба границ малый', '', $(mb 2))")" \
  "Недостаточно места: файлы пользователя заняли бы 101.0 МБ"
expect "a file renamed, its body kept" \
  "$(as petrov "SELECT \"NAME\" FROM fp_files_u($small, $small, 'Проба границ малый 2', '', $(mb 1))")" "Проба границ малый 2"
expect "sokolova's room is her own" "$(as sokolova "SELECT count(*) FROM fp_files_i(NULL, 'Проба границ её', '', $(mb 5))")" 1
# From two sessions at once: sokolova at 95 MB stores 4 MB in an open transaction, her second
# session's 4 MB waits for it (asserted: the second session waits on a lock while the first's
# transaction is open) and then counts it: 103 MB refused.
expect "nine more of hers" "$(as sokolova "SELECT count(*) FROM generate_series(1, 9) g,
  fp_files_i(NULL, 'Проба границ её ' || g, '', $(mb 10))")" 9
overlap sokolova "BEGIN; SELECT \"NAME\" FROM fp_files_i(NULL, 'Проба границ её первая', '', $(mb 4));" \
  sokolova "SELECT \"ID\" FROM fp_files_i(NULL, 'Проба границ её вторая', '', $(mb 4))" \
  "her second session waits for the first's open transaction" "a.usename = 'sokolova'"
expect "her 99th MB, in an open transaction" "$first_out" "Проба границ её первая"
expect_in "her second session's 4 MB" "$second_out" \
  "Недостаточно места: файлы пользователя заняли бы 103.0 МБ, а хранится не больше 100 МБ"
expect "sokolova's files" "$(owner "SELECT sum(octet_length(\"BODY\")) / 1048576 FROM files WHERE \"OWNERID\" = 4")" 99
expect "petrov's files" "$(owner "SELECT sum(octet_length(\"BODY\")) / 1048576 FROM files WHERE \"OWNERID\" = 5")" 100

# --- All a user stores, 128 MB: petrov (his 100 MB of files and his values above) writes letters
# of 128 kB each; the statement that would pass the bound is refused whole; a delete of his gives
# room again; a client he adds counts as his. Two of his REPEATABLE READ sessions: the second
# waits for the first's open transaction (asserted through the lock table), then is refused.
total() { owner "SELECT coalesce((SELECT bytes FROM stored_totals WHERE uid = $1), 0)"; }
letters() { echo "SELECT count(*) FROM generate_series(1, $1) g, fp_letters_i('ivanova@velmark.example', 'Проба границ ' || g || repeat('я', 65000))"; }
at=$(total 5)
[ "$at" -gt $((100 * 1048576)) ] || fail "petrov's files counted in all he stores: $at"
expect_in "petrov's letters past 128 MB" "$(as petrov "$(letters 300)")" \
  "Недостаточно места: всё, что хранит пользователь, заняло бы 128."
expect_in "the bound said" "$(as petrov "$(letters 300)")" "МБ, а хранится не больше 128 МБ"
expect "nothing of them stored" "$(total 5)" "$at"
expect "sokolova's room is her own" "$(as sokolova "SELECT count(*) FROM fp_letters_i('ivanova@velmark.example', 'Проба границ её письмо')")" 1
expect "ten letters fit" "$(as petrov "$(letters 10)")" 10
client=$(as petrov "SELECT \"ID\" FROM fp_clients_i(NULL, 'Проба границ клиент', repeat('я', 1000), 1)")
expect "his client counts as his" "$(owner "SELECT uid FROM stored_rows WHERE tbl = 'clients' AND rowkey = '${client:-0}'")" 5
rr() { echo "BEGIN ISOLATION LEVEL REPEATABLE READ; $(letters "$1");"; }
room=$(( (128 * 1048576 - $(total 5)) / 131000 ))
overlap petrov "$(rr $((room * 2 / 3)))" petrov "$(rr $((room * 2 / 3))) COMMIT;" \
  "his second REPEATABLE READ session waits for the first" "a.usename = 'petrov'"
expect "two thirds of his room, in an open REPEATABLE READ transaction" "$first_out" "$((room * 2 / 3))"
expect_in "the second's two thirds" "$second_out" "could not serialize access due to concurrent update"
[ "$(total 5)" -le $((128 * 1048576)) ] || fail "petrov stores $(total 5) bytes, more than 128 MB"
expect "his files deleted give room" "$(as petrov "SELECT count(*) FROM (SELECT fp_files_d(f.\"ID\") FROM files f
  WHERE f.\"OWNERID\" = 5 AND f.\"NAME\" LIKE 'Проба границ%' ORDER BY f.\"ID\" LIMIT 3) x")" 3
expect "and the letters fit then" "$(as petrov "$(letters 150)")" 150

# --- Every text a user writes has its bound, whichever procedure writes it.
while IFS='|' read -r who call refusal; do
  expect_in "$who: $call" "$(as "$who" "BEGIN; SELECT * FROM $call; ROLLBACK;")" "$refusal"
done <<'CASES'
petrov|fp_clients_u(1, 1, repeat('я', 4001), 'РОМ-001', 1)|Значение поля «name» слишком длинное: 4001 знаков, а допустимо не больше 4000
petrov|fp_letters_i('ivanova@velmark.example', repeat('я', 65537))|Значение поля «lettertext» слишком длинное: 65537 знаков, а допустимо не больше 65536
petrov|upf_code((SELECT "VALUE" FROM sf_counter(0)), repeat('я', 4001), -41)|Значение поля «valc» слишком длинное
petrov|fp_card_document_i(1, repeat('я', 4001), NULL)|Значение поля «subject» слишком длинное
CASES

# Every table of the company's has the bound, but those only administrators (or the owner) write.
expect "the tables without a bound" "$(owner "SELECT string_agg(c.relname, ',' ORDER BY c.relname) FROM pg_class c
  WHERE c.relnamespace = 'public'::regnamespace AND c.relkind = 'r'
    AND NOT EXISTS (SELECT 1 FROM pg_trigger t WHERE t.tgrelid = c.oid AND t.tgname = 'value_bounds')")" \
  "aliases,allowlist,doctemplates,listfld,lists,objtexts,scripts,stored_rows,stored_totals,usermenu,users"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "bounded storage: all checks passed"

-- A department numbered 320000 below the folders 103 and 130, the job 137 and the document 7001
-- is not the session's user's to make (a number he gives is his own draw only); the departments
-- he draws, renames and removes through the book's procedures each get an item of its own, and the
-- four keep their names, places and the job its text. Read by reach_checks.sql as each user it
-- tries.
\ir check_helpers.sql
CREATE TEMP TABLE tree_before AS
  SELECT i.id, i.name, (SELECT array_agg((n.parentid, n.itemid)::text ORDER BY n.parentid, n.itemid) FROM nodes n
                         WHERE n.itemid = i.id OR n.parentid = i.id) AS places,
         (SELECT count(*) FROM objtexts t WHERE t.id = i.id) AS texts
    FROM items i WHERE i.id IN (103, 130, 137, 7001);
BEGIN;
DO $$
DECLARE
  target integer;
  drawn integer;
  made integer;
BEGIN
  FOREACH target IN ARRAY ARRAY[103, 130, 137, 7001] LOOP
    PERFORM pg_temp.expect_error(format('SELECT * FROM fp_departments_i(%s, %L, '''', '''')', target - 320000,
                                        'Захват ' || target), '42501',
                                 format('Недостаточно прав: номер %s счётчика 6 выдан не вам', target - 320000));
    SELECT "VALUE" INTO drawn FROM sf_counter(6);
    SELECT "ID" INTO made FROM fp_departments_i(drawn, 'Захват ' || target, '', '');
    PERFORM pg_temp.check(made = drawn, 'the department keeps the number drawn for it');
    PERFORM pg_temp.check((SELECT i.name FROM items i JOIN book_items b ON b.itemid = i.id
                            WHERE b.listid = 'подразделения' AND b.rowid = made) = 'Захват ' || target
                          AND (SELECT b.itemid FROM book_items b WHERE b.listid = 'подразделения' AND b.rowid = made)
                              <> target,
                          format('department %s got an item of its own, not item %s', made, target));
    PERFORM fp_departments_u(made, made, 'Захват 2', '', '');
    PERFORM fp_departments_d(made);
  END LOOP;
  PERFORM pg_temp.check((SELECT array_agg((t.id, t.name, t.places, t.texts)::text ORDER BY t.id) FROM tree_before t)
                        = (SELECT array_agg((i.id, i.name, (SELECT array_agg((n.parentid, n.itemid)::text
                                                                   ORDER BY n.parentid, n.itemid)
                                                              FROM nodes n WHERE n.itemid = i.id OR n.parentid = i.id),
                                             (SELECT count(*) FROM objtexts t WHERE t.id = i.id))::text
                                            ORDER BY i.id)
                             FROM items i WHERE i.id IN (103, 130, 137, 7001)),
                        'the folders 103 and 130, the job 137 with its text and the document 7001 keep their names and places');
END $$;
ROLLBACK;
DROP TABLE tree_before;

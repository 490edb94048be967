-- After the rights (90-rights.sql takes every write right from program users): the one table
-- program users write with plain statements, the copies that reports make (INSERTINTOTABLE).
-- They add rows and read them; changing or removing them stays the owner's.
GRANT INSERT ON report_copies TO qor_users;

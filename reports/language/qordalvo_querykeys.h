#pragma once
// The keys that say where a report's rows come from: the database (DB, DBQ), the part's queries
// (REPQ with FIELDS, FIELDSOFTABLE, VALS, SKIPRECORDS, REFRESHBY, SAVETOFILE), report-wide tables (OPEN with
// CASH, ORDERED, DESC; CLOSE), LINK, REC, INSERT and SQLTIMEOUT.

namespace qor {

class TRF;

void DoDB(TRF* rf);
void DoDBQ(TRF* rf);
void DoRepQ(TRF* rf);
void FinishRepQ(TRF* rf);
void DoQueryFields(TRF* rf);
void DoFieldsOfTable(TRF* rf);
void DoQueryVals(TRF* rf);
void DoFieldsFrom(TRF* rf);
void FinishFieldsFrom(TRF* rf);
void DoFieldsFromName(TRF* rf);
void DoFieldsFromType(TRF* rf);
void DoFieldsFromNullable(TRF* rf);
void DoFieldsFromValueLen(TRF* rf);
void DoFieldsFromFilter(TRF* rf);
void DoQuerySaveToFile(TRF* rf);
void DoSkipRecords(TRF* rf);
void DoRefreshBy(TRF* rf);
void DoOpen(TRF* rf);
void FinishOpen(TRF* rf);
void DoCash(TRF* rf);
void DoOrdered(TRF* rf);
void DoOrderedDesc(TRF* rf);
void DoCloseTable(TRF* rf);
void DoLink(TRF* rf);
void DoRec(TRF* rf);
void DoInsert(TRF* rf);
void DoSQLTimeOut(TRF* rf);

}  // namespace qor

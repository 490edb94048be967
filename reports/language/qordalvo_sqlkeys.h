#pragma once
// The keys that write to the database: EXEC and TRYEXEC run one statement of the script (with
// SAVETOFILE), INSERTINTOTABLE copies a report table into a database table (DESTFIELDS,
// SOURCEFIELDS, FORMAT). Failures of TRYEXEC and INSERTINTOTABLE go to "LastErrText"; the run goes on.

namespace qor {

class TRF;

void DoExec(TRF* rf);
void FinishExec(TRF* rf);
void FinishTryExec(TRF* rf);
void DoExecSaveToFile(TRF* rf);
void DoInsertIntoTable(TRF* rf);
void FinishInsertIntoTable(TRF* rf);
void DoDestFields(TRF* rf);
void DoSourceFields(TRF* rf);
void DoInsertFormat(TRF* rf);

}  // namespace qor

#pragma once
// Report errors: the numbered error codes of the report engine with their message patterns.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/qorcls.h"
#include "platform/classes/object.h"
#include "platform/rtl/tvarrec.h"
#include "platform/rtl/variant.h"
#include "reports/language/dalvostr.h"
#include "reports/language/qordalvo_types.h"


namespace qor {

enum TDalvoErrCode : std::int32_t {
  recNoPrepareScript,
  recNoKnowKey,
  recBadGroupFieldName,
  recBadRefreshByGroupNum,
  recNoBasicTable,
  recNoFieldsInHor,
  recNoFieldInHor,
  recNoFieldInHorOrderBy,
  recBadFieldInHorOrderBy,
  recBadDetermineCrossPar,
  recNoCreateDir,
  recNoCreateFile,
  recOccupyRepFile,
  recNoOpenRepQ,
  recNoOpenFile,
  recBadColSpan,
  recNoSequelSwitch,
  recSubLimit,
  recBadRepFormat,
  recBadTypeForField,
  recGeneralError,
  recBadFieldType,
  recNoFieldInFmtStr,
  recNoConstrInFormula,
  recNoStartForAnd,
  recNoAlias,
  recErrInFormula,
  recNoFile,
  recNoLabel,
  recNoFieldInSchemeBody,
  recBadNumInCross,
  recBadBodyColInCross,
};

constexpr int DalvoErrCodeCount = 32;

// The message pattern of a code, UTF-8 as every message ("%s", "%d" filled in order by Format). A
// code outside the table gives the pattern of recGeneralError.
const char* DalvoErrPattern(TDalvoErrCode code);

class TRF;
class TDataSet;

// Records the error in the script's list, sets RunFailed, hands it to the host's error handler or
// writes it in red to the run log; a fatal one (not nonFatal) then runs the end-of-run action
// and raises the silent abort. Arguments are UTF-8. The error path itself never throws: a
// pattern that cannot be formatted gives the pattern with the arguments after it, and a log that
// cannot be written loses the line, not the error.
void ReportDalvoError(TRF* rf, TDalvoErrCode code, std::initializer_list<TVarRec> args, bool nonFatal);

// LastErrText: what the last key that keeps its failure there (a statement, a record it could not
// store, a file operation) failed with, or "" when it succeeded. SetLastErrText sets it and nothing
// more (TRYEXEC: a statement allowed to fail). NoteKeyFailure also marks the run when the text is
// not empty: it goes on, and ends "with errors" rather than successfully, the first such failure
// its reason (RunFailure); a later success does not take the mark back.
void SetLastErrText(TRF* rf, const std::string& text);
void NoteKeyFailure(TRF* rf, const std::string& text);

// The expression as a routine of the scripting language: "Result := " + expression + ";" unless
// it assigns Result itself (then only ";" is added).
DStr ExpressionCode(DView expression);
// Compiled through the engine root's CompileEntry with the run form as instance, called once and
// released. A script error is the fatal recErrInFormula with the engine's message.
Variant EvalExpression(TRF* rf, DView expression);

// Frees an entry CompileEntry left in its scope (the reference is cleared).
void ReleaseEntry(IPtr<IEntryItem>& entry);

// A compiled formula for repeated evaluation; owns its entry and releases it when freed.
class TCompileCode : public TObject {
  QOR_CLASS(TCompileCode, TObject)
  TCompileCode() = default;
  ~TCompileCode() override;
  void Execute(Variant& result);
  IPtr<IEntryItem> Entry;
  // What the formula names in quotes: the source fields it reads (FieldVal) and the columns
  // (ColVal, ColString), as written. A name the formula computes is not known here.
  std::vector<DStr> FieldRefs, ColRefs;
  // Some call names its field or column by a text computed when it runs (VarVal, "'@.' + 'X'"):
  // the lists above do not tell everything the formula reads.
  bool NamesAtRunTime = false;
};
// As EvalExpression without the call ("&apos;" and "&quot;" decoded first when the run form's
// DecodeEntities is set); the caller frees the holder.
TCompileCode* CompileExpression(TRF* rf, DView expression);

// The report datasets, made by the environment's dataset factory (kind 3 query, kind 1 stored
// procedure) and set up through the data layer's interfaces.
TDataSet* CreateReportQuery(TRF* rf);
TDataSet* CreateReportProc(TRF* rf, const std::string& procName);
void SetupReportQuery(TRF* rf, TDataSet* ds);
// The database table of that name as the script wrote it (kind 0, set up as a query), opened to
// give its field definitions only: its statement selects no row.
TDataSet* CreateReportTable(TRF* rf, const std::string& tableName);
void SetupReportProc(TRF* rf, const std::string& procName, TDataSet* ds);

// Lengths: a unit code of MeasureUnits at the end of text chooses the unit, else defUnit; the
// number is read with "." as decimal separator. charWidth in twips.
double StrToMeasure(DView text, TMeasUnit defUnit, TMeasUnit toUnit, double charWidth);
double ConvertMeasure(TMeasUnit from, TMeasUnit to, double charWidth, double value);
void InitMeasureUnits(TRF* rf);

// "4.01.01".
std::string DalvoVersionText();

}  // namespace qor

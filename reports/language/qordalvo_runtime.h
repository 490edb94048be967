#pragma once
// Report errors: the numbered error codes of the report engine with their message patterns.

#include <cstdint>

#include "reports/language/dalvostr.h"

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

// The message pattern of a code in Windows-1251 ("%s", "%d" filled in order by Format). A code
// outside the table gives the pattern of recGeneralError.
const DStr& DalvoErrPattern(TDalvoErrCode code);

}  // namespace qor

#pragma once
// Report errors: the numbered error codes of the report engine with their message patterns.

#include <cstdint>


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

}  // namespace qor

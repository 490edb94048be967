#pragma once
// READFILE and its sub-keys: the rules of a data file read into the manual table being defined
// (FILEFORMAT, THROUGHFIELDS, MUSTFIELDS, FIELDSORDERED, TOP and the cell keys under CELLS). The
// reading's error goes to "LastErrText"; it never stops the run.

namespace qor {

class TRF;

void DoReadFile(TRF* rf);
void FinishReadFile(TRF* rf);
void DoFileFormat(TRF* rf);
void DoThroughFields(TRF* rf);
void DoMustFields(TRF* rf);
void DoFieldsOrdered(TRF* rf);
void DoReadTop(TRF* rf);
void DoRelation(TRF* rf);
void DoReplaceIn(TRF* rf);
// FORMAT, NULLFORMAT, LENBYTES, VALUELEN and their BYTYPE forms: start, FOR, finish.
void DoCellKey(TRF* rf);
void DoCellKeyFor(TRF* rf);
void FinishCellFormat(TRF* rf);
void FinishCellFormatByType(TRF* rf);
void FinishCellNullFormat(TRF* rf);
void FinishCellNullFormatByType(TRF* rf);
void FinishCellLenBytes(TRF* rf);
void FinishCellLenBytesByType(TRF* rf);
void FinishCellValueLen(TRF* rf);
void FinishCellValueLenByType(TRF* rf);
// DATAENCODING and DATAENCODINGBYTYPE with their sub-keys.
void DoDataEncoding(TRF* rf);
void DoDataEncodingByType(TRF* rf);
void FinishDataEncoding(TRF* rf);
void DoReadSeparatorDecimal(TRF* rf);
void DoReadSeparatorDate(TRF* rf);
void DoReadSeparatorTime(TRF* rf);
void DoDateType(TRF* rf);
void DoDateFormat(TRF* rf);
void DoDateZero(TRF* rf);
void DoDateBinaryFormat(TRF* rf);

}  // namespace qor

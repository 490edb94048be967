#pragma once
// Data files read by rules: READFILE names a file of the user's own layout, text or binary, and
// its sub-keys describe it: a file format of parts (constants, runs of bytes, the data area) and
// cell formats, lengths, encodings and date settings per field or per basic field type. The rules
// become per-field settings once, when the data area is reached; then the cells are matched in
// the one buffer the file was read into and stored into a handle source, record by record.
// Values leave the reader as UTF-8 Variants.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/fieldtype.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/variant.h"
#include "reports/language/dalvostr.h"
#include "reports/language/qordalvo_libval.h"

namespace qor {

class TRF;
class TDalvoData;
class TDalvoHField;
class TDalvoRecord;

enum TReadFileErrType : std::uint8_t { etNone, etOther, etCutCell, etBadFormat, etBadValue };
enum TCellFieldKind : std::uint8_t { cfkField, cfkType };
enum TDataEncoding : std::uint8_t { deNone, deBinary, deUnicode, deOEM, deANSI };
enum TDateType : std::uint8_t { dtNone, dtDate, dtDateTime, dtTime };
enum TCellPartType : std::uint8_t {
  cptValue,
  cptName,
  cptSomeSpace,
  cptWhiteSpace,
  cptSymbs,
  cptValLen,
  cptString,
  cptFileData
};
enum TCellLenType : std::uint8_t { ltConst, ltByFieldLenBytes, ltByOtherPart, ltIndefinite, ltSelfDefine };
enum TDateBinaryFormat : std::uint8_t { dbfNone, dbfFloat8, dbfDaysSecs300 };
enum TNullAble : std::uint8_t { naAll, naNullAble, naNotNullAble };
enum TCellRelationKind : std::uint8_t { crkByOrder, crkByName, crkByNameSensitive };

constexpr double DateZeroNotGiven = -1000000000000.0;

struct TAddFieldInfo;

// One part of a format: its bounds in the file text while it is matched, its argument, its kind,
// a constant's bytes and how its length is found.
struct TCellPart {
  int Start = 0, Finish = 0;
  DStr Args;
  TCellPartType PartType = cptString;
  DStr Text;
  TCellLenType LenType = ltConst;
  int ConstLen = 0;
};

// How a VALUE part stores what it read.
enum class TSetterKind : std::uint8_t { Null, ByInfo, ByCurrentField };

struct TCellParts {
  std::vector<TCellPart> Parts;
  std::uint64_t ValLenValue = 0;
  TFieldType FieldKind = ftString;
  TAddFieldInfo* Info = nullptr;
  TSetterKind Setter = TSetterKind::ByCurrentField;
};

// The separators and patterns of text conversions; a zero byte or an empty pattern: not given.
struct TReadSettings {
  char DecimalSep = 0, ThousandSep = 0, DateSep = 0, TimeSep = 0;
  std::string DatePattern;  // DATEFORMAT: all four patterns
};

struct TReadDataCellProp {
  TCellFieldKind Kind = cfkField;
  DStr PropName;
  TNullAble NullAble = naAll;
  DStr Filter;
  int FieldKind = -1;  // cfkType: a basic field type, -1 all
  bool HasFormat = false, HasNullFormat = false;
  std::unique_ptr<TCellParts> Format, NullFormat;
  int ValueLen = -1, LenBytes = -1;
  TDataEncoding Encoding = deNone;
  TEncodingToEncoding Conversion = eeOemDosToAnsi;
  TReadSettings Settings;
  TDateType DateType = dtNone;
  DStr DateFormat;
  double DateZero = DateZeroNotGiven;
  TDateBinaryFormat DateBinaryFormat = dbfNone;
};

struct TAddFieldInfo {
  int ValueLen = -1, LenBytes = -1;
  TDataEncoding Encoding = deANSI;
  TEncodingToEncoding Recoding = eeOemDosToAnsi;
  TReadSettings Settings;
  TDateType DateType = dtDateTime;
  double DateZero = 0;
  TDateBinaryFormat DateBinaryFormat = dbfFloat8;
  std::unique_ptr<TCellParts> Format, NullFormat;
  // The platform's settings of the text conversions, made once from Settings and DateType.
  TFormatSettings Conversion;
  // An OEM, KOI8 or ISO text's bytes in Windows-1251, byte by byte: made once from Recoding.
  DStr RecodeTable;
  TDalvoHField* Field = nullptr;
  bool Seen = false, IsThrough = false, IsMust = false;
  Variant ThroughValue;
};

// The rules of one READFILE and its reading. Owns its lists; one reading per object.
class TRulesReadData {
 public:
  explicit TRulesReadData(std::string fileName) : FileName(std::move(fileName)) {}

  // Reads the file into data (a handle source; made when nil). The message is left in ErrText.
  // A file that cannot be opened, or is no regular file, ends the reading with etOther and its
  // name in the message.
  TReadFileErrType ReadData(TRF* form, TDalvoData*& data);
  // The same over a text already in memory.
  TReadFileErrType ReadText(TRF* form, TDalvoData*& data, std::string text);

  // ---- filled by the keys
  // The format syntax: false (ErrType etBadFormat, the parts before the fault kept) when a part
  // opens "(" without closing it. An empty value gives no list.
  bool ParseCellParts(std::unique_ptr<TCellParts>& list, DView value);
  TReadDataCellProp* FindOrAddCellProp(TCellFieldKind kind, DView text, TNullAble nullAble, DView filter);

  int Top = -1;
  DStr ThroughFields, MustFields;
  std::string FileName;
  TCellRelationKind Relation = crkByOrder;
  std::vector<std::unique_ptr<TReadDataCellProp>> CellProps;
  std::unique_ptr<TCellParts> FileFormat;
  bool ReplaceNames = false;
  DStr NameFind, NameReplace;
  bool EncodingByField = false;
  bool FieldsOrdered = false;
  // A format given to a key did not parse: the reading stops before it starts.
  bool BadFormatGiven = false;

  // ---- the reading
  std::string FileText;
  int FileLen = 0;
  int Pos = 0;
  int CurField = -1;
  bool ByOrder = true;
  int SavedPos = 0;
  bool Stop = false;
  TReadFileErrType ErrType = etNone;
  std::string ErrText;

 private:
  void PrepareFieldInfos();
  void PrepareParts(TCellParts* list, TAddFieldInfo* info, bool null);
  bool SetStartEnd(TCellPart& part, TCellParts& list);
  bool Check(TCellPart& part, TCellParts& list);
  bool ParseParts(TCellParts* list);
  bool ReadCell();
  bool ReadRecords();
  bool CheckMustFields();
  // record: the view of no record leaves the records as they are.
  void ApplyThroughFields(const TDalvoRecord& record);
  void FillSkippedFields(int k, const TDalvoRecord& record);
  bool SetValue(TCellParts& list, TCellPart& part);
  std::string BadValueText(const std::string& message) const;
  int FieldCount() const { return static_cast<int>(Infos.size()); }

  TRF* FForm = nullptr;
  TDalvoData* FData = nullptr;
  std::vector<std::unique_ptr<TAddFieldInfo>> Infos;
  std::unique_ptr<TCellParts> CommonFormat, CommonNullFormat;
  bool HasThrough = false, HasMust = false;
  bool FDataPrepared = false;
  bool FReadingRecords = false;  // inside the data part
  int FDataRecordsBefore = 0;
  // The converted text of the value being read, and an OEM value's bytes recoded: reused by every
  // value, so reading a text allocates nothing.
  std::string FText;
  DStr FRecoded;
};

// The text of an error kind (etBadValue: its pattern).
std::string ReadFileErrText(TReadFileErrType type);
// out := the UTF-16 little-endian bytes of buf from..to (1-based, whole pairs) as UTF-8, in out's
// own buffer; a lone surrogate becomes U+FFFD.
void Utf16LEToUtf8(std::string& out, std::string_view buf, int from, int to);

}  // namespace qor

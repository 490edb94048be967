/*
 * Reads the records of a data file into a dataset, led by formats that are lists of parts:
 * literals, names, values, lengths and runs of characters. ReadData loads the file and ReadText
 * walks the file's format with ParseParts; its DATA part prepares the fields and starts
 * ReadRecords, which calls ParseParts again for each cell through ReadCell. All of them share Pos,
 * a 1-based position in FileText that between cells stands on the last byte consumed, and
 * CurField, the field a value goes to. ErrType carries the cause of a failure upwards, and etNone
 * together with a false result means that the data ended or that a format did not match.
 */
#include "reports/model/qordalvo_readdata.h"

#include <algorithm>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "platform/rtl/formatsettings.h"
#include "reports/language/qordalvo_keyvalues.h"
#include "reports/language/qordalvo_lib.h"
#include "reports/language/qordalvo_libfile.h"
#include "reports/model/qordalvo_data.h"

namespace qor {

namespace {

// The cast matters where char is signed: bytes from 128 up would be negative there, compare below
// 32 and be trimmed away as blanks.
bool IsBlankByte(char c) { return static_cast<unsigned char>(c) <= 32; }

DStr TrimmedToken(DView s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlankByte(s[b])) ++b;
  while (e > b && IsBlankByte(s[e - 1])) --e;
  return DStr(s.substr(b, e - b));
}

// The result is a view into the caller's text, so it lasts only as long as that text does.
std::string_view TrimmedText(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlankByte(s[b])) ++b;
  while (e > b && IsBlankByte(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// The platform's settings for text conversions of a field: "." as the point and the data files'
// year.month.day hh:nn:ss unless the keys said otherwise; never an empty separator or pattern.
TFormatSettings ConversionSettings(const TAddFieldInfo& info) {
  TFormatSettings fs = info.DateType == dtDate ? DalvoDateSettings : DalvoDateTimeSettings;
  fs.DecimalSeparator = info.Settings.DecimalSep ? info.Settings.DecimalSep : '.';
  // Zero stands for no separator at all, and SetFromText tests for it before it strips anything.
  fs.ThousandSeparator = info.Settings.ThousandSep ? info.Settings.ThousandSep : '\0';
  if (info.Settings.DateSep) fs.DateSeparator = info.Settings.DateSep;
  if (info.Settings.TimeSep) fs.TimeSeparator = info.Settings.TimeSep;
  if (!info.Settings.DatePattern.empty()) {
    // One pattern serves dates, times and both together, because SetFromText picks the conversion
    // by DateType and each one looks at its own format.
    fs.ShortDateFormat = fs.LongDateFormat = info.Settings.DatePattern;
    fs.ShortTimeFormat = fs.LongTimeFormat = info.Settings.DatePattern;
  } else {
    fs.ShortTimeFormat = fs.LongTimeFormat = "hh:nn:ss";
  }
  return fs;
}

// The exception leaves the whole walk over the parts and is turned into an error result in
// ReadText.
[[noreturn]] void BadValue(std::string_view text) {
  throw EConvertError("'" + std::string(text) + "' is not a valid value");
}

// The field's value of its kind from its text: a text kind takes the text as it stands, into the
// value's own buffer when nothing else holds it (no allocation a record); the other kinds read it
// trimmed of blanks.
void SetFromText(Variant& value, std::string_view raw, TFieldType kind, const TAddFieldInfo& info) {
  if (kind == ftString || kind == ftVariant) {
    VarSetText(value, raw);
    return;
  }
  const std::string_view text = TrimmedText(raw);
  switch (kind) {
    case ftInteger: {
      std::int64_t v = 0;
      if (!TryStrToInt64(text, v)) BadValue(text);
      // Values that fit are kept as 32-bit integers and only larger ones as 64-bit: 12 becomes an
      // int32, 3000000000 an int64.
      if (v >= INT32_MIN && v <= INT32_MAX)
        value = Variant(static_cast<std::int32_t>(v));
      else
        value = Variant(v);
      return;
    }
    case ftFloat: {
      double v = 0;
      const TFormatSettings& fs = info.Conversion;
      bool ok;
      // The separators are taken out before the conversion: with ',' as the thousand separator
      // "1,234.5" is read as "1234.5". The copy of the text is made only when a separator is set.
      if (fs.ThousandSeparator) {
        std::string t(text);
        t.erase(std::remove(t.begin(), t.end(), fs.ThousandSeparator), t.end());
        ok = TryStrToFloat(t, v, fs);
      } else {
        ok = TryStrToFloat(text, v, fs);
      }
      if (!ok) BadValue(text);
      value = Variant(v);
      return;
    }
    // No bad value is raised here: a word that is not a true word simply gives false.
    case ftBoolean: value = Variant(IsTrueWord(ToDStr(text))); return;
    case ftDateTime: {
      const TFormatSettings& fs = info.Conversion;
      TDateTime d = 0;
      bool ok = info.DateType == dtDate   ? TryStrToDate(text, d, fs)
                : info.DateType == dtTime ? TryStrToTime(text, d, fs)
                                          : TryStrToDateTime(text, d, fs);
      if (!ok) BadValue(text);
      value = Variant::FromDateTime(d);
      return;
    }
    default: VarSetText(value, raw); return;
  }
}

}  // namespace

std::string ReadFileErrText(TReadFileErrType type) {
  switch (type) {
    case etOther: return "Ошибка при чтении данных";
    case etCutCell: return "Досрочное окончание ячейки данных";
    case etBadFormat: return "Задан неверный формат ячейки";
    // The placeholders must keep the order and kinds of the arguments in BadValueText: field
    // index, field name, record count, byte position. The other texts have no placeholders and are
    // used as they are.
    case etBadValue: return "Ошибка при чтении значения поля №%d \"%s\", в записи №%d, порядковый номер байта: %d";
    default: return "";
  }
}

// Bounds are 1-based and inclusive. Bounds outside the buffer, or an empty range, leave out empty
// instead of failing.
void Utf16LEToUtf8(std::string& out, std::string_view buf, int from, int to) {
  out.clear();
  if (from < 1 || to > static_cast<int>(buf.size()) || to < from) return;
  // An odd byte at the end of the range belongs to no unit and is left out: from 3 to 7 is five
  // bytes and gives two units.
  const int pairs = (to - from + 1) / 2;
  out.reserve(static_cast<std::size_t>(pairs));
  auto unit = [&](int i) {
    const std::size_t p = static_cast<std::size_t>(from - 1 + 2 * i);
    return static_cast<std::uint32_t>(static_cast<unsigned char>(buf[p]) | (static_cast<unsigned char>(buf[p + 1]) << 8));
  };
  // Appends one code point as one to four UTF-8 bytes: 0x416 takes the second branch and gives
  // 0xD0 (0xC0 | 0x10) and 0x96 (0x80 | 0x16).
  auto put = [&out](std::uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  };
  for (int i = 0; i < pairs; ++i) {
    const std::uint32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < pairs) {
      const std::uint32_t low = unit(i + 1);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // Each half of a surrogate pair carries ten bits: 0xD83D and 0xDE00 give 0x10000 + 0xF400
        // + 0x200 = 0x1F600. The extra step of i skips the low half, which would otherwise be put
        // out again as a lone surrogate.
        put(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    // A surrogate without its partner becomes the replacement character 0xFFFD, as UTF-8 has no
    // form for it. After a lone high half the next unit is still read on its own.
    put(u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : u);
  }
}

// ---- the rules

bool TRulesReadData::ParseCellParts(std::unique_ptr<TCellParts>& list, DView value) {
  if (value.empty()) {
    list.reset();
    return true;
  }
  if (list)
    list->Parts.clear();
  else
    list = std::make_unique<TCellParts>();
  int pos = 1;
  DStr token;
  while (pos <= static_cast<int>(value.size())) {
    NextToken(token, value, pos, '+');
    const DStr t = TrimmedToken(token);
    TCellPart part;
    if (!t.empty() && t[0] == '\'') {
      part.PartType = cptString;
      // The first and last characters are dropped as the quotes; a token of one quote alone gives
      // an empty literal.
      part.Text = t.size() >= 2 ? t.substr(1, t.size() - 2) : DStr();
    } else {
      const std::size_t open = t.find('(');
      DStr word;
      if (open != DStr::npos) {
        const std::size_t close = t.rfind(')');
        if (close == DStr::npos || close < open) {
          ErrType = etBadFormat;
          return false;
        }
        word = UpperStr(TrimmedToken(DView(t).substr(0, open)));
        // The arguments run from the first '(' to the last ')', so SYMBS(()) gets "()" as its set
        // of symbols. They are not trimmed, since a blank may be one of the symbols.
        part.Args = t.substr(open + 1, close - open - 1);
      } else {
        word = UpperStr(t);
      }
      if (word == "VALUE") part.PartType = cptValue;
      else if (word == "NAME") part.PartType = cptName;
      else if (word == "SOMESPACE") part.PartType = cptSomeSpace;
      else if (word == "WHITESPACE") part.PartType = cptWhiteSpace;
      else if (word == "SYMBS") part.PartType = cptSymbs;
      else if (word == "VALLEN") part.PartType = cptValLen;
      else if (word == "DATA") part.PartType = cptFileData;
      else {
        // A word that is no keyword is a literal too, in its own case and with its brackets if it
        // has them.
        part.PartType = cptString;
        part.Text = t;
      }
    }
    part.ConstLen = static_cast<int>(part.Text.size());
    list->Parts.push_back(std::move(part));
  }
  return true;
}

// Finds the property with the same target, nullability and filter or appends a new one. The place
// in CellProps counts, because PrepareFieldInfos applies the properties in list order and later
// ones win: a property found again keeps its old place. The pointer stays valid while the list
// grows, as the list holds pointers and not the objects.
TReadDataCellProp* TRulesReadData::FindOrAddCellProp(TCellFieldKind kind, DView text, TNullAble nullAble,
                                                    DView filter) {
  const DStr name = kind == cfkField ? UpperStr(text) : DStr();
  // -1 stands for every type; for a property of a field the kind is not used and is left at -1 as
  // well.
  const int fieldKind = kind == cfkType ? (text == "*" ? -1 : static_cast<int>(FieldTypeKind(FieldTypeOfWord(text)))) : -1;
  for (auto& p : CellProps)
    if (p->Kind == kind && p->PropName == name && p->NullAble == nullAble && p->Filter == filter &&
        (kind == cfkField || p->FieldKind == fieldKind))
      return p.get();
  auto p = std::make_unique<TReadDataCellProp>();
  p->Kind = kind;
  p->PropName = name;
  p->NullAble = nullAble;
  p->Filter = DStr(filter);
  p->FieldKind = fieldKind;
  CellProps.push_back(std::move(p));
  return CellProps.back().get();
}

namespace {

// Each field needs a list of its own, because PrepareParts and ParseParts write lengths, bounds
// and the setter into the parts while they work.
std::unique_ptr<TCellParts> CopyParts(const TCellParts* from) {
  if (!from) return nullptr;
  auto l = std::make_unique<TCellParts>();
  l->Parts = from->Parts;
  return l;
}

// PropName is already in upper case from FindOrAddCellProp, so only the field's name is raised
// here. An empty filter fits every field, any other must equal the field's own.
bool CellPropMatches(const TReadDataCellProp& p, const TDalvoField& f) {
  if (p.Kind == cfkField) {
    if (p.PropName != "*" && p.PropName != UpperStr(f.Name)) return false;
  } else if (p.FieldKind != -1 && p.FieldKind != static_cast<int>(FieldTypeKind(f.DataType))) {
    return false;
  }
  if (p.NullAble == naNullAble && !f.Nullable) return false;
  if (p.NullAble == naNotNullAble && f.Nullable) return false;
  return p.Filter.empty() || p.Filter == f.Filter;
}

// Copies only what the property gives; the tests look for the "not given" marks (negative, zero,
// empty or none), so that a property does not wipe out what an earlier one set.
void ApplyCellProp(const TReadDataCellProp& p, TAddFieldInfo& info, bool byOrder) {
  if (p.LenBytes >= 0) info.LenBytes = p.LenBytes;
  if (p.ValueLen >= 0) info.ValueLen = p.ValueLen;
  // The conversion goes along with its encoding, so one from an earlier property never stays
  // behind with a newer encoding.
  if (p.Encoding != deNone) {
    info.Encoding = p.Encoding;
    info.Recoding = p.Conversion;
  }
  if (p.Settings.DecimalSep) info.Settings.DecimalSep = p.Settings.DecimalSep;
  if (p.Settings.ThousandSep) info.Settings.ThousandSep = p.Settings.ThousandSep;
  if (p.Settings.DateSep) info.Settings.DateSep = p.Settings.DateSep;
  if (p.Settings.TimeSep) info.Settings.TimeSep = p.Settings.TimeSep;
  if (p.DateType != dtNone) info.DateType = p.DateType;
  if (!p.DateFormat.empty()) info.Settings.DatePattern = FromDStr(p.DateFormat);
  if (p.DateZero != DateZeroNotGiven) info.DateZero = p.DateZero;
  if (p.DateBinaryFormat != dbfNone) info.DateBinaryFormat = p.DateBinaryFormat;
  if (byOrder) {
    // A property that has a format but whose list is null takes away the format an earlier
    // property gave.
    if (p.HasFormat) info.Format = CopyParts(p.Format.get());
    if (p.HasNullFormat) info.NullFormat = CopyParts(p.NullFormat.get());
  }
}

}  // namespace

// Builds the working settings of each field from the properties and readies the cell formats. It
// runs for each DATA part that is tried and drops the former Infos together with the lists that
// point into them.
void TRulesReadData::PrepareFieldInfos() {
  Infos.clear();
  CommonFormat.reset();
  CommonNullFormat.reset();
  ByOrder = Relation == crkByOrder;
  HasThrough = HasMust = false;
  TDalvoFields* fields = FData->Fields.get();
  for (int i = 0; i < fields->Count(); ++i) {
    auto info = std::make_unique<TAddFieldInfo>();
    TDalvoField* f = fields->GetItem(i);
    // A field of another class leaves a null here, and SetValue then passes over its values.
    info->Field = dynamic_cast<TDalvoHField*>(f);
    info->ValueLen = f->ValueLen;
    for (const auto& p : CellProps) {
      if (CellPropMatches(*p, *f)) ApplyCellProp(*p, *info, ByOrder);
      const bool forAll = (p->Kind == cfkField && p->PropName == "*") || (p->Kind == cfkType && p->FieldKind == -1);
      // When cells are not read by order, the field is known only after its NAME was read, so one
      // common format has to serve all fields. It comes from the properties that apply to every
      // field; the last one that gives a list wins.
      if (!ByOrder && forAll) {
        if (p->HasFormat && p->Format) CommonFormat = CopyParts(p->Format.get());
        if (p->HasNullFormat && p->NullFormat) CommonNullFormat = CopyParts(p->NullFormat.get());
      }
    }
    // Must follow the loop over the properties, which may still change the separators, the pattern
    // or DateType.
    info->Conversion = ConversionSettings(*info);
    if (info->Encoding == deOEM) {
      // All 256 byte values are recoded once, so that a value in SetValue costs one table lookup a
      // byte. This relies on the recoding giving one byte for one byte.
      DStr bytes(256, '\0');
      for (std::size_t b = 0; b < bytes.size(); ++b) bytes[b] = static_cast<char>(b);
      info->RecodeTable = RecodeStr(bytes, info->Recoding);
    }
    for (TCellParts* l : {info->Format.get(), info->NullFormat.get()})
      if (l) {
        l->FieldKind = FieldTypeKind(f->DataType);
        // The pointer stays good when Infos grows, because the vector holds unique_ptr and the
        // object itself does not move.
        l->Info = info.get();
      }
    bool include = false;
    info->IsThrough = !ThroughFields.empty() &&
                      FindInColRefList(0, 0, "A", include, ThroughFields, UpperStr(f->Name)) > 0 && include;
    include = false;
    info->IsMust = !MustFields.empty() && FindInColRefList(0, 0, "A", include, MustFields, UpperStr(f->Name)) > 0 && include;
    HasThrough = HasThrough || info->IsThrough;
    HasMust = HasMust || info->IsMust;
    Infos.push_back(std::move(info));
  }
  // The common lists get no field, so their VALUE parts have an open length and store by the field
  // that is current at that moment.
  PrepareParts(CommonFormat.get(), nullptr, false);
  PrepareParts(CommonNullFormat.get(), nullptr, true);
  for (auto& info : Infos) {
    PrepareParts(info->Format.get(), info.get(), false);
    PrepareParts(info->NullFormat.get(), info.get(), true);
  }
}

// Settles how each part finds its length and how the list stores its value. It has to run before
// ParseParts, which decides by LenType alone.
void TRulesReadData::PrepareParts(TCellParts* list, TAddFieldInfo* info, bool null) {
  if (!list) return;
  const bool hasValLen =
      std::any_of(list->Parts.begin(), list->Parts.end(), [](const TCellPart& p) { return p.PartType == cptValLen; });
  for (TCellPart& p : list->Parts) {
    switch (p.PartType) {
      case cptValue:
        // The length read by VALLEN wins over the field's own. It is set when that part is
        // checked, so VALLEN has to stand before VALUE: if it reads 5, the value takes the next
        // five bytes.
        if (hasValLen) {
          p.LenType = ltByOtherPart;
        } else if (ByOrder && info) {
          const bool text = list->FieldKind == ftString || info->Encoding != deBinary;
          // A text without a set length runs up to the next part. A binary value without one gets
          // the negative length as a constant, which SetStartEnd refuses with etOther.
          if (text && info->ValueLen < 0) {
            p.LenType = ltIndefinite;
          } else {
            p.LenType = ltConst;
            p.ConstLen = info->ValueLen;
          }
        } else {
          p.LenType = ltIndefinite;
        }
        list->Setter = null ? TSetterKind::Null : info ? TSetterKind::ByInfo : TSetterKind::ByCurrentField;
        break;
      case cptName:
      case cptSomeSpace: p.LenType = ltIndefinite; break;
      case cptWhiteSpace:
      case cptSymbs:
      case cptFileData: p.LenType = ltSelfDefine; break;
      case cptValLen:
        if (ByOrder && info) {
          p.LenType = ltConst;
          p.ConstLen = info->LenBytes;
        } else {
          p.LenType = ltByFieldLenBytes;
        }
        break;
      case cptString:
        p.LenType = ltConst;
        p.ConstLen = static_cast<int>(p.Text.size());
        break;
    }
  }
}

// The bounds of a part that knows its length. A value or a length that would reach past the end
// of the file ends the reading as a cut cell; a length that is not known at all as an error.
bool TRulesReadData::SetStartEnd(TCellPart& p, TCellParts& list) {
  std::int64_t len = 0;
  switch (p.LenType) {
    case ltConst: len = p.ConstLen; break;
    case ltByFieldLenBytes:
      if (CurField < 0 || CurField >= FieldCount()) throw EConvertError("The length of a value belongs to no field");
      len = Infos[static_cast<std::size_t>(CurField)]->LenBytes;
      break;
    // The length comes from the file and may be huge; it is capped and added in 64 bits, so the
    // test against FileLen cannot overflow.
    case ltByOtherPart: len = static_cast<std::int64_t>(std::min<std::uint64_t>(list.ValLenValue, INT32_MAX)); break;
    case ltSelfDefine:
      p.Start = Pos;
      return true;
    case ltIndefinite: return true;
  }
  // More than eight bytes of length would not fit the 64-bit ValLenValue.
  if (len < 0 || (p.PartType == cptValLen && len > 8)) {
    ErrType = etOther;
    return false;
  }
  p.Start = Pos;
  // A literal may reach past the end here, because Check compares it byte by byte and reports the
  // end itself through Pos.
  if (Pos - 1 + len > FileLen && p.PartType != cptString) {
    ErrType = etCutCell;
    return false;
  }
  p.Finish = static_cast<int>(Pos + len - 1);
  return true;
}

// Stores the bytes from Start to Finish in the value of the current field. A part that belongs to
// no field is passed over and still counts as success, which lets a file hold columns the dataset
// does not have.
bool TRulesReadData::SetValue(TCellParts& list, TCellPart& part) {
  if (CurField < 0 || CurField >= FieldCount()) return true;
  TAddFieldInfo& info = *Infos[static_cast<std::size_t>(CurField)];
  TDalvoHField* field = info.Field;
  if (!field) return true;
  if (list.Setter == TSetterKind::Null) {
    field->Value = Null();
    return true;
  }
  // The settings come from the list's own field when it has one, but the kind and the target are
  // always those of the current field, which a NAME may have changed.
  const TAddFieldInfo& by = list.Setter == TSetterKind::ByInfo && list.Info ? *list.Info : info;
  const TFieldType kind = FieldTypeKind(field->DataType);
  const int from = part.Start, to = part.Finish;
  const int n = to - from + 1;
  if (n < 0 || (n > 0 && (from < 1 || to > FileLen))) {
    ErrType = n < 0 ? etOther : etCutCell;
    return false;
  }
  const std::string_view bytes = n > 0 ? std::string_view(FileText.data() + from - 1, static_cast<std::size_t>(n))
                                       : std::string_view();
  switch (by.Encoding) {
    case deBinary:
      switch (kind) {
        case ftString:
          AssignFromDStr(FText, DView(bytes.data(), bytes.size()));
          VarSetText(field->Value, FText);
          break;
        case ftInteger:
          if (n < 1 || n > 8) BadValue(std::to_string(n) + " bytes");
          if (n == 4) {
            field->Value = Variant(ReadInt32At(FileText, from));
          } else {
            const std::uint64_t v = ReadUIntLE(FileText, from, to);
            // Lengths other than four are read as unsigned, so short values do not turn negative;
            // only an eight-byte value with its top bit set does, through the cast.
            if (v <= static_cast<std::uint64_t>(INT32_MAX)) field->Value = Variant(static_cast<std::int32_t>(v));
            else field->Value = Variant(static_cast<std::int64_t>(v));
          }
          break;
        case ftFloat:
          if (n != 8) BadValue(std::to_string(n) + " bytes");
          field->Value = Variant(ReadDoubleAt(FileText, from));
          break;
        case ftBoolean:
          if (n < 1) BadValue(std::to_string(n) + " bytes");
          field->Value = Variant(ReadBoolAt(FileText, from));
          break;
        case ftDateTime:
          if (n != 8) BadValue(std::to_string(n) + " bytes");
          field->Value = Variant::FromDateTime(by.DateBinaryFormat == dbfDaysSecs300
                                                   ? ReadDaysSecs300Date(FileText, from, by.DateZero)
                                                   : ReadFloat8Date(FileText, from, by.DateZero));
          break;
        default: return false;  // the variant kind has no binary form
      }
      break;
    case deUnicode:
      Utf16LEToUtf8(FText, FileText, from, to);
      SetFromText(field->Value, FText, kind, by);
      break;
    case deOEM:
      // Only text is recoded; numbers, dates and booleans are read from the bytes as they stand.
      if (kind == ftString || kind == ftVariant) {
        FRecoded.assign(bytes.data(), bytes.size());
        for (char& c : FRecoded) c = by.RecodeTable[static_cast<unsigned char>(c)];
        AssignFromDStr(FText, FRecoded);
        VarSetText(field->Value, FText);
      } else {
        SetFromText(field->Value, bytes, kind, by);
      }
      break;
    default:
      AssignFromDStr(FText, DView(bytes.data(), bytes.size()));
      SetFromText(field->Value, FText, kind, by);
      break;
  }
  return true;
}

// Tests or performs one part whose bounds are set. False means that the part does not match here,
// which is normal while ParseParts looks for a delimiter, or that it failed with a cause in
// ErrType.
bool TRulesReadData::Check(TCellPart& p, TCellParts& list) {
  switch (p.PartType) {
    case cptValue: {
      // Set before the call so that an exception out of SetValue leaves etBadValue behind, by
      // which ReadText knows a bad value from other errors. On a normal return it is taken back,
      // unless SetValue has named a cause of its own.
      ErrType = etBadValue;
      const bool ok = SetValue(list, p);
      if (ok || ErrType == etBadValue) ErrType = etNone;
      return ok;
    }
    case cptName: {
      DStr name;
      if (p.Finish >= p.Start && p.Start >= 1 && p.Finish <= FileLen)
        name.assign(FileText.data() + p.Start - 1, static_cast<std::size_t>(p.Finish - p.Start + 1));
      if (ReplaceNames) {
        DStr replaced;
        ReplaceAll(replaced, name, NameFind, NameReplace);
        name = std::move(replaced);
      }
      // A name that is not found leaves no current field, and the value that follows is then
      // skipped.
      CurField = Relation == crkByNameSensitive ? FData->Fields->IndexOfNameExact(name) : FData->Fields->IndexOfName(name);
      return true;
    }
    case cptSomeSpace: Pos = p.Finish; return true;
    case cptWhiteSpace:
    case cptSymbs: {
      int i = Pos;
      while (i <= FileLen) {
        const char c = FileText[static_cast<std::size_t>(i - 1)];
        // Only control bytes below 32 count here, so a space ends the run. A run of no characters
        // is a success too, with Finish one before Start.
        const bool in = p.PartType == cptWhiteSpace ? static_cast<unsigned char>(c) < 32 : p.Args.find(c) != DStr::npos;
        if (!in) break;
        ++i;
      }
      p.Finish = i - 1;
      return true;
    }
    case cptValLen:
      list.ValLenValue = ReadUIntLE(FileText, p.Start, p.Finish);
      return true;
    case cptString:
      for (char c : p.Text) {
        if (Pos > FileLen || FileText[static_cast<std::size_t>(Pos - 1)] != c) {
          // A Pos beyond FileLen tells the search in ParseParts that the text ran out, as opposed
          // to a mere mismatch.
          if (Pos > FileLen) Pos = FileLen + 1;
          return false;
        }
        ++Pos;
      }
      return true;
    case cptFileData: {
      // The data part stands in the file's format only: met again inside a cell it would read the
      // records over again for ever.
      if (FReadingRecords) {
        ErrType = etBadFormat;
        return false;
      }
      // ParseParts steps forward before each cell, so Pos goes back to the last byte consumed;
      // otherwise the first byte of the data would be lost.
      Pos = Pos - 1;
      // A DATA part tried again starts afresh: the records of the trial before are taken back.
      if (FDataPrepared)
        while (FData->RecordCountOrNone() > FDataRecordsBefore) FData->DeleteLastRecord();
      // Records that were in the dataset before this reading are not touched by a later trial; a
      // negative count is taken as none.
      FDataRecordsBefore = std::max(0, FData->RecordCountOrNone());
      FDataPrepared = true;
      PrepareFieldInfos();
      if (ErrType != etNone) return false;
      FReadingRecords = true;
      bool ok = false;
      try {
        ok = ReadRecords();
      } catch (...) {
        // Without this the mark would survive the exception, and the next DATA part would be
        // refused as a nested one.
        FReadingRecords = false;
        throw;
      }
      FReadingRecords = false;
      p.Finish = Pos;
      return ok;
    }
  }
  return false;
}

// Walks a list from the byte after Pos and on success leaves Pos on the last byte taken. A missing
// list or an ended text gives false with etNone and Pos unchanged, which callers take as no match
// or as a clean end.
bool TRulesReadData::ParseParts(TCellParts* list) {
  ErrType = etNone;
  Stop = false;
  ++Pos;
  if (!list || Pos > FileLen) {
    --Pos;
    return false;
  }
  std::vector<TCellPart>& parts = list->Parts;
  // Runs of blanks or symbols that reach the end of the text leave nothing of a cell behind: the
  // text ended between two cells, which ends the data cleanly.
  bool onlyRuns = true;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    TCellPart& P = parts[i];
    if (i > 0 && onlyRuns && Pos > FileLen) {
      Pos = FileLen;
      ErrType = etNone;
      return false;
    }
    onlyRuns = onlyRuns && (P.PartType == cptWhiteSpace || P.PartType == cptSymbs);
    if (P.LenType == ltIndefinite) {
      P.Start = Pos;
      if (i + 1 == parts.size()) {
        // The rest of the text; a last VALUE stores it and a last NAME selects its field.
        P.Finish = FileLen;
        if (P.PartType == cptValue || P.PartType == cptName) {
          if (!Check(P, *list)) {
            if (ErrType == etNone) ErrType = etOther;
            return false;
          }
        }
        Pos = FileLen;
        return true;
      }
      // A part of open length ends where the next part matches. For VALUE+';' on "ab;cd" the
      // search tries positions 1 and 2, finds ';' at 3 and gives the value 1 to 2; a match at the
      // first position gives an empty value.
      TCellPart& N = parts[i + 1];
      int p = Pos;
      while (true) {
        Pos = p;
        if (N.LenType == ltIndefinite) {
          N.Start = p;
          N.Finish = p - 1;
        }
        if (!SetStartEnd(N, *list)) {
          // A delimiter whose length is unknown, or that would reach past the end.
          Stop = ErrType == etCutCell;
          return false;
        }
        const bool ok = Check(N, *list);
        if (Pos > FileLen) {
          // The text is used up. If the delimiter matched with its last byte, the value before it
          // is complete and is still stored, and Stop tells ReadRecords that no cell follows;
          // without a match the cell is cut.
          Stop = true;
          ErrType = etCutCell;
          if (!ok) return false;
          break;
        }
        Pos = p + 1;
        if (ok) break;
        // A failed trial is no error; the search goes on one byte further.
        ErrType = etNone;
        p = Pos;
      }
      P.Finish = p - 1;
      // Kept aside because storing the part before needs Pos back at that part's start, which is
      // also the position an error text shows.
      const int q = N.Finish + 1;
      Pos = P.Start;
      const TReadFileErrType kind = ErrType;
      if (!Check(P, *list)) {
        if (ErrType == etNone) ErrType = etOther;
        return false;
      }
      // Storing a value has cleared ErrType, so a complete last value counts as well read; for
      // other parts the result of the search is put back.
      if (P.PartType != cptValue) ErrType = kind;
      if (Stop) return true;
      Pos = q;
      // The delimiter was already checked by the search, so the loop skips it.
      ++i;
    } else {
      if (!SetStartEnd(P, *list) || !Check(P, *list)) {
        if (ErrType == etNone) ErrType = etOther;
        return false;
      }
      Pos = P.Finish + 1;
    }
  }
  --Pos;
  if (Pos <= FileLen) {
    ErrType = etNone;
    return true;
  }
  ErrType = etCutCell;
  return false;
}

// Tries the null format first and, if it does not match, reads the same bytes again by the normal
// format. By order the cell belongs to CurField, which moves on whatever the outcome.
bool TRulesReadData::ReadCell() {
  if (ByOrder) {
    if (CurField < 0 || CurField >= FieldCount()) throw EConvertError("A cell belongs to no field");
    TAddFieldInfo& info = *Infos[static_cast<std::size_t>(CurField)];
    SavedPos = Pos;
    bool ok;
    if (ParseParts(info.NullFormat.get())) {
      if (info.Field) info.Field->Value = Null();
      ok = true;
    } else {
      Pos = SavedPos;
      ok = ParseParts(info.Format.get());
    }
    ++CurField;
    return ok;
  }
  SavedPos = Pos;
  if (ParseParts(CommonNullFormat.get())) {
    if (CurField >= 0 && CurField < FieldCount() && Infos[static_cast<std::size_t>(CurField)]->Field)
      Infos[static_cast<std::size_t>(CurField)]->Field->Value = Null();
    return true;
  }
  Pos = SavedPos;
  return ParseParts(CommonFormat.get());
}

// True means that no must field was seen and that the last record has been deleted. Callers test
// HasMust first, since without must fields nothing here would hold back the deletion.
bool TRulesReadData::CheckMustFields() {
  for (auto& i : Infos)
    if (i->IsMust && i->Seen) return false;
  // The through values of the record are picked up before it goes, so the records after it still
  // inherit them.
  if (HasThrough) ApplyThroughFields(TDalvoRecord());
  FData->DeleteLastRecord();
  return true;
}

void TRulesReadData::ApplyThroughFields(const TDalvoRecord& record) {
  for (std::size_t k = 0; k < Infos.size(); ++k) {
    TAddFieldInfo& i = *Infos[k];
    if (!i.IsThrough || !i.Field) continue;
    // A field seen in the record hands its value on to later records; one not seen takes the value
    // handed down.
    if (i.Seen) i.ThroughValue = i.Field->Value;
    else record.SetValue(static_cast<int>(k), i.ThroughValue);
  }
}

// Called when field k has opened a new record. With ordered fields those before k can no longer
// come in it, so they get their through value or null and count as seen: if B opens the record and
// A comes next, A opens another one.
void TRulesReadData::FillSkippedFields(int k, const TDalvoRecord& record) {
  for (int j = 0; j < FieldCount(); ++j) {
    TAddFieldInfo& i = *Infos[static_cast<std::size_t>(j)];
    if (j == k) continue;
    if (FieldsOrdered && j < k) {
      const Variant v = i.IsThrough ? i.ThroughValue : Null();
      record.SetValue(j, v);
      if (i.Field) i.Field->Value = v;
      i.Seen = true;
    } else {
      i.Seen = false;
    }
  }
}

bool TRulesReadData::ReadRecords() {
  if (ByOrder) {
    CurField = 0;
  } else {
    for (auto& i : Infos) {
      i->Seen = false;
      if (i->Field) i->Field->Value = Null();
      if (HasThrough) i->ThroughValue = Null();
    }
  }
  TDalvoRecord record;
  if (Top == 0) {
    ErrType = etNone;
    return true;
  }
  bool first = true;
  // A cell, or a record by order, that takes no byte would be read at the same place for ever: a
  // format that matches nothing there is a wrong format. By order a cell may take no byte, but the
  // same field's cell read twice before the reading gets further (a NAME sends the order back)
  // repeats for ever too.
  int recordStart = Pos, reached = Pos, moves = 0;
  std::vector<int> readAtMove(static_cast<std::size_t>(FieldCount()), -1);
  // The first cell is read whatever Stop holds; ParseParts then sets it anew for each cell.
  while (first || !Stop) {
    const int cellField = CurField;
    if (!ReadCell()) break;
    first = false;
    if (Pos > reached) {
      reached = Pos;
      ++moves;
    } else if (!ByOrder) {
      ErrType = etBadFormat;
      return false;
    } else {
      // ReadCell throws when the field is out of range, so cellField is a good index here.
      int& seen = readAtMove[static_cast<std::size_t>(cellField)];
      if (seen == moves) {
        ErrType = etBadFormat;
        return false;
      }
      seen = moves;
    }
    if (ByOrder) {
      if (CurField >= FieldCount()) {
        if (Pos <= recordStart) {
          ErrType = etBadFormat;
          return false;
        }
        recordStart = Pos;
        FData->AppendCurrentValues();
        // A negative Top sets no limit; zero was handled before the loop.
        if (Top > 0 && FData->RecordCountOrNone() >= Top) return true;
        CurField = 0;
      }
      continue;
    }
    if (CurField < 0 || CurField >= FieldCount()) continue;
    TAddFieldInfo& info = *Infos[static_cast<std::size_t>(CurField)];
    if (!record) record = FData->AppendNullRecord();
    // Cells by name carry no mark for the end of a record, so a field that comes a second time
    // opens the next: with A, B, A the third cell starts record 2.
    const bool again = info.Seen;
    if (again) {
      if (HasMust && CheckMustFields()) {
        // The record without a must field was deleted and this one takes its place, so the count
        // does not grow and Top needs no test.
        record = FData->AppendNullRecord();
      } else {
        if (HasThrough) ApplyThroughFields(record);
        if (Top > 0 && FData->RecordCountOrNone() >= Top) {
          // The cell that starts the next record is not stored.
          ErrType = etNone;
          return true;
        }
        record = FData->AppendNullRecord();
      }
    }
    FData->StoreFieldValue(record, CurField);
    info.Seen = true;
    if (again) FillSkippedFields(CurField, record);
  }
  // The last record has no repeated field to close it, so it is closed here. The order of the
  // tests matters: CheckMustFields may delete the record, and a deleted one must not get through
  // values.
  if (!ByOrder && record && !(HasMust && CheckMustFields()) && HasThrough) ApplyThroughFields(record);
  return ErrType == etNone;
}

std::string TRulesReadData::BadValueText(const std::string& message) const {
  std::string name;
  if (CurField >= 0 && CurField < FieldCount() && Infos[static_cast<std::size_t>(CurField)]->Field)
    for (char c : FromDStr(Infos[static_cast<std::size_t>(CurField)]->Field->Name)) {
      name += c;
      // Quotes in the name are doubled, as ReadText does with the message.
      if (c == '\'') name += '\'';
    }
  const int records = FData ? FData->RecordCountOrNone() : -1;
  return Format(ReadFileErrText(etBadValue), {CurField, name, records, Pos}) + "\r\n\r\nС сообщением: " + message;
}

TReadFileErrType TRulesReadData::ReadData(TRF* form, TDalvoData*& data) {
  std::string text;
  try {
    if (!ReadFileToStr(text, FileName)) {
      FForm = form;
      ErrType = etOther;
      ErrText = ReadFileErrText(etOther) + ": " + FileName;
      return etOther;
    }
  } catch (const Exception&) {
    ErrType = etOther;
    ErrText = ReadFileErrText(etOther) + ": " + FileName;
    return etOther;
  }
  return ReadText(form, data, std::move(text));
}

TReadFileErrType TRulesReadData::ReadText(TRF* form, TDalvoData*& data, std::string text) {
  FForm = form;
  ErrType = etNone;
  ErrText.clear();
  // A dataset created here reaches the caller through the reference even when the reading fails;
  // one that was passed in keeps its records and gets new ones appended.
  if (!data) {
    data = New<TDalvoData>();
    data->Reinit(rdtHandle);
  }
  FData = data;
  if (BadFormatGiven) {
    ErrText = ReadFileErrText(etBadFormat);
    return etBadFormat;
  }
  FileText = std::move(text);
  TReadFileErrType result = etNone;
  try {
    // Positions are ints: a file beyond them is read only as far as they reach.
    FileLen = static_cast<int>(std::min<std::size_t>(FileText.size(), INT32_MAX - 16));
    Pos = 0;
    PrepareParts(FileFormat.get(), nullptr, false);
    if (ParseParts(FileFormat.get())) {
      // A file format that ends in SOMESPACE allows the text to run out, so a cut cell there
      // counts as the end of the data and the records read so far stand.
      result = etNone;
    } else if (ErrType == etCutCell && FileFormat && !FileFormat->Parts.empty() &&
               FileFormat->Parts.back().PartType == cptSomeSpace) {
      result = etNone;
    } else {
      result = ErrType;
    }
  } catch (const Exception& e) {
    std::string message;
    for (char c : e.Message()) {
      message += c;
      if (c == '\'') message += '\'';
    }
    // Only an exception thrown while a value was being stored leaves etBadValue here; all others
    // are reported as etOther without their message.
    if (ErrType == etBadValue) {
      ErrText = BadValueText(message);
      return etBadValue;
    }
    result = etOther;
  }
  if (result != etNone && result != etBadValue) ErrText = ReadFileErrText(result);
  return result;
}

}  // namespace qor

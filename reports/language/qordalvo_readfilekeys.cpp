/*
 * Collects the rules of a READFILE key while its sub-keys run, then reads the data file into the
 * table being defined. DoReadFile creates the rules object only for a table of kind rdtHandle, and
 * FinishReadFile takes it over, reads and frees it. In between, a cell key parks its list, value
 * and restrictions in the CellKey fields of the run form. They reach the rules later, in a finish
 * handler or, for an encoding, at the first sub-key that needs them. Handlers therefore depend on
 * the order start, sub-keys, finish.
 */
#include "reports/language/qordalvo_readfilekeys.h"

#include <functional>
#include <memory>

#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "reports/language/qordalvo_defs.h"
#include "reports/language/qordalvo_keys.h"
#include "reports/language/qordalvo_keyvalues.h"
#include "reports/language/qordalvo_lib.h"
#include "reports/language/qordalvo_libval.h"
#include "reports/language/qordalvo_main.h"
#include "reports/language/qordalvo_runtime.h"
#include "reports/model/qordalvo_data.h"
#include "reports/model/qordalvo_readdata.h"

namespace qor {

namespace {

// The rules of the running READFILE; without them (READFILE under no manual table) the key only
// passes over its arguments.
TRulesReadData* Rules(TRF* rf, int args) {
  // The count must equal the number of arguments the handler would read itself, or the next key
  // would start at the wrong word.
  if (!rf->FileRules) rf->SkipArgs(args);
  return rf->FileRules;
}

// Writes a setting into the property of every item of the pending list (items split at
// unescaped commas, not trimmed), under the restrictions in force; a setter that fails stops at
// that item.
void StoreSetting(TRF* rf, TCellFieldKind kind, const std::function<bool(TReadDataCellProp&)>& set) {
  // Finish handlers call in here without checking for rules themselves, so a missing rules object
  // simply ends the call.
  TRulesReadData* rules = rf->FileRules;
  if (!rules) return;
  const DStr list = rf->CellKeyList;
  int pos = 1;
  DStr item;
  // The body runs at least once, so an empty list still yields one property, under whatever item
  // NextToken returns for it.
  do {
    NextToken(item, list, pos, ',');
    TReadDataCellProp* p = rules->FindOrAddCellProp(kind, item, static_cast<TNullAble>(rf->CellKeyNullAble), rf->CellKeyFilter);
    // Items before the failing one keep their new setting; later ones are not touched.
    if (!set(*p)) return;
  } while (pos <= static_cast<int>(list.size()));
}

// The format text is parsed anew for each item, because each property owns its parts through a
// unique_ptr. A text that does not parse clears the list in question and raises BadFormatGiven.
void StoreFormat(TRF* rf, TCellFieldKind kind, bool null) {
  TRulesReadData* rules = rf->FileRules;
  if (!rules) return;
  const DStr value = rf->CellKeyValue;
  StoreSetting(rf, kind, [&](TReadDataCellProp& p) {
    std::unique_ptr<TCellParts>& list = null ? p.NullFormat : p.Format;
    if (!rules->ParseCellParts(list, value)) {
      list.reset();
      rules->BadFormatGiven = true;
      return false;
    }
    (null ? p.HasNullFormat : p.HasFormat) = true;
    return true;
  });
}

void StoreLength(TRF* rf, TCellFieldKind kind, bool lenBytes) {
  if (!rf->FileRules) return;
  // Converted once before the list is walked, so a failing conversion leaves no item changed.
  const int v = DStrToInt(TrimmedBlanks(rf->CellKeyValue));
  StoreSetting(rf, kind, [&](TReadDataCellProp& p) {
    (lenBytes ? p.LenBytes : p.ValueLen) = v;
    return true;
  });
}

// The conversion is set only for the OEM family: "koi8r" gives deOEM with eeKoi8RToAnsi, while
// "UNICODE" leaves c as the caller set it. An unknown or empty word means deANSI.
void ParseEncoding(DView word, TDataEncoding& e, TEncodingToEncoding& c) {
  const DStr w = UpperStr(word);
  if (w == "BINARY") e = deBinary;
  else if (w == "UNICODE") e = deUnicode;
  else if (w == "OEM") e = deOEM, c = eeOemDosToAnsi;
  else if (w == "KOI8R") e = deOEM, c = eeKoi8RToAnsi;
  else if (w == "KOI8U") e = deOEM, c = eeKoi8UToAnsi;
  else if (w == "ISO") e = deOEM, c = eeIsoToAnsi;
  else e = deANSI;
}

// The field and type forms share their sub-keys, so the choice made by StartEncoding is looked up
// here for each setting.
TCellFieldKind EncodingKind(TRF* rf) { return rf->FileRules && rf->FileRules->EncodingByField ? cfkField : cfkType; }

// Stores the parked encoding at most once per key, as the flag is cleared first. The delay lets a
// DoCellKeyFor that runs earlier narrow the restrictions the encoding is stored under.
void StorePendingEncoding(TRF* rf) {
  if (!rf->EncodingPending || !rf->FileRules) return;
  rf->EncodingPending = false;
  TDataEncoding e = deNone;
  TEncodingToEncoding c = eeOemDosToAnsi;
  ParseEncoding(rf->CellKeyValue, e, c);
  StoreSetting(rf, EncodingKind(rf), [&](TReadDataCellProp& p) {
    p.Encoding = e;
    p.Conversion = c;
    return true;
  });
}

// An encoding sub-key: the pending encoding first, then its own setting.
void StoreEncodingSetting(TRF* rf, const std::function<bool(TReadDataCellProp&)>& set) {
  StorePendingEncoding(rf);
  StoreSetting(rf, EncodingKind(rf), set);
}

void StartEncoding(TRF* rf, bool byField) {
  TRulesReadData* rules = Rules(rf, 2);
  if (!rules) return;
  rules->EncodingByField = byField;
  rf->EncodingPending = true;
  // Restrictions left by a previous cell key must not carry over to this one.
  rf->CellKeyNullAble = naAll;
  rf->CellKeyFilter.clear();
  rf->CellKeyList = rf->NextArg();
  rf->CellKeyValue = rf->NextArg();
}

void DoSeparator(TRF* rf, char TReadSettings::*sep) {
  if (!Rules(rf, 1)) return;
  const DStr v = rf->NextArg();
  // The encoding is stored even when the separator turns out empty; an empty one then changes
  // nothing, and of a longer text only the first byte counts.
  StorePendingEncoding(rf);
  if (v.empty()) return;
  StoreSetting(rf, EncodingKind(rf), [&](TReadDataCellProp& p) {
    p.Settings.*sep = v[0];
    return true;
  });
}

}  // namespace

void DoReadFile(TRF* rf) {
  // Rules left from a READFILE that never reached its finish are freed before the pointer is
  // reused.
  delete rf->FileRules;
  rf->FileRules = nullptr;
  if (rf->CurrentData && rf->CurrentData->Kind == rdtHandle)
    rf->FileRules = new TRulesReadData(FromDStr(rf->NextArg()));
  else
    rf->SkipArgs(1);
}

void FinishReadFile(TRF* rf) {
  // Ownership moves to a local and the form's pointer is cleared before reading, so the rules are
  // freed on each way out, exceptions included.
  std::unique_ptr<TRulesReadData> rules(rf->FileRules);
  rf->FileRules = nullptr;
  rf->EncodingPending = false;
  if (!rules || !rf->CurrentData || rf->CurrentData->Kind != rdtHandle) return;
  // Cleared before the read, so an old error text does not outlive a successful one.
  SetLastErrText(rf, "");
  TDalvoData* data = rf->CurrentData;
  if (rules->ReadData(rf, data) != etNone) NoteKeyFailure(rf, rules->ErrText);
}

void DoFileFormat(TRF* rf) {
  TRulesReadData* rules = Rules(rf, 1);
  if (!rules) return;
  // A bad file format is only flagged here; the key itself goes on.
  if (!rules->ParseCellParts(rules->FileFormat, rf->NextArg())) rules->BadFormatGiven = true;
}

void DoThroughFields(TRF* rf) {
  if (TRulesReadData* rules = Rules(rf, 1)) rules->ThroughFields = rf->NextArg();
}

void DoMustFields(TRF* rf) {
  if (TRulesReadData* rules = Rules(rf, 1)) rules->MustFields = rf->NextArg();
}

void DoFieldsOrdered(TRF* rf) {
  if (TRulesReadData* rules = Rules(rf, 1)) rules->FieldsOrdered = IsTrueWord(rf->NextArg());
}

void DoReadTop(TRF* rf) {
  if (TRulesReadData* rules = Rules(rf, 1)) rules->Top = DStrToInt(TrimmedBlanks(rf->NextArg()));
}

void DoRelation(TRF* rf) {
  TRulesReadData* rules = Rules(rf, 1);
  if (!rules) return;
  const DStr w = UpperStr(rf->NextArg());
  // Any word other than the two name forms falls back to matching by order.
  rules->Relation = w == "BYNAME" ? crkByName : w == "BYNAMESENSITIVE" ? crkByNameSensitive : crkByOrder;
}

void DoReplaceIn(TRF* rf) {
  TRulesReadData* rules = Rules(rf, 3);
  if (!rules) return;
  const DStr what = UpperStr(rf->NextArg());
  // All three arguments are consumed before the word is checked, and as separate initialisers they
  // are read in order: find, then replace.
  DStr find = rf->NextArg(), replace = rf->NextArg();
  if (what != "NAME") return;
  rules->ReplaceNames = true;
  rules->NameFind = std::move(find);
  rules->NameReplace = std::move(replace);
}

// Nothing reaches the rules yet: the matching finish handler stores the value once FOR has had its
// say.
void DoCellKey(TRF* rf) {
  if (!Rules(rf, 2)) return;
  rf->CellKeyNullAble = naAll;
  rf->CellKeyFilter.clear();
  rf->CellKeyList = rf->NextArg();
  rf->CellKeyValue = rf->NextArg();
}

// Nullability and filter are separate fields, so two calls can set both. The whole word is
// upper-cased first: "filter:abc" stores the filter "ABC". An unknown word changes nothing.
void DoCellKeyFor(TRF* rf) {
  if (!Rules(rf, 1)) return;
  const DStr w = UpperStr(rf->NextArg());
  if (w == "NULLABLE") rf->CellKeyNullAble = naNullAble;
  else if (w == "NOTNULLABLE") rf->CellKeyNullAble = naNotNullAble;
  else if (w == "ALL") rf->CellKeyNullAble = naAll;
  else if (w.size() >= 7 && w.compare(0, 7, "FILTER:") == 0) rf->CellKeyFilter = w.substr(7);
}

void FinishCellFormat(TRF* rf) { StoreFormat(rf, cfkField, false); }
void FinishCellFormatByType(TRF* rf) { StoreFormat(rf, cfkType, false); }
void FinishCellNullFormat(TRF* rf) { StoreFormat(rf, cfkField, true); }
void FinishCellNullFormatByType(TRF* rf) { StoreFormat(rf, cfkType, true); }
void FinishCellLenBytes(TRF* rf) { StoreLength(rf, cfkField, true); }
void FinishCellLenBytesByType(TRF* rf) { StoreLength(rf, cfkType, true); }
void FinishCellValueLen(TRF* rf) { StoreLength(rf, cfkField, false); }
void FinishCellValueLenByType(TRF* rf) { StoreLength(rf, cfkType, false); }

void DoDataEncoding(TRF* rf) { StartEncoding(rf, true); }
void DoDataEncodingByType(TRF* rf) { StartEncoding(rf, false); }
// Covers a key without sub-keys; if one has already stored the encoding, the cleared flag makes
// this a no-op.
void FinishDataEncoding(TRF* rf) { StorePendingEncoding(rf); }

void DoReadSeparatorDecimal(TRF* rf) { DoSeparator(rf, &TReadSettings::DecimalSep); }
void DoReadSeparatorDate(TRF* rf) { DoSeparator(rf, &TReadSettings::DateSep); }
void DoReadSeparatorTime(TRF* rf) { DoSeparator(rf, &TReadSettings::TimeSep); }

void DoDateType(TRF* rf) {
  if (!Rules(rf, 1)) return;
  const DStr w = UpperStr(rf->NextArg());
  const TDateType t = w == "DATE" ? dtDate : w == "TIME" ? dtTime : dtDateTime;
  StoreEncodingSetting(rf, [&](TReadDataCellProp& p) {
    p.DateType = t;
    return true;
  });
}

void DoDateFormat(TRF* rf) {
  if (!Rules(rf, 1)) return;
  const DStr pattern = rf->NextArg();
  StoreEncodingSetting(rf, [&](TReadDataCellProp& p) {
    p.DateFormat = pattern;
    return true;
  });
}

void DoDateZero(TRF* rf) {
  if (!Rules(rf, 1)) return;
  const std::string text = FromDStr(TrimmedBlanks(rf->NextArg()));
  // Stored ahead of the date check, so a text that is no date raises its error with the encoding
  // already kept.
  StorePendingEncoding(rf);
  TDateTime d = 0;
  if (!TryStrToDateTime(text, d, DalvoDateTimeSettings)) throw EConvertError("'" + text + "' is not a valid date and time");
  StoreSetting(rf, EncodingKind(rf), [&](TReadDataCellProp& p) {
    p.DateZero = d;
    return true;
  });
}

void DoDateBinaryFormat(TRF* rf) {
  if (!Rules(rf, 1)) return;
  const DStr w = UpperStr(rf->NextArg());
  StoreEncodingSetting(rf, [&](TReadDataCellProp& p) {
    p.DateBinaryFormat = w == "DAYSEC300" ? dbfDaysSecs300 : dbfFloat8;
    return true;
  });
}

}  // namespace qor

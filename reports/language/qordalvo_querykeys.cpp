/*
 * Opens the data tables of a report: REPQ for the current part, OPEN for named tables of the run
 * form. Each key starts with StartTable, which clears the shared query fields, and its sub-keys
 * then fill them. PrepareTable makes the table either when a field or value sub-key needs it or at
 * the latest in the Finish function, which opens it and sets up re-opening. CurrentData links
 * these steps: while it is null no table has been prepared. Tables are backed by a database query
 * or filled by hand from script values.
 */
#include "reports/language/qordalvo_querykeys.h"

#include <string>
#include <vector>

#include "data/qordbintf.h"
#include "platform/db/db.h"
#include "platform/rtl/clock.h"
#include "reports/language/qordalvo_defs.h"
#include "reports/language/qordalvo_keys.h"
#include "reports/language/qordalvo_keyvalues.h"
#include "reports/language/qordalvo_lib.h"
#include "reports/language/qordalvo_libfile.h"
#include "reports/language/qordalvo_main.h"
#include "reports/language/qordalvo_runtime.h"
#include "reports/model/qordalvo_data.h"
#include "reports/output/qordalvo_format.h"

namespace qor {

namespace {

TDalvoData* FindTable(TRF* rf, DView alias) {
  bool byLetter = false;
  return rf->FindDataSource(UpperStr(alias), byLetter);
}

TFieldType TypeOfLetter(char c) {
  switch (UpChar(c)) {
    case 'D': return ftDateTime;
    case 'F': return ftFloat;
    case 'I': return ftInteger;
    case 'B': return ftBoolean;
    case 'S': return ftString;
    default: return ftUnknown;
  }
}

// FIELDS: "Name T" items; a type letter after the last blank, "S" without one.
void AddListFields(TRF* rf, TDalvoData* d, DView list) {
  std::vector<DStr> items;
  SplitToStrings(items, list, ',');
  // An empty list still gives one field, with an empty name and string type.
  if (items.empty()) items.emplace_back();
  for (DStr& item : items) {
    TrimBlanks(item);
    DStr name = item, type = "S";
    const std::size_t blank = item.rfind(' ');
    // Only a single character after the last blank counts as a type: "Sum F" is the float field
    // Sum, while "Total sum" is a string field with that whole name.
    if (blank != DStr::npos && item.size() - blank - 1 == 1) {
      type = item.substr(blank + 1);
      name = TrimmedBlanks(DView(item).substr(0, blank));
    }
    const TFieldType ft = TypeOfLetter(type[0]);
    if (ft == ftUnknown) {
      const std::string n = FromDStr(name), t = FromDStr(type);
      // An unknown letter is reported and ends the list; fields added before it stay.
      ReportDalvoError(rf, recBadTypeForField, {n, t}, false);
      return;
    }
    // The display width is the length of the name, at least 1.
    d->Fields->AddField(name, ft, std::max<int>(1, static_cast<int>(name.size())));
  }
}

// FIELDSFROM: one field per record of the describing table, its name, type letter, length,
// filter and nullability given by the five format strings.
void AddDescribedFields(TRF* rf, TDalvoData* d) {
  // An unknown alias adds no fields and raises nothing here.
  TDalvoData* from = FindTable(rf, rf->FieldsFromAlias);
  if (!from) return;
  TFormatCommands* fmt[5] = {};
  const DStr* texts[5] = {&rf->NameFormat, &rf->TypeFormat, &rf->NullableFormat, &rf->ValueLenFormat,
                          &rf->FilterFormat};
  try {
    // The formats are compiled once, before the walk over the records. A slot that stays null
    // evaluates to an empty text.
    for (int i = 0; i < 5; ++i)
      if ((fmt[i] = CompileFormatString(*texts[i], rf, false, false, false, true, false))) fmt[i]->Bind();
    auto eval = [&](int i) { return fmt[i] ? fmt[i]->Evaluate(0, 10, 0, false, nullptr, -1) : DStr(); };
    for (from->First(); !from->Eof(); from->Next()) {
      const DStr name = eval(0), type = TrimmedBlanks(eval(1)), nullable = UpperStr(TrimmedBlanks(eval(2)));
      int length = 0;
      DTryStrToInt(TrimmedBlanks(eval(3)), length);
      TFieldType ft = type.empty() ? ftString : TypeOfLetter(type[0]);
      // Unlike FIELDS, an unknown type letter here becomes a string field instead of an error.
      if (ft == ftUnknown) ft = ftString;
      TDalvoHField* f = d->Fields->AddField(name, ft, 1);
      // A field is nullable unless one of these words denies it, so an empty text means nullable.
      f->Nullable = !(nullable == "0" || nullable == "FALSE" || nullable == "NO" || nullable == "N" || nullable == "OFF");
      f->ValueLen = length;
      f->Filter = eval(4);
    }
  } catch (...) {
    // The compiled formats are owned here, so they are released on this path as well as on the
    // normal one.
    for (TFormatCommands*& l : fmt) ReleaseFormatCommands(l);
    throw;
  }
  for (TFormatCommands*& l : fmt) ReleaseFormatCommands(l);
}

// Decides whether the table is filled by hand: either there is no SQL, or fields are listed and
// the HandleQuery definition is TRUE. The second case lets a script with SQL run on its listed
// values instead.
bool IsHandleQuery(TRF* rf) {
  if (rf->QuerySQL.empty()) return true;
  return !rf->QueryFieldsText.empty() && UpperStr(rf->Pars->Defs->GetValue("HandleQuery")) == "TRUE";
}

// FIELDSOFTABLE: the database table's fields, each with its name, basic kind and display width;
// the table dataset reads the definitions only, never a row.
void AddTableFields(TRF* rf, TDalvoData* d) {
  // The dataset serves only to list the fields and is freed when the function returns.
  TAutoFree<TDataSet> table(CreateReportTable(rf, FromDStr(rf->QueryFieldsText)));
  table->Open();
  TFields* fields = table->Fields();
  for (int i = 0; i < fields->Count(); ++i) {
    TField* f = fields->Fields(i);
    d->Fields->AddField(ToDStr(f->FieldName()), FieldTypeKind(f->DataType()), std::max(1, f->DisplayWidth()));
  }
}

enum class TFieldsKind { List, Table, Described };

// The table of the current REPQ or OPEN: reused or made, given its kind, its dataset or fields.
void PrepareTable(TRF* rf, TFieldsKind fieldsKind = TFieldsKind::List) {
  // The kind depends on QuerySQL and QueryFieldsText, so both must be set before this call.
  const TDalvoDataType kind = IsHandleQuery(rf) ? rdtHandle : rdtQuery;
  TDalvoData* d;
  if (rf->QueryIsOpen) {
    d = rf->OpenDatas->GetOrAdd(rf->QueryName, kind);
  } else {
    TDalvoDatas* datas = rf->CurPart->Datas;
    // The reuse needs a count above the index + 1, as the part's list is built anew per part.
    if (datas->Count() > rf->PartQueryIndex + 1) {
      d = datas->GetItem(rf->PartQueryIndex);
      d->Close();
    } else {
      d = datas->AddNamed(rf->QueryName, kind);
    }
  }
  rf->CurrentData = d;
  d->Reinit(kind);
  // A reused table forgets the re-opening of its previous definition.
  if (d->RefreshSQL) ReleaseFormatCommands(d->RefreshSQL);
  // Level -2 means never re-opened; SetRefresh sets a real level later.
  d->RefreshLevel = -2;
  if (kind == rdtQuery) {
    TDataSet* ds = CreateReportQuery(rf);
    SetupReportQuery(rf, ds);
    d->SetDataSet(ds);
    if (rf->ShowRunMessages && !rf->DoingText.empty())
      rf->LogMessage(FromDStr(rf->DoingText + (rf->SqlText.empty() ? rf->QuerySQL : rf->SqlText)), true, true);
    // Parameter checking is switched off before the text is assigned, because assigning would
    // otherwise parse colons in the SQL as parameters.
    if (IPtr<IQueryControl> q = d->GetQueryControl()) {
      q->SetParamCheck(false);
      q->SetSQLText(FromDStr(rf->QuerySQL));
    }
  } else if (rf->FieldsFromPending || fieldsKind == TFieldsKind::Described) {
    AddDescribedFields(rf, d);
  } else if (fieldsKind == TFieldsKind::Table) {
    AddTableFields(rf, d);
  } else {
    AddListFields(rf, d, rf->QueryFieldsText);
  }
  // Cleared so that FinishFieldsFrom does not prepare the table a second time after a value key
  // already did.
  rf->FieldsFromPending = false;
}

void SaveSQLText(TRF* rf) {
  if (rf->QuerySaveToFile.empty() || !rf->CurrentData || !rf->CurrentData->DataSet) return;
  if (IPtr<IQueryControl> q = rf->CurrentData->GetQueryControl()) {
    // The text is read back from the query itself, so the file shows what the query holds just
    // before it is opened.
    const std::string sql = q->GetSQLText();
    WriteOwnStrToFile(rf->QuerySaveToFile, sql);
  }
}

void SetRefresh(TRF* rf) {
  if (rf->QueryRefreshLevel <= -2) return;
  TDalvoData* d = rf->CurrentData;
  if (d->RefreshSQL) ReleaseFormatCommands(d->RefreshSQL);
  // Compiled from the raw text, not the expanded one, so its expressions can be evaluated again at
  // each re-opening.
  d->RefreshSQL = CompileFormatString(rf->QuerySQLRaw, rf, false, false, false, true, false);
  d->RefreshLevel = rf->QueryRefreshLevel;
}

// Copies the chosen columns of all records into memory as text. Values lie record by record: with
// 3 cached fields, column 1 of record 2, both from 0, is at 2 * 3 + 1 = 7. The table must be open
// already.
void BuildCache(TRF* rf, TDalvoData* d) {
  d->Cache = std::make_unique<TCashRecs>();
  d->HasCache = true;
  TCashRecs& c = *d->Cache;
  for (int i = 0; i < d->Fields->Count(); ++i) {
    TDalvoField* f = d->Fields->GetItem(i);
    bool include = false;
    // A field is cached only if the CASH list both matches its name and includes it.
    if (FindInColRefList(0, 0, "A", include, rf->CashFieldsText, UpperStr(f->Name)) < 0 || !include) continue;
    c.FieldNames.push_back(UpperStr(f->Name));
    c.CachedFields.push_back(f);
    // The variant type of the field's kind: keys are compared by it (numbers as numbers, dates as
    // dates), so a cache ordered by a date column is bisected in the database's order.
    switch (FieldTypeKind(f->DataType)) {
      case ftInteger: c.VarTypes.push_back(3); break;
      case ftBoolean: c.VarTypes.push_back(11); break;
      case ftFloat: c.VarTypes.push_back(5); break;
      case ftDateTime: c.VarTypes.push_back(7); break;
      default: c.VarTypes.push_back(f->IsNumeric ? 5 : 256);
    }
  }
  for (d->First(); !d->Eof(); d->Next())
    for (TDalvoField* f : c.CachedFields) c.Values.emplace_back(FromDStr(f->AsString()));
  // Back to the first record, as the copying loop ran to the end.
  d->First();
  if (!rf->OrderedField.empty()) {
    const DStr up = UpperStr(rf->OrderedField);
    // The ordering column must be among the cached ones; otherwise OrderedIndex keeps its default.
    for (int i = 0; i < c.FieldCount(); ++i)
      if (c.FieldNames[static_cast<std::size_t>(i)] == up) {
        c.OrderedIndex = i;
        break;
      }
    c.Ascending = !rf->OrderedDesc;
  }
}

void StartTable(TRF* rf) {
  rf->QueryStartTicks = GetTickCount();
  rf->QuerySaveToFile.clear();
  // Null tells the sub-keys and the Finish functions that this key has no table yet.
  rf->CurrentData = nullptr;
  rf->QueryFieldsText.clear();
  rf->QueryRefreshLevel = -2;
  rf->QuerySkipText.clear();
  rf->FieldsFromPending = false;
}

}  // namespace

void DoDB(TRF* rf) {
  rf->DatabaseName = FromDStr(rf->NextArg());
  // Both arguments must still be taken, or the next key would read them as its own.
  rf->NextArg();  // user and password: no further effect
  rf->NextArg();
}

void DoDBQ(TRF* rf) { rf->DatabaseName = FromDStr(rf->NextArg()); }

void DoRepQ(TRF* rf) {
  StartTable(rf);
  rf->QueryIsOpen = false;
  TReportPart* part = rf->CurPart;
  if (part->SourceNumber < 1) part->SourceNumber = 1;
  // Sources are named by letter from their number: 1 gives "A" and 3 gives "C".
  rf->QueryName = DStr(1, static_cast<char>(64 + part->SourceNumber));
  if (rf->ShowRunMessages) rf->LogMessage("", true, true);
  // The raw text is kept for re-opening, and the expanded text is used for this run.
  rf->QuerySQLRaw = rf->NextArgRaw();
  rf->QuerySQL = ExpandFormatString(rf, rf->QuerySQLRaw);
}

// Without a field sub-key the table is made only here. The SQL is saved before opening, and the
// index then moves on so that the next REPQ of the part takes the next table.
void FinishRepQ(TRF* rf) {
  if (!rf->CurrentData) PrepareTable(rf);
  TDalvoData* d = rf->CurrentData;
  SaveSQLText(rf);
  d->Open();
  ++rf->PartQueryIndex;
  if (!rf->QuerySkipText.empty()) d->SetSkipExpr(CompileExpression(rf, rf->QuerySkipText));
  SetRefresh(rf);
  rf->RepQTime += GetTickCount() - rf->QueryStartTicks;
}

void DoQueryFields(TRF* rf) {
  rf->QueryFieldsText = rf->NextArg();
  // Prepared at once, so that the value keys that follow find a table to fill.
  PrepareTable(rf);
}

void DoFieldsOfTable(TRF* rf) {
  rf->QueryFieldsText = rf->NextArg();
  PrepareTable(rf, TFieldsKind::Table);
}

void DoQueryVals(TRF* rf) {
  const DStr values = rf->NextArg();
  // A pending FIELDSFROM is settled first, because the values need the fields to exist. For a
  // table backed by a query the values are read and ignored.
  if (rf->FieldsFromPending) PrepareTable(rf);
  if (rf->CurrentData && rf->CurrentData->Kind == rdtHandle) rf->CurrentData->AddRecordValues(values);
}

// Only notes the request and clears the formats; the sub-keys fill them. The table is built by
// FinishFieldsFrom or by the first value key, whichever comes first.
void DoFieldsFrom(TRF* rf) {
  rf->FieldsFromAlias = rf->NextArg();
  rf->NameFormat.clear();
  rf->TypeFormat.clear();
  rf->NullableFormat.clear();
  rf->ValueLenFormat.clear();
  rf->FilterFormat.clear();
  rf->FieldsFromPending = true;
}

void FinishFieldsFrom(TRF* rf) {
  if (rf->FieldsFromPending) PrepareTable(rf);
}

// The sub-keys keep their format strings as written: they are evaluated per describing record.
void DoFieldsFromName(TRF* rf) { rf->NameFormat = rf->NextArgRaw(); }
void DoFieldsFromType(TRF* rf) { rf->TypeFormat = rf->NextArgRaw(); }
void DoFieldsFromNullable(TRF* rf) { rf->NullableFormat = rf->NextArgRaw(); }
void DoFieldsFromValueLen(TRF* rf) { rf->ValueLenFormat = rf->NextArgRaw(); }
void DoFieldsFromFilter(TRF* rf) { rf->FilterFormat = rf->NextArgRaw(); }

void DoQuerySaveToFile(TRF* rf) { rf->QuerySaveToFile = FromDStr(rf->NextArg()); }
void DoSkipRecords(TRF* rf) { rf->QuerySkipText = rf->NextArg(); }

void DoRefreshBy(TRF* rf) {
  const DStr w = rf->NextArg();
  // EACHREC is stored as -1, and other words must be level numbers. A number of -2 or less leaves
  // re-opening off.
  rf->QueryRefreshLevel = UpperStr(w) == "EACHREC" ? -1 : DStrToInt(TrimmedBlanks(w));
}

void DoOpen(TRF* rf) {
  StartTable(rf);
  rf->QueryIsOpen = true;
  rf->QueryName = rf->NextArg();
  rf->QuerySQLRaw = rf->NextArgRaw();
  rf->QuerySQL = ExpandFormatString(rf, rf->QuerySQLRaw);
  // Cleared so that only a CASH of this OPEN builds a cache.
  rf->CashFieldsText.clear();
}

void FinishOpen(TRF* rf) {
  if (!rf->CurrentData) PrepareTable(rf);
  TDalvoData* d = rf->CurrentData;
  SaveSQLText(rf);
  d->Open();
  // Runs after Open because it reads every record.
  if (!rf->CashFieldsText.empty()) BuildCache(rf, d);
  SetRefresh(rf);
  rf->QueryIsOpen = false;
  rf->OpenTime += GetTickCount() - rf->QueryStartTicks;
}

void DoCash(TRF* rf) {
  rf->CashFieldsText = rf->NextArg();
  // CASH resets the ordering, so ORDERED and its descending flag must come after it.
  rf->OrderedField.clear();
  rf->OrderedDesc = false;
}

void DoOrdered(TRF* rf) { rf->OrderedField = rf->NextArg(); }
void DoOrderedDesc(TRF* rf) { rf->OrderedDesc = true; }
void DoCloseTable(TRF* rf) { rf->OpenDatas->DeleteByName(rf->NextArg()); }

void DoLink(TRF* rf) {
  TReportPart* part = rf->CurPart;
  // Sources count from 1, so entry 0 of the link lists is unused. The first LINK fills entry 1 and
  // raises SourceNumber to 2, and the next REPQ is then named "B".
  if (part->SourceNumber < 1) part->SourceNumber = 1;
  const std::size_t n = static_cast<std::size_t>(part->SourceNumber);
  if (part->LinkFieldsMain.size() <= n) {
    part->LinkFieldsMain.resize(n + 1);
    part->LinkFieldsLinked.resize(n + 1);
  }
  // Growable lists: no name is dropped.
  SplitToStrings(part->LinkFieldsMain[n], rf->NextArgRaw(), ',');
  SplitToStrings(part->LinkFieldsLinked[n], rf->NextArgRaw(), ',');
  for (DStr& s : part->LinkFieldsMain[n]) TrimBlanks(s);
  for (DStr& s : part->LinkFieldsLinked[n]) TrimBlanks(s);
  ++part->SourceNumber;
}

void DoRec(TRF* rf) {
  TDalvoData* d = FindTable(rf, rf->NextArg());
  // Both arguments are read before the null test to keep the argument position right. Words other
  // than NEXT and FIRST do nothing.
  const DStr how = UpperStr(rf->NextArg());
  if (!d) return;
  if (how == "NEXT")
    d->Next();
  else if (how == "FIRST")
    d->First();
}

void DoInsert(TRF* rf) {
  TDalvoData* d = FindTable(rf, rf->NextArg());
  if (!d) {
    // The values of an unknown table are skipped so that the next key starts at its own argument.
    rf->SkipArgs(1);
    return;
  }
  // DoQueryVals adds to CurrentData, so the found table is made current first.
  rf->CurrentData = d;
  const int before = d->RecordCountOrNone();
  DoQueryVals(rf);
  // A table that had no records before and stands at record 0 is opened now that it may have one.
  if (before <= 0 && d->RecNo == 0) d->Open();
}

void DoSQLTimeOut(TRF* rf) { rf->SQLTimeOut = DStrToInt(TrimmedBlanks(rf->NextArg())); }

}  // namespace qor

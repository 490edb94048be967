/*
 * Runs SQL statements for script keys and copies the records of a report data source into a
 * database table. The exec routines only store their arguments in the run form; the finish
 * routines do the work once the sub-parameters have added theirs. A statement refused in the plain
 * form stops the run, in the try form it only sets LastErrText, and a failed insert marks the run
 * and lets it go on. Both kinds of work run each statement under TStatementSavepoint, so an error
 * does not spoil a transaction that is already open.
 */
#include "reports/language/qordalvo_sqlkeys.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/qorcls.h"
#include "core/qormessages.h"
#include "data/qordbintf.h"
#include "platform/db/db.h"
#include "platform/db/params.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/exceptions.h"
#include "platform/sql/zdataset.h"
#include "reports/language/qordalvo_defs.h"
#include "reports/language/qordalvo_keys.h"
#include "reports/language/qordalvo_lib.h"
#include "reports/language/qordalvo_libfile.h"
#include "reports/language/qordalvo_main.h"
#include "reports/language/qordalvo_runtime.h"
#include "reports/language/qordalvo_textmarkup.h"
#include "reports/model/qordalvo_data.h"
#include "reports/output/qordalvo_format.h"

namespace qor {

namespace {

// What LastErrText keeps of an exception: the message as the server (or the library) gave it, which
// stored scripts search for the server's words; the Russian explanation is for what the user sees.
// The server's text also goes to the log, as with every error explained to the user.
std::string ServerMessageOf(const Exception& e) {
  // Taking the message also writes the server's text to the log, so call this once for each
  // failure.
  LogLibraryLines(e);
  return e.Message();
}

// "it's" becomes "it''s"; other characters pass unchanged.
std::string DoubledQuotes(const std::string& s) {
  std::string r;
  r.reserve(s.size());
  for (char c : s) {
    r += c;
    if (c == '\'') r += '\'';
  }
  return r;
}

// A name or value placed in a message: quotes doubled, then kept literal for format strings.
std::string Quoted(const std::string& s) {
  DStr escaped;
  EscapeFormatText(ToDStr(DoubledQuotes(s)), '\\', false, escaped);
  return FromDStr(escaped);
}

// When a transaction is open on the statement's connection, its work runs inside a savepoint, so
// a refused statement leaves the user's transaction usable (PostgreSQL aborts the whole
// transaction on any error otherwise). Without a transaction each statement stands alone.
class TStatementSavepoint {
 public:
  // FOpen becomes true only after the savepoint exists. A dataset without ITrnSavepoints, or a
  // connection with no open transaction, leaves it false, and then Done and Undo do nothing.
  explicit TStatementSavepoint(TObject* dataSet) {
    if (GetIntfEx(dataSet, FPoints) && FPoints->InTransaction()) {
      FPoints->Savepoint(Name);
      FOpen = true;
    }
  }
  // Leaving the scope without Done means the statement failed, so its work is rolled back.
  ~TStatementSavepoint() { Undo(); }
  TStatementSavepoint(const TStatementSavepoint&) = delete;
  TStatementSavepoint& operator=(const TStatementSavepoint&) = delete;
  void Done() {
    if (!FOpen) return;
    // Cleared before the release: if releasing raises an error, the destructor must not roll back
    // to the same savepoint.
    FOpen = false;
    FPoints->ReleaseSavepoint(Name);
  }
  // The statement's error is the one reported: a failure to roll back adds nothing to it.
  void Undo() noexcept {
    if (!FOpen) return;
    FOpen = false;
    try {
      FPoints->RollbackToSavepoint(Name);
    } catch (...) {
    }
  }

 private:
  static constexpr const char* Name = "qor_report_statement";
  IPtr<ITrnSavepoints> FPoints;
  bool FOpen = false;
};

// Adds the time when the scope ends, also through an exception. RunStatement declares it first, so
// it is destroyed last and its total includes freeing the dataset.
struct TAddElapsed {
  std::uint32_t& Total;
  std::uint32_t Start = GetTickCount();
  ~TAddElapsed() { Total += GetTickCount() - Start; }
};

void RunStatement(TRF* rf, bool tryExec) {
  TAddElapsed elapsed{rf->ExecTicks};
  TAutoFree<TDataSet> ds(CreateReportQuery(rf));
  IPtr<IQueryControl> query;
  if (!GetIntfEx(ds.get(), query)) return;
  // This must come before the text is set: a colon inside the script's SQL would otherwise be
  // taken for a parameter.
  query->SetParamCheck(false);
  query->SetSQLText(FromDStr(rf->ExecSQLText));
  // The text is read back from the query, so the log and the saved file show what the query holds.
  const std::string sql = query->GetSQLText();
  if (rf->ShowRunMessages && !rf->DoingText.empty())
    rf->LogMessage(FromDStr(rf->DoingText) + (rf->SqlText.empty() ? sql : FromDStr(rf->SqlText) + "\r\n"), true, true);
  if (!rf->QuerySaveToFile.empty()) WriteOwnStrToFile(rf->QuerySaveToFile, sql);
  // Cleared before the statement runs, so a script that finds text here afterwards knows that this
  // statement failed.
  SetLastErrText(rf, "");
  std::string error, shown;
  bool failed = false;
  try {
    // The savepoint lives inside the try, so an error has rolled it back before the handlers below
    // run and log.
    TStatementSavepoint savepoint(ds.get());
    query->ExecSQL();
    savepoint.Done();
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    failed = true;
    // Two texts outlive the exception: the server's own words for LastErrText and the explained
    // form for the user.
    error = ServerMessageOf(e);
    shown = ExceptionText("", &e);
  }
  if (!failed) return;
  // The added blank keeps LastErrText from being empty even when the exception carried no message,
  // so a failure can still be told from success.
  SetLastErrText(rf, DoubledQuotes(error) + " ");
  if (tryExec) {
    // A refused try statement does not go through NoteKeyFailure, so the run can still end as
    // successful.
    if (!rf->TryExecText.empty() && rf->ShowRunMessages) rf->LogMessage(FromDStr(rf->TryExecText), true, true);
  } else {
    // The run stops here: the dataset goes first, its interface with it.
    query = nullptr;
    ds.reset();
    ReportDalvoError(rf, recGeneralError, {shown}, false);
  }
}

// ---- INSERTINTOTABLE

constexpr const char* TwoBreaks = "\r\n\r\nС сообщением: ";

// A failure that has already stored its message: the key ends.
struct EMapStored {};

// One destination field with what it takes its value from.
struct TMapEntry {
  TField* Dest = nullptr;
  // Where both are set, Format decides the value and Source is not read. An entry added only by a
  // format has no Source.
  TDalvoField* Source = nullptr;
  TFormatCommands* Format = nullptr;
  DStr FormatText;
};

class TInsertRun {
 public:
  TInsertRun(TRF* rf, TDalvoData* table) : FRF(rf), FTable(table) {
    FAlias = FromDStr(rf->InsertAlias);
    FDestName = FromDStr(rf->InsertDestTable);
  }
  // Frees the compiled formats on each way out, including when BuildMap stops halfway through the
  // list.
  ~TInsertRun() {
    for (TMapEntry& e : FMap) ReleaseFormatCommands(e.Format);
  }
  TInsertRun(const TInsertRun&) = delete;
  TInsertRun& operator=(const TInsertRun&) = delete;

  void Run();

 private:
  // FDest must be set before this is called; a name that is not found does not return but leaves
  // through Missing.
  TField* DestField(DView name) {
    TField* f = FDest->FindField(FromDStr(name));
    if (!f) Missing(FDestName, FromDStr(name));
    return f;
  }
  TDalvoField* SourceField(DView name) {
    TDalvoField* f = FTable->FieldByName(name);
    if (!f) Missing(FAlias, FromDStr(name));
    return f;
  }
  // The message is stored first and EMapStored thrown after it, so Run can end the key without
  // writing a second, more general message over it.
  [[noreturn]] void Missing(const std::string& where, const std::string& field) {
    NoteKeyFailure(FRF, "В таблице \"" + Quoted(where) + "\" не найдено поле \"" + Quoted(field) + "\"");
    throw EMapStored{};
  }
  // The first count belongs to the destination and the second to the source, as the message names
  // them.
  void Compare(int a, int b) {
    if (a == b) return;
    NoteKeyFailure(FRF, "Не соответствие количества полей. В таблице \"" + Quoted(FDestName) + "\" - " +
                        std::to_string(a) + ", в \"" + Quoted(FAlias) + "\" - " + std::to_string(b));
    throw EMapStored{};
  }
  void BuildMap();
  void InsertRecords();
  std::string Statement() const;
  std::string SourceName(const TMapEntry& e) const {
    return e.Format ? FromDStr(e.FormatText) : e.Source ? FromDStr(e.Source->Name) : std::string();
  }
  std::string ValueText(const TMapEntry& e);

  TRF* FRF;
  TDalvoData* FTable;
  std::string FAlias, FDestName;
  TDataSet* FDest = nullptr;
  std::vector<TMapEntry> FMap;
};

// Pairs destination fields with source fields, then lays the formats over the pairs. With both
// lists the names pair by position; with one list the other side is looked up by the same names;
// with none, each source field goes to the destination field of its name.
void TInsertRun::BuildMap() {
  std::vector<DStr> destItems, sourceItems;
  auto items = [](DView text, std::vector<DStr>& out) {
    int pos = 1;
    DStr item;
    // Positions count from 1, so pos equal to the length still points at a character. "A, B" gives
    // "A" and "B", the blanks trimmed.
    while (pos <= static_cast<int>(text.size())) {
      NextToken(item, text, pos, ',');
      out.push_back(TrimmedBlanks(item));
    }
  };
  const bool hasDest = !FRF->DestFieldsText.empty(), hasSource = !FRF->SourceFieldsText.empty();
  std::vector<TField*> dest;
  std::vector<TDalvoField*> source;
  if (hasDest) {
    items(FRF->DestFieldsText, destItems);
    for (const DStr& n : destItems) dest.push_back(DestField(n));
  }
  if (hasSource) {
    items(FRF->SourceFieldsText, sourceItems);
    for (const DStr& n : sourceItems) source.push_back(SourceField(n));
  }
  const int S = FTable->Fields->Count(), D = FDest->Fields()->Count();
  if (hasDest && hasSource) {
    Compare(static_cast<int>(dest.size()), static_cast<int>(source.size()));
  } else if (!hasDest && !hasSource) {
    // Fails only when the destination has fewer fields than the source: D = 5 and S = 3 compares 3
    // with 3, while D = 2 and S = 3 compares 2 with 3. Extra destination fields are left out of
    // the statement.
    Compare(std::min(D, S), S);
    for (int i = 0; i < S; ++i) {
      TDalvoField* f = FTable->Fields->GetItem(i);
      dest.push_back(DestField(f->Name));
      source.push_back(f);
    }
  } else if (hasSource) {
    Compare(std::min(D, S), S);
    for (TDalvoField* f : source) dest.push_back(DestField(f->Name));
  } else {
    // The mirror case: D = 3 and S = 5 compares 3 with 3 and passes, D = 5 and S = 3 compares 5
    // with 3 and ends the key.
    Compare(D, std::min(D, S));
    for (TField* f : dest) source.push_back(SourceField(ToDStr(f->FieldName())));
  }
  for (std::size_t i = 0; i < dest.size(); ++i) FMap.push_back({dest[i], i < source.size() ? source[i] : nullptr, nullptr, {}});
  // A format takes over the entry of its destination field, matched without regard to case. If
  // there is none it adds an entry, so a formatted field need not stand in either list.
  for (const auto& [name, text] : FRF->InsertFormats) {
    const DStr up = UpperStr(name);
    TMapEntry* entry = nullptr;
    for (TMapEntry& e : FMap)
      if (UpperStr(ToDStr(e.Dest->FieldName())) == up) {
        entry = &e;
        break;
      }
    if (!entry) {
      FMap.push_back({DestField(name), nullptr, nullptr, {}});
      entry = &FMap.back();
    }
    // A second format for the same field replaces the first, whose commands are freed here.
    ReleaseFormatCommands(entry->Format);
    entry->FormatText = text;
    entry->Format = CompileFormatString(text, FRF, false, false, false, true, false);
    if (entry->Format) entry->Format->Bind();
  }
}

// Names quoted as the connection's dialect quotes identifiers; the table name as the script
// wrote it; every value a parameter.
std::string TInsertRun::Statement() const {
  std::string names, values;
  for (std::size_t i = 0; i < FMap.size(); ++i) {
    if (i) {
      names += ", ";
      values += ", ";
    }
    const std::string& n = FMap[i].Dest->FieldName();
    if (DBConnInfo.Kind == dbkMSS) {
      names += '[';
      // The closing bracket is the only character that could end the name early, so it is doubled:
      // a]b becomes [a]]b].
      for (char c : n) names += c == ']' ? std::string("]]") : std::string(1, c);
      names += ']';
    } else {
      names += '"';
      for (char c : n) names += c == '"' ? std::string("\"\"") : std::string(1, c);
      names += '"';
    }
    // Numbered from 1 in the order of FMap; InsertRecords finds its parameters by the same names.
    values += ":QORV" + std::to_string(i + 1);
  }
  return "INSERT INTO " + FDestName + " (" + names + ") VALUES (" + values + ")";
}

// Reads the value again, only to show it in an error message. A second failure becomes words in
// the text, so it does not replace the error being reported.
std::string TInsertRun::ValueText(const TMapEntry& e) {
  if (e.Format) {
    try {
      return "значение: '" + Quoted(FromDStr(e.Format->Evaluate(0, 10, 0, false, nullptr, -1))) + "'";
    } catch (const EAbort&) {
      throw;
    } catch (const Exception&) {
      return "ошибка при получении форматированной строки";
    }
  }
  try {
    const Variant v = e.Source->AsVariant();
    if (v.IsNull() || v.IsEmpty()) return "значение: Null";
    return "значение: " + Quoted(VarToStr(v));
  } catch (const EAbort&) {
    throw;
  } catch (const Exception&) {
    return "ошибка при получении значения поля";
  }
}

void TInsertRun::InsertRecords() {
  TAutoFree<TDataSet> ds(CreateReportQuery(FRF));
  auto* query = dynamic_cast<TZAbstractRODataset*>(ds.get());
  if (!query) throw EDatabaseError("The dataset factory made no query dataset");
  // Switched on before the text is set, so that the QORV names become parameters and ParamByName
  // below finds them.
  query->SetParamCheck(true);
  query->SQL()->SetText(Statement());
  std::vector<TParam*> params;
  for (std::size_t i = 0; i < FMap.size(); ++i) {
    TParam* p = query->ParamByName("QORV" + std::to_string(i + 1));
    // The type comes from the destination field, so a parameter is typed even when its value is
    // Null.
    p->SetDataType(FMap[i].Dest->DataType());
    params.push_back(p);
  }
  IPtr<IQueryControl> control;
  GetIntfEx(ds.get(), control);
  int recordNo = 1;
  // step and field live outside the try so the handler can tell which stage, and which field, the
  // exception came from.
  enum class TStep { Insert, Field, Post } step = TStep::Insert;
  std::size_t field = 0;
  // The try encloses the whole loop, so the first record that fails ends the copying. Records
  // inserted before it are not undone here.
  try {
    for (FTable->First(); !FTable->Eof(); FTable->Next(), ++recordNo) {
      step = TStep::Insert;
      // No value of the previous record may remain if setting one of the new values fails.
      for (TParam* p : params) p->Clear();
      step = TStep::Field;
      for (field = 0; field < FMap.size(); ++field) {
        const TMapEntry& e = FMap[field];
        if (e.Format)
          params[field]->SetValue(Variant(FromDStr(e.Format->Evaluate(0, 10, 0, false, nullptr, -1))));
        else
          params[field]->SetValue(e.Source->AsVariant());
      }
      step = TStep::Post;
      // One savepoint for each record: a refusal rolls back that record alone.
      TStatementSavepoint savepoint(ds.get());
      if (control) control->ExecSQL();
      else query->ExecSQL();
      savepoint.Done();
    }
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& ex) {
    std::string text = "Ошибка вставки в \"" + Quoted(FDestName) + "\" записи номер " + std::to_string(recordNo);
    switch (step) {
      case TStep::Insert: text += "\r\nпри выполнении Insert"; break;
      case TStep::Post: text += "\r\nпри выполнении Post"; break;
      case TStep::Field: {
        const TMapEntry& e = FMap[field];
        text += "\r\nпри задании значения поля №" + std::to_string(field + 1) + " " + Quoted(SourceName(e)) + " --> " +
                Quoted(e.Dest->FieldName());
        text += "\r\n(" + ValueText(e) + ")";
        break;
      }
    }
    NoteKeyFailure(FRF, text + TwoBreaks + DoubledQuotes(ServerMessageOf(ex)));
  }
}

void TInsertRun::Run() {
  // The map points at fields of this dataset, so it must stay alive until InsertRecords returns.
  // After Run those pointers are no longer valid, so an object serves for one run.
  TAutoFree<TDataSet> dest;
  try {
    dest.reset(CreateReportTable(FRF, FDestName));
    dest->Open();
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    NoteKeyFailure(FRF, "Ошибка при открытии таблицы \"" + Quoted(FDestName) + "\"" + TwoBreaks + DoubledQuotes(ServerMessageOf(e)));
    return;
  }
  FDest = dest.get();
  try {
    BuildMap();
  } catch (const EMapStored&) {
    return;
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    NoteKeyFailure(FRF, std::string("Ошибка при подготовки полей") + TwoBreaks + DoubledQuotes(ServerMessageOf(e)));
    return;
  }
  // Errors raised before its record loop, such as a dataset of the wrong class, pass through here
  // to the handler in FinishInsertIntoTable.
  InsertRecords();
}

void ResetInsertState(TRF* rf) {
  rf->InsertAlias.clear();
  rf->InsertDestTable.clear();
  rf->DestFieldsText.clear();
  rf->SourceFieldsText.clear();
  rf->InsertFormats.clear();
}

}  // namespace

void DoExec(TRF* rf) {
  // The file name of an earlier statement must not apply to this one; a save sub-parameter sets it
  // again before the finish routine runs.
  rf->QuerySaveToFile.clear();
  rf->ExecSQLText = rf->NextArg();
}

void FinishExec(TRF* rf) { RunStatement(rf, false); }
void FinishTryExec(TRF* rf) { RunStatement(rf, true); }
void DoExecSaveToFile(TRF* rf) { rf->QuerySaveToFile = FromDStr(rf->NextArg()); }

void DoInsertIntoTable(TRF* rf) {
  rf->InsertAlias = rf->NextArg();
  rf->InsertDestTable = rf->NextArg();
  // Lists and formats start empty for each key, because its sub-parameters are read only after
  // this routine.
  rf->DestFieldsText.clear();
  rf->SourceFieldsText.clear();
  rf->InsertFormats.clear();
}

void DoDestFields(TRF* rf) { rf->DestFieldsText = rf->NextArg(); }
void DoSourceFields(TRF* rf) { rf->SourceFieldsText = rf->NextArg(); }

void DoInsertFormat(TRF* rf) {
  // Two separate statements fix the order of reading: as arguments of one call the two reads could
  // happen in either order and swap name and text.
  DStr name = rf->NextArg();
  DStr text = rf->NextArgRaw();
  rf->InsertFormats.emplace_back(std::move(name), std::move(text));
}

void FinishInsertIntoTable(TRF* rf) {
  SetLastErrText(rf, "");
  // Declared before the try, so the handler below can still read the alias and table name. The
  // state is cleared on each way out, the abort included.
  struct TReset {
    TRF* RF;
    ~TReset() { ResetInsertState(RF); }
  } reset{rf};
  bool byLetter = false;
  TDalvoData* table = rf->FindDataSource(UpperStr(rf->InsertAlias), byLetter);
  if (!table) return;
  try {
    TInsertRun(rf, table).Run();
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    // Reached by errors that Run has not already turned into a message of its own.
    NoteKeyFailure(rf, "Ошибка вставки записей из таблицы \"" + Quoted(FromDStr(rf->InsertAlias)) + "\" в \"" +
                       FromDStr(rf->InsertDestTable) + "\"" + TwoBreaks + DoubledQuotes(ServerMessageOf(e)));
  }
}

}  // namespace qor

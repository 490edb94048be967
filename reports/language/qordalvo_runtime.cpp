/*
 * Gives the report keys their shared services: error reporting, formulas of the scripting language
 * and lengths with units. A fatal error is recorded, shown by the host or the log, and then raised
 * as the silent abort, which callers must let through. A formula is wrapped as a routine, compiled
 * through the engine root and held as an entry that has to be released explicitly. EvalExpression
 * does all of that in one call, while CompileExpression returns a holder that keeps the entry for
 * repeated calls and lists the names the formula quotes.
 */
#include "reports/language/qordalvo_runtime.h"

#include <array>
#include <span>

#include "core/qorcls.h"
#include "platform/classes/streams.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "platform/rtl/formatsettings.h"
#include "reports/language/qordalvo_defs.h"
#include "reports/language/qordalvo_keys.h"
#include "reports/language/qordalvo_lib.h"
#include "reports/language/qordalvo_main.h"
#include "script/qorcoder.h"

namespace qor {

namespace {

// Written as the engine has always shown them, misspellings and line breaks included: scripts
// and hosts compare these texts.
constexpr std::array<const char*, DalvoErrCodeCount> kPatternsUtf8 = {
    "Ошибка подготовки скрипта",
    "Неизвестный ключ \"%s\"",
    "В -GroupBy задано неизвестное имя поля: %s",
    "Индекс номера группировки %s в RefreshBy выходит за пределы массива",
    "Ошибка -RepBuild. Не указана основная SQL-таблица отчета!",
    "Не найдено ни одно известное поле в ключе -Cross: %s",
    "Не найдено поле в ключе -Cross: %s",
    "Не найдено поле %s в OrderBy в ключе -Cross",
    "Поле %s, заданное в OrderBy в ключе -Cross, не явлется Head-полем",
    "В -Cross Case неверно задан знак попадания в строке \"%s\"",
    "Не удалось создать каталог: %s",
    "Не удалось создать файл: %s",
    "Файл отчета %s занят и не может быть использован!\rОсвободите файл для использования, или "
    "поменяйте имя файла отчета!",
    "Ошибка: Не открыт запрос отчета!",
    "Ошибка номер %s открытия файла: %s\r\nВозможно файл заблокирован другой программой.",
    "Неправильно задан ключ -ColSpan %s,%s",
    "Не найдено продолжение ключа -Switch",
    "Переполнен стек вызова вложенных процедур -Sub \"%s\"",
    "Не верно задан формат отчета: %s",
    "Для поля %s указан неизвестный тип %s",
    "Ошибка: %s",
    "Не верный тип поля: %s",
    "В форматированной строке не найдено поле %s",
    "В формулах форматированной строки не может быть вложенных конструкций",
    "В форматированной строке не найдено начало для конструкции [&...]",
    "Не найдена таблица с псевдонимом \"%s\" при определении свойств поля с именем \"%s\"",
    "Ошибка в формуле: %s",
    "Не найден файл: %s",
    "Не найдена метка для перехода по -GoTo: %s",
    "Неизвестное поле \"%s\" в -ColOrder",
    "Некорректный номер Cross:%d в -ColOrder. Должен быть от %d до %d",
    "В -ColOrder в Cross:%d указано не верное Body-поле \"%s\"",
};

}  // namespace

// The table is indexed by the code's number, so patterns must stand in the order of TDalvoErrCode.
// A code added in the middle of the enumeration needs its pattern at the same place and a higher
// DalvoErrCodeCount.
const char* DalvoErrPattern(TDalvoErrCode code) {
  int i = static_cast<int>(code);
  if (i < 0 || i >= DalvoErrCodeCount) i = recGeneralError;
  return kPatternsUtf8[static_cast<std::size_t>(i)];
}

// ---- errors

namespace {

// Used when Format has already failed, so it accepts whatever it is given: a null text gives
// nothing and a type it does not know gives "?".
std::string ArgText(const TVarRec& a) {
  switch (a.VType) {
    case vtInteger: return std::to_string(a.VInteger);
    case vtInt64: return std::to_string(a.VInt64);
    case vtPChar: return a.VPChar ? a.VPChar : "";
    case vtAnsiString: return a.VAnsiString ? *a.VAnsiString : "";
    default: return "?";
  }
}

std::string FormatErrorMessage(TDalvoErrCode code, std::initializer_list<TVarRec> args) {
  const char* pattern = DalvoErrPattern(code);
  try {
    return Format(pattern, args);
  } catch (...) {
    // A pattern the arguments do not fit: the pattern with the arguments after it.
    std::string s = pattern;
    for (const TVarRec& a : args) s += " " + ArgText(a);
    return s;
  }
}

}  // namespace

void ReportDalvoError(TRF* rf, TDalvoErrCode code, std::initializer_list<TVarRec> args, bool nonFatal) {
  RunFailed = true;
  const std::string message = FormatErrorMessage(code, args);
  TDalvoErr* err = nullptr;
  // The record keeps the script position at which the error arose. Without a parsed script there
  // is no record, and the host's handler is called only with one.
  if (rf->Pars) err = rf->Pars->Errs->AddErr(rf->Pars->Pos, code, message);
  if (rf->OnErr.Assigned() && rf->ErrorsToHost) {
    if (err) rf->OnErr(err);
  } else {
    try {
      rf->LogMessage("", true, true);
      rf->LogMessage(message, true, false, lcError);
    } catch (const Exception&) {
      // The log file could not be written: the error stays recorded and is still reported.
    }
    if (!nonFatal) PauseUntilKey(rf, false, false);
  }
  if (nonFatal) return;
  // The exit action is skipped in test mode. An Exception it raises is dropped, so the abort below
  // still ends the run.
  if (rf->ExitActionOn && !(rf->Pars && rf->Pars->TestMode)) {
    try {
      RunExitAction(rf);
    } catch (const Exception&) {
    }
  }
  // Callers catch EAbort ahead of Exception and rethrow it; otherwise an error already reported
  // here would be reported a second time.
  Abort();
}

// Pars is used without a test, so this and NoteKeyFailure need a run form that already has its
// script object.
void SetLastErrText(TRF* rf, const std::string& text) {
  rf->Pars->Defs->SetDef("LastErrText", ToDStr(text), true, vkSystem);
}

void NoteKeyFailure(TRF* rf, const std::string& text) {
  SetLastErrText(rf, text);
  if (!text.empty() && rf->RunFailure.empty()) rf->RunFailure = text;
}

// ---- expressions

DStr ExpressionCode(DView expression) {
  // The test is for the letters RESULT anywhere, in either case: "a + 1" becomes "Result := a +
  // 1;", while "result := a" only gains the semicolon.
  const DStr up = UpperStr(expression);
  if (up.find("RESULT") != DStr::npos) return DStr(expression) + ";";
  return "Result := " + DStr(expression) + ";";
}

namespace {

}  // namespace

// CompileEntry leaves the entry in its scope: freeing it gives the scope back its size.
void ReleaseEntry(IPtr<IEntryItem>& entry) {
  IEntryItem* raw = entry.get();
  if (!raw) return;
  // The object is found while the reference is still held, and the reference is dropped before
  // Free, so the smart pointer does not touch a freed object. An entry already cleared returns
  // above, which makes a second call harmless.
  auto* obj = dynamic_cast<TObject*>(static_cast<IInterface*>(raw));
  entry = nullptr;
  if (obj) obj->Free();
}

namespace {

IPtr<IEntryItem> CompileCode(TRF* rf, DView code) {
  IClsRoot* root = RootEnv ? RootEnv->ClsRoot.get() : nullptr;
  // The report is fatal and does not return, so root is not null below.
  if (!root) ReportDalvoError(rf, recErrInFormula, {std::string("no script engine")}, false);
  IPtr<IEntryItem> entry;
  try {
    root->CompileEntry(rf, FromDStr(code), entry);
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    // A failed compilation may already have filled the entry. It is released first because the
    // report leaves by an exception.
    ReleaseEntry(entry);
    ReportDalvoError(rf, recErrInFormula, {e.Message()}, false);
  }
  return entry;
}

}  // namespace

Variant EvalExpression(TRF* rf, DView expression) {
  IPtr<IEntryItem> entry = CompileCode(rf, ExpressionCode(expression));
  Variant result;
  try {
    Variant args[1];
    entry->Call(rf, std::span<Variant>(args, 1), result);
  } catch (const EAbort&) {
    ReleaseEntry(entry);
    throw;
  } catch (const Exception& e) {
    // Releasing comes before the report, which does not return; the normal end and the abort
    // branch each release for themselves.
    ReleaseEntry(entry);
    ReportDalvoError(rf, recErrInFormula, {e.Message()}, false);
  }
  ReleaseEntry(entry);
  return result;
}

// ReleaseEntry also clears the reference, so the member's own destructor has nothing left to let
// go.
TCompileCode::~TCompileCode() { ReleaseEntry(Entry); }

// The call runs against CurrentRF, not the form the formula was compiled with, so CurrentRF must
// be set to the running form. Unlike EvalExpression it turns no engine error into a report error:
// exceptions reach the caller as they are.
void TCompileCode::Execute(Variant& result) {
  if (!Entry) throw Exception("The formula is not compiled");
  Variant args[1];
  Entry->Call(CurrentRF, std::span<Variant>(args, 1), result);
}

namespace {

// The quoted first arguments of the formula's calls of FieldVal, ColVal and ColString, read by the
// engine's own reader: texts in either quote and every kind of comment are what the engine
// compiles them as, not calls.
class TFormulaReader : public TCodeReader {
 public:
  using TCodeReader::TCodeReader;
  // Only read: nothing is compiled here.
  void CompileText(TEntryItem*) override {}
  void CompileBody(TEntryItem*) override {}
};

// Walks the tokens once. "FieldVal('Sum') + ColVal('A')" puts Sum in FieldRefs and A in ColRefs.
// "FieldVal(x)" adds no name and sets NamesAtRunTime.
void CollectFormulaRefs(DView text, TCompileCode& code) {
  TStringStream source(FromDStr(text));
  TFormulaReader tokens(&source);
  TFormulaReader* reader = &tokens;
  try {
    TToken t;
    reader->ReadToken(t);
    while (t.Code != tkEnd) {
      std::vector<DStr>* refs = nullptr;
      if (t.Code == tkIdent) {
        const std::string name = UpperCase(t.Value.AsString());
        refs = name == "FIELDVAL" ? &code.FieldRefs : name == "COLVAL" || name == "COLSTRING" ? &code.ColRefs : nullptr;
      }
      reader->ReadToken(t);
      // The token just read stays current, so when it is not the opening bracket the next pass
      // examines it as a possible call itself.
      if (!refs || t.Code != '(') continue;
      reader->ReadToken(t);
      if (t.Code != tkString) {
        // The token is kept here too: in "FieldVal(ColVal('A'))" the outer name is unknown, but
        // the next pass starts at ColVal and still records A.
        code.NamesAtRunTime = true;
        continue;
      }
      refs->push_back(ToDStr(t.Value.AsString()));
      reader->ReadToken(t);
      // A text the call goes on building ('@.' + name) is not the name read.
      if (t.Code != ',' && t.Code != ')') code.NamesAtRunTime = true;
    }
  } catch (const ECompilerError&) {
    // A text the engine cannot read has compiled to nothing either: what was read stands.
  }
}

}  // namespace

TCompileCode* CompileExpression(TRF* rf, DView expression) {
  DStr text(expression);
  if (rf->DecodeEntities) {
    ReplaceAll(text, DStr(text), "&apos;", "'");
    ReplaceAll(text, DStr(text), "&quot;", "\"");
  }
  // Compiling comes before the holder is made, so a formula error, which leaves by an exception,
  // strands no holder.
  IPtr<IEntryItem> entry = CompileCode(rf, ExpressionCode(text));
  auto* code = New<TCompileCode>();
  code->Entry = entry;
  // The names are read from the text after entity decoding; before it, a quote written as an
  // entity would not open a string for the reader.
  CollectFormulaRefs(text, *code);
  return code;
}

// ---- lengths

double ConvertMeasure(TMeasUnit from, TMeasUnit to, double charWidth, double value) {
  // Characters have no factor in the table, so they pass through twips: 3 characters of width 120
  // are 360 twips, which the table then converts. The other way round the twips are divided by the
  // width, and a width of 0 gives 0 instead of a division by zero.
  if (from == muChar && to == muChar) return value;
  if (from == muChar) return value * charWidth * MeasureUnitFactors[muTwip][to];
  if (to == muChar) return charWidth == 0 ? 0 : value * MeasureUnitFactors[from][muTwip] / charWidth;
  return value * MeasureUnitFactors[from][to];
}

double StrToMeasure(DView text, TMeasUnit defUnit, TMeasUnit toUnit, double charWidth) {
  TMeasUnit unit = defUnit;
  DStr number(text);
  if (text.size() >= 2) {
    // Only the last two characters are compared, in either case, so a blank after the unit code
    // would hide it. Text shorter than two characters is a bare number in defUnit.
    const DStr tail = UpperStr(text.substr(text.size() - 2));
    for (int u = 0; u < MeasUnitCount; ++u)
      if (tail == MeasureUnits[std::size_t(u)]) {
        unit = static_cast<TMeasUnit>(u);
        number.resize(number.size() - 2);
      }
  }
  // Removes the blanks that stood between the number and its unit code.
  TrimBlanks(number);
  return ConvertMeasure(unit, toUnit, charWidth, StrToFloat(FromDStr(number), TFormatSettings::Invariant()));
}

// Script lengths start in characters. Output is in characters for rtNone and rtText and in twips
// for the other types, so RepType has to be set before this call.
void InitMeasureUnits(TRF* rf) {
  rf->ScriptUnit = muChar;
  rf->OutputUnit = rf->RepType == rtNone || rf->RepType == rtText ? muChar : muTwip;
}

std::string DalvoVersionText() {
  // 4.0101 with four decimals, "." inserted before the last two digits.
  std::string s = FormatFloat("0.0000", 4.0101, TFormatSettings::Invariant());
  for (char& c : s)
    if (c == ',') c = '.';
  // The text is six characters long, so the point goes in at index 4: "4.0101" becomes "4.01.01".
  s.insert(s.size() - 2, ".");
  return s;
}

}  // namespace qor

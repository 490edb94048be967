/*
 * Runs one dialog screen of a script, from remembered state to stored answers. ShowDialog fills
 * the cells from the screen's TDlgMem, lets the rules act and validates, then RunForm waits for a
 * button or presses Forward itself when no window is shown. Answers flow back through SaveValues
 * and ApplyResult into the script's variable list, while TDlgMems records the path through the
 * screens so that Back can rewind the parser position. The flags Loading, Quiet, ChangeNesting and
 * NotRestoring are shared by cells, rules and screen memory, and keep values set by the program
 * from being handled like typed ones.
 */
#include "reports/dialogs/qordalvo_dlg.h"

#include <algorithm>

#include "core/qorcls.h"
#include "platform/classes/strings.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/format.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/variant.h"
#include "platform/widgets/backend.h"
#include "reports/language/qordalvo_defs.h"
#include "reports/language/qordalvo_keys.h"
#include "reports/language/qordalvo_lib.h"
#include "reports/language/qordalvo_libfile.h"
#include "reports/language/qordalvo_libval.h"
#include "reports/language/qordalvo_main.h"
#include "reports/language/qordalvo_runtime.h"
#include "reports/output/qordalvo_format.h"

namespace qor {

// The hooks into the window layer. An entry may be null, so each call here tests its entry first;
// Build is covered by DlgWindowsAvailable.
TDlgWindowOps DlgWindowOps;

// ShowDialog calls Build on the strength of this answer alone, so both the hook and the backend
// have to be there.
bool DlgWindowsAvailable() { return DlgWindowOps.Build && WidgetBackend() != nullptr; }

namespace {

// Ignores case only if the caller has already put upperValue in upper case; the list entries are
// converted here on each call.
bool ValueIn(const std::vector<DStr>& list, DView upperValue) {
  for (const DStr& v : list)
    if (UpperStr(v) == upperValue) return true;
  return false;
}

bool Contains(DView haystack, DView needle) { return haystack.find(needle) != DView::npos; }

// The variable list of the run (nil without a parsed script).
TDefs* DefsOf(TDlgRep* rep) { return rep && rep->RF && rep->RF->Pars ? rep->RF->Pars->Defs : nullptr; }

// An operation's argument as written: its variables now, then the format-string interpreter.
DStr Expand(TRF* rf, DView text) {
  DStr t(text);
  // Substitution comes first, so text brought in by a variable also passes through the
  // format-string interpreter.
  if (rf->Pars && rf->Pars->Defs) rf->Pars->Defs->Substitute(t);
  return EvaluateFormatString(t, rf, false, -1, 10, -1, false, false);
}

// A rule's condition or a RESULT formula while the user types: an answer that leaves the
// expression unreadable makes it fail quietly (false) instead of ending the run.
bool TryEval(TRF* rf, DView expression, Variant& result) {
  IClsRoot* root = RootEnv ? RootEnv->ClsRoot.get() : nullptr;
  if (!root) return false;
  IPtr<IEntryItem> entry;
  try {
    root->CompileEntry(rf, FromDStr(ExpressionCode(expression)), entry);
    Variant args[1];
    entry->Call(rf, std::span<Variant>(args, 1), result);
  } catch (const EAbort&) {
    // EAbort is caught ahead of Exception so that a request to stop the run passes on instead of
    // counting as a false condition. The entry is released on every way out.
    ReleaseEntry(entry);
    throw;
  } catch (const Exception&) {
    ReleaseEntry(entry);
    return false;
  }
  ReleaseEntry(entry);
  return true;
}

}  // namespace

// ------------------------------------------------------------------------------------------------
// remembered values and histories

std::string HistoryRootKey(std::string_view file) {
  // Only the file name goes into the key, so scripts of the same name in different folders share
  // one history. An empty name gives an empty key, which the functions below pass on as "no
  // history".
  std::string name = ExtractFileName(file);
  if (name.empty()) return {};
  // The first 100 characters, not bytes: a Cyrillic name is never cut inside a character.
  std::size_t chars = 0, i = 0;
  while (i < name.size() && chars < 100) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    // The lead byte tells the length of the UTF-8 sequence. A name of 150 two-byte letters stops
    // at 100 characters with i at 200.
    i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    ++chars;
  }
  // A name that ends in the middle of a sequence can push i past the end, hence the minimum.
  name.resize(std::min(i, name.size()));
  return "Software\\Velmark\\QORDalvo\\DefHistory\\" + name + "\\";
}

// The screen is identified by its position in the script, so a screen that moves to another
// position starts with an empty history.
std::string HistoryFormKey(int screenKeyPos, std::string_view file) {
  std::string root = HistoryRootKey(file);
  return root.empty() ? root : root + std::to_string(screenKeyPos) + "\\";
}

// Var takes precedence over InvVar as the name of the cell. A cell with neither has no key, and
// saving or loading its history does nothing.
std::string HistoryCellKey(int screenKeyPos, std::string_view file, DView var, DView invVar) {
  std::string form = HistoryFormKey(screenKeyPos, file);
  DView name = var.empty() ? invVar : var;
  if (form.empty() || name.empty()) return {};
  return form + FromDStr(name);
}

void SaveHistoryValue(int screenKeyPos, DView value, std::string_view file, DView var, DView invVar) {
  const std::string key = HistoryCellKey(screenKeyPos, file, var, invVar);
  if (key.empty()) return;
  try {
    AddToRegHistory(key, "Val", 0, false, FromDStr(value), "", false);
  } catch (const Exception&) {
    // A store that cannot be written leaves the history as it was.
  }
}

// Leaves value untouched when nothing is stored, so the caller can keep its own default. The
// returned list belongs to this function and is freed here.
bool LoadHistoryValue(DStr& value, int screenKeyPos, std::string_view file, DView var, DView invVar) {
  const std::string key = HistoryCellKey(screenKeyPos, file, var, invVar);
  if (key.empty()) return false;
  TStringList* list = LoadRegHistory(key, "Val", 1);
  bool found = list->Count() > 0;
  if (found) value = ToDStr(list->Get(0));
  list->Free();
  return found;
}

// Keeps one entry for each cell position: a second save of the same cell replaces the first. The
// lasting history is written only on request and is separate from this in-memory list.
void TDlgResVals::SetValue(DView value, int keyPos, int screenKeyPos, bool saveHistory, DView file, DView var,
                           DView invVar) {
  auto it = std::find_if(FItems.begin(), FItems.end(), [&](const TDlgResVal& v) { return v.KeyPos == keyPos; });
  if (it == FItems.end()) {
    FItems.push_back({DStr(value), keyPos});
  } else {
    it->Value = DStr(value);
  }
  if (saveHistory) SaveHistoryValue(screenKeyPos, value, FromDStr(file), var, invVar);
}

DStr TDlgResVals::GetValue(int keyPos, DView def) const {
  for (const TDlgResVal& v : FItems)
    if (v.KeyPos == keyPos) return v.Value;
  return DStr(def);
}

// Stores the answer of each cell under its position and, with writeVars, also hands it to the
// script's variables. BackAction passes false, so leaving backwards remembers the answers without
// changing variables. History is written only for a shown screen, which keeps test values out of
// it.
void TDlgMem::SaveValues(TDlgRep* rep, bool writeVars) {
  FocusedCell = rep->Cells.FocusedIndex;
  const bool shown = rep->Shown();
  const DStr file = ToDStr(rep->ScriptFile());
  for (int i = 0; i < rep->Cells.Count(); ++i) {
    TDlgCell* c = rep->Cells.Item(i);
    DStr value;
    // A check list is left out of the test branch because it is remembered as flags such as "101",
    // while its test value is a list of names. LoadValues has already applied that list to the
    // ticks.
    if (c->TestSet && !shown && c->Type != dctCheckListBox) value = c->TestValue;
    else if (c->Type == dctCheckListBox) value = c->CheckListValue(false);
    else value = c->CurrentValue();
    ResVals.SetValue(value, c->KeyPos, KeyPos, c->History && shown, file, c->Var, c->InvVar);
    if (!writeVars) continue;
    // A check list writes the variables of its items and its joined text itself, so the flags must
    // not go to ApplyResult.
    if (c->Type == dctCheckListBox) c->CheckListValue(true);
    else c->ApplyResult(value);
  }
}

// Fills the cells either from the remembered answers, when the user comes back to a screen, or
// from history and defaults on a first visit. The caller sets Loading meanwhile, so no cell
// reports a change.
void TDlgMem::LoadValues(TDlgRep* rep) {
  TDlgMems* mems = rep->RF->DlgMems;
  rep->Cells.FocusedIndex = FocusedCell;
  const DStr file = ToDStr(rep->ScriptFile());
  const bool revisit = mems && mems->Revisit && !ResVals.Empty();
  const bool forward = !mems || mems->Forward;
  const bool shown = rep->Shown();
  if (revisit) NotRestoring = false;
  // Puts NotRestoring back to true on every exit, including an exception; otherwise later rules
  // would go on as if the screen were still being restored.
  struct TRestored {
    TDlgMem* M;
    ~TRestored() { M->NotRestoring = true; }
  } restored{this};
  for (int i = 0; i < rep->Cells.Count(); ++i) {
    TDlgCell* c = rep->Cells.Item(i);
    if (revisit) {
      // RestoreVal says in which direction an answer survives: with rvkOnlyBack it returns after
      // Back, but on the way forward again the cell is not restored.
      const TRestoreValKind m = c->RestoreVal;
      const bool restore = (forward && (m == rvkAllways || m == rvkOnlyForward)) ||
                           (!forward && (m == rvkAllways || m == rvkOnlyBack));
      if (restore) {
        // The third argument marks the check list form as flags, the form in which SaveValues
        // stored it. A cell without a stored answer gets Def.
        c->SetValue(ResVals.GetValue(c->KeyPos, c->Def), -1, true, true, false);
      } else if (c->Type == dctEdit || c->Type == dctComboBox || c->Type == dctText) {
        // As it was made: its default text.
        c->Text = c->Def;
        c->WriteControls();
      }
    } else {
      bool fromHistory = false;
      DStr v = c->InitialValue(KeyPos, file, fromHistory);
      // Here a check list starts from the defaults of its items, and fromHistory lets stored flags
      // replace them.
      c->SetValue(v, -1, false, true, fromHistory);
    }
    // Nobody answers: the test value stands for the answer, also for the rules.
    if (c->TestSet && !shown) c->SetValue(c->TestValue, -1, false, false, false);
  }
}

// Steps to the next place on the path of screens. If the screen there has the same position it is
// a revisit; if not, the script took another branch. With the path 100, 200, 300, going back to
// 200 and then on to 350 turns the third entry into 350 with Revisit false.
TDlgMem* TDlgMems::Next(int keyPos) {
  ++CurIndex;
  if (CurIndex < Count()) {
    TDlgMem* m = Item(CurIndex);
    if (m->KeyPos == keyPos) {
      Revisit = true;
    } else {
      // Everything behind this place belongs to the branch that was left, so it is dropped. The
      // entry itself is reused.
      FItems.resize(static_cast<std::size_t>(CurIndex) + 1);
      Revisit = false;
    }
    m->KeyPos = keyPos;
    return m;
  }
  // Entries are held by pointer, so the TDlgMem that a TDlgRep holds stays valid when the list
  // grows.
  auto m = std::make_unique<TDlgMem>();
  m->KeyPos = keyPos;
  m->Index = Count();
  FItems.push_back(std::move(m));
  Revisit = false;
  return FItems.back().get();
}

// Looks for the nearest earlier screen that was really shown and waited for an answer. Without one
// it returns false and changes nothing.
bool TDlgMems::GoBack(TRF* rf) {
  for (int i = CurIndex - 1; i >= 0; --i) {
    TDlgMem* m = Item(i);
    if (!m->Shown || m->ShowKind == skShowAndGo) continue;
    // One before the target, because Next advances the index first when the parser reaches that
    // screen again.
    CurIndex = i - 1;
    rf->Pars->Pos = m->KeyPos;
    Forward = false;
    return true;
  }
  return false;
}

// ------------------------------------------------------------------------------------------------
// fields

TCheckItem ParseCheckItem(DView value) {
  // An item value reads "True;False;Variable;Default", and parts missing at the end stay empty.
  // "1;0;X" gives True "1", False "0", Variable "X" and, by the rule below, Default "0". The
  // fourth part takes the rest of the text, further semicolons included.
  TCheckItem r;
  DStr* parts[4] = {&r.True, &r.False, &r.Variable, &r.Default};
  std::size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    std::size_t end = value.find(';', start);
    if (end == DView::npos || i == 3) end = value.size();
    if (start <= value.size()) *parts[i] = DStr(value.substr(start, end - start));
    start = end + 1;
    if (end >= value.size()) break;
  }
  // Without a stated default the item starts unticked, as its default becomes the False value.
  if (r.Default.empty() && !r.True.empty()) r.Default = r.False;
  return r;
}

// The rule owns its compiled condition; a rule kept as text has none.
TDlgWhen::~TDlgWhen() {
  if (Cond) Cond->Free();
}

// Input is false for the other types, such as dctText: they take no part in Changed, and Validate
// leaves them alone.
TDlgCell::TDlgCell(TDlgRep* rep, TDlgCellType type, int keyPos)
    : Rep(rep),
      Type(type),
      KeyPos(keyPos),
      Input(type == dctEdit || type == dctRadioGroup || type == dctComboBox || type == dctCheckListBox),
      DefDate(Now()) {}

bool TDlgCell::IsDateType() const { return ValueType == ftDate || ValueType == ftTime || ValueType == ftDateTime; }

// Reads the controls first, so the answer reflects what is in the window. A radio group without a
// choice gives an empty text, a combo box without one gives its typed text, and a check list gives
// flags.
DStr TDlgCell::CurrentValue() {
  ReadControls();
  switch (Type) {
    case dctRadioGroup:
      return Chosen >= 0 && Chosen < static_cast<int>(Items.size()) ? Items[std::size_t(Chosen)].Value : DStr();
    case dctComboBox:
      return Chosen >= 0 && Chosen < static_cast<int>(Items.size()) ? Items[std::size_t(Chosen)].Value : Text;
    case dctCheckListBox:
      return CheckListValue(false);
    default:
      return Text;
  }
}

// Returns one '1' or '0' for each item. With writeVars an item that names a variable sets it, and
// the others are joined with semicolons for ApplyResult. Items "A" ticked, "B" unticked and
// "1;0;X" ticked return "101", join to "A" and set X to "1". Without writeVars joinedOut receives
// an empty text.
DStr TDlgCell::CheckListValue(bool writeVars, DStr* joinedOut) {
  ReadControls();
  DStr flags, joined;
  TDefs* defs = DefsOf(Rep);
  for (std::size_t i = 0; i < Items.size(); ++i) {
    const bool on = i < Checked.size() && Checked[i];
    flags += on ? '1' : '0';
    if (!writeVars) continue;
    TCheckItem it = ParseCheckItem(Items[i].Value);
    const DStr& v = on ? it.True : it.False;
    if (!it.Variable.empty()) {
      if (defs) defs->SetDef(it.Variable, v, true, vkUser);
    } else if (!v.empty()) {
      if (!joined.empty()) joined += ';';
      joined += v;
    }
  }
  if (writeVars) ApplyResult(joined);
  if (joinedOut) *joinedOut = joined;
  return flags;
}

// Puts a value into the cell. The last four arguments matter only for a check list, where they are
// tried in this order: flags, defaults of the items, one single item, list of names.
void TDlgCell::SetValue(DView value, int itemIndex, bool flagsForm, bool useDefaults, bool fromHistory) {
  const int n = static_cast<int>(Items.size());
  switch (Type) {
    case dctEdit:
    case dctText:
      Text = DStr(value);
      break;
    case dctRadioGroup:
      // A value that matches no item leaves the present choice as it is, unlike the combo box
      // below, which clears it.
      for (int i = 0; i < n; ++i)
        if (Items[std::size_t(i)].Value == value) {
          Chosen = i;
          break;
        }
      break;
    case dctComboBox:
      // An editable combo box keeps any text and looks for an item by its name; the other modes
      // look by value and show an empty text if none fits.
      if (Mode == dcmEdit) {
        Text = DStr(value);
        Chosen = -1;
        for (int i = 0; i < n; ++i)
          if (Items[std::size_t(i)].Name == value) Chosen = i;
      } else {
        Chosen = -1;
        for (int i = 0; i < n; ++i)
          if (Items[std::size_t(i)].Value == value) {
            Chosen = i;
            break;
          }
        Text = Chosen >= 0 ? Items[std::size_t(Chosen)].Name : DStr();
      }
      break;
    case dctCheckListBox: {
      Checked.resize(std::size_t(n), false);
      // Items beyond the end of the flags count as unticked, so a stored answer shorter than the
      // present list can still be used.
      auto flagAt = [&](int i) { return i < static_cast<int>(value.size()) && value[std::size_t(i)] == '1'; };
      if (flagsForm) {
        for (int i = 0; i < n; ++i) Checked[std::size_t(i)] = flagAt(i);
      } else if (useDefaults) {
        for (int i = 0; i < n; ++i) {
          TCheckItem it = ParseCheckItem(Items[std::size_t(i)].Value);
          // Ticked if the default equals the True value and differs from the False one, or is "1"
          // where False is not. "yes;no;;yes" and "yes;no;;1" start ticked, "yes;no" does not.
          Checked[std::size_t(i)] =
              (it.Default == it.True && it.Default != it.False) || (it.False != "1" && it.Default == "1");
        }
        if (History && fromHistory)
          for (int i = 0; i < n; ++i) Checked[std::size_t(i)] = flagAt(i);
      } else if (itemIndex >= 0) {
        // Sets this one item and leaves the ticks of the others; an index past the end does
        // nothing.
        if (itemIndex < n) {
          TCheckItem it = ParseCheckItem(Items[std::size_t(itemIndex)].Value);
          Checked[std::size_t(itemIndex)] = (value == it.True && value != it.False) || (it.False != "1" && value == "1");
        }
      } else {
        // The semicolons around both sides make only whole names match: ";1;" is not found in
        // ";10;2;". An item goes by its variable, or by its True value if it has none. "*" ticks
        // all and an empty value clears all.
        const DStr list = ";" + DStr(value) + ";";
        for (int i = 0; i < n; ++i) {
          TCheckItem it = ParseCheckItem(Items[std::size_t(i)].Value);
          if (value.empty()) Checked[std::size_t(i)] = false;
          else if (value == "*") Checked[std::size_t(i)] = true;
          else Checked[std::size_t(i)] = Contains(list, ";" + (it.Variable.empty() ? it.True : it.Variable) + ";");
        }
      }
      break;
    }
    default:
      break;
  }
  // Written before Changed runs, because Changed reads the controls back and has to find the new
  // state there.
  WriteControls();
  // A value put in by the program is a change like the user's (the nesting guard stops loops).
  if (!Rep->Loading && Input) Changed();
}

// Writes the answer to Var and InvVar. A matching replacement pair is stored as it stands, past
// the formula. InvVar is otherwise filled only for date types; for the rest it keeps its value
// when no pair matches.
void TDlgCell::ApplyResult(DView value) {
  TDefs* defs = DefsOf(Rep);
  if (!defs) return;
  bool varDone = Var.empty(), invDone = InvVar.empty();
  if (!varDone)
    for (const auto& [from, to] : Replaces)
      if (from == value) {
        defs->SetDef(Var, to, true, vkUser);
        varDone = true;
        break;
      }
  if (!invDone)
    for (const auto& [from, to] : InvReplaces)
      if (from == value) {
        defs->SetDef(InvVar, to, true, vkUser);
        invDone = true;
        break;
      }
  const DStr direct(value);
  DStr inverse;
  bool hasInverse = false;
  if (!invDone && IsDateType()) {
    TDateTime d = 0;
    // The inverse form puts the year first, so 5 March 2024 becomes "2024.03.05". Text that cannot
    // be read as a date is passed on unchanged.
    if (TryStrToDateTime(FromDStr(value), d)) {
      const char* fmt = ValueType == ftDate ? "yyyy.mm.dd" : ValueType == ftTime ? "hh:nn:ss" : "yyyy.mm.dd hh:nn:ss";
      inverse = ToDStr(FormatDateTime(fmt, d));
    } else {
      inverse = direct;
    }
    hasInverse = true;
  }
  auto write = [&](const DStr& name, const DStr& v) {
    if (Formula.empty()) {
      defs->SetDef(name, v, true, vkUser);
      return;
    }
    DStr code = Formula;
    // Only the lower-case word is replaced. Stepping on by the length of the inserted text keeps
    // an answer that itself contains "result" from being replaced again. The formula "result*2"
    // with the answer 5 is evaluated as "5*2".
    for (std::size_t at = 0; (at = code.find("result", at)) != DStr::npos; at += v.size()) code.replace(at, 6, v);
    if (!Rep->Quiet) {
      defs->SetDef(name, ToDStr(EvalExpression(Rep->RF, code).AsString()), true, vkUser);
      return;
    }
    // While rules run, a formula that cannot be evaluated leaves the variable with its old value.
    Variant r;
    if (TryEval(Rep->RF, code, r)) defs->SetDef(name, ToDStr(r.AsString()), true, vkUser);
  };
  if (!varDone) write(Var, direct);
  if (!invDone && hasInverse) write(InvVar, inverse);
}

// Enables or disables the listed items, or just one of them if itemIndex is given. Items not
// listed keep their state unless othersOpposite is set: disabling "a;c" then enables "b".
void TDlgCell::SetItemsEnabled(DView list, bool enable, int itemIndex, bool othersOpposite) {
  if (Type != dctCheckListBox && Type != dctRadioGroup) return;
  const DStr keys = ";" + DStr(list) + ";";
  ItemEnabled.resize(Items.size(), true);
  for (std::size_t i = 0; i < Items.size(); ++i) {
    if (itemIndex >= 0 && static_cast<int>(i) != itemIndex) continue;
    DStr key;
    if (Type == dctCheckListBox) {
      TCheckItem it = ParseCheckItem(Items[i].Value);
      key = ";" + (it.Variable.empty() ? it.True : it.Variable) + ";";
    } else {
      key = ";" + Items[i].Value + ";";
    }
    if (Contains(keys, key)) ItemEnabled[i] = enable;
    else if (othersOpposite) ItemEnabled[i] = !enable;
  }
  ApplyItemEnabled();
}

// Decides whether the answer lets the user go on. For an edit field the May list wins over NoMay,
// and the value type counts only if neither holds the text.
void TDlgCell::Validate() {
  ReadControls();
  if (Type == dctEdit) {
    if (DateHint && IsDateType()) {
      TDateTime d = 0;
      HintShown = ParseDateText(Text, WithDay, false, d);
      if (HintShown) {
        // "dd.mm.yyyy (month, weekday)", lower case.
        HintText = ToDStr(FormatDateTime("dd.mm.yyyy (mmmm, ", d));
        HintText = LowerStr(HintText + DayOfWeekName(true, d) + ")");
      }
    }
    const DStr up = UpperStr(Text);
    // Red is a warning apart from validity: -5 in an integer field is valid and red, while a NoMay
    // value is red and invalid.
    FontRed = false;
    if (ValueIn(May, up)) {
      SetValid(true);
      return;
    }
    if (ValueIn(NoMay, up)) {
      FontRed = true;
      SetValid(false);
      return;
    }
    bool valid = true;
    switch (FieldTypeKind(ValueType)) {
      case ftInteger: {
        std::int64_t v = 0;
        valid = DTryStrToInt64(TrimmedBlanks(Text), v);
        FontRed = valid && v < 0;
        break;
      }
      case ftFloat: {
        double v = 0;
        // Typed with a point: the float edit turns commas into points.
        TFormatSettings fs = FormatSettings;
        fs.DecimalSeparator = '.';
        valid = TryStrToFloat(FromDStr(TrimmedBlanks(Text)), v, fs);
        FontRed = valid && v < 0;
        break;
      }
      case ftDateTime: {
        TDateTime d = 0;
        valid = ParseDateText(Text, WithDay, false, d);
        if (valid) {
          int y = 0, m = 0, day = 0;
          DecodeDate(Date(), y, m, day);
          // Doubtful: at or before 1960, or from the first day of next year on.
          FontRed = d <= 21916 || d >= EncodeDate(y + 1, 1, 1);
        }
        break;
      }
      default:
        break;
    }
    SetValid(valid);
    return;
  }
  if (!Input) return;
  DStr value;
  // A check list is judged by its joined values, not its flags, and collecting them also writes
  // its variables.
  if (Type == dctCheckListBox) CheckListValue(true, &value);
  else value = CurrentValue();
  const DStr up = UpperStr(value);
  if (ValueIn(May, up)) SetValid(true);
  else SetValid(!ValueIn(NoMay, up));
}

// The Forward button depends on all cells, so it is worked out again after each result.
void TDlgCell::SetValid(bool valid) {
  Valid = valid;
  WriteControls();
  Rep->UpdateForwardButton();
}

// Reacts to a new value: stores it in the variable, runs the cell's rules, then validates every
// cell, since rules may have altered others. The nesting counter belongs to the whole screen, so
// values set by the rules do not start further rounds, and the guard lowers it even after an
// exception.
void TDlgCell::Changed() {
  TDlgCells& cells = Rep->Cells;
  if (cells.ChangeNesting > 0 || !Input) return;
  ++cells.ChangeNesting;
  struct TLeave {
    TDlgCells& C;
    ~TLeave() { --C.ChangeNesting; }
  } leave{cells};
  TDefs* defs = DefsOf(Rep);
  DStr name = !Var.empty() ? Var : InvVar;
  if (Type == dctCheckListBox) {
    // The item the user toggled last names its own variable when it has one.
    if (FocusedItem >= 0 && FocusedItem < static_cast<int>(Items.size())) {
      TCheckItem it = ParseCheckItem(Items[std::size_t(FocusedItem)].Value);
      if (!it.Variable.empty()) name = it.Variable;
    }
  }
  if (defs) {
    TDef* def = name.empty() ? nullptr : defs->FindDef(name);
    // Set to null when the cell has no known variable, so that the variable of an earlier change
    // does not linger.
    defs->ChangedDef = def;
    if (def) {
      if (Type == dctCheckListBox) def->DefValue = CheckListValue(true);
      else def->DefValue = CurrentValue();
    }
  }
  ApplyRules();
  for (int i = 0; i < cells.Count(); ++i) cells.Item(i)->Validate();
}

// Works in two passes: all conditions are judged before any rule acts. A rule that sets a field
// therefore cannot alter the outcome of a later condition in the same round.
void TDlgCell::ApplyRules() {
  if (!Whens || Whens->empty()) return;
  TDlgMem* mem = Rep->Mem;
  const bool restoring = mem && !mem->NotRestoring;
  const bool quiet = Rep->Quiet;
  Rep->Quiet = true;
  struct TLoud {
    TDlgRep* R;
    bool Q;
    ~TLoud() { R->Quiet = Q; }
  } loud{Rep, quiet};
  // Brings the variables up to date with the screen, as the conditions read them. While a screen
  // is being restored this is skipped and they keep their values.
  if (!restoring && mem) mem->SaveValues(Rep, true);
  for (auto& w : *Whens) {
    w->Result = false;
    if (w->Type != dwWhen) continue;
    Variant r;
    if (w->Cond) {
      try {
        w->Cond->Execute(r);
        w->Result = r.AsBoolean();
      } catch (const EAbort&) {
        throw;
      } catch (const Exception& e) {
        // Reported in the run log; the screen goes on with the rule not acting.
        if (Rep->RF) Rep->RF->LogMessage(e.Message(), true, true, lcError);
      }
    } else if (!w->CondText.empty()) {
      DStr text = w->CondText;
      if (TDefs* defs = DefsOf(Rep)) defs->Substitute(text);
      try {
        // A condition that cannot be evaluated counts as not met, and so does a result that has no
        // boolean meaning.
        w->Result = TryEval(Rep->RF, ExpandFormatString(Rep->RF, text), r) && r.AsBoolean();
      } catch (const EVariantError&) {
        w->Result = false;
      }
    }
  }
  bool acted = false;
  for (auto& w : *Whens) {
    // A rule of another type than dwWhen acts as an "else": only if nothing before it has acted.
    // Several dwWhen rules may act in one round.
    const bool act = w->Type == dwWhen ? w->Result : !acted;
    if (!act) continue;
    acted = true;
    for (const TDlgWhenOper& op : w->Opers) {
      int item = -1;
      // The target may be a whole cell (item stays -1) or one check list item with its own
      // variable. A name that fits neither is skipped.
      TDlgCell* target = Rep->Cells.FindCellByVar(Expand(Rep->RF, op.Arg1), item);
      if (!target) continue;
      DStr value;
      if (target->Type == dctText && Rep->RF->CurPart) {
        // A text field shows lines: CR LF breaks them, as in plain-text output.
        DStr saved = Rep->RF->CurPart->LineBreakMarkup;
        Rep->RF->CurPart->LineBreakMarkup = "\r\n";
        try {
          value = Expand(Rep->RF, op.Arg2);
        } catch (...) {
          Rep->RF->CurPart->LineBreakMarkup = saved;
          throw;
        }
        Rep->RF->CurPart->LineBreakMarkup = saved;
      } else {
        value = Expand(Rep->RF, op.Arg2);
      }
      switch (op.Type) {
        case dwoSetVal:
          // A restored screen keeps the answers the user gave, so only the enabling operations run
          // then. When called from ShowDialog the nesting is still 0, so a value set here also
          // starts the target's own rules, one level deep.
          if (!restoring) target->SetValue(value, item, false, false, false);
          break;
        case dwoEnable:
          if (item >= 0) {
            target->ItemEnabled.resize(target->Items.size(), true);
            target->ItemEnabled[std::size_t(item)] = IsTrueWord(op.Arg2);
            target->ApplyItemEnabled();
          } else {
            target->SetEnabledState(IsTrueWord(value));
          }
          break;
        case dwoEnables:
        case dwoDisables:
          target->SetItemsEnabled(value, op.Type == dwoEnables, -1, false);
          break;
      }
    }
  }
}

// Picks the first value for a new visit: history if there is one, otherwise the preset item or
// Def. fromHistory tells SetValue that a check list value holds flags.
DStr TDlgCell::InitialValue(int screenKeyPos, DView file, bool& fromHistory) {
  fromHistory = false;
  const std::string f = FromDStr(file);
  if ((Type == dctRadioGroup || Type == dctComboBox) && ItemIndex >= 0 && !Items.empty()) {
    // An index past the end means the last item: 7 with three items picks index 2.
    const std::size_t i = std::min<std::size_t>(std::size_t(ItemIndex), Items.size() - 1);
    if (History) {
      DStr h;
      if (LoadHistoryValue(h, screenKeyPos, f, Var, InvVar))
        for (const TDlgItem& it : Items)
          if (it.Value == h) return h;
    }
    return Items[i].Value;
  }
  if (History) {
    DStr h;
    if (LoadHistoryValue(h, screenKeyPos, f, Var, InvVar)) {
      fromHistory = true;
      return h;
    }
  }
  return Def;
}

// The cell copies the style in force now, so a later style change affects only cells added after
// it. It becomes CurCell, and the pointer stays valid as more cells are added.
TDlgCell* TDlgCells::AddCell(TDlgRep* rep, TDlgCellType type) {
  auto c = std::make_unique<TDlgCell>(rep, type, rep->RF->Pars->Pos);
  const TAStyle& s = rep->Mem->Style;
  c->Index = Count();
  c->CapColor = s.CapColor;
  c->Align = s.Align;
  c->Alignment = s.Alignment;
  c->WordWrap = s.WordWrap;
  c->Relate = s.Relate;
  c->RelateByBase = s.RelateByBase;
  c->Space = s.Space;
  c->DateHint = s.DateHints;
  c->Enabled = true;
  FItems.push_back(std::move(c));
  rep->CurCell = FItems.back().get();
  rep->CurType = type;
  return rep->CurCell;
}

// Cells are searched by their own variables before any check list items, so a cell wins over an
// item with the same variable name. Case does not matter.
TDlgCell* TDlgCells::FindCellByVar(DView name, int& itemIndex) const {
  itemIndex = -1;
  for (const auto& c : FItems)
    if ((!c->Var.empty() && EqualText(c->Var, name)) || (!c->InvVar.empty() && EqualText(c->InvVar, name)))
      return c.get();
  for (const auto& c : FItems) {
    if (c->Type != dctCheckListBox) continue;
    for (std::size_t i = 0; i < c->Items.size(); ++i) {
      TCheckItem it = ParseCheckItem(c->Items[i].Value);
      if (!it.Variable.empty() && EqualText(it.Variable, name)) {
        itemIndex = static_cast<int>(i);
        return c.get();
      }
    }
  }
  return nullptr;
}

// ------------------------------------------------------------------------------------------------
// the engine

TDlgRep::TDlgRep(TRF* rf, int keyPos) : RF(rf) {
  if (!rf->DlgMems) rf->DlgMems = new TDlgMems();
  rf->DlgMems->CurRep = this;
  // Next has to come before SetStyle, which writes to Mem and looks at the index Next has just
  // moved. The memory belongs to the run and outlives this object.
  Mem = rf->DlgMems->Next(keyPos);
  SetStyle("QOR4", true, StFontStyleSet, StFontStyle);
}

TDlgRep::~TDlgRep() {
  // A later screen may already have taken this place, so it is cleared only if it still points
  // here.
  if (RF && RF->DlgMems && RF->DlgMems->CurRep == this) RF->DlgMems->CurRep = nullptr;
  if (DlgWindowOps.Free) DlgWindowOps.Free(this);
}

// Cuts the screen off from the run. With RF null, Shown is false and the actions below skip
// whatever needs the run.
void TDlgRep::DetachForm() {
  if (RF && RF->DlgMems && RF->DlgMems->CurRep == this) RF->DlgMems->CurRep = nullptr;
  RF = nullptr;
}

bool TDlgRep::Shown() const { return RF && RF->DialogShowing && DlgWindowsAvailable(); }

std::string TDlgRep::ScriptFile() const {
  if (!RF || !RF->Pars || !Mem) return {};
  return FromDStr(RF->Pars->GetParFileName(Mem->KeyPos));
}

// Applies a style word to the screen. With reset, every screen after the first takes over the
// whole style of the one before, and the word is not looked at.
void TDlgRep::SetStyle(DView word, bool reset, bool& fontStyleSet, std::uint8_t& fontStyle) {
  TDlgMems* mems = RF->DlgMems;
  TAStyle& s = Mem->Style;
  if (reset && mems && mems->CurIndex >= 1) {
    s = mems->Item(mems->CurIndex - 1)->Style;
    return;
  }
  const DStr up = UpperStr(word);
  if (up == "QOR4") {
    s.BorderStyle = dbNone;
    s.TitleHeight = 49;
    s.PanelHeight = 49;
    s.FrameLines = true;
    s.StyleColors = true;
    s.TitleColor = 0xA88C39;
    s.TitleFontColor = 0xFFFFFF;
    s.WindowColor = 0xF7F5C8;
    s.PanelColor = 0xA88C39;
  } else if (up == "DEFAULT") {
    s.BorderStyle = dbDialog;
    s.TitleHeight = 20;
    s.PanelHeight = 49;
    s.FrameLines = false;
    s.StyleColors = false;
  } else {
    fontStyleSet = true;
    auto on = [&](char c, std::uint8_t bit) {
      if (up.find(c) != DStr::npos) fontStyle |= bit;
      else fontStyle &= std::uint8_t(~bit);
    };
    on('B', DlgBold);
    on('I', DlgItalic);
    on('U', DlgUnderline);
  }
  if (reset) {
    // On the first screen a reset returns fonts, spacing and the like to their defaults but keeps
    // the frame, heights and colours just chosen.
    const TAStyle d;
    const TAStyle keep = s;
    s = d;
    s.BorderStyle = keep.BorderStyle;
    s.TitleHeight = keep.TitleHeight;
    s.PanelHeight = keep.PanelHeight;
    s.FrameLines = keep.FrameLines;
    s.StyleColors = keep.StyleColors;
    s.TitleColor = keep.TitleColor;
    s.TitleFontColor = keep.TitleFontColor;
    s.WindowColor = keep.WindowColor;
    s.PanelColor = keep.PanelColor;
  }
}

// These values mean "not given", and FinishStaged tests for the same ones; the two have to change
// together.
void TDlgRep::ResetStaged() {
  StCaptionSet = false;
  StCaption.clear();
  StFontStyleSet = false;
  StFontStyle = 0;
  StFontColor = StBgColor = StCapColor = DlgNoColor;
  StFontSize = -1;
  StFontName.clear();
}

void TDlgRep::FinishStaged() {
  TAStyle& s = Mem->Style;
  if (StFontStyleSet) {
    s.FontStyleSet = true;
    s.FontStyle = StFontStyle;
  }
  if (StFontColor != DlgNoColor) s.FontColor = StFontColor;
  if (StBgColor != DlgNoColor) s.BgColor = StBgColor;
  if (StCapColor != DlgNoColor) s.CapColor = StCapColor;
  if (StFontSize >= 0) s.FontSize = StFontSize;
  if (!StFontName.empty()) s.FontName = StFontName;
  if (StCaptionSet) {
    s.CaptionSet = true;
    s.Caption = StCaption;
  }
}

// Searches from the end, so the last button of a kind wins. The pointer is good only until
// CreateButtons rebuilds the list.
TDlgButton* TDlgRep::FindButton(TButType kind) {
  for (auto it = Buttons.rbegin(); it != Buttons.rend(); ++it)
    if (it->Kind == kind) return &*it;
  return nullptr;
}

// Going back is decided by the nearest earlier screen that waits for an answer. If that one is
// finished, only dlgbMove allows it; without such a screen Back stays disabled.
bool TDlgRep::CanMove(bool forward) {
  if (forward) return Mem->ForwardMove != dlgbNoMove;
  if (Mem->BackMove == dlgbNoMove) return false;
  TDlgMems* mems = RF ? RF->DlgMems : nullptr;
  if (!mems) return false;
  for (int i = Mem->Index - 1; i >= 0; --i) {
    TDlgMem* m = mems->Item(i);
    if (m->ShowKind == skShowAndGo) continue;
    return !m->Finished || Mem->BackMove == dlgbMove;
  }
  return false;
}

void TDlgRep::UpdateForwardButton() {
  bool allValid = true;
  // Invalid cells block only a shown screen. Without a window nobody could correct them, and
  // PressButton ignores a disabled button, so the run would go on without saving the answers.
  if (Shown())
    for (int i = 0; i < Cells.Count(); ++i)
      if (!Cells.Item(i)->Valid) allValid = false;
  if (TDlgButton* b = FindButton(buttForward)) {
    b->Enabled = CanMove(true) && allValid;
    if (DlgWindowOps.UpdateButton) DlgWindowOps.UpdateButton(this, *b);
  }
}

// The kind of screen decides which buttons exist. Each "Ok" kind has a single button, which keeps
// the action of its type: with skOkAndBack, "Ok" goes back.
void TDlgRep::CreateButtons() {
  Buttons.clear();
  const TDlgShowKind k = Mem->ShowKind;
  if (k == skShowAndGo) return;
  const bool ok = k == skOkAndBack || k == skOkAndForward || k == skOkAndExit;
  if (k != skOkAndForward && k != skOkAndExit) {
    TDlgButton b;
    b.Kind = buttBack;
    b.Caption = ok ? "Ok" : "<< Назад";
    b.Enabled = CanMove(false);
    Buttons.push_back(b);
  }
  if (k != skOkAndBack && k != skOkAndExit) {
    TDlgButton b;
    b.Kind = buttForward;
    b.Caption = ok ? "Ok" : Mem->Finished ? "Готово" : "Далее >>";
    b.Enabled = CanMove(true);
    Buttons.push_back(b);
  }
  if (k != skOkAndBack && k != skOkAndForward) {
    TDlgButton b;
    b.Kind = buttClose;
    b.Caption = ok ? "Ok" : "Выход";
    b.RightGap = 13;
    b.Enabled = Mem->ExitMove != dlgbNoMove;
    Buttons.push_back(b);
  }
}

// The answers are saved before the window closes, while the controls can still be read.
void TDlgRep::ForwardAction() {
  Mem->SaveValues(this, true);
  if (DlgWindowOps.Close) DlgWindowOps.Close(this);
  if (RF && RF->DlgMems) RF->DlgMems->Forward = true;
}

void TDlgRep::BackAction() {
  // Asked first, so that without a screen to return to nothing is saved or closed. GoBack moves
  // only the path; Mem still refers to this screen.
  if (!RF || !RF->DlgMems || !RF->DlgMems->GoBack(RF)) return;
  Mem->SaveValues(this, false);
  if (DlgWindowOps.Close) DlgWindowOps.Close(this);
}

// Leaves without saving the answers and stops the run.
void TDlgRep::ExitAction() {
  AllowClose = true;
  if (DlgWindowOps.Close) DlgWindowOps.Close(this);
  if (RF) RF->StopFlag = true;
}

// Refuses for a screen that does not wait for an answer; in the other cases allowing the close
// also stops the run.
bool TDlgRep::CloseQuery() {
  if (Mem->ShowKind == skShowAndGo) return false;
  if (RF) RF->StopFlag = true;
  return true;
}

void TDlgRep::PressButton(TButType kind) {
  TDlgButton* b = FindButton(kind);
  if (!b || !b->Enabled) return;
  if (DlgWindowOps.FocusButton && Form) DlgWindowOps.FocusButton(this, *b);
  switch (kind) {
    case buttForward: ForwardAction(); break;
    case buttBack: BackAction(); break;
    case buttClose: ExitAction(); break;
    default: break;
  }
}

// The order matters: buttons are made before the window is built, and the window before the values
// are loaded, so that they have controls to go to. Rules need the loaded values, and validation
// comes last because rules may change them.
void TDlgRep::ShowDialog() {
  // Remembered for GoBack, which passes over screens that were not shown.
  Mem->Shown = Shown();
  const bool window = DlgWindowsAvailable();
  CreateButtons();
  if (window) DlgWindowOps.Build(this);
  Loading = true;
  try {
    Mem->LoadValues(this);
  } catch (...) {
    Loading = false;
    throw;
  }
  Loading = false;
  TDlgMems* mems = RF->DlgMems;
  const bool revisit = mems && mems->Revisit;
  // During a return the rules may enable and disable but must not replace the restored answers. It
  // is set back to true on both ways out.
  if (revisit) Mem->NotRestoring = false;
  try {
    for (int i = 0; i < Cells.Count(); ++i) Cells.Item(i)->ApplyRules();
  } catch (...) {
    Mem->NotRestoring = true;
    throw;
  }
  Mem->NotRestoring = true;
  for (int i = 0; i < Cells.Count(); ++i) Cells.Item(i)->Validate();
  UpdateForwardButton();
  RunForm();
}

// Waits for the user, or stands in for one: without a shown window it presses Forward, so the
// answers are saved in the same way. A skShowAndGo screen returns without saving and without
// adding to HookTicks.
void TDlgRep::RunForm() {
  const std::uint64_t started = GetTickCount64();
  const TDlgShowKind k = Mem->ShowKind;
  const bool window = Form && DlgWindowOps.Run;
  if (k == skShowAndGo) {
    if (window && Shown()) DlgWindowOps.Run(this);
    return;
  }
  if (window && Shown()) DlgWindowOps.Run(this);
  else PressButton(buttForward);
  if (RF && RF->Pars) RF->Pars->HookTicks += static_cast<std::uint32_t>(GetTickCount64() - started);
  // This kind skips Free, so its window stays until the object is destroyed.
  if (k == skKeepAfterShow) {
    if (window && Shown()) DlgWindowOps.Run(this);
  } else if (DlgWindowOps.Free) {
    DlgWindowOps.Free(this);
  }
}

void ResetDialogState(TRF* rf) {
  FreeDialogState(rf);
  rf->DialogShowing = true;
}

// The screen is deleted before the memory, because its destructor still looks into DlgMems. Both
// pointers end as null, so a second call does nothing.
void FreeDialogState(TRF* rf) {
  if (TDlgRep* rep = rf->DlgRep) {
    rf->DlgRep = nullptr;
    delete rep;
  }
  delete rf->DlgMems;
  rf->DlgMems = nullptr;
}

// ------------------------------------------------------------------------------------------------
// file button results

std::string OpenFileResultText(TOpenFileResult part, const std::string& fileName) {
  // For "docs/a.txt" the parts are "a", "a.txt", "docs", "docs/a" and the full name. ofrFileText
  // gives the decoded content, or an empty text if the file cannot be read.
  switch (part) {
    case ofrName: return ChangeFileExt(ExtractFileName(fileName), "");
    case ofrNameExt: return ExtractFileName(fileName);
    case ofrDir: return ExcludeTrailingPathDelimiter(ExtractFilePath(fileName));
    case ofrDirName: return ChangeFileExt(fileName, "");
    case ofrDirNameExt: return fileName;
    case ofrFileText:
      try {
        return FromDStr(DecodeToDStr(ReadFileText(fileName)));
      } catch (const Exception&) {
        return {};
      }
  }
  return {};
}

}  // namespace qor

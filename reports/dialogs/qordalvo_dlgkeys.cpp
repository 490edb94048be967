/*
 * Turns the keys of a dialog script into a TDlgRep screen: handlers read their arguments from rf
 * in script order and store them, and FinishShow displays the result. DoDialog puts the screen in
 * rf->DlgRep, DoAddField adds a field to it, and the field handlers then write to the screen's
 * CurCell, so the keys have to come in that order. FORM and SHOW work in pairs: a start handler
 * resets state, the keys between change it, and a finishing handler acts on it. The screen is held
 * by a raw pointer, which FinishShow, DoClose or the next DoDialog deletes.
 */
#include "reports/dialogs/qordalvo_dlgkeys.h"

#include <array>

#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "reports/dialogs/qordalvo_dlg.h"
#include "reports/language/qordalvo_defs.h"
#include "reports/language/qordalvo_keyvalues.h"
#include "reports/language/qordalvo_lib.h"
#include "reports/language/qordalvo_libfile.h"
#include "reports/language/qordalvo_main.h"
#include "reports/language/qordalvo_runtime.h"
#include "reports/model/qordalvo_data.h"
#include "reports/output/qordalvo_format.h"

namespace qor::dlgkeys {

namespace {

// ExecKey is checked before it indexes KeyDefs, so an error raised with no valid key still gets
// its message, with "?" as the word.
std::string KeyWord(TRF* rf) {
  const int k = rf->Pars->ExecKey;
  return IsValidKey(k) ? KeyDefs[k].Name : "?";
}

// Rep and Cell use their pointer right after the check, so this must not return; Abort keeps the
// [[noreturn]] promise made to the compiler.
[[noreturn]] void KeyError(TRF* rf, const std::string& what) {
  ReportDalvoError(rf, recGeneralError, {"ключ \"" + KeyWord(rf) + "\" " + what}, false);
  Abort();  // ReportDalvoError has ended the run; this line is never reached
}

TDlgRep* Rep(TRF* rf) {
  if (!rf->DlgRep) KeyError(rf, "задан вне открытого диалога (-Dialog)");
  return rf->DlgRep;
}

// Goes through Rep first, so a key outside any dialog is reported as that and not as a missing
// field.
TDlgCell* Cell(TRF* rf) {
  TDlgRep* rep = Rep(rf);
  if (!rep->CurCell) KeyError(rf, "задан без поля диалога");
  return rep->CurCell;
}

std::int32_t IntArg(TRF* rf) { return DStrToInt(TrimmedBlanks(rf->NextArg())); }

// LEFT, RIGHT, CENTER; RELLEFT, RELRIGHT, RELCENTER; RELATE / NORELATE; RELBASE / NORELBASE.
void ParseDlgAlign(DView word, std::int32_t& align, std::int32_t* groupAlign, bool& relate, bool& relBase) {
  // Case and surrounding blanks do not matter, and one call changes one setting: "RelRight" puts 1
  // into groupAlign and leaves align as it was. An unknown word changes nothing. Fields pass null
  // for groupAlign, so RELLEFT, RELRIGHT and RELCENTER have no effect on them.
  const DStr up = UpperStr(TrimmedBlanks(word));
  if (up == "LEFT") align = 0;
  else if (up == "RIGHT") align = 1;
  else if (up == "CENTER") align = 2;
  else if (up == "RELLEFT") { if (groupAlign) *groupAlign = 0; }
  else if (up == "RELRIGHT") { if (groupAlign) *groupAlign = 1; }
  else if (up == "RELCENTER") { if (groupAlign) *groupAlign = 2; }
  else if (up == "RELATE") relate = true;
  else if (up == "NORELATE") relate = false;
  else if (up == "RELBASE") relBase = true;
  else if (up == "NORELBASE") relBase = false;
}

// The values split at commas.
std::vector<DStr> SplitCommas(DView s) {
  // Blanks are kept and empty parts count: "a,,b" gives "a", "" and "b", and an empty text gives
  // one empty value, not an empty list.
  std::vector<DStr> out;
  std::size_t start = 0;
  while (true) {
    std::size_t end = s.find(',', start);
    out.emplace_back(s.substr(start, end == DView::npos ? DView::npos : end - start));
    if (end == DView::npos) break;
    start = end + 1;
  }
  return out;
}

// A text field's text: expanded so that its lines stay lines (CR LF), as plain-text output breaks
// them inside a cell.
DStr ExpandTextField(TRF* rf, DView raw) {
  // The markup belongs to the part, so the old value has to go back on both the normal and the
  // throwing path, or later output of the part would break its lines this way too. With no current
  // part there is no markup to swap and the ordinary expansion is used.
  if (!rf->CurPart) return ExpandFormatString(rf, raw);
  const DStr saved = rf->CurPart->LineBreakMarkup;
  rf->CurPart->LineBreakMarkup = "\r\n";
  try {
    DStr r = EvaluateFormatString(raw, rf, false, -1, 10, -1, false, false);
    rf->CurPart->LineBreakMarkup = saved;
    return r;
  } catch (...) {
    rf->CurPart->LineBreakMarkup = saved;
    throw;
  }
}

// An unknown word is reported as recBadFieldType; if that call returns, the field becomes ftFloat.
TFieldType DlgTypeOfWord(TRF* rf, DView word) {
  const DStr up = UpperStr(TrimmedBlanks(word));
  if (up == "DATE") return ftDate;
  if (up == "DATETIME") return ftDateTime;
  if (up == "TIME") return ftTime;
  if (up == "FLOAT") return ftFloat;
  if (up == "INTEGER") return ftInteger;
  if (up == "BOOLEAN") return ftBoolean;
  if (up == "STRING") return ftString;
  ReportDalvoError(rf, recBadFieldType, {FromDStr(word)}, true);
  return ftFloat;
}

// The position of a name is its bit number in the field's Options, so the order matters:
// OFREADONLY is bit 0, and OFFILEMUSTEXIST at index 9 gives 1 << 9 = 512. Inserting or moving a
// name shifts the bits of those after it.
constexpr std::array<const char*, 24> OpenOptionNames = {
    "OFREADONLY",        "OFOVERWRITEPROMPT", "OFHIDEREADONLY",     "OFNOCHANGEDIR",      "OFSHOWHELP",
    "OFNOVALIDATE",      "OFALLOWMULTISELECT", "OFEXTENSIONDIFFERENT", "OFPATHMUSTEXIST",  "OFFILEMUSTEXIST",
    "OFCREATEPROMPT",    "OFSHAREAWARE",      "OFNOREADONLYRETURN", "OFNOTESTFILECREATE", "OFNONETWORKBUTTON",
    "OFNOLONGNAMES",     "OFOLDSTYLEDIALOG",  "OFNODEREFERENCELINKS", "OFENABLEINCLUDENOTIFY",
    "OFENABLESIZING",    "OFDONTADDTORECENT", "OFFORCESHOWHIDDEN",  "OFSHOWNETWORK",      "OFAUTOPREVIEW"};

// Adds one item per dataset row, behind the items the field already has. The report's open
// datasets are searched before those of the current part, so a name found in both means the
// former.
void DoTable(TRF* rf, TDlgCell* c) {
  const DStr alias = rf->NextArg();
  TDalvoData* data = rf->OpenDatas->FindByNameAnyCase(alias);
  if (!data && rf->CurPart) data = rf->CurPart->Datas->FindByNameAnyCase(alias);
  if (!data) {
    // The two format arguments still have to be consumed, or the reading of the key's arguments
    // would stop short; the field just gets no rows.
    rf->SkipArgs(2);
    return;
  }
  // The formats are taken raw because their result differs from row to row: each is compiled once
  // here and evaluated again after every Next.
  const DStr valueFormat = rf->NextArgRaw();
  const DStr nameFormat = rf->NextArgRaw();
  TFormatCommands* value = CompileFormatString(valueFormat, rf, false, false, false, false, false);
  // Starts as null so that the catch block has a defined pointer to hand on when compiling the
  // second format throws. The first format is compiled outside the try, as there is nothing to
  // release yet.
  TFormatCommands* name = nullptr;
  try {
    name = CompileFormatString(nameFormat, rf, false, false, false, false, false);
    data->Open();
    // Reading has to start at the top, whatever row an already open dataset stood on. The loop
    // leaves the dataset at its end.
    data->First();
    while (!data->Eof()) {
      TDlgItem it;
      if (value) it.Value = value->Evaluate(0, 10, 10, false, nullptr, -1);
      if (name) it.Name = name->Evaluate(0, 10, 10, false, nullptr, -1);
      c->Items.push_back(std::move(it));
      data->Next();
    }
  } catch (...) {
    ReleaseFormatCommands(value);
    ReleaseFormatCommands(name);
    throw;
  }
  ReleaseFormatCommands(value);
  ReleaseFormatCommands(name);
}

}  // namespace

void DoDialogShowing(TRF* rf) { rf->DialogShowing = IsTrueWord(rf->NextArg()); }

void DoDialog(TRF* rf) {
  // A screen that FinishShow kept and marked Closed is replaced by a new one. A screen still being
  // built stays, so a second DIALOG key goes on with it and its fields. The pointer in rf is
  // cleared before the delete so that nothing reached through rf sees a dying object.
  if (rf->DlgRep && rf->DlgRep->Closed) {
    TDlgRep* old = rf->DlgRep;
    rf->DlgRep = nullptr;
    delete old;
  }
  if (!rf->DlgRep) rf->DlgRep = new TDlgRep(rf, rf->Pars->Pos);
}

// FORM resets the staged settings, its sub-keys fill them through DoFormSetting, and FinishForm
// hands them over once they are all known.
void DoForm(TRF* rf) { Rep(rf)->ResetStaged(); }
void FinishForm(TRF* rf) { Rep(rf)->FinishStaged(); }

// Settings go to two places: caption, colours and font are staged in the St fields until
// FinishForm, while sizes, margins, alignment, wrapping and date hints go straight into the style
// in Mem.
void DoFormSetting(TRF* rf) {
  TDlgRep* rep = Rep(rf);
  TAStyle& s = rep->Mem->Style;
  switch (rf->Pars->ExecKey) {
    case parrFormStyle: rep->SetStyle(rf->NextArg(), false, rep->StFontStyleSet, rep->StFontStyle); break;
    case parrFormCap:
      rep->StCaption = rf->NextArg();
      rep->StCaptionSet = true;
      break;
    case parrFormColor: rep->StFontColor = StrToRepColor(rf->NextArg()); break;
    case parrFormBgColor: rep->StBgColor = StrToRepColor(rf->NextArg()); break;
    case parrFormCapColor: rep->StCapColor = StrToRepColor(rf->NextArg()); break;
    case parrFormSize: rep->StFontSize = IntArg(rf); break;
    case parrFormFont: rep->StFontName = rf->NextArg(); break;
    case parrFormBold:
    case parrFormNoBold:
      // The flag is set for NOBOLD as well, which keeps "explicitly not bold" apart from "not
      // mentioned". Only the DlgBold bit changes; other style bits set earlier stay.
      rep->StFontStyleSet = true;
      if (rf->Pars->ExecKey == parrFormBold) rep->StFontStyle |= DlgBold;
      else rep->StFontStyle &= std::uint8_t(~DlgBold);
      break;
    case parrFormWidth: s.Width = IntArg(rf); break;
    case parrFormMinWidth: s.MinWidth = IntArg(rf); break;
    case parrFormMaxWidth: s.MaxWidth = IntArg(rf); break;
    case parrFormMargTop: s.MargTop = IntArg(rf); break;
    case parrFormMargBottom: s.MargBottom = IntArg(rf); break;
    case parrFormMargLeft: s.MargLeft = IntArg(rf); break;
    case parrFormMargRight: s.MargRight = IntArg(rf); break;
    case parrFormDateHint: s.DateHints = true; break;
    case parrFormNoDateHint: s.DateHints = false; break;
    case parrFormSpace: s.Space = IntArg(rf); break;
    case parrFormAlign: ParseDlgAlign(rf->NextArg(), s.Align, &s.GroupAlign, s.Relate, s.RelateByBase); break;
    case parrFormAlignment: s.Alignment = StrToAlignment(rf->NextArg(), dtaCenter); break;
    case parrFormWrap: s.WordWrap = IsTrueWord(rf->NextArg()); break;
    default: break;
  }
}

// The handler table sends exactly the six keys listed here, so dctNone does not reach AddCell by
// that way.
void DoAddField(TRF* rf) {
  TDlgRep* rep = Rep(rf);
  TDlgCellType t = dctNone;
  switch (rf->Pars->ExecKey) {
    case parQEdit: t = dctEdit; break;
    case parQRadioGroup: t = dctRadioGroup; break;
    case parQComboBox: t = dctComboBox; break;
    case parQCheckListBox: t = dctCheckListBox; break;
    case parQText: t = dctText; break;
    case parQSeparator: t = dctSeparator; break;
    default: break;
  }
  rep->Cells.AddCell(rep, t);
}

// Applies one setting to the current field. Most cases overwrite, so the last key given wins;
// replacements and items are appended. Keys such as MONTH, BOLD and DATEHINT carry their meaning
// in the key itself and read no argument.
void DoFieldSetting(TRF* rf) {
  TDlgCell* c = Cell(rf);
  TDefs* defs = rf->Pars->Defs;
  switch (rf->Pars->ExecKey) {
    case parrEditCap:
    case parrEditDef:
      // A text field has a single text, so either key fills both Def and Cap, and the later one
      // replaces the earlier. The argument is read raw because ExpandTextField does the expansion
      // itself, with its own line breaks.
      if (c->Type == dctText) {
        c->Def = ExpandTextField(rf, rf->NextArgRaw());
        c->Cap = c->Def;
      } else if (rf->Pars->ExecKey == parrEditCap) {
        c->Cap = rf->NextArg();
      } else {
        c->Def = rf->NextArg();
      }
      break;
    case parrEditCapPlace: {
      const DStr up = UpperStr(TrimmedBlanks(rf->NextArg()));
      // Any word other than LEFT, TOP or RIGHT, an empty one included, means below.
      c->CapPlace = up == "LEFT" ? plLeft : up == "TOP" ? plTop : up == "RIGHT" ? plRight : plBottom;
      break;
    }
    case parrEditSpace: c->Space = IntArg(rf); break;
    case parrEditItemSpace: c->ItemSpace = IntArg(rf); break;
    case parrEditAlign: ParseDlgAlign(rf->NextArg(), c->Align, nullptr, c->Relate, c->RelateByBase); break;
    case parrEditAlignment: c->Alignment = StrToAlignment(rf->NextArg(), dtaCenter); break;
    case parrEditWrap: c->WordWrap = IsTrueWord(rf->NextArg()); break;
    case parrEditMask: c->Mask = rf->NextArg(); break;
    case parrEditDefTest:
      // TestSet records that a test value was given, so an empty one still differs from none.
      c->TestValue = rf->NextArg();
      c->TestSet = true;
      break;
    case parrEditDefHistory: c->History = IsTrueWord(rf->NextArg()); break;
    case parrEditDefHistoryClear: {
      const DStr up = UpperStr(TrimmedBlanks(rf->NextArg()));
      TDlgRep* rep = c->Rep;
      const std::string file = rep->ScriptFile();
      // Stays empty for any word but ALL, FORM or CELL, and then nothing is deleted. CELL builds
      // its key from Var and InvVar as they are at this moment, so the keys naming the variables
      // have to come before this one.
      std::string key;
      if (up == "ALL") key = HistoryRootKey(file);
      else if (up == "FORM") key = HistoryFormKey(rep->Mem->KeyPos, file);
      else if (up == "CELL") key = HistoryCellKey(rep->Mem->KeyPos, file, c->Var, c->InvVar);
      if (!key.empty()) {
        // The store's key paths carry no trailing delimiter.
        if (key.back() == '\\') key.pop_back();
        DeleteRegKey(key);
      }
      break;
    }
    case parrEditType: c->ValueType = DlgTypeOfWord(rf, rf->NextArg()); break;
    case parrEditVar:
      c->Var = rf->NextArg();
      // The variable is entered in the definitions with an empty value as soon as the field names
      // it; an empty name is stored but not defined.
      if (!c->Var.empty()) defs->SetDef(c->Var, "", true, vkSystem);
      break;
    case parrEditInvVar: c->InvVar = rf->NextArg(); break;
    case parrEditReplace:
    case parrEditInvReplace: {
      // Two statements, not two calls inside emplace_back: C++ leaves the order of function
      // arguments open, and the pair could come out swapped.
      DStr a = rf->NextArg();
      DStr b = rf->NextArg();
      (rf->Pars->ExecKey == parrEditReplace ? c->Replaces : c->InvReplaces).emplace_back(std::move(a), std::move(b));
      break;
    }
    case parrEditResult: c->Formula = rf->NextArg(); break;
    case parrEditMay: c->May = SplitCommas(rf->NextArg()); break;
    case parrEditNoMay: c->NoMay = SplitCommas(rf->NextArg()); break;
    case parrEditCols: c->Cols = IntArg(rf); break;
    case parrEditGt:
    case parrEditItem: {
      // Both keys add the same kind of item, value first and name second.
      TDlgItem it;
      it.Value = rf->NextArg();
      it.Name = rf->NextArg();
      c->Items.push_back(std::move(it));
      break;
    }
    case parrEditItemIndex: c->ItemIndex = IntArg(rf); break;
    case parrEditTable: DoTable(rf, c); break;
    case parrEditHint: c->Hint = rf->NextArg(); break;
    case parrEditMode: c->Mode = UpperStr(TrimmedBlanks(rf->NextArg())) == "LIST" ? dcmList : dcmEdit; break;
    case parrEditWidth: c->Width = IntArg(rf); break;
    case parrEditHeight: c->Height = IntArg(rf); break;
    case parrEditMaxWidth: c->MaxWidth = IntArg(rf); break;
    case parrEditMaxHeight: c->MaxHeight = IntArg(rf); break;
    case parrEditFont: c->FontName = rf->NextArg(); break;
    case parrEditBorder: c->Border = UpperStr(TrimmedBlanks(rf->NextArg())) == "SINGLE" ? dcbSingle : dcbNone; break;
    case parrEditColor: c->FontColor = StrToRepColor(rf->NextArg()); break;
    case parrEditBgColor: c->BgColor = StrToRepColor(rf->NextArg()); break;
    case parrEditCapColor: c->CapColor = StrToRepColor(rf->NextArg()); break;
    case parrEditSize: c->FontSize = IntArg(rf); break;
    case parrEditBold:
    case parrEditNoBold:
      c->BoldSet = true;
      c->Bold = rf->Pars->ExecKey == parrEditBold;
      break;
    case parrEditCapFont: c->CapFont = rf->NextArg(); break;
    case parrEditCapSize: c->CapSize = IntArg(rf); break;
    case parrEditCapBold:
    case parrEditCapNoBold:
      c->CapBoldSet = true;
      c->CapBold = rf->Pars->ExecKey == parrEditCapBold;
      break;
    case parrEditDefDate: c->DefDate = StrToDate(FromDStr(TrimmedBlanks(rf->NextArg()))); break;
    case parrEditMonth: c->WithDay = false; break;
    case parrEditDateHint: c->DateHint = true; break;
    case parrEditNoDateHint: c->DateHint = false; break;
    case parrEditEnable: c->Enabled = IsTrueWord(rf->NextArg()); break;
    case parrEditEnables:
    case parrEditDisables:
      // ENABLES and DISABLES share one list, with EnablesFlag telling which was meant, so a field
      // has only one of them: the later key replaces the earlier.
      c->EnablesList = rf->NextArg();
      c->EnablesFlag = rf->Pars->ExecKey == parrEditEnables;
      c->EnablesGiven = true;
      break;
    case parrEditRestoreVal: c->RestoreVal = StrToRestoreValKind(rf->NextArg()); break;
    default: break;
  }
}

void DoOnChange(TRF* rf) {
  TDlgCell* c = Cell(rf);
  // A null list means the field has no rules. An existing list is kept, so repeating the key loses
  // no rules, and DoWhen and DoWhenElse can call this whether or not ONCHANGE was given.
  if (!c->Whens) c->Whens = std::make_unique<std::vector<std::unique_ptr<TDlgWhen>>>();
}

void DoWhen(TRF* rf) {
  TDlgCell* c = Cell(rf);
  DoOnChange(rf);
  auto w = std::make_unique<TDlgWhen>();
  w->Type = dwWhen;
  const DStr cond = rf->NextArgUnsubstituted();
  // A condition containing % is stored as text, since compiling it here would fix the values of
  // this moment; "%A%>1" goes to CondText, while "2>1" is compiled at once. A blank condition
  // leaves both CondText and Cond unset.
  if (cond.find('%') != DStr::npos) w->CondText = cond;
  else if (!TrimmedBlanks(cond).empty()) w->Cond = CompileExpression(rf, ExpandFormatString(rf, cond));
  c->Whens->push_back(std::move(w));
}

void DoWhenElse(TRF* rf) {
  TDlgCell* c = Cell(rf);
  DoOnChange(rf);
  auto w = std::make_unique<TDlgWhen>();
  w->Type = dwElse;
  c->Whens->push_back(std::move(w));
}

void DoWhenOper(TRF* rf) {
  TDlgCell* c = Cell(rf);
  // An operation belongs to the rule added last, which may be an ELSE rule, so at least one rule
  // must exist before back() is used.
  if (!c->Whens || c->Whens->empty()) KeyError(rf, "задан без правила -When");
  TDlgWhenOper op;
  switch (rf->Pars->ExecKey) {
    case parrWhenSetEnable: op.Type = dwoEnable; break;
    case parrWhenSetEnables: op.Type = dwoEnables; break;
    case parrWhenSetDisables: op.Type = dwoDisables; break;
    default: op.Type = dwoSetVal; break;
  }
  // Both arguments are read for every kind of operation and kept unsubstituted, so their text is
  // stored as the script wrote it.
  op.Arg1 = rf->NextArgUnsubstituted();
  op.Arg2 = rf->NextArgUnsubstituted();
  c->Whens->back()->Opers.push_back(std::move(op));
}

void DoOpenFile(TRF* rf) { Cell(rf)->FileButtonShown = IsTrueWord(rf->NextArg()); }

void DoOpenFileSetting(TRF* rf) {
  TDlgCell* c = Cell(rf);
  switch (rf->Pars->ExecKey) {
    case parrOpenFileOpenType: c->SaveDialog = UpperStr(TrimmedBlanks(rf->NextArg())) == "SAVE"; break;
    case parrOpenFileOpenResult: {
      const DStr up = UpperStr(TrimmedBlanks(rf->NextArg()));
      // An unknown word falls through to ofrDirNameExt.
      c->OpenResult = up == "NAME"      ? ofrName
                      : up == "NAMEEXT" ? ofrNameExt
                      : up == "DIR"     ? ofrDir
                      : up == "DIRNAME" ? ofrDirName
                      : up == "FILETEXT" ? ofrFileText
                                         : ofrDirNameExt;
      break;
    }
    case parrOpenFileOpenWidth: c->ButtonWidth = IntArg(rf); break;
    case parrOpenFileOpenHeight: c->ButtonHeight = IntArg(rf); break;
    case parrOpenFileOpenFlat: c->Flat = IsTrueWord(rf->NextArg()); break;
    case parrOpenFileOpenHint: c->ButtonHint = rf->NextArg(); break;
    case parrOpenFileDefaultExt: c->DefaultExt = rf->NextArg(); break;
    case parrOpenFileFileName: c->FileName = rf->NextArg(); break;
    case parrOpenFileFilter: c->Filter = rf->NextArg(); break;
    case parrOpenFileFilterIndex: c->FilterIndex = IntArg(rf); break;
    case parrOpenFileInitialDir: c->InitialDir = rf->NextArg(); break;
    case parrOpenFileOption: {
      // Each key adds one bit, so several options are given by repeating the key. The script omits
      // the prefix: "FileMustExist" becomes "OFFILEMUSTEXIST". A word not in the table sets no
      // bit.
      const DStr word = "OF" + UpperStr(TrimmedBlanks(rf->NextArg()));
      for (std::size_t i = 0; i < OpenOptionNames.size(); ++i)
        if (word == OpenOptionNames[i]) c->Options |= 1u << i;
      break;
    }
    default: break;
  }
}

void DoLookupListId(TRF* rf) {
  TDlgCell* c = Cell(rf);
  c->ListId = rf->NextArg();
  // The list is opened from the field's button, so naming a list also shows the button, without a
  // separate OPENFILE key.
  c->FileButtonShown = true;
}

void DoLookupSetting(TRF* rf) {
  TDlgCell* c = Cell(rf);
  switch (rf->Pars->ExecKey) {
    case parrLookupListIDParams: {
      DStr p = rf->NextArg();
      // Done after the argument has been read, so the new % signs are not substituted by that
      // reading: "@Code@" is stored as "%Code%".
      for (char& ch : p)
        if (ch == '@') ch = '%';
      c->ListParams = p;
      break;
    }
    case parrLookupListIDCaption: c->ListCaption = rf->NextArg(); break;
    case parrLookupListIDVarField: {
      DStr a = rf->NextArg();
      DStr b = rf->NextArg();
      // At most ten pairs are kept. Further ones are still read, which keeps the argument position
      // right, and then dropped.
      if (c->VarFields.size() < 10) c->VarFields.emplace_back(std::move(a), std::move(b));
      break;
    }
    case parrLookupListIDFields:
      c->KeyField = rf->NextArg();
      c->NameField = rf->NextArg();
      break;
    default: break;
  }
}

// Clears what an earlier SHOW left in Mem before this key's own sub-keys (LAST, BACK, KIND and the
// like) are handled; FinishShow runs after them.
void DoShow(TRF* rf) {
  TDlgMem* m = Rep(rf)->Mem;
  m->Finished = false;
  m->BackMove = m->ForwardMove = m->ExitMove = dlgbAuto;
  m->ShowKind = skShowModal;
}

void FinishShow(TRF* rf) {
  TDlgRep* rep = Rep(rf);
  try {
    rep->ShowDialog();
  } catch (...) {
    // ShowDialog may have changed rf->DlgRep, so it is cleared only while it still points to this
    // screen; another screen put there must not be lost.
    if (rf->DlgRep == rep) rf->DlgRep = nullptr;
    delete rep;
    throw;
  }
  // Read after ShowDialog and copied before the screen can be deleted. These two kinds leave the
  // screen alive and marked Closed until the next DIALOG or CLOSE key; the others delete it here.
  const TDlgShowKind k = rep->Mem->ShowKind;
  if (k == skShowAndGo || k == skKeepAfterShow) {
    rep->Closed = true;
  } else {
    if (rf->DlgRep == rep) rf->DlgRep = nullptr;
    delete rep;
  }
}

// Unlike the other screen keys this one accepts having no open dialog and then does nothing.
void DoClose(TRF* rf) {
  if (TDlgRep* rep = rf->DlgRep) {
    rf->DlgRep = nullptr;
    delete rep;
  }
}

// These write over the defaults set by DoShow, so they count only between DoShow and FinishShow;
// of BACK and NOBACK the later one wins.
void DoLast(TRF* rf) { Rep(rf)->Mem->Finished = true; }
void DoBack(TRF* rf) { Rep(rf)->Mem->BackMove = dlgbMove; }
void DoNoBack(TRF* rf) { Rep(rf)->Mem->BackMove = dlgbNoMove; }
void DoNoForward(TRF* rf) { Rep(rf)->Mem->ForwardMove = dlgbNoMove; }
void DoNoExit(TRF* rf) { Rep(rf)->Mem->ExitMove = dlgbNoMove; }

void DoKind(TRF* rf) {
  static constexpr std::array<const char*, 6> names = {"SHOWMODAL",   "SHOWANDGO",     "KEEPAFTERSHOW",
                                                       "OKANDBACK",   "OKANDFORWARD",  "OKANDEXIT"};
  const DStr up = UpperStr(TrimmedBlanks(rf->NextArg()));
  TDlgShowKind k = skShowModal;
  // The index is cast to TDlgShowKind, so the names must stay in the order of that enum. An
  // unknown word leaves skShowModal.
  for (std::size_t i = 0; i < names.size(); ++i)
    if (up == names[i]) k = static_cast<TDlgShowKind>(i);
  Rep(rf)->Mem->ShowKind = k;
}

}  // namespace qor::dlgkeys

/*
 * Runs the keys of the report script: each entry of a compile-time table, indexed by key number,
 * holds an exec routine and, for some keys, a finish routine. An exec routine reads its arguments
 * with NextArg, which moves Pars->Pos along the script, and leaves the result on the run form or
 * its current part. Sub-keys then adjust that result, often through State of the top frame, and
 * the finish routine acts on it. Control-flow keys set Pos themselves, one item short, because the
 * runner adds one. Arguments must be passed over even where a handler ignores them, or the script
 * goes out of step.
 */
#include "reports/language/qordalvo_handlers.h"

#include "reports/dialogs/qordalvo_dlgkeys.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <array>
#include <cmath>

#include "platform/rtl/clock.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/format.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/launcher.h"
#include "platform/rtl/ustrings.h"
#include "reports/language/qordalvo_defs.h"
#include "reports/language/qordalvo_keyvalues.h"
#include "reports/language/qordalvo_lib.h"
#include "reports/language/qordalvo_libfile.h"
#include "reports/language/qordalvo_libval.h"
#include "reports/language/qordalvo_calckeys.h"
#include "reports/language/qordalvo_groupkeys.h"
#include "reports/language/qordalvo_markkeys.h"
#include "reports/language/qordalvo_crosskeys.h"
#include "reports/language/qordalvo_packkeys.h"
#include "reports/language/qordalvo_pagekeys.h"
#include "reports/language/qordalvo_rowspankeys.h"
#include "reports/language/qordalvo_querykeys.h"
#include "reports/language/qordalvo_readfilekeys.h"
#include "reports/language/qordalvo_sqlkeys.h"
#include "reports/language/qordalvo_unionkeys.h"
#include "reports/model/qordalvo_colsetup.h"
#include "reports/language/qordalvo_main.h"
#include "reports/language/qordalvo_runtime.h"
#include "reports/model/qordalvo_data.h"
#include "reports/model/qordalvo_repclasses.h"
#include "reports/output/qordalvo_styles.h"

namespace qor {

namespace {

// Gives -1 for an index outside the script, so callers can compare the result with a key number
// without a range check of their own.
int KeyAt(TDalvoPars* p, int i) { return i >= 0 && i < p->Count() ? p->GetItem(i)->Key : -1; }
// Names, labels and option words are compared through this, so their case in the script does not
// matter. SWITCH values are compared as they stand.
DStr Up(DView s) { return UpperStr(s); }
// The run continues after item i (the runner adds one to Pos).
void ContinueAfter(TRF* rf, int i) { rf->Pars->Pos = i; }
// Leaves Pos on the last item, so the runner's step of one takes it past the end. StopFlag is not
// touched, unlike with EXIT.
void ToScriptEnd(TRF* rf) { rf->Pars->Pos = rf->Pars->Count() - 1; }

// Reads and evaluates the text on each call. WHILE depends on this: after WHILEEND has moved Pos
// back, the condition is read again and sees the variables as the body left them.
bool Condition(TRF* rf) {
  const DStr text = rf->NextArg();
  return EvalExpression(rf, text).AsBoolean();
}

// ---------------------------------------------------------------- control flow

// Forward from the item after from: the first `stop` (or `alt`) at depth 0, keys `open` nesting.
int ScanForward(TDalvoPars* p, int from, int open, int stop, int alt = -1) {
  // Counts the blocks opened since the start. In IF, END, ELSE, END the inner IF raises depth to 1
  // and its END brings it back to 0, so the ELSE after it matches; an ELSE met at depth 1 belongs
  // to the inner IF and is passed over.
  int depth = 0;
  for (int i = from; i < p->Count(); ++i) {
    const int k = KeyAt(p, i);
    if (k == open) {
      ++depth;
    } else if (k == stop) {
      if (depth == 0) return i;
      --depth;
    } else if (k == alt && alt >= 0 && depth == 0) {
      // Reached only with an alternative key given: the test for alt >= 0 keeps an item whose key
      // is -1 from matching the default.
      return i;
    }
  }
  // No closing key was found. DoIf, DoElse and LeaveWhile take this as a block that runs to the
  // end of the script, DoCase reports it as an error.
  return -1;
}

// A true condition needs no jump: the runner simply goes on into the body. A false one moves Pos
// to the ELSE or END of the same level, so the next item run is the one after it. No record of
// open IF blocks is kept, which is why jumps out of them need no tidying.
void DoIf(TRF* rf) {
  if (Condition(rf)) return;
  // NextArg has left Pos on the condition, so the search starts at the first item of the body.
  int i = ScanForward(rf->Pars, rf->Pars->Pos + 1, keyIf, keyEnd, keyElse);
  if (i < 0) ToScriptEnd(rf);
  else ContinueAfter(rf, i);
}

// The runner comes here only by running off the end of the true branch, since a false IF continues
// after the ELSE. What is left to do is to skip the other branch up to its END.
void DoElse(TRF* rf) {
  int i = ScanForward(rf->Pars, rf->Pars->Pos + 1, keyIf, keyEnd);
  if (i < 0) ToScriptEnd(rf);
  else ContinueAfter(rf, i);
}

// Moves past the WHILEEND of the loop that Pos stands in. Whole WHILE blocks between Pos and that
// end are counted and passed over. It serves a false condition, where Pos is on the condition
// text, and a break, where Pos is on the break key inside the body.
void LeaveWhile(TRF* rf) {
  int i = ScanForward(rf->Pars, rf->Pars->Pos + 1, keyWhile, keyWhileEnd);
  if (i < 0) ToScriptEnd(rf);
  else ContinueAfter(rf, i);
}

void DoWhile(TRF* rf) {
  if (!Condition(rf)) LeaveWhile(rf);
}

void DoWhileBreak(TRF* rf) { LeaveWhile(rf); }

// Looks backwards for the WHILE of this end, with the roles of the two keys swapped: each WHILEEND
// met on the way opens a nested loop and each WHILE closes one. With WHILE at item 4, Pos becomes
// 3 and the runner's step brings it to 4, where the condition is tested again.
void DoWhileEnd(TRF* rf) {
  TDalvoPars* p = rf->Pars;
  int depth = 0;
  for (int i = p->Pos - 1; i >= 0; --i) {
    const int k = KeyAt(p, i);
    if (k == keyWhileEnd) {
      ++depth;
    } else if (k == keyWhile) {
      if (depth == 0) {
        p->Pos = i - 1;  // the WHILE runs next and tests its condition again
        return;
      }
      --depth;
    }
  }
  ReportDalvoError(rf, recGeneralError, {std::string("-WhileEnd без -While")}, false);
}

// Walks forward from the value over the CASE keys of this level and leaves Pos where the chosen
// body starts. Nested SWITCH blocks are passed over by depth. The first CASE whose list holds the
// value wins, and a CASEELSE ends the search at once, so a CASE written after it is not tried.
void DoSwitch(TRF* rf) {
  TDalvoPars* p = rf->Pars;
  const DStr value = rf->NextArg();
  int depth = 0;
  for (int i = p->Pos + 1; i < p->Count(); ++i) {
    const int k = KeyAt(p, i);
    if (depth > 0) {
      if (k == keySwitchEnd) --depth;
      else if (k == keySwitch) ++depth;
      // Inside a nested SWITCH only its opening and closing keys count; its CASE lists are neither
      // read nor compared.
      continue;
    }
    if (k == keySwitch) {
      ++depth;
      ++i;  // its value
    } else if (k == keyCase) {
      // Pos is moved to the CASE so that NextArg reads the list as it would for a running key. The
      // list is split at commas, and a backslash lets a comma belong to an item: with value "b"
      // the list "a,b" matches on the second pass.
      p->Pos = i;
      const DStr list = rf->NextArg();
      int at = 1;
      DStr item;
      bool more = true;
      while (more) {
        more = NextTokenEsc(item, list, at, '\\', ',');
        // The comparison is exact, including letter case. Pos now stands on the list, so the
        // runner goes on with the first item of the body.
        if (item == value) return;  // the body follows the CASE argument
      }
      // No item matched: the walk goes on from the list argument, so that the list is not looked
      // at as a key.
      i = p->Pos;
    } else if (k == keyCaseElse || k == keySwitchEnd) {
      // For CASEELSE this enters its body, for SWITCHEND it leaves the block with no body run.
      ContinueAfter(rf, i);
      return;
    }
  }
  ReportDalvoError(rf, recNoSequelSwitch, {}, false);
}

// Serves CASE and CASEELSE alike. The runner meets one of them only after the chosen body has
// ended, because DoSwitch places Pos behind the key it picks. The rest of the block is skipped, so
// bodies do not fall through into each other.
void DoCase(TRF* rf) {
  int i = ScanForward(rf->Pars, rf->Pars->Pos + 1, keySwitch, keySwitchEnd);
  if (i < 0) ReportDalvoError(rf, recNoSequelSwitch, {}, false);
  ContinueAfter(rf, i);
}

// A subroutine met in the normal course of the script is jumped over; its body runs only through
// SUB, which enters behind this key. The search starts at Pos + 2 because Pos + 1 is the name, and
// the name of a nested SUBBEGIN is stepped over in the same way.
void DoSubBegin(TRF* rf) {
  TDalvoPars* p = rf->Pars;
  int depth = 0;
  for (int i = p->Pos + 2; i < p->Count(); ++i) {
    const int k = KeyAt(p, i);
    if (k == keySubBegin) {
      ++depth;
      ++i;
    } else if (k == keySubEnd) {
      if (depth == 0) {
        ContinueAfter(rf, i);
        return;
      }
      --depth;
    }
  }
  ToScriptEnd(rf);
}

// Up to 999 calls may be open at once; the next one is reported as an error, which stops endless
// recursion.
constexpr int SubLimit = 999;

// Calls a subroutine by name, searching from the start of the script, so the first definition of a
// name wins and may stand before or after the call. With SUB at item 10 its name is item 11, and
// 11 is pushed. With SUBBEGIN at 40, Pos becomes 41 and the body starts at 42. SUBEND restores 11,
// and the script goes on at 12. If no definition has the name, it goes on at 12 directly.
void DoSub(TRF* rf) {
  TDalvoPars* p = rf->Pars;
  const DStr name = Up(rf->NextArg());
  if (rf->SubCallDepth >= SubLimit) ReportDalvoError(rf, recSubLimit, {FromDStr(name)}, false);
  for (int i = 0; i + 1 < p->Count(); ++i) {
    if (KeyAt(p, i) != keySubBegin || Up(p->GetParText(i + 1)) != name) continue;
    rf->SubReturnStack.push_back(p->Pos);
    ++rf->SubCallDepth;
    p->Pos = i + 1;
    return;
  }
}

// Pops the place that DoSub pushed; the stack and the depth counter must change together here and
// there. With no call open the key does nothing.
void DoSubEnd(TRF* rf) {
  if (rf->SubCallDepth <= 0 || rf->SubReturnStack.empty()) return;
  rf->Pars->Pos = rf->SubReturnStack.back();
  rf->SubReturnStack.pop_back();
  --rf->SubCallDepth;
}

// Jumps to the first LABEL of that name, searched from the start, so jumps may go either way. Pos
// is set to the label's name and the runner continues behind it. The call stack is left alone:
// after a jump out of a subroutine, its call still counts as open.
void DoGoTo(TRF* rf) {
  TDalvoPars* p = rf->Pars;
  const DStr name = Up(rf->NextArg());
  for (int i = 0; i + 1 < p->Count(); ++i) {
    if (KeyAt(p, i) == keyLabel && Up(p->GetParText(i + 1)) == name) {
      ContinueAfter(rf, i + 1);
      return;
    }
  }
  ReportDalvoError(rf, recNoLabel, {FromDStr(name)}, false);
}

void DoExit(TRF* rf) { rf->StopFlag = true; }

// ---------------------------------------------------------------- variables

void DoDef(TRF* rf) {
  // Name and value come as one raw argument and only the first comma divides them: "A,x,y" defines
  // A from the text "x,y". The value is expanded now, so later changes of the variables it
  // mentions do not alter it.
  const DStr arg = rf->NextArgRaw();
  const std::size_t comma = arg.find(',');
  DStr name, value;
  if (comma == DStr::npos) {
    value = ExpandFormatString(rf, arg);
  } else {
    name = arg.substr(0, comma);
    value = ExpandFormatString(rf, DView(arg).substr(comma + 1));
  }
  rf->Pars->Defs->SetDef(name, value, true, vkUser);
}

// Unlike DEF, the second argument is an expression. Its result is stored as text, with Null stored
// as an empty text.
void DoSet(TRF* rf) {
  const DStr name = rf->NextArg();
  const DStr expr = rf->NextArg();
  const Variant v = EvalExpression(rf, expr);
  rf->Pars->Defs->SetDef(name, ToDStr(v.IsNull() ? std::string() : v.AsString()), true, vkUser);
}

// Stored as written: neither "%" substitution nor format-string expansion.
void DoLet(TRF* rf) {
  const DStr name = rf->NextArgUnsubstituted();
  const DStr value = rf->NextArgUnsubstituted();
  rf->Pars->Defs->SetDef(name, value, true, vkUser);
}

// The name is stored in upper case and the kind is vkSynonym, not vkUser, which keeps these
// entries apart from the variables of DEF, SET and LET. Both arguments are read raw.
void DoSyn(TRF* rf) {
  const DStr name = Up(rf->NextArgRaw());
  const DStr value = rf->NextArgRaw();
  rf->Pars->Defs->SetDef(name, value, true, vkSynonym);
}

void DoReplaceInVar(TRF* rf) {
  TDef* def = rf->Pars->Defs->FindDef(rf->NextArg());
  if (!def) {
    // The search and replacement texts still stand in the script; without this step the runner
    // would go on with them as items.
    rf->SkipArgs(2);
    return;
  }
  const DStr search = rf->NextArg();
  const DStr replacement = rf->NextArg();
  // A copy is needed because ReplaceAll writes its result into the same DefValue that supplies the
  // source text.
  const DStr old = def->DefValue;
  ReplaceAll(def->DefValue, old, search, replacement);
}

// ---------------------------------------------------------------- log

void DoMes(TRF* rf) {
  const std::string text = FromDStr(rf->NextArg());
  rf->LogMessage("", rf->ShowKeyMessages, true);
  rf->LogMessage(text, rf->ShowKeyMessages, false);
}

void DoCls(TRF* rf) { rf->ClearLog(); }

// The two flags are independent: key messages are those of MES, and run messages include the text
// of ONOK. A word other than these three leaves both as they were.
void DoShowing(TRF* rf) {
  const DStr w = Up(rf->NextArg());
  if (w == "MES") {
    rf->ShowKeyMessages = true;
    rf->ShowRunMessages = false;
  } else if (w == "ONLYERR") {
    rf->ShowKeyMessages = rf->ShowRunMessages = false;
  } else if (w == "ALL") {
    rf->ShowKeyMessages = rf->ShowRunMessages = true;
  }
}

void DoForm(TRF* rf) {
  if (Up(rf->NextArg()) == "HIDE") rf->HideForm();
}

// The log name can change only until the log file has been opened. Screen output is switched off
// in either case, and the SCREEN sub-key, which runs afterwards, can switch it on again.
void DoOut(TRF* rf) {
  const std::string name = FromDStr(rf->NextArg());
  if (!rf->LogFileOpened()) rf->LogFileName = name;
  rf->ScreenOutput = false;
}

void DoOutScreen(TRF* rf) { rf->ScreenOutput = true; }
void DoWhatVer(TRF* rf) { rf->LogMessage(DalvoVersionText(), true, true); }
void DoListVars(TRF* rf) { rf->ListVars(); }
void DoOnDoing(TRF* rf) { rf->DoingText = rf->NextArg(); }
void DoOnTryExec(TRF* rf) { rf->TryExecText = rf->NextArg(); }
void DoOnSql(TRF* rf) { rf->SqlText = rf->NextArg(); }
void DoOnFile(TRF* rf) { rf->FileText = rf->NextArg(); }
// Kept for FinishRepBuild, which logs it after a build if run messages are on.
void DoOnOk(TRF* rf) { rf->OkText = rf->NextArg(); }
void DoOnSuccess(TRF* rf) { rf->SuccessText = rf->NextArg(); }
void DoOnPrepare(TRF* rf) {
  rf->PrepareTextBefore = rf->NextArg();
  rf->PrepareTextAfter = rf->NextArg();
}

// ---------------------------------------------------------------- run control

void DoPause(TRF* rf) { PauseUntilKey(rf, true, true); }

// Holds the script in the modal form and adds the waiting time to PauseTicks, so that it can be
// told from working time. The tick counter is 32 bits wide and wraps after about 49 days, but the
// unsigned difference stays right across a wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
void DoStop(TRF* rf) {
  const std::uint32_t started = GetTickCount();
  rf->HideForm();
  rf->StopWaiting = true;
  rf->Host()->ShowModal(rf);
  rf->StopWaiting = false;
  rf->Pars->PauseTicks += GetTickCount() - started;
}

void DoSleep(TRF* rf) {
  const std::int32_t ms = DStrToIntDef(rf->NextArg(), 0);
  // A text that is no number has become 0 and does not wait. The test must come before the cast:
  // as an unsigned value, -1 would be 4294967295 ms, about 49 days.
  if (ms > 0) Sleep(std::uint32_t(ms));  // a negative number does not sleep
}

// Switches stepping off, so DEBUGMODE takes effect only when it runs after this key.
void DoDebug(TRF* rf) {
  rf->DebugTrace = true;
  rf->StepByStep = false;
}

// Any word but STEPBYSTEP ends stepping. Stepping also turns the screen log on, overriding an
// earlier OUT; ending it does not turn the log off again.
void DoDebugMode(TRF* rf) {
  rf->StepByStep = Up(rf->NextArg()) == "STEPBYSTEP";
  if (rf->StepByStep) rf->ScreenOutput = true;
}

void DoOnErr(TRF* rf) { rf->PauseOnError = Up(rf->NextArg()) == "PAUSE"; }

// LISTVARS includes the pause: it sets all three flags, PAUSE only the first two. Any other word
// clears all three, so a later ONEXIT can cancel an earlier one.
void DoOnExit(TRF* rf) {
  const DStr w = Up(rf->NextArg());
  rf->ExitActionOn = rf->ExitPause = w == "PAUSE" || w == "LISTVARS";
  rf->ExitListVars = w == "LISTVARS";
}

// Reads script numbers with the invariant settings, so a script means the same whatever separators
// the user's locale or the SEPARATOR keys have set.
double InvariantNumber(DView text) {
  return StrToFloat(Trim(FromDStr(text)), TFormatSettings::Invariant());
}

// The argument is in seconds and is kept in whole milliseconds, cut towards zero: 1.5 gives 1500.
// A negative delay switches the progress display off, and zero leaves it on.
void DoProgress(TRF* rf) {
  const double seconds = InvariantNumber(rf->NextArg());
  const double ms = std::trunc(seconds * 1000);
  // Limits the value before the cast, since converting a double that does not fit an int32 is
  // undefined: 3000000 seconds would be 3000000000 ms and becomes 2147483647.
  rf->ProgressDelay = ms > 2147483647.0 ? 2147483647 : ms < -2147483647.0 ? -2147483647 : std::int32_t(ms);
  rf->ProgressOn = rf->ProgressDelay >= 0;
}

void DoVer(TRF* rf) {
  double v = 0;
  // The number is not used, but reading it moves Pos past the argument. TryStrToFloat is used so
  // that a text that is no number raises nothing.
  TryStrToFloat(Trim(FromDStr(rf->NextArg())), v, TFormatSettings::Invariant());  // reserved
}

// State 1 means that the form will be shown. It is set before the sub-keys run so that MODE HIDDEN
// can put it back to 0 before FinishTest looks at it.
void DoTest(TRF* rf) {
  if (TIndOfKeys* f = rf->Pars->TopFrame()) f->State = 1;
}

// Test mode is switched on in either case; State decides only about showing the form.
void FinishTest(TRF* rf) {
  rf->Pars->TestMode = true;
  TIndOfKeys* f = rf->Pars->TopFrame();
  if (f && f->State == 1) rf->ShowForm();
}

void DoTestMode(TRF* rf) {
  if (Up(rf->NextArg()) == "HIDDEN")
    if (TIndOfKeys* f = rf->Pars->TopFrame()) f->State = 0;
}

// ---------------------------------------------------------------- output and files

void DoRepFormat(TRF* rf) {
  const DStr word = rf->NextArg();
  const TRepType t = RepTypeOfWord(word);
  // Only these five formats can be chosen by the key, although the type has further values, such
  // as rtNone and rtExcel.
  if (t != rtText && t != rtHTML && t != rtRTF && t != rtHExcel && t != rtFlatODS) {
    // The type is set to text before the error is reported, so the report has a usable type while
    // the error is dealt with.
    rf->SetRepType(rtText);
    ReportDalvoError(rf, recBadRepFormat, {FromDStr(word)}, false);
  }
  rf->SetRepType(t);
  TReportPart* part = rf->CurPart;
  // The markup that stands for a line break inside a text follows the format: nothing for plain
  // text, the paragraph mark for RTF, a tag for the others.
  part->LineBreakMarkup = t == rtText ? "" : t == rtRTF ? "\\par " : "<BR>";
  // Attributes given earlier with TAG are replaced here, and the table attributes below are
  // replaced for all formats. TAG therefore has to follow REPFORMAT in a script to have an effect;
  // the same holds for DEFFONT.
  if (t == rtHTML || t == rtHExcel || t == rtFlatODS) {
    rf->TitleAttrs.clear();
    part->HeadAttrs.clear();
    part->BodyAttrs = "LeftMargin=0 TopMargin=0";
  }
  if (t == rtHExcel) part->TableAttrs = "style=\"border:none\" cellspacing=0 cellpadding=0 BorderColor=Black";
  else if (t == rtFlatODS) part->TableAttrs.clear();
  else part->TableAttrs = "style=\"border:none\" border=1 cellspacing=0 cellpadding=0 BorderColor=Black";
  InitMeasureUnits(rf);
  // The name must be set before DefaultTextSize, which prepares the character widths of the font
  // in force.
  rf->DefFontName = t == rtFlatODS ? "Liberation Sans" : "Times";
  rf->DefaultTextSize();
}

// The pattern is kept raw, to be expanded when a file name is needed, so variables set after this
// key can still take part in it.
void DoFile(TRF* rf) {
  const DStr pattern = rf->NextArgRaw();
  // A name fixed from outside the script wins. The argument has been read by now, so Pos is right
  // although the pattern is dropped.
  if (rf->FixedFileName) return;
  rf->FileNameFormat = pattern;
  rf->HasFileNameFormat = true;
  // Each FILE starts without a limit; the LIMIT sub-key runs after this and sets its own.
  rf->FileNameLimit = 0;
}

void DoFileLimit(TRF* rf) { rf->FileNameLimit = DStrToInt(rf->NextArg()); }
void DoAppend(TRF* rf) { rf->AppendToFile = true; }
void DoUpper(TRF* rf) { rf->CurPart->LetterCase = 1; }
void DoLower(TRF* rf) { rf->CurPart->LetterCase = -1; }

// Takes three arguments: the tag, "+" or "=", and the value. "+" adds the value to the attributes
// behind a space and "=" replaces them; with another sign the value is read and dropped. TITLE
// belongs to the whole run, the other three to the current part.
void DoTag(TRF* rf) {
  const DStr tag = Up(rf->NextArg());
  const DStr op = Up(rf->NextArg());
  DStr* target = tag == "HEAD"    ? &rf->CurPart->HeadAttrs
                 : tag == "BODY"  ? &rf->CurPart->BodyAttrs
                 : tag == "TABLE" ? &rf->CurPart->TableAttrs
                 : tag == "TITLE" ? &rf->TitleAttrs
                                  : nullptr;
  if (!target) {
    rf->SkipArgs(1);
    return;
  }
  const DStr value = rf->NextArg();
  if (op == "+") AppendWithSpace(*target, value);
  else if (op == "=") *target = value;
}

// Clears the flag before the sub-keys run. NOLAST or CONTINUED may set it again, and the finish
// then reads the outcome.
void DoRepBuild(TRF* rf) { rf->ContinuedPart = false; }

// The build runs here and not in the exec routine because the sub-keys decide whether the part is
// the last one of its file, which must be known before BuildReport starts.
void FinishRepBuild(TRF* rf) {
  const std::uint32_t started = GetTickCount();
  rf->CurPart->LastOfFile = !rf->ContinuedPart;
  // A destructor does the closing work so that it also happens when BuildReport throws: the group
  // continuation ends with this build, and the time spent is added to BuildTicks.
  struct TAfter {
    TRF* R;
    std::uint32_t S;
    ~TAfter() {
      R->GroupContinuation = false;
      R->BuildTicks += GetTickCount() - S;
    }
  } after{rf, started};
  rf->BuildReport();
  if (!rf->OkText.empty() && rf->ShowRunMessages) rf->LogMessage("\r" + FromDStr(rf->OkText), true, true);
}

void DoRepBuildNoLast(TRF* rf) { rf->ContinuedPart = true; }

void DoRepBuildContinued(TRF* rf) {
  const DStr w = Up(rf->NextArg());
  rf->ContinuedPart = w == "ON" || w == "YES" || w == "TRUE";
}

// State 0 means that the part's data sources will be closed, 1 that NOCLOSE keeps them.
// FinishRepNew reads it once the sub-keys have run.
void DoRepNew(TRF* rf) {
  if (TIndOfKeys* f = rf->Pars->TopFrame()) f->State = 0;
}

void DoRepNewNoClose(TRF* rf) {
  if (TIndOfKeys* f = rf->Pars->TopFrame()) f->State = 1;
}

// Has two courses. After a CONTINUE in GROUPBY the current part is still to be built: it is
// prepared, kept in the list, and a fresh part is added behind it for the keys that follow.
// Otherwise the part object is used again: the other parts are deleted and its settings go back to
// their defaults.
void FinishRepNew(TRF* rf) {
  if (rf->GroupContinuation) {
    // The part is prepared before CurPart moves on and the run's settings are reset, as the
    // preparation belongs to the settings given so far.
    if (TReportBuilder* b = ReportBuilder()) b->PrepareReport(rf, rf->CurPart);
    rf->CurPart = rf->Parts->Add();
    rf->ResetSettings();
    return;
  }
  // The current part survives, because its data sources may have to be carried over to the next
  // report; only the settings are reset.
  rf->Parts->DeleteAllBut(rf->CurPart);
  rf->CurPart->ResetSettings();
  rf->ResetSettings();
  // Unless NOCLOSE kept them, the part's data sources are closed and freed.
  const TIndOfKeys* f = rf->Pars->TopFrame();
  if (!f || f->State == 0) rf->CurPart->Datas->Clear();
}

bool OpenableType(TRepType t) {
  return t == rtText || t == rtHTML || t == rtRTF || t == rtHExcel || t == rtFlatODS;
}

// Opens the finished report if it has a file name, the file exists and its format is one that can
// be opened. The OnBeforeRepOpen hook may refuse by clearing its flag. The time is added to
// OpenTicks by a destructor, so each early return is counted as well.
void DoRepOpen(TRF* rf) {
  const std::uint32_t started = GetTickCount();
  struct TAfter {
    TRF* R;
    std::uint32_t S;
    ~TAfter() { R->OpenTicks += GetTickCount() - S; }
  } after{rf, started};
  if (rf->RepFileName.empty() || !FileExists(rf->RepFileName) || !OpenableType(rf->RepType)) return;
  bool allowed = true;
  if (rf->OnBeforeRepOpen.Assigned()) rf->OnBeforeRepOpen(ToDStr(rf->RepFileName), allowed);
  if (!allowed) return;
  Launcher()->OpenDocument(rf->RepFileName);
  if (TReport* r = LastReport(rf->Reports)) r->Opened = true;
}

void DoOpenByExt(TRF* rf) {
  const std::string name = FromDStr(rf->NextArg());
  if (!name.empty() && FileExists(name)) Launcher()->OpenDocument(name);
}

// Picks a range of the run's reports and deletes their files. With four reports, CURRENT is index
// 3, ALL is 0 to 3, ALLBEFORE is 0 to 2, and the number 2 is index 1, since scripts count from 1.
void DoRepDel(TRF* rf) {
  const DStr w = Up(rf->NextArg());
  TReports* reports = rf->Reports;
  if (!reports || reports->Count() == 0) return;
  // An empty range to start with: a word that is not recognised deletes nothing.
  int from = 0, to = -1;
  std::int32_t n = 0;
  if (w == "CURRENT") from = to = reports->Count() - 1;
  else if (w == "ALL") to = reports->Count() - 1;
  else if (w == "ALLBEFORE") to = reports->Count() - 2;
  else if (DTryStrToInt(w, n)) from = to = n - 1;
  for (int i = from; i <= to; ++i)
    if (TReport* r = reports->GetItem(i)) r->DeleteFiles();
}

void DoSample(TRF* rf) { WriteSampleText(rf, rf->NextArg()); }

void DoOnSample(TRF* rf) {
  if (Up(rf->Pars->Defs->GetValue("SampleReport")) == "TRUE") WriteSampleText(rf, rf->NextArg());
  else rf->SkipArgs(1);
  rf->StopAfterSample = true;
}

// Runs after the NOEXIT sub-key had its chance to clear the flag that DoOnSample set. StopFlag
// then ends the script as EXIT does.
void FinishOnSample(TRF* rf) {
  if (rf->StopAfterSample) rf->StopFlag = true;
}

void DoOnSampleNoExit(TRF* rf) { rf->StopAfterSample = false; }

// A replacement is either a text or a frame, so all four fields are cleared together. If one were
// left, the build could find a text and a frame name at the same time.
void ClearReplacement(TRF* rf) {
  rf->CurPart->ReplaceText.clear();
  rf->CurPart->HasReplaceText = false;
  rf->CurPart->ReplaceFrameName.clear();
  rf->ContentIsFrame = false;
}

// Drops the replacement of an earlier key at once; the TEXT sub-key then gives the new one. Any
// word but ONEMPTY turns the condition off.
void DoReplaceRep(TRF* rf) {
  rf->ReplaceOnEmpty = Up(rf->NextArg()) == "ONEMPTY";
  ClearReplacement(rf);
}

void DoReplaceRepText(TRF* rf) {
  ClearReplacement(rf);
  rf->CurPart->ReplaceText = rf->NextArgRaw();
  // A flag of its own is needed so that an empty replacement text counts as given.
  rf->CurPart->HasReplaceText = true;
}

// The text's own bytes (Windows-1251), like the report files these keys stand beside.
void DoSaveToFile(TRF* rf) {
  const std::string name = FromDStr(rf->NextArg());
  const DStr text = rf->NextArg();
  WriteOwnStrToFile(name, std::string_view(text.data(), text.size()));
}

void DoSaveVarToFile(TRF* rf) {
  const std::string name = FromDStr(rf->NextArg());
  const DStr value = rf->Pars->Defs->GetValue(rf->NextArgRaw());
  WriteOwnStrToFile(name, std::string_view(value.data(), value.size()));
}

// Splits at the first bar: "tmp|DEL" returns "tmp" and leaves "DEL" in rest. Without a bar the
// whole text is returned and rest is emptied, so an old value cannot remain.
std::string CutAtBar(const std::string& s, std::string& rest) {
  const std::size_t bar = s.find('|');
  if (bar == std::string::npos) {
    rest.clear();
    return s;
  }
  rest = s.substr(bar + 1);
  return s.substr(0, bar);
}

// Each of the two arguments can carry a second part behind a bar: "folder|DEL" also removes the
// folder itself, and "files|dirs" gives one mask for files and one for directories. Environment
// variables are expanded in the folder only.
void DoDeleteFiles(TRF* rf) {
  std::string delWord, dirMask;
  std::string folder = CutAtBar(FromDStr(rf->NextArg()), delWord);
  const std::string fileMask = CutAtBar(FromDStr(rf->NextArg()), dirMask);
  const bool removeSelf = UpperCase(Trim(delWord)) == "DEL";
  ExpandEnvVars(folder);
  // A folder that does not exist counts as done: the last error text is cleared and no failure is
  // noted.
  if (!DirectoryExists(folder)) {
    SetLastErrText(rf, "");
    return;
  }
  // DeleteTree refuses the root, the home folder and links: nothing deleted is reported too.
  const bool all = DeleteTree(folder, fileMask, dirMask, removeSelf);
  NoteKeyFailure(rf, all ? "" : "Были удалены не все файлы или каталоги");
}

// Copies the files of one folder that match the last part of the source path; folders below it are
// not entered. The last error text is cleared first, so it tells about this key alone. A file that
// fails does not stop the others: failures are counted and noted together at the end.
void DoCopyFiles(TRF* rf) {
  SetLastErrText(rf, "");
  std::string source = FromDStr(rf->NextArg());
  std::string target = FromDStr(rf->NextArg());
  ExpandEnvVars(source);
  ExpandEnvVars(target);
  if (source.empty() || target.empty()) return;
  const std::string mask = ExtractFileName(source);
  std::string srcDir = ExtractFilePath(source);
  if (srcDir.empty()) srcDir = "./";
  target = IncludeTrailingPathDelimiter(target);
  if (!DirectoryExists(srcDir) || !DirectoryExists(target)) {
    NoteKeyFailure(rf, "Ошибка копирования. Заданы не существующие исходные или конечные каталоги.");
    return;
  }
  // The names are gathered before anything is written, so files created in the target cannot turn
  // up in the listing when both folders are the same.
  std::vector<std::string> names;
  if (DIR* d = ::opendir(srcDir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      if (n == "." || n == "..") continue;
      // With flags 0 the match respects letter case, and "*" also covers names that begin with a
      // dot.
      if (!mask.empty() && ::fnmatch(mask.c_str(), n.c_str(), 0) != 0) continue;
      struct stat st {};
      if (::lstat((srcDir + n).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
      names.push_back(n);
    }
    ::closedir(d);
  }
  int failed = 0;
  std::string failures;
  for (const std::string& n : names) {
    bool ok = false;
    // An exception from reading or writing one file is turned into a failure of that file, which
    // lets the loop go on with the next name.
    try {
      std::string bytes;
      if (ReadFileToStr(bytes, srcDir + n)) {
        WriteOwnStrToFile(target + n, bytes);
        ok = true;
      }
    } catch (const Exception&) {
      ok = false;
    }
    if (ok) continue;
    ++failed;
    // The message names three files at most: five failures give three names, one line of dots and
    // the count 5.
    if (failed <= 3) failures += "\r\nфайл: " + srcDir + n;
    else if (failed == 4) failures += "\r\n...";
  }
  if (failed > 0)
    NoteKeyFailure(rf, "Некоторые файлы скопировались некорректно. Количество таких файлов: " +
                           std::to_string(failed) + "." + failures);
}

// Parameters split at blanks outside double quotes; the quotes group and are removed.
std::vector<std::string> SplitParams(const std::string& s) {
  std::vector<std::string> out;
  std::string cur;
  // The second flag tells whether a parameter has begun, which the text in cur cannot show when it
  // is empty. For a "b c" "" the result is three parameters: a, b c and an empty one. Several
  // blanks in a row add nothing, and an unclosed quote runs to the end.
  bool quoted = false, any = false;
  for (char c : s) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (c == ' ' && !quoted) {
      if (any) out.push_back(cur);
      cur.clear();
      any = false;
    } else {
      cur += c;
      any = true;
    }
  }
  if (any) out.push_back(cur);
  return out;
}

// Starts a program without waiting for it. After the command and its parameters come option words
// in any order, read until an item is none of them. DOS runs the command through the shell, DIR
// gives the working folder, and the value of OPER is read but not used.
void DoDo(TRF* rf) {
  TDalvoPars* p = rf->Pars;
  std::string command = FromDStr(rf->NextArg());
  std::string params = FromDStr(rf->NextArg());
  bool dos = false;
  std::string dir;
  while (p->Pos + 1 < p->Count()) {
    const DStr w = Up(rf->NextArg());
    if (w == "HIDE" || w == "NOWAIT") continue;  // every program starts shown-or-not by the desktop, never waited for
    if (w == "DOS") dos = true;
    else if (w == "DIR") dir = FromDStr(rf->NextArg());
    else if (w == "OPER") rf->NextArg();
    else {
      // NextArg has already moved onto an item that is no option. One step back lets the runner's
      // own step land on it, so the next key is not lost.
      --p->Pos;  // the runner goes on with that item
      break;
    }
  }
  std::string program;
  std::vector<std::string> args;
  if (dos) {
    // Command and parameters go to the shell as one text, so the quotes, pipes and variables in it
    // are handled by the shell and SplitParams is not used.
    program = "sh";
    args = {"-c", command + " " + params};
  } else if (!command.empty()) {
    program = command;
    args = SplitParams(params);
  } else {
    // With an empty command the program is the first word of the parameters. The position counts
    // from 1: in "prog a b" the blank is at 5, so the first 4 characters are the program and the
    // arguments start at offset 5.
    const int blank = FirstBlankOutsideQuotes(params);
    std::vector<std::string> head = SplitParams(params.substr(0, std::size_t(blank - 1)));
    program = head.empty() ? std::string() : head.front();
    // If the blank lies past the end, there is no text behind the program name and the argument
    // list stays empty.
    if (std::size_t(blank) <= params.size()) args = SplitParams(params.substr(std::size_t(blank)));
  }
  Launcher()->Start(program, args, dir);
}

// ---------------------------------------------------------------- sheet options, interface, text layout

bool NotHide(TRF* rf) { return Up(rf->NextArg()) != "HIDE"; }
void DoGrid(TRF* rf) { rf->ShowGrid = NotHide(rf); }
void DoHeadings(TRF* rf) { rf->ShowHeadings = NotHide(rf); }

// Each word sets one of three independent flags, so a script repeats the key to set more than one.
// UP and DOWN place the summary rows, LEFT and RIGHT the summary columns.
void DoLevels(TRF* rf) {
  const DStr w = Up(rf->NextArg());
  if (w == "SHOW") rf->ShowOutline = true;
  else if (w == "HIDE") rf->ShowOutline = false;
  else if (w == "UP") rf->SummaryRowsAbove = true;
  else if (w == "DOWN") rf->SummaryRowsAbove = false;
  else if (w == "LEFT") rf->SummaryColsRight = false;
  else if (w == "RIGHT") rf->SummaryColsRight = true;
}

// TabsGiven records that the script has spoken at all, which TabsShown alone cannot tell from its
// default.
void DoTabs(TRF* rf) {
  rf->TabsGiven = true;
  rf->TabsShown = NotHide(rf);
}

// Looks for HOR and VER anywhere in the word, so one word may name both bars. A word with neither,
// such as HIDE, hides both.
void DoScroll(TRF* rf) {
  const DStr w = Up(rf->NextArg());
  const bool all = w == "ALL" || w == "SHOW";
  rf->HorScrollShown = all || w.find("HOR") != DStr::npos;
  rf->VerScrollShown = all || w.find("VER") != DStr::npos;
}

void DoFit(TRF* rf) {
  rf->FitWidth = DStrToInt(rf->NextArg());
  rf->FitHeight = DStrToInt(rf->NextArg());
}

void DoPrintScale(TRF* rf) { rf->PrintScale = DStrToInt(rf->NextArg()); }
void DoZoom(TRF* rf) { rf->Zoom = DStrToInt(rf->NextArg()); }

void DoBlackAndWhite(TRF* rf) {
  const DStr w = Up(rf->NextArg());
  rf->BlackAndWhite = w == "ON" || w == "YES";
}

void DoView(TRF* rf) {
  const DStr w = Up(rf->NextArg());
  if (w == "PRINT") rf->ViewMode = 1;
  else if (w == "MASTER") rf->ViewMode = 2;
  else if (w == "NORMAL") rf->ViewMode = 4;
  else if (w == "WEB") rf->ViewMode = 5;
}

void DoTitle(TRF* rf) { rf->ReportTitle = rf->NextArg(); }

void DoFreezeCols(TRF* rf) {
  TReportPart* part = rf->CurPart;
  part->FreezeColsText = rf->NextArg();
  std::int32_t n = 0;
  // Three cases: an empty text gives 0, "3" gives 3, and a text that is no number gives -1, with
  // the text itself kept in FreezeColsText for use once the columns are known.
  part->FreezeColsCount = part->FreezeColsText.empty() ? 0 : DTryStrToInt(part->FreezeColsText, n) ? n : -1;
}

// A layer word with an optional "," and a strictly read offset.
TGroupLayer LayerWithOffset(DView text, std::int32_t& offset) {
  // -1 stands for "no offset given", which differs from a written 0. "X,2" gives the layer word X
  // and offset 2.
  offset = -1;
  DStr word(text);
  const std::size_t comma = word.find(',');
  if (comma != DStr::npos) {
    offset = DStrToInt(word.substr(comma + 1));
    word.resize(comma);
  }
  int ignored = 0;
  return StrToGroupLayer(word, ignored);
}

// An empty text freezes by the heading layer, a number gives a row count with no layer, and any
// other text is a layer word with an optional offset. Layer and count exclude each other, so the
// one not used is set to glNone or 0 and nothing remains of an earlier key.
void DoFreezeRows(TRF* rf) {
  const DStr text = rf->NextArg();
  rf->FreezeRowsOffset = -1;
  rf->FreezeRowsLayer = glNone;
  std::int32_t n = 0;
  if (text.empty()) {
    rf->FreezeRowsLayer = glHHead;
    rf->FreezeRowsCount = 0;
  } else if (DTryStrToInt(text, n)) {
    rf->FreezeRowsCount = n;
  } else {
    TGroupLayer layer = LayerWithOffset(text, rf->FreezeRowsOffset);
    // Layers that come after glHText2 in the enumeration are brought back to it, so the frozen
    // area does not reach further down than that layer.
    rf->FreezeRowsLayer = layer > glHText2 ? glHText2 : layer;
    rf->FreezeRowsCount = 0;
  }
}

// A text without a colon names a range of one, so both ends get the same value.
void SplitAtColon(const DStr& text, DStr& first, DStr& last) {
  const std::size_t colon = text.find(':');
  if (colon == DStr::npos) {
    first = last = text;
  } else {
    first = text.substr(0, colon);
    last = text.substr(colon + 1);
  }
}

// A text that starts with "$" is kept as a ready sheet reference; any other is a first and last
// column. The form not used is cleared, since both are kept on the same part.
void DoThroughCols(TRF* rf) {
  TReportPart* part = rf->CurPart;
  const DStr text = rf->NextArg();
  part->ThroughColsGiven = !text.empty();
  if (!text.empty() && text[0] == '$') {
    part->ThroughColsExcel = text;
    part->ThroughColsFirst.clear();
    part->ThroughColsLast.clear();
  } else {
    part->ThroughColsExcel.clear();
    SplitAtColon(text, part->ThroughColsFirst, part->ThroughColsLast);
  }
}

// "$3" gives 3. A text without "$", or with no number behind it, gives 0, which stands for no
// fixed row.
std::int32_t RowNumberOf(const DStr& part) {
  if (part.empty() || part[0] != '$') return 0;
  return DStrToIntDef(part.substr(1), 0);
}

// Accepts sheet rows or layer words. "$1:$3" keeps the reference text, leaves both layers at
// glNone and gives rows 1 and 3. Layer words with offsets give layers instead, and both row
// numbers are 0.
void DoThroughRows(TRF* rf) {
  const DStr text = rf->NextArg();
  rf->ThroughRowsExcel = text;
  DStr first, last;
  SplitAtColon(text, first, last);
  rf->ThroughRowsFirstLayer = first.starts_with("$") ? glNone : LayerWithOffset(first, rf->ThroughRowsFirstOffset);
  rf->ThroughRowsLastLayer = last.starts_with("$") ? glNone : LayerWithOffset(last, rf->ThroughRowsLastOffset);
  // The first layer decides for the pair: once it is known, the reference text is dropped and the
  // row counters start again from 0.
  if (rf->ThroughRowsFirstLayer != glNone) {
    rf->ThroughRowsExcel.clear();
    rf->ThroughRowsFirstCounter = rf->ThroughRowsLastCounter = 0;
  }
  rf->ThroughRowsFirst = RowNumberOf(first);
  rf->ThroughRowsLast = RowNumberOf(last);
}

// Each word sets the bit of its position in the argument's word list, and the bits are copied by
// number to the options. The word list and TProtectRepOption must therefore keep the same order.
// The new set replaces the old one.
void DoProtect(TRF* rf) {
  TKeyArgSet set;
  KeyArgWordsToSet(parOptionsProtect, 0, rf->NextArg(), set);
  TProtectRepOptions options;
  for (int i = 0; i <= proAllowScenarios; ++i)
    if (set.test(std::size_t(i))) options.Include(static_cast<TProtectRepOption>(i));
  rf->ProtectOptions = options;
}

void DoRepShowing(TRF* rf) { rf->ReportShown = BoolArgWordToBool(rf->NextArg(), true); }

void DoParam(TRF* rf) {
  const DStr code = rf->NextArg();
  const DStr description = rf->NextArg();
  // Created with the first PARAM, so a script without parameters leaves the pointer null; later
  // keys add to the same list.
  if (!rf->InputParams) rf->InputParams = New<TInputParams>();
  rf->InputParams->AddParam(code, description);
}

void DoNoCol(TRF* rf) { rf->CurPart->LayoutOn = false; }

// ALL and TAIL both stop the line end after each piece and differ only in StickTail. Any other
// word restores the line ends and leaves StickTail as it was.
void DoStick(TRF* rf) {
  const DStr w = Up(rf->NextArg());
  if (w == "ALL") {
    rf->CurPart->LineEndEveryPiece = false;
    rf->CurPart->StickTail = false;
  } else if (w == "TAIL") {
    rf->CurPart->LineEndEveryPiece = false;
    rf->CurPart->StickTail = true;
  } else {
    rf->CurPart->LineEndEveryPiece = true;
  }
}

void DoSepStr(TRF* rf) { rf->SepStr = rf->NextArg(); }

void DoUnderline(TRF* rf) {
  rf->CurPart->UnderlineCount = DStrToIntDef(rf->NextArg(), 0);
  rf->CurPart->UnderlineMask = rf->NextArg();
}

void DoDefFont(TRF* rf) {
  rf->DefFontName = TrimmedBlanks(rf->NextArg());
  // Must follow the new name.
  rf->DefaultTextSize();  // the new default font's character widths exist from here on
}

// "." decimals whatever the locale; a text that is no number keeps the size in force.
void DoDefSize(TRF* rf) {
  double points = 0;
  // The size is kept in half points: 10.5 gives 21, and 10.25 gives 20.5, which lround takes to
  // 21. The range is tested first because lround has no defined result for a value that does not
  // fit.
  if (TryStrToFloatDot(TrimmedBlanks(rf->NextArg()), points) && std::isfinite(points) && points > 0 && points < 10000)
    rf->DefFontSize = static_cast<std::int32_t>(std::lround(points * 2));
}

void DoDefStyle(TRF* rf) { rf->DefFontStyle = TextToFontStyles(rf->NextArg()); }

void DoTextSplit(TRF* rf) {
  std::int32_t limit = 0;
  // A text that is no number sets the largest int32, which in practice means no limit.
  rf->CurPart->TextSplitLimit = DTryStrToInt(TrimmedBlanks(rf->NextArg()), limit) ? limit : 0x7FFFFFFF;
  rf->CurPart->TextSplitType = StrToCellSplitType(TrimmedBlanks(rf->NextArg()));
}

void DoColOrder(TRF* rf) {
  RegisterKeySpecFields(rf);
  rf->ColumnOrderText = rf->NextArg();
}
void DoAddCols(TRF* rf) { rf->CurPart->AddUnlistedCols = IsTrueWord(TrimmedBlanks(rf->NextArg())); }

// Does two things: the part is told that columns may stretch, and the key is recorded like the
// other width keys for column setup.
void DoAddWidth(TRF* rf) {
  rf->CurPart->StretchCols = true;
  RecordColumnKeyOf(rf, keyAddWidth);
}

void DoSeparatorDecimal(TRF* rf) {
  const DStr s = rf->NextArg();
  if (!s.empty()) FormatSettings.DecimalSeparator = s[0];
}

void DoSeparatorThousand(TRF* rf) {
  const DStr s = rf->NextArg();
  if (s.empty()) return;
  // FormatSettings is shared by the whole process, so the separators in force are saved before the
  // change.
  rf->SaveSeparators();
  FormatSettings.ThousandSeparator = s[0];
}

// ---------------------------------------------------------------- the table

constexpr std::array<TKeyProc, KeyCount> MakeHandlers() {
  // Value-initialised, so a key without an entry has two null pointers.
  std::array<TKeyProc, KeyCount> h{};
  // The key number is the index, and a second call for the same key replaces the first. A null e
  // marks a key that does nothing itself: PAGE only has its sub-keys run and FinishPage after
  // them.
  auto exec = [&h](int key, TKeyProcessor e, TKeyProcessor f = nullptr) { h[std::size_t(key)] = {e, f}; };
  // control flow
  exec(keyIf, DoIf);
  exec(keyElse, DoElse);
  exec(keyWhile, DoWhile);
  exec(keyWhileBreak, DoWhileBreak);
  exec(keyWhileEnd, DoWhileEnd);
  exec(keySwitch, DoSwitch);
  exec(keyCase, DoCase);
  // The same routine as for CASE: reaching either key in the course of the script means that the
  // body before it is finished.
  exec(keyCaseElse, DoCase);
  exec(keySubBegin, DoSubBegin);
  exec(keySubEnd, DoSubEnd);
  exec(keySUB, DoSub);
  exec(keyGoTo, DoGoTo);
  exec(keyEXIT, DoExit);
  // variables, run log and run control
  exec(keyDef, DoDef);
  exec(keySet, DoSet);
  exec(keyLet, DoLet);
  exec(keySyn, DoSyn);
  exec(keyReplaceInVar, DoReplaceInVar);
  exec(keyMes, DoMes);
  exec(keyCls, DoCls);
  exec(keyShowing, DoShowing);
  exec(keyForm, DoForm);
  exec(keyOut, DoOut);
  exec(parOutScreen, DoOutScreen);
  exec(keyWhatVer, DoWhatVer);
  exec(keyListVars, DoListVars);
  exec(keyOnDoing, DoOnDoing);
  exec(keyOnTryExec, DoOnTryExec);
  exec(keyOnSQL, DoOnSql);
  exec(keyOnFile, DoOnFile);
  exec(keyOnOK, DoOnOk);
  exec(keyOnSuccess, DoOnSuccess);
  exec(keyOnPrepare, DoOnPrepare);
  exec(keyPause, DoPause);
  exec(keyStop, DoStop);
  exec(keySleep, DoSleep);
  exec(keyDebug, DoDebug);
  exec(keyDebugMode, DoDebugMode);
  exec(keyOnErr, DoOnErr);
  exec(keyOnExit, DoOnExit);
  exec(keyProgress, DoProgress);
  exec(keyVer, DoVer);
  exec(keyTest, DoTest, FinishTest);
  exec(parTestMode, DoTestMode);
  // output and files
  exec(keyRepFormat, DoRepFormat);
  exec(keyFile, DoFile);
  exec(parFileLimit, DoFileLimit);
  exec(keyAppend, DoAppend);
  exec(keyUpper, DoUpper);
  exec(keyLower, DoLower);
  exec(keyTag, DoTag);
  exec(keyRepBuild, DoRepBuild, FinishRepBuild);
  exec(parRepBuildNoLast, DoRepBuildNoLast);
  exec(parRepBuildContinued, DoRepBuildContinued);
  exec(keyRepNew, DoRepNew, FinishRepNew);
  // kept for the prepare pass
  exec(keyTotal, [](TRF* rf) { SavePrepArgsKey(rf, keyTotal, 0, true); });
  // The key number is passed along because the stored entry has to say which key it came from when
  // the prepare pass reads it.
  exec(keyTotalLevel, [](TRF* rf) { SavePrepArgsKey(rf, keyTotalLevel, 0, true); });
  exec(parRepNewNoClose, DoRepNewNoClose);
  exec(keyRepOpen, DoRepOpen);
  exec(keyOpenByExt, DoOpenByExt);
  exec(keyRepDel, DoRepDel);
  exec(keyRepPrint, [](TRF*) {});  // reserved
  exec(keySample, DoSample);
  exec(keyOnSample, DoOnSample, FinishOnSample);
  exec(parOnSampleNoExit, DoOnSampleNoExit);
  exec(keyReplaceRep, DoReplaceRep);
  exec(parReplaceRepText, DoReplaceRepText);
  exec(keySaveToFile, DoSaveToFile);
  exec(keySaveVarToFile, DoSaveVarToFile);
  exec(keyDeleteFiles, DoDeleteFiles);
  exec(keyCopyFiles, DoCopyFiles);
  exec(keyDo, DoDo);
  // page and width constraints
  exec(keyPAGE, nullptr, FinishPage);
  exec(parWIDTH, DoPageWidth);
  exec(parPageConstraint, DoPageConstraint);
  exec(parPagePaper, DoPaper);
  exec(parPagePaperWidth, DoPaperWidth);
  exec(parPagePaperHeight, DoPaperHeight);
  exec(parPageLandscape, DoLandscape);
  exec(parPageThrough, DoThrough);
  exec(parPageEmpty, DoEmpty);
  exec(parPageTogether, DoTogether);
  exec(parPageMirror, DoMirror);
  exec(parPageHeader, DoHeader, FinishHeader);
  // The FOR sub-keys of the header, the footer and the row height share one routine.
  exec(parPageHeaderFor, DoOutputFormatFor);
  exec(parrHeaderSpace, DoHeaderSpace);
  exec(parPageFooter, DoFooter, FinishFooter);
  exec(parrFooterFor, DoOutputFormatFor);
  exec(parrFooterSpace, DoHeaderSpace);
  exec(parConstraintMaxWidth, DoMaxWidth);
  exec(parConstraintMaxCols, DoMaxCols);
  exec(parConstraintMaxMaskCols, DoMaxMaskCols);
  exec(keyMaskWidthes, DoMaskWidthes);
  exec(keyMaskLevels, DoMaskLevels);
  exec(keyMaskCols, DoMaskCols);
  // HORIZONTAL is CROSS's older name; it finishes the same way, so that both give the same cross.
  exec(keyCross, DoCross, FinishCross);
  exec(keyHorizontal, DoCross, FinishCross);
  exec(parHorizontalMainHeadCount, DoCrossMainHeadCount);
  exec(parHorizontalFormula, DoCrossFormula);
  exec(parHorizontalArrange, DoCrossArrange);
  exec(parHorizontalOrderBy, DoCrossOrderBy);
  exec(parHorizontalOrder, DoCrossOrder);
  exec(parHorizontalFixColsCount, DoCrossFixColsCount);
  exec(parHorizontalFixRowsCount, DoCrossFixRowsCount);
  exec(parHorizontalMinColsCount, DoCrossMinColsCount);
  exec(parHorizontalMaxColsCount, DoCrossMaxColsCount);
  exec(parHorizontalMinRowsCount, DoCrossMinRowsCount);
  exec(parHorizontalMaxRowsCount, DoCrossMaxRowsCount);
  exec(parHorizontalDirection, DoCrossDirection);
  exec(parHorizontalFillEmpty, DoCrossFillEmpty);
  exec(parHorizontalCase, DoCrossCase);
  exec(parHorizontalCasesByTable, DoCrossCasesByTable);
  exec(parHorizontalElse, DoCrossElse);
  exec(keyPack, DoPack);
  exec(keyPackVar, DoPackVar);
  exec(parPackVarSum, DoPackSum);
  exec(parPackVarAverage, DoPackAverage);
  exec(parPackVarInverse, DoPackInverse);
  exec(parPackVarStart, DoPackStart);
  exec(parPackVarBetween, DoPackBetween);
  exec(parPackVarFinal, DoPackFinal);
  exec(parPackVarEqualHide, DoPackEqualHide);
  exec(parPackVarEmptyHide, DoPackEmptyHide);
  exec(parPackVarFirstAndLast, DoPackFirstAndLast);
  exec(parPackVarRange, DoPackRange);
  exec(parPackVarInRangeBetween, DoPackInRangeBetween);
  exec(parPackVarFormat, DoPackFormat);
  exec(parPackVarClearBy, DoPackClearBy);
  exec(parPackVarCol, DoPackCol);
  exec(keyIfMoreLines, DoIfMoreLines);
  exec(parIfMoreLinesHorSep, DoHorSep);
  exec(parIfMoreLinesVerSep, DoVerSep);
  exec(keyRowHeight, DoRowHeight, FinishRowHeight);
  exec(parRowHeightFor, DoOutputFormatFor);
  exec(keyASCII, DoAscii);
  exec(keyCharWidth, DoCharWidth);
  exec(keyColSpan, DoColSpan);
  exec(parColSpanSubRows, DoColSpanSubRows);
  exec(parColSpanSep, DoColSpanSep);
  exec(parColSpanWrap, DoColSpanWrap);
  exec(parColSpanCut, DoColSpanCut);
  exec(parColSpanLeft, DoColSpanLeft);
  exec(parColSpanRight, DoColSpanRight);
  exec(parColSpanCenter, DoColSpanCenter);
  exec(parColSpanTop, DoColSpanTop);
  exec(parColSpanBottom, DoColSpanBottom);
  exec(parColSpanMiddle, DoColSpanMiddle);
  exec(parColSpanColor, DoColSpanColor);
  exec(parColSpanBgColor, DoColSpanBgColor);
  exec(parColSpanFont, DoColSpanFont);
  exec(parColSpanSize, DoColSpanSize);
  exec(parColSpanStyle, DoColSpanStyle);
  exec(parColSpanRotate, DoColSpanRotate);
  // The border keys of spans, legends and mark cases share these routines. FinishPendingBorder
  // finds the target by the top-level key of the occurrence, so a new parent key needs a case
  // there, or the value goes to the legend.
  exec(parColSpanBorder, DoPendingBorderWidth, FinishPendingBorderWidth);
  exec(parColSpanBorderColor, DoPendingBorderColor, FinishPendingBorderColor);
  exec(parColSpanBorderStyle, DoPendingBorderStyle, FinishPendingBorderStyle);
  exec(parColSpanMarg, DoPendingBorderWidth, FinishPendingBorderWidth);
  exec(parColSpanBorder, DoPendingBorderWidth, FinishPendingBorderWidth);
  exec(parColSpanBorderColor, DoPendingBorderColor, FinishPendingBorderColor);
  exec(parColSpanBorderStyle, DoPendingBorderStyle, FinishPendingBorderStyle);
  exec(keyRowSpan, DoRowSpan, FinishRowSpan);
  exec(parRowSpanHiddenText, DoRowSpanHiddenText);
  exec(parrHiddenTextChangeText, DoRowSpanChangeText);
  exec(parrHiddenTextAlign, DoRowSpanAlign);
  exec(parrHiddenTextWrap, DoRowSpanWrap);
  exec(parrHiddenTextColor, DoRowSpanColor);
  exec(parrHiddenTextBgColor, DoRowSpanBgColor);
  exec(parrHiddenTextFont, DoRowSpanFont);
  exec(parrHiddenTextSize, DoRowSpanSize);
  exec(parrHiddenTextStyle, DoRowSpanStyle);
  exec(parrHiddenTextRotate, DoRowSpanRotate);
  exec(parRowSpanTerminate, DoRowSpanTerminate);
  exec(parRowSpanEqual, DoRowSpanEqual);
  exec(parRowSpanInclude, DoRowSpanInclude);
  // sheet options, interface, text layout
  exec(parOptionsGrid, DoGrid);
  exec(parOptionsHeadings, DoHeadings);
  exec(parOptionsLevels, DoLevels);
  exec(parOptionsTabs, DoTabs);
  exec(parOptionsScroll, DoScroll);
  exec(parOptionsFit, DoFit);
  exec(parOptionsPrintScale, DoPrintScale);
  exec(parOptionsZoom, DoZoom);
  exec(parOptionsBlackAndWhite, DoBlackAndWhite);
  exec(parOptionsView, DoView);
  exec(parOptionsTitle, DoTitle);
  exec(parOptionsFreezeCols, DoFreezeCols);
  exec(parOptionsFreezeRows, DoFreezeRows);
  exec(parOptionsThroughCols, DoThroughCols);
  exec(parOptionsThroughRows, DoThroughRows);
  exec(parOptionsProtect, DoProtect);
  exec(parInterfaceRepShowing, DoRepShowing);
  exec(parInterfaceParam, DoParam);
  exec(keyNoCol, DoNoCol);
  exec(keyStick, DoStick);
  exec(keySepStr, DoSepStr);
  exec(keyUnderLine, DoUnderline);
  exec(keyDefFont, DoDefFont);
  exec(keyDefSize, DoDefSize);
  exec(keyDefStyle, DoDefStyle);
  exec(keyTextSplit, DoTextSplit);
  exec(keySeparatorDecimal, DoSeparatorDecimal);
  exec(keySeparatorThousand, DoSeparatorThousand);
  // queries and tables
  exec(keyDB, DoDB);
  exec(keyDBQ, DoDBQ);
  exec(keyRepQ, DoRepQ, FinishRepQ);
  exec(keyGroupBy, DoGroupBy);
  exec(keyHead, DoHead);
  exec(keyTail, DoTail, FinishTail);
  exec(keyBreak, DoBreak);
  exec(keyMin, DoMin);
  exec(parGroupByMax, DoMax);
  exec(parGroupByContinue, DoContinue);
  exec(keyNewHeadBy, DoNewHeadBy);
  exec(keyBreakPage, DoBreakPage);
  exec(keyFrame, DoFrame);
  exec(keyFrameCover, DoFrameCover);
  exec(keyFrameNo, DoFrameNo);
  exec(keyFrameCoverNo, DoFrameCoverNo);
  exec(keyLevel, DoLevel);
  exec(parLevelRows, DoLevelRows);
  exec(parLevelHide, DoLevelHide);
  exec(parLevelRowsIf, DoLevelRowsIf);
  exec(parrRowsIfInLevel, DoRowsIfInLevel);
  exec(parLevelFrom, DoLevelFrom);
  exec(parLevelTo, DoLevelTo);
  exec(parHeadShowing, DoHeadShowing);
  exec(parHeadHide, DoHeadHide);
  exec(parHeadShowingTotal, DoHeadShowingTotal);
  exec(parHeadShowTotal, DoHeadShowTotal);
  exec(parHeadSeps, DoHeadSeps);
  exec(parHeadNumCols, DoHeadNumCols, FinishHeadNumCols);
  exec(parrNumColsNCSeps, DoNumColsSeps);
  exec(parrNumColsNCColor, DoStyleColor<false>);
  exec(parrNumColsNCBgColor, DoStyleBgColor<false>);
  exec(parrNumColsNCFont, DoStyleFont<false>);
  exec(parrNumColsNCSize, DoStyleSize<false>);
  exec(parrNumColsNCStyle, DoStyleFontStyle<false>);
  exec(parrNumColsNCRotate, DoStyleRotate<false>);
  exec(parrLegendLegColor, DoStyleColor<true>);
  exec(parrLegendLegBgColor, DoStyleBgColor<true>);
  exec(parrLegendLegFont, DoStyleFont<true>);
  exec(parrLegendLegSize, DoStyleSize<true>);
  exec(parrLegendLegStyle, DoStyleFontStyle<true>);
  exec(parrLegendLegRotate, DoStyleRotate<true>);
  exec(parrLegendLegAlign, DoLegendAlign);
  // border sub-keys of the column-number row and the legend; their sides
  exec(parrNumColsNCBorder, DoPendingBorderWidth, FinishNumColsBorder);
  // Margins are read like border widths, as lengths; only the finish tells them apart, by ExecKey.
  // The column-number row needs its own finish, since the shared one would give the value to the
  // legend.
  exec(parrNumColsNCMarg, DoPendingBorderWidth, FinishNumColsBorder);
  exec(parrNumColsNCBorderColor, DoPendingBorderColor, FinishNumColsBorder);
  exec(parrNumColsNCBorderStyle, DoPendingBorderStyle, FinishNumColsBorder);
  exec(parrLegendLegBorder, DoPendingBorderWidth, FinishPendingBorderWidth);
  exec(parrLegendLegMarg, DoPendingBorderWidth, FinishPendingBorderWidth);
  exec(parrLegendLegBorderColor, DoPendingBorderColor, FinishPendingBorderColor);
  exec(parrLegendLegBorderStyle, DoPendingBorderStyle, FinishPendingBorderStyle);
  // The bits leave room below for the layer bits 1, 2 and 4. ChosenSides shifts State right by
  // three: LEFT and RIGHT together are 40, which becomes 5, that is 1 for left and 4 for right.
  exec(parrBorderLeft, SetColumnKeyBit<8>);
  exec(parrBorderTop, SetColumnKeyBit<16>);
  exec(parrBorderRight, SetColumnKeyBit<32>);
  exec(parrBorderBottom, SetColumnKeyBit<64>);
  // cell styles of the head and the tail
  for (int k : {parHeadColor, parHeadBgColor, parHeadFont, parHeadSize, parHeadStyle, parHeadRotate, parTailColor,
                parTailBgColor, parTailFont, parTailSize, parTailStyle, parTailRotate})
    exec(k, DoLevelStyleKey);
  // These need a finish because their sides are known only after the side sub-keys. It writes them
  // into the entry that DoLevelStyleKey added last, so nothing may add another entry in between.
  for (int k : {parHeadBorder, parHeadBorderColor, parHeadBorderStyle, parHeadMarg, parTailBorder, parTailBorderColor,
                parTailBorderStyle, parTailMarg})
    exec(k, DoLevelStyleKey, FinishLevelStyleBorder);
  exec(parrLegendLegWrap, DoLegendWrap);
  exec(keyCopy, DoCopy);
  exec(parCopyDown, DoCopyDown);
  exec(parCopyTextFirst, DoCopyTextFirst);
  exec(parCopyTextBetween, DoCopyTextBetween);
  exec(parCopyTextLast, DoCopyTextLast);
  exec(parHeadShowingGroup, DoHeadShowingGroup);
  exec(parHeadShowGroup, DoHeadShowGroup);
  exec(parHeadHideGroup, DoHeadHideGroup);
  exec(parHeadUseTotal, DoHeadUseTotal);
  // TEXTS and FRAMES are read alike, and the finish records whether the text is a frame's name.
  // Head and tail share the routines too: DoHead and DoTail set KeyLayerKind, which PutTexts
  // reads.
  exec(parHeadTexts, DoTexts, FinishTexts);
  exec(parHeadFrames, DoTexts, FinishFrames);
  exec(parTailTexts, DoTexts, FinishTexts);
  exec(parTailFrames, DoTexts, FinishFrames);
  // The three keys add bits 1, 2 and 4. FIRST with LAST gives 5, and with none of them PutTexts
  // takes 7, so the texts go to all three positions.
  exec(parrTextsHFirst, DoSequelFirst);
  exec(parrTextsHSequel, DoSequelNext);
  exec(parrTextsHLast, DoSequelLast);
  // Shared by head and tail; FinishRowsLess picks the slot from KeyLayerKind and the kind of rows
  // counted.
  exec(parHeadRowsLess, DoRowsLess, FinishRowsLess);
  exec(parTailRowsLess, DoRowsLess, FinishRowsLess);
  exec(parrRowsLessForRows, DoRowsLessForRows);
  exec(parrRowsLessForParts, DoRowsLessForParts);
  exec(parTailShowing, DoTailShowing);
  exec(parTailHide, DoTailHide);
  exec(parTailSeps, DoTailSeps);
  exec(parTailShowingHead, DoTailShowingHead);
  exec(parTailShowHead, DoTailShowHead);
  exec(parTailLegend, DoLegend);
  // Both must run after LEGEND, which sets the range back to 0.
  exec(parrLegendFrom, DoLegendFrom);
  exec(parrLegendTo, DoLegendTo);
  exec(parRepQFields, DoQueryFields);
  exec(parrFieldsVals, DoQueryVals);
  exec(parRepQFieldsFrom, DoFieldsFrom, FinishFieldsFrom);
  exec(parrFieldsFromName, DoFieldsFromName);
  exec(parrFieldsFromType, DoFieldsFromType);
  exec(parrFieldsFromNullAble, DoFieldsFromNullable);
  exec(parrFieldsFromValueLen, DoFieldsFromValueLen);
  exec(parrFieldsFromFilter, DoFieldsFromFilter);
  exec(parRepQSaveToFile, DoQuerySaveToFile);
  exec(parRepQSkipRecords, DoSkipRecords);
  exec(parRepQRefreshBy, DoRefreshBy);
  exec(parRepQFixed, [](TRF*) {});  // a mark for the editor
  exec(keyOpen, DoOpen, FinishOpen);
  exec(parOpenCash, DoCash);
  exec(parrCashOrdered, DoOrdered);
  exec(parrOrderedDesc, DoOrderedDesc);
  exec(keyClose, DoCloseTable);
  exec(keyLink, DoLink);
  exec(keyRec, DoRec);
  exec(keyInsert, DoInsert);
  exec(keySQLTimeOut, DoSQLTimeOut);
  exec(parRepQFieldsOfTable, DoFieldsOfTable);
  // statements and copies into database tables
  exec(keyExec, DoExec, FinishExec);
  // EXEC and TRYEXEC read their arguments in the same way and differ only in the finish.
  exec(keyTryExec, DoExec, FinishTryExec);
  exec(parExecSaveToFile, DoExecSaveToFile);
  exec(parTryExecSaveToFile, DoExecSaveToFile);
  exec(keyInsertIntoTable, DoInsertIntoTable, FinishInsertIntoTable);
  exec(parInsertIntoTableDestFields, DoDestFields);
  exec(parInsertIntoTableSourceFields, DoSourceFields);
  exec(parInsertIntoTableFormat, DoInsertFormat);
  // data files
  exec(parRepQReadFile, DoReadFile, FinishReadFile);
  exec(parrReadFileFileFormat, DoFileFormat);
  exec(parrReadFileThroughFields, DoThroughFields);
  exec(parrReadFileMustFields, DoMustFields);
  exec(parrReadFileFieldsOrdered, DoFieldsOrdered);
  exec(parrReadFileTop, DoReadTop);
  exec(parrCellsRelation, DoRelation);
  exec(parrCellsReplaceIn, DoReplaceIn);
  // The cell keys begin alike and have one finish each, which runs after the FOR sub-key has named
  // what the key applies to.
  exec(parrCellsFormat, DoCellKey, FinishCellFormat);
  exec(parrCellsFormatByType, DoCellKey, FinishCellFormatByType);
  exec(parrCellsNullFormat, DoCellKey, FinishCellNullFormat);
  exec(parrCellsNullFormatByType, DoCellKey, FinishCellNullFormatByType);
  exec(parrCellsLenBytes, DoCellKey, FinishCellLenBytes);
  exec(parrCellsLenBytesByType, DoCellKey, FinishCellLenBytesByType);
  exec(parrCellsValueLen, DoCellKey, FinishCellValueLen);
  exec(parrCellsValueLenByType, DoCellKey, FinishCellValueLenByType);
  for (int k : {parrFormatFor, parrFormatByTypeFor, parrNullFormatFor, parrNullFormatByTypeFor, parrLenBytesFor,
                parrLenBytesByTypeFor, parrValueLenFor, parrValueLenByTypeFor, parrDataEncodingFor})
    exec(k, DoCellKeyFor);
  exec(parrCellsDataEncoding, DoDataEncoding, FinishDataEncoding);
  exec(parrCellsDataEncodingByType, DoDataEncodingByType, FinishDataEncoding);
  exec(parrDataEncodingSeparatorDecimal, DoReadSeparatorDecimal);
  exec(parrDataEncodingSeparatorDate, DoReadSeparatorDate);
  exec(parrDataEncodingSeparatorTime, DoReadSeparatorTime);
  exec(parrDataEncodingDateType, DoDateType);
  exec(parrDataEncodingDateFormat, DoDateFormat);
  exec(parrDataEncodingDateZero, DoDateZero);
  exec(parrDataEncodingDateBinaryFormat, DoDateBinaryFormat);
  // per-column keys: recorded on the part for column setup
  exec(keyWidth, RecordColumnKey<keyWidth>);
  // A handler receives only the run form, so the key number is built into each function as a
  // template argument.
  exec(keyMinWidth, RecordColumnKey<keyMinWidth>);
  exec(keyMaxWidth, RecordColumnKey<keyMaxWidth>);
  exec(keyAutoWidth, DoAutoWidthKey);
  exec(parAutoWidthExclude, DoAutoWidthExclude);
  exec(parAutoWidthStyle, DoAutoWidthStyle);
  exec(keyAddWidth, DoAddWidth);
  // calculated fields and numbering columns
  exec(keyCalcField, DoCalcField);
  exec(parCalcFieldForEachRec, DoCalcFieldForEachRec);
  exec(parCalcFieldForAllRow, DoCalcFieldForAllRow);
  exec(parCalcFieldAfterAll, DoCalcFieldAfterAll);
  // Both numbering columns use the same sub-keys and the same finish; only their exec routines
  // differ.
  exec(keyPP, DoPP, FinishNumbering);
  exec(keyGP, DoGP, FinishNumbering);
  exec(parPPName, DoNumberingName);
  exec(parPPType, DoNumberingType);
  exec(parPPFormula, DoNumberingFormula);
  exec(parPPForRows, DoNumberingForRows);
  exec(parPPCap, DoNumberingCap);
  exec(parPPAlign, DoNumberingAlign);
  exec(parPPLeadZero, DoNumberingLeadZero);
  // marks
  exec(keyMark, DoMark, FinishMark);
  exec(parMarkFor, DoMarkFor);
  exec(parMarkForLevel, DoMarkForLevel);
  exec(parMarkCase, DoMarkCase);
  exec(parMarkElse, DoMarkElse);
  exec(parrCaseColor, DoMarkColor);
  exec(parrCaseBgColor, DoMarkBgColor);
  exec(parrCaseFont, DoMarkFont);
  exec(parrCaseSize, DoMarkSize);
  exec(parrCaseStyle, DoMarkStyle);
  exec(parrCaseRotate, DoMarkRotate);
  exec(parrCaseRow, DoMarkRow);
  // Under MARK the shared finish writes to the cell properties of the current CASE or ELSE, and
  // does nothing before the first of them.
  exec(parrCaseBorder, DoPendingBorderWidth, FinishPendingBorderWidth);
  exec(parrCaseMarg, DoPendingBorderWidth, FinishPendingBorderWidth);
  exec(parrCaseBorderColor, DoPendingBorderColor, FinishPendingBorderColor);
  exec(parrCaseBorderStyle, DoPendingBorderStyle, FinishPendingBorderStyle);
  exec(keyColOrder, DoColOrder);
  exec(parColOrderAddCols, DoAddCols);
  exec(keyKeyFields, RecordColumnKey<keyKeyFields>);
  exec(keyNoKeyFields, RecordColumnKey<keyNoKeyFields>);
  exec(keyCap, RecordColumnKey<keyCap>);
  exec(keyColTitle, RecordColumnKey<keyColTitle>);
  exec(keyReplace, RecordColumnKey<keyReplace>);
  exec(keyDate, RecordColumnKey<keyDate>);
  exec(keyFloat, RecordColumnKey<keyFloat>);
  exec(keyTrue, RecordColumnKey<keyTrue>);
  exec(keyFalse, RecordColumnKey<keyFalse>);
  exec(keyNoTotal, RecordColumnKey<keyNoTotal>);
  exec(keyNoRed, RecordColumnKey<keyNoRed>);
  exec(keySepLeft, RecordColumnKey<keySepLeft>);
  exec(keySepRight, RecordColumnKey<keySepRight>);
  exec(keySepBottom, RecordColumnKey<keySepBottom>);
  exec(keyMaskSpan, RecordColumnKey<keyMaskSpan>);
  exec(keyMaxLines, RecordColumnKey<keyMaxLines>);
  exec(keySkipNull, RecordColumnKey<keySkipNull>);
  exec(keyNull, DoColumnMaskKey<keyNull>, FinishNullKey);
  // A bit has a meaning only together with the key whose finish reads it: 8 is boolean here, the
  // left side under the border keys and string under CELLFORMAT. Sub-keys of the same key must not
  // share a bit.
  exec(parNullString, SetColumnKeyBit<1>);
  exec(parNullFloat, SetColumnKeyBit<2>);
  exec(parNullInteger, SetColumnKeyBit<4>);
  exec(parNullBoolean, SetColumnKeyBit<8>);
  exec(parNullDateTime, SetColumnKeyBit<16>);
  // layer-, side- and alignment-bound column keys
  exec(keyColor, DoColumnMaskKey<keyColor>, FinishColumnStyleKey);
  exec(keyBgColor, DoColumnMaskKey<keyBgColor>, FinishColumnStyleKey);
  exec(keyFont, DoColumnMaskKey<keyFont>, FinishColumnStyleKey);
  exec(keySize, DoColumnMaskKey<keySize>, FinishColumnStyleKey);
  exec(keyStyle, DoColumnMaskKey<keyStyle>, FinishColumnStyleKey);
  exec(keyRotate, DoColumnMaskKey<keyRotate>, FinishColumnStyleKey);
  exec(keyAlign, DoColumnMaskKey<keyAlign>, FinishColumnStyleKey);
  exec(keyFormat, DoColumnMaskKey<keyFormat>, FinishColumnStyleKey);
  exec(keyCellFormula, DoColumnMaskKey<keyCellFormula>, FinishCellFormulaKey);
  exec(keyBorder, DoColumnMaskKey<keyBorder>, FinishColumnBorderKey);
  exec(keyBorderColor, DoColumnMaskKey<keyBorderColor>, FinishColumnBorderKey);
  exec(keyBorderStyle, DoColumnMaskKey<keyBorderStyle>, FinishColumnBorderKey);
  exec(keyMarg, DoColumnMaskKey<keyMarg>, FinishColumnBorderKey);
  // Layers use bits 1 to 4, sides 8 to 64 and alignment 128 and 256, so the three groups can be
  // combined in one State without overlap.
  exec(parColorHead, SetColumnKeyBit<1>);
  exec(parColorTotal, SetColumnKeyBit<2>);
  exec(parColorBody, SetColumnKeyBit<4>);
  exec(parBorderLeft, SetColumnKeyBit<8>);
  exec(parBorderTop, SetColumnKeyBit<16>);
  exec(parBorderRight, SetColumnKeyBit<32>);
  exec(parBorderBottom, SetColumnKeyBit<64>);
  exec(parAlignCenter, SetColumnKeyBit<128>);
  exec(parAlignMiddle, SetColumnKeyBit<256>);
  exec(keyCellFormat, DoCellFormatKey<keyCellFormat>, FinishCellFormatKey);
  exec(keyCellWrap, DoCellFormatKey<keyCellWrap>, FinishCellFormatKey);
  exec(parCellFormatString, SetColumnKeyBit<8>);
  exec(parCellFormatFloat, SetColumnKeyBit<16>);
  exec(parCellFormatInteger, SetColumnKeyBit<32>);
  exec(parCellFormatBoolean, SetColumnKeyBit<64>);
  exec(parCellFormatDateTime, SetColumnKeyBit<128>);
  exec(keyCellSplit, DoCellSplitKey, FinishCellSplitKey);
  exec(keyColsIf, DoColsIfKey);
  exec(parColsIfLevel, DoColsIfLevel);
  exec(keyHide, DoVisibilityKey<keyHide>);
  exec(keyNoVisible, DoVisibilityKey<keyNoVisible>);
  exec(keyCols, DoVisibilityKey<keyCols>);
  exec(keyColsLevel, DoVisibilityKey<keyColsLevel>);
  // Comes last, so an entry made there would replace one made above for the same key.
  AddDialogHandlers(h);
  return h;
}

// Built at compile time: a key number outside the array would be a compile error, and the table is
// ready before any start-up code runs.
constexpr std::array<TKeyProc, KeyCount> kHandlers = MakeHandlers();

}  // namespace

// The result points to KeyCount entries indexed by key number, lives as long as the program and is
// not to be freed.
const TKeyProc* DalvoHandlers() { return kHandlers.data(); }

// Takes a frame's name or a plain text. A frame is only noted on the part and written later by the
// build; a plain text goes to the report file at once, as bytes, without a build.
void WriteSampleText(TRF* rf, DView text) {
  // A frame's name: the frame is the part's content, written by the build.
  if (rf->Frames->FindByName(text)) {
    // Sets the frame's name and clears the text, so that only one kind of replacement is in force,
    // as ClearReplacement also ensures.
    rf->ContentIsFrame = true;
    rf->CurPart->ReplaceText.clear();
    rf->CurPart->HasReplaceText = false;
    // An own copy is stored, because the view may point to an argument that lives only for the
    // call.
    rf->CurPart->ReplaceFrameName = DStr(text);
    return;
  }
  // Comes first, as the steps below take the type from the file's name and write to it.
  rf->EnsureRepFile();
  if (rf->RepType == rtNone) {
    TRepType t = RepTypeOfExt(rf->RepFileName);
    // Without REPFORMAT the type follows the file's extension. The Excel type is changed to
    // rtHExcel, the one that REPFORMAT and REPOPEN accept.
    rf->SetRepType(t == rtExcel ? rtHExcel : t);
  }
  InitMeasureUnits(rf);
  const std::string_view bytes(text.data(), text.size());
  // Adds to the file only if APPEND was given and the file exists; otherwise the file is written
  // anew.
  if (rf->AppendToFile && FileExists(rf->RepFileName)) AppendStrToFile(rf->RepFileName, bytes);
  else WriteOwnStrToFile(rf->RepFileName, bytes);
}

}  // namespace qor

/*
 * Walks a parsed script from a shared position, Pos, kept in TDalvoPars with the handlers and the
 * time counters. RunDalvoScript parses the text when asked and gives each known top-level key to
 * RunKey, which records a frame and calls ExecKey. ExecKey runs the key's exec routine, calls
 * itself for the sub-parameters that follow and then runs the finish routine. Exec routines move
 * Pos themselves, so its value on return tells whether a key read its arguments or jumped.
 */
#include "reports/language/qordalvo_runner.h"

#include "core/qormessages.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/formatsettings.h"
#include "reports/language/qordalvo_lib.h"
#include "reports/language/qordalvo_main.h"

namespace qor {

namespace {

// The key an entry stands for, through reference entries (a chain ends: the table has no cycles,
// and the count guards a broken one).
int ResolvedKey(int key) {
  for (int guard = 0; guard < 16 && IsKeyRef(key); ++guard) {
    bool exact = false;
    int level = 0;
    if (!ResolveKeyRef(key, exact, level)) break;
  }
  return key;
}

// An invalid key or one with a negative ArgCount counts as taking no arguments, so this value
// cannot move Pos backwards.
int ArgCountOf(int key) { return IsValidKey(key) && KeyDefs[key].ArgCount > 0 ? KeyDefs[key].ArgCount : 0; }

struct TTicksSince {
  std::uint32_t Start = GetTickCount();
  std::uint32_t Elapsed() const { return GetTickCount() - Start; }
};

}  // namespace

TDalvoPar* CurrentPar(TDalvoPars* pars) {
  return pars->Pos >= 0 && pars->Pos < pars->Count() ? pars->GetItem(pars->Pos) : nullptr;
}

void SkipKeyArgs(TDalvoPars* pars) { pars->Pos += ArgCountOf(pars->ExecKey); }

void RunKey(TDalvoPars* pars, int key) {
  pars->Frames.push_back({pars->Pos, 0});
  // Depth is taken after the push, so the frame of this key goes together with any left above it,
  // even when an exception leaves ExecKey. If the stack is already shorter, it is left alone.
  struct TPop {
    TDalvoPars* P;
    std::size_t Depth;
    ~TPop() {
      if (P->Frames.size() >= Depth) P->Frames.resize(Depth - 1);
    }
  } pop{pars, pars->Frames.size()};
  ExecKey(pars, key, true);
}

void ExecKey(TDalvoPars* pars, int key, bool topLevel) {
  if (TDalvoPar* par = CurrentPar(pars)) par->Level = topLevel ? 0 : 1;
  key = ResolvedKey(key);
  pars->ExecKey = key;
  if (pars->OnBeforeKey.Assigned()) {
    TTicksSince t;
    pars->OnBeforeKey(pars->Pos, key, topLevel);
    pars->HookTicks += t.Elapsed();
    // Hook time goes into both totals: HookTicks shows it alone, and HandlerTicks is what RunTicks
    // leaves out.
    pars->HandlerTicks += t.Elapsed();
  }
  const std::int32_t start = pars->Pos;
  // For a key at 5 with two arguments last is 7. Reading both leaves Pos at 7, the step below
  // makes it 8, and 8 - 1 is not past last, so sub-parameters are looked for at 8. A routine that
  // leaves Pos at 9 gives 10 - 1 > 7, a jump.
  const std::int32_t last = start + ArgCountOf(key);
  const TKeyProc* proc = IsValidKey(key) && pars->Handlers ? &pars->Handlers[key] : nullptr;
  if (!pars->TestMode && proc && proc->Exec) {
    TTicksSince t;
    proc->Exec(pars->Context);
    pars->HandlerTicks += t.Elapsed();
    pars->Pos += 1;
    if (pars->Pos - 1 > last || pars->Pos < start) return;  // a jump
  } else {
    // With no exec routine, or in test mode, the key and its declared arguments are stepped over,
    // so the walk still meets the sub-parameters.
    pars->Pos += ArgCountOf(key) + 1;
  }
  while (pars->Pos < pars->Count()) {
    int sub = FindKey(pars->GetParText(pars->Pos), key);
    // A word that is no sub-parameter of this key stays unread: the enclosing key tries it next,
    // and at the outermost level the main loop takes it.
    if (sub < 0) break;
    ExecKey(pars, sub, false);
  }
  // The sub-parameters have overwritten ExecKey; the finish routine must see its own key.
  pars->ExecKey = key;
  if (!pars->TestMode && proc && proc->Finish) {
    TTicksSince t;
    proc->Finish(pars->Context);
    pars->HandlerTicks += t.Elapsed();
  }
}

bool RunDalvoScript(DView text, const TKeyProc* handlers, TRF* context, DView name, std::uint32_t& parseTicks,
                    bool& unknownWordsFound, const TDalvoRunCallbacks& callbacks, const bool* stopFlag,
                    const bool* stepFlag, bool abortOnBadScript, TDalvoPars*& pars, bool doParse) {
  bool parsed = pars != nullptr;
  if (doParse && pars) {
    // A new run of the form: its variables stay, the words of the previous script go.
    pars->Clear();
    pars->Files->Clear();
    pars->Errs->Clear();
    pars->TestMode = false;
  }
  if (doParse) {
    TTicksSince t;
    try {
      parsed = ParseDalvoScript(text, pars, name);
    } catch (const std::exception&) {
      parsed = false;
    }
    parseTicks = t.Elapsed();
  }
  // The bad-script callback receives pars too, so the object must exist even when parsing made
  // none.
  if (!pars) pars = New<TDalvoPars>();
  pars->Context = context;
  pars->HookTicks = 0;
  if (!parsed) {
    if (callbacks.OnBadScript) {
      TTicksSince t;
      callbacks.OnBadScript(static_cast<TObject*>(context), pars);
      pars->HookTicks += t.Elapsed();
    }
    // This is raised outside the try below, so the abort reaches the caller instead of becoming a
    // false result.
    if (abortOnBadScript) Abort();
    return false;
  }
  pars->Handlers = handlers;
  pars->Pos = 0;
  pars->HandlerTicks = 0;
  unknownWordsFound = false;
  const char savedDecimal = FormatSettings.DecimalSeparator;
  const std::uint32_t started = GetTickCount();
  struct TRestore {
    TDalvoPars* P;
    char Decimal;
    std::uint32_t Started;
    ~TRestore() {
      FormatSettings.DecimalSeparator = Decimal;
      P->RunTicks = (GetTickCount() - Started) - P->HandlerTicks;
    }
  };
  // The guard lives inside the try, so the separator is back and RunTicks is set before a handler
  // below calls OnExcept.
  try {
    TRestore restore{pars, savedDecimal, started};
    while (pars->Pos < pars->Count()) {
      if (stepFlag && *stepFlag && callbacks.BeforeItem) callbacks.BeforeItem(static_cast<TObject*>(context));
      TDalvoPar* par = pars->GetItem(pars->Pos);
      pars->CurKey = par->Key;
      // An argument at the top level carries no key of its own: it is reported like an unknown
      // word, never run with a key it does not have.
      if (par->Level == plUnknown || par->Key < 0 || par->Level == plArgument) {
        unknownWordsFound = true;
        if (callbacks.OnBadWord) {
          TTicksSince t;
          callbacks.OnBadWord(static_cast<TObject*>(context), pars->Pos + 1, pars->GetParText(pars->Pos));
          pars->HandlerTicks += t.Elapsed();
        }
        pars->Pos += 1;
      } else {
        RunKey(pars, pars->CurKey);
      }
      // The flag is looked at between top-level items only: a key that has started completes its
      // sub-parameters and finish routine first.
      if (stopFlag && *stopFlag) {
        if (callbacks.OnStop) callbacks.OnStop(static_cast<TObject*>(context));
        break;
      }
    }
    return true;
  } catch (const EAbort&) {
    return false;
  } catch (const Exception& e) {
    std::string message = ShownExceptionText(e);
    if (pars) {
      message += "\r\nПараметр: " + std::to_string(pars->Pos - 1) + " " + FromDStr(pars->GetParText(pars->Pos - 1));
    }
    if (callbacks.OnExcept) callbacks.OnExcept(static_cast<TObject*>(context), message);
    return false;
  }
}

}  // namespace qor

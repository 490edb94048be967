#pragma once
// The runner: walks a parsed script and runs each key occurrence's exec routine, its
// sub-parameters and its finish routine. The routine contract: at entry Pos is the key's own
// occurrence; each getter steps Pos by one, so Pos ends on the last argument read; the runner adds
// one on return. A routine that leaves Pos past its arguments or before its key has jumped: no
// sub-parameters are looked for and no finish routine runs.

#include <cstdint>
#include <string>

#include "reports/language/qordalvo_keys.h"

namespace qor {

struct TDalvoRunCallbacks {
  TDalvoOnExcept OnExcept = nullptr;
  TDalvoOnSimpleEvent OnStop = nullptr;
  TDalvoOnSimpleEvent BeforeItem = nullptr;   // called while *StepFlag is set
  TDalvoOnBadParameter OnBadWord = nullptr;   // word number from 1
  TDalvoOnBadScript OnBadScript = nullptr;
};

// Parses text into pars (when doParse; made when nil) and runs it. True after a normal end or a
// stop; false after a failed parse or an exception (the silent abort ends quietly; another
// Exception reaches OnExcept with "\r\nПараметр: " and the occurrence before Pos appended;
// anything else passes on). The process decimal separator is restored however the walk ends.
bool RunDalvoScript(DView text, const TKeyProc* handlers, TRF* context, DView name, std::uint32_t& parseTicks,
                    bool& unknownWordsFound, const TDalvoRunCallbacks& callbacks, const bool* stopFlag,
                    const bool* stepFlag, bool abortOnBadScript, TDalvoPars*& pars, bool doParse);

void RunKey(TDalvoPars* pars, int key);
void ExecKey(TDalvoPars* pars, int key, bool topLevel);
// Pos += the argument count of the running key: a routine that reads none of its arguments.
void SkipKeyArgs(TDalvoPars* pars);
TDalvoPar* CurrentPar(TDalvoPars* pars);

}  // namespace qor

#pragma once
// The declared argument lists of the key table and the value lists they point to.

#include "reports/language/qordalvo_keytypes.h"

namespace qor {

// On, True, Yes (true) and Off, False, No (false): the shared list of every Boolean argument.
extern const TArgCodeBoolItem BoolArgWords[6];
extern const TArgCodeBoolData BoolArgData;

// Argument descriptor arrays, one element per argument of the keys that use them.
extern const TPropKeyArg ArgsProgress[1];
extern const TPropKeyArg ArgsBool[1];
extern const TPropKeyArg ArgsInt[1];
extern const TPropKeyArg ArgsFields[1];
extern const TPropKeyArg ArgsRec[2];
extern const TPropKeyArg ArgsRepDel[1];
extern const TPropKeyArg ArgsHorOrder[1];
extern const TPropKeyArg ArgsCasesByTable[3];
extern const TPropKeyArg ArgsHorElse[1];
extern const TPropKeyArg ArgsEqualHide[1];
extern const TPropKeyArg ArgsAutoWidthExclude[1];
extern const TPropKeyArg ArgsAutoWidthStyle[1];
extern const TPropKeyArg ArgsMaskLevels[2];
extern const TPropKeyArg ArgsMaskCols[2];
extern const TPropKeyArg ArgsRowSpanInclude[1];
extern const TPropKeyArg ArgsTotal[2];
extern const TPropKeyArg ArgsTotalLevel[2];
extern const TPropKeyArg ArgsColsIf[3];
extern const TPropKeyArg ArgsProtect[1];
extern const TPropKeyArg ArgsBreak[2];
extern const TPropKeyArg ArgsBreakPage[1];
extern const TPropKeyArg ArgsMin[2];
extern const TPropKeyArg ArgsMax[3];
extern const TPropKeyArg ArgsContinue[1];
extern const TPropKeyArg ArgsDlgKind[1];
extern const TPropKeyArg ArgsTestMode[1];
extern const TPropKeyArg ArgsParam[2];
extern const TPropKeyArg ArgsFileOps[2];

}  // namespace qor

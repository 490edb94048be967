/*
 * Binds two event types of the classic data grid to the package's shared handler template.
 */
#include "platform/widgets/dbgrids.h"
#include "scriptlib/h_stdeventsdef.h"

namespace qor {

void DefineStdGridEvents() {
  DefineClass<TQORStdEventPackage>()
      QOR_STD_EVENT(TDrawColumnCellEvent)
      QOR_STD_EVENT(TDBGridClickEvent);
}

}  // namespace qor

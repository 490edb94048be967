#include "scriptlib/qorscriptlib.h"

#include "controls/qorgroupbox.h"
#include "controls/qorpanels.h"
#include "core/qorcls.h"

namespace qor {

void RegisterPanelClasses() {
  RegisterRootClasses({TQORPanel::StaticClass(), TQORGroupBox::StaticClass(), TQORFilterGroupBox::StaticClass(),
                       TSplitterPanel::StaticClass()});
}

}  // namespace qor

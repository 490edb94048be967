/*
 * Builds the event package through which script routines can serve as handlers of the controls',
 * datasets' and system's own events, and registers it with the script engine.
 * RegisterStdEventPackage drives the work in a fixed order: it defines the package class once,
 * makes routine classes for the event types that known classes publish, and registers the package
 * last, so that those types exist when it is bound. IsEngineCallType keeps a few method types out
 * of the middle step.
 */
#include "scriptlib/h_stdevents.h"

#include <unordered_set>

#include "controls/panelgrad.h"
#include "controls/qordbgrid.h"
#include "controls/qordbtreelistview.h"
#include "controls/qordbtreeview.h"
#include "controls/qorsearchgrid.h"
#include "controls/qorsimplegrid.h"
#include "data/qordblists.h"
#include "platform/classes/registry.h"
#include "platform/db/db.h"
#include "platform/sql/zconnection.h"
#include "platform/widgets/actions.h"
#include "platform/widgets/comctrls.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/dbctrls.h"
#include "platform/widgets/extctrls.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/grids.h"
#include "platform/widgets/listview.h"
#include "platform/widgets/stdctrls.h"
#include "platform/widgets/treeview.h"
#include "script/qorty.h"
#include "scriptlib/h_stdeventsdef.h"

namespace qor {

namespace {

void DefineStdEventPackage() {
  // All the lines up to the semicolon form one chained expression, so a semicolon after an entry
  // in the middle would cut the rest off. The grid events are added separately by
  // DefineStdGridEvents.
  DefineClass<TQORStdEventPackage>()
      // The class library's events.
      QOR_STD_EVENT(TNotifyEvent)
      QOR_STD_EVENT(TMouseEvent)
      QOR_STD_EVENT(TMouseMoveEvent)
      QOR_STD_EVENT(TMouseWheelEvent)
      QOR_STD_EVENT(TKeyEvent)
      QOR_STD_EVENT(TKeyPressEvent)
      QOR_STD_EVENT(TDragOverEvent)
      QOR_STD_EVENT(TDragDropEvent)
      QOR_STD_EVENT(TStartDragEvent)
      QOR_STD_EVENT(TEndDragEvent)
      QOR_STD_EVENT(TContextPopupEvent)
      QOR_STD_EVENT(TStartDockEvent)
      QOR_STD_EVENT(TUnDockEvent)
      QOR_STD_EVENT(TCloseEvent)
      QOR_STD_EVENT(TCloseQueryEvent)
      QOR_STD_EVENT(TShortCutEvent)
      QOR_STD_EVENT(TIdleEvent)
      QOR_STD_EVENT(TExceptionEvent)
      QOR_STD_EVENT(TDrawItemEvent)
      QOR_STD_EVENT(TMeasureItemEvent)
      QOR_STD_EVENT(TScrollEvent)
      QOR_STD_EVENT(TTVChangedEvent)
      QOR_STD_EVENT(TTVChangingEvent)
      QOR_STD_EVENT(TTVExpandingEvent)
      QOR_STD_EVENT(TTVExpandedEvent)
      QOR_STD_EVENT(TTVCustomDrawItemEvent)
      QOR_STD_EVENT(TLVCustomDrawItemEvent)
      QOR_STD_EVENT(TLVSelectItemEvent)
      QOR_STD_EVENT(TLVDeletedEvent)
      QOR_STD_EVENT(TNavClick)
      QOR_STD_EVENT(TActionEvent)
      QOR_STD_EVENT(TCanResizeEvent)
      QOR_STD_EVENT(TTabChangingEvent)
      QOR_STD_EVENT(TDrawPanelEvent)
      QOR_STD_EVENT(TDrawCellEvent)
      QOR_STD_EVENT(TSelectCellEvent)
      QOR_STD_EVENT(TMovedEvent)
      QOR_STD_EVENT(TGetEditEvent)
      QOR_STD_EVENT(TSetEditEvent)
      // The dataset framework's and the database components'.
      QOR_STD_EVENT(TDataSetNotifyEvent)
      QOR_STD_EVENT(TDataSetErrorEvent)
      QOR_STD_EVENT(TFilterRecordEvent)
      QOR_STD_EVENT(TFieldNotifyEvent)
      QOR_STD_EVENT(TFieldGetTextEvent)
      QOR_STD_EVENT(TFieldSetTextEvent)
      QOR_STD_EVENT(TDataChangeEvent)
      QOR_STD_EVENT(TZLoginEvent)
      // The system's own.
      QOR_STD_EVENT(TAcceptEvent)
      QOR_STD_EVENT(TLoadMasterKeysEvent)
      QOR_STD_EVENT(THotEvent)
      QOR_STD_EVENT(THintRequestEvent)
      QOR_STD_EVENT(TQORGridClickEvent)
      QOR_STD_EVENT(TQORDrawColumnCellEvent)
      QOR_STD_EVENT(TQORDrawTitleCellEvent)
      QOR_STD_EVENT(TQORDrawIndicatorColumnEvent)
      QOR_STD_EVENT(TFirstMovedEvent)
      QOR_STD_EVENT(TNotifyFilterEnterKeyDownEvent)
      QOR_STD_EVENT(TNotifyFilterUpdateEvent)
      QOR_STD_EVENT(TNotifySelectCellValueEvent)
      QOR_STD_EVENT(TDBTLVOpenItemEvent)
      QOR_STD_EVENT(TDBTreeAfterChange);
}

#undef QOR_STD_EVENT

// Makes the routine class of every event type a class registered for scripts or for streaming
// publishes, so the package registered next binds each of them now.
void DeclarePublishedEventTypes() {
  // This is a local copy, so adding the script classes below leaves the registry alone. Classes
  // registered after this point are not seen by this walk.
  std::vector<TClass> classes = RegisteredClasses();
  if (ScriptClasses)
    for (int i = 0; i < ScriptClasses->Count(); ++i)
      if (auto* cls = Cast<TCls>(ScriptClasses->Objects(i)))
        if (TClass n = cls->NativeClass()) classes.push_back(n);
  // A class may be both registered for streaming and bound for scripts; it is walked once.
  std::unordered_set<TClass> walked;
  std::unordered_set<const TTypeInfo*> made;
  for (TClass c : classes) {
    if (!walked.insert(c).second) continue;
    std::vector<const TPropInfo*> props;
    try {
      props = c->PropList();
    } catch (const Exception&) {
      // A class whose property list cannot be read is passed over, and the others are still
      // handled.
      continue;
    }
    // The type is tested for null before it enters the set. Many classes share types such as
    // TNotifyEvent; the first property that has one makes its routine class, and later inserts
    // fail and skip it.
    for (const TPropInfo* p : props)
      if (p->Kind() == tkMethod && p->PropType && made.insert(p->PropType).second &&
          !IsEngineCallType(p->PropType->Name))
        GetMethodTypeCls(p->PropType);
  }
}

}  // namespace

bool IsEngineCallType(std::string_view TypeName) {
  // The names must match in full, including case. A type listed here gets no routine class from
  // the walk above.
  for (std::string_view t : {"TCallNotify", "TGetValueNotify", "TSetValueNotify", "TGetArrayValueNotify",
                             "TSetArrayValueNotify", "TGetMethodNotify", "TGetStoredNotify"})
    if (t == TypeName) return true;
  return false;
}

void RegisterStdEventPackage() {
  static bool defined = false;
  if (!defined) {
    // Set before the definitions run, so a repeated call never defines the package twice.
    defined = true;
    DefineStdEventPackage();
    DefineStdGridEvents();
  }
  // Runs on every call, unlike the definitions, and so picks up classes registered since the last
  // one.
  DeclarePublishedEventTypes();
  RegisterEventPackage(TQORStdEventPackage::StaticClass());
}

}  // namespace qor

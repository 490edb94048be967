/*
 * Asks the application's access objects whether a control is granted and turns the answer into its
 * visible, tab-visible or enabled state. Every ApplyAccessRights fetches the access objects afresh
 * and leaves the control as it is when there are none. The page control and the button panel ask
 * by a stored identifier, whose first assignment applies the rights at once; the tab sheet and the
 * speed button ask by their own text.
 */
#include "controls/qoraccessctrls.h"

#include <algorithm>

#include "platform/classes/classbuilder.h"
#include "platform/classes/registry.h"
#include "platform/widgets/forms.h"

namespace qor {

namespace {

// The access objects, or nil before the application object exists.
IPtr<IAccessObjects> AccessObjects() {
  if (!RootAppIntf) return nullptr;
  return RootAppIntf->GetAccessObjects();
}

// The page control's and the button panel's check: an empty identifier becomes the container's
// caption; still empty, the fallback name is asked.
bool GrantedByIdent(TControl* Control, IAccessObjects* Access, std::string& Ident, const char* Fallback) {
  // Ident refers to the caller's field, so a caption found here is kept, and SetAccessIdent then
  // ignores later values. The fallback is not stored: while the identifier stays empty, the next
  // call looks for a caption again.
  if (Ident.empty()) Ident = GetContainerCaption(Control);
  return Access->IsGranted(Control, Ident.empty() ? std::string(Fallback) : Ident, aoVisible);
}

}  // namespace

void TQORPageControl::SetAccessIdent(const std::string& v) {
  if (!FAccessIdent.empty() || v.empty()) return;
  FAccessIdent = v;
  ApplyAccessRights();
}

void TQORPageControl::ApplyAccessRights() {
  IPtr<IAccessObjects> access = AccessObjects();
  if (!access) return;
  SetVisible(GrantedByIdent(this, access.get(), FAccessIdent, "Закладки"));
  if (!Visible()) SetParentVisible(this, TSplitterPanel::StaticClass(), false);
}

void TQORTabSheet::SetActive(bool v) {
  TPageControl* pc = PageControl();
  if (!pc) return;
  if (v) {
    pc->SetActivePage(this);
  } else if (pc->ActivePage() == this) {
    // The remainder wraps the last page to the first: with 3 pages and index 2 active, (2 + 1) % 3
    // gives 0. With a single page the index stays 0.
    pc->SetActivePageIndex((pc->ActivePageIndex() + 1) % pc->PageCount());
  }
}

void TQORTabSheet::ApplyAccessRights() {
  IPtr<IAccessObjects> access = AccessObjects();
  if (!access) return;
  SetTabVisible(access->IsGranted(this, GetText(), aoVisible));
}

// Only the first non-empty value is taken, as in the page control.
void TQORButtonPanel::SetAccessIdent(const std::string& v) {
  if (!FAccessIdent.empty() || v.empty()) return;
  FAccessIdent = v;
  ApplyAccessRights();
}

void TQORButtonPanel::ApplyAccessRights() {
  IPtr<IAccessObjects> access = AccessObjects();
  if (!access) return;
  SetVisible(GrantedByIdent(this, access.get(), FAccessIdent, "Кнопки"));
}

void TQORSpeedButton::ApplyAccessRights() {
  IPtr<IAccessObjects> access = AccessObjects();
  if (!access) return;
  // The visibility operation is asked here too, but a refusal only disables the button.
  SetEnabled(access->IsGrantedInContainer(this, GetText(), aoVisible));
}

void InitQorAccessCtrlsUnit() {
  static bool defined = false;
  if (!defined) {
    defined = true;
    InitQorGroupBoxUnit();
    DefineClass<TQORPageControl>()
        .Prop("AccessIdent", &TQORPageControl::AccessIdent, &TQORPageControl::SetAccessIdent)
        .Implements<IAccessControl>();
    DefineClass<TQORTabSheet>().WriteOnlyProp<bool>("Active", &TQORTabSheet::SetActive).Implements<IAccessControl>();
    DefineClass<TQORButtonPanel>()
        .Prop("AccessIdent", &TQORButtonPanel::AccessIdent, &TQORButtonPanel::SetAccessIdent)
        .Implements<IAccessControl>();
    DefineClass<TQORSpeedButton>().Implements<IAccessControl>();
    RegisterClasses({TQORGroupBox::StaticClass(), TQORFilterGroupBox::StaticClass(), TSplitterPanel::StaticClass(),
                     TQORSplitter::StaticClass()});
  }
  // This part runs on every call, outside the once-only block, so the classes return to the list
  // if it was emptied in between; the search keeps a class from being added twice.
  auto& containers = ContainerClasses();
  for (TClass c : {TQORGroupBox::StaticClass(), TTabSheet::StaticClass(), TForm::StaticClass()})
    if (std::find(containers.begin(), containers.end(), c) == containers.end()) containers.push_back(c);
}

}  // namespace qor

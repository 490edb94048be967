/*
 * Lists the references to the current object and opens the item or its parent from the chosen row.
 * AfterConstruction builds the data set and hooks its events, and each scroll then sets which menu
 * entries are enabled. Opening goes one of two ways: a message to the window that hosts the frame,
 * or an application script that receives a pair of keys.
 */
#include "shell/qorbasedfr.h"

#include "controls/qordbgrids.h"
#include "controls/qorrefs.h"
#include "core/qorcls.h"
#include "core/qorsys.h"
#include "data/qordsroutines.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/object.h"
#include "platform/db/db.h"
#include "platform/widgets/actions.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/menus.h"
#include "shell/formtexts.h"

namespace qor {

void TBasedFrame::AfterConstruction() {
  auto* master = Cast<TDataSource>(FindFromLastRoot(ObjDataSourcePath));
  TGridFrame::AfterConstruction();
  // The frame's own entries go first in the inherited menu.
  TMenuItem* own[] = {OpenItemMi, OpenParentItemMi, nullptr, OpenItemWinMi, OpenParentItemWinMi, nullptr};
  // These two entries have no field in the class, so they are found by name; a missing one is
  // skipped below.
  own[2] = Cast<TMenuItem>(FindComponent("BasedN1"));
  own[5] = Cast<TMenuItem>(FindComponent("BasedN2"));
  // Placing them in rising order keeps the earlier ones where they are: OpenItemMi ends at 0,
  // BasedN1 at 2, BasedN2 at 5.
  for (int i = 0; i < 6; ++i)
    if (own[i]) own[i]->SetMenuIndex(i);
  TDataSet* table = CreateListDataSetFor(BasedDS, "BasedTable", "фп_ссылки", ":BASEID, null, :FILTER, :ORDER", "", master);
  // Without a data set there is nothing to hook, and the other methods test BasedTable for null.
  if (!table) return;
  table->SetTag(-1);
  table->AfterScroll = BindDataSetNotify<&TBasedFrame::BasedTableADOAfterScroll>(this);
  table->BeforeOpen = BindDataSetNotify<&TBasedFrame::MasterListBeforeOpen>(this);
}

TDataSet* TBasedFrame::BasedTable() const { return GetSourceDataSet(BasedDS); }

void TBasedFrame::BasedTableADOAfterScroll(TDataSet*) {
  TDataSet* table = BasedTable();
  if (!table) return;
  // Zero in TreeEnabled turns off both ways of opening the item itself; its parent does not depend
  // on it.
  const bool open = table->FieldByName("TreeEnabled")->AsInteger() != 0;
  // An empty list stands at its end, which turns the parent entries off.
  const bool folder = !table->Eof();
  OpenItemMi->SetEnabled(open);
  OpenItemWinMi->SetEnabled(open);
  OpenParentItemMi->SetEnabled(folder);
  OpenParentItemWinMi->SetEnabled(folder);
}

void TBasedFrame::ViewRefsActionExecute(TObject*) {
  SetParentVisible(!GetParentVisible());
  const bool shown = GetParentVisible();
  if (TDataSet* table = BasedTable()) {
    if (shown) table->Open();
    else table->Close();
  }
  if (ViewRefsAction) ViewRefsAction->SetChecked(shown);
  // Only an open list has a row to read, so closing leaves the menu state as it was.
  if (TDataSet* table = BasedTable(); table && table->Active()) BasedTableADOAfterScroll(table);
}

// The path runs from the references object to the client form, then to its component, which must
// be a control. If a link is missing, nothing happens.
void TBasedFrame::OpenInPlace(const Variant& ID) {
  IXQORClientForm* client = Refs() ? Refs()->ClientForm() : nullptr;
  IPtr<IInterfaceComponentReference> ref;
  if (!client || !QueryIntf(client, ref)) return;
  if (auto* window = Cast<TControl>(ref->GetComponent())) window->Perform(WM_GOTONODE, std::intptr_t(ID.AsInt64()), 0);
}

void TBasedFrame::OpenInWindow(const Variant& Key1, const Variant& Key2) {
  if (!RootEnv || !RootEnv->App) return;
  // The keys are freed when this method returns, so the script can use them only during the call.
  // Its result is dropped.
  TAutoFree<TTwoKeys> keys(New<TTwoKeys>(Key1, Key2));
  Variant result;
  RootEnv->App->RunObjScript(this, ".Дерево", "дерево_элемент", keys.get(), result);
}

void TBasedFrame::DBGridDblClick(TObject* Sender) {
  // The menu entry's state decides for the double click too, so a row with TreeEnabled 0 does not
  // open either way.
  if (!OpenItemMi || !OpenItemMi->Enabled()) return;
  (void)Sender;
  if (TDataSet* table = BasedTable()) OpenInPlace(table->FieldByName("ID")->Value());
}

void TBasedFrame::OpenItemMiClick(TObject* Sender) { DBGridDblClick(Sender); }

void TBasedFrame::OpenParentItemMiClick(TObject*) {
  if (TDataSet* table = BasedTable()) OpenInPlace(table->FieldByName("PARENTID")->Value());
}

void TBasedFrame::OpenItemWinMiClick(TObject*) {
  // The first key stays unassigned here. For a row with ID 40 and PARENTID 7 the item gives the
  // pair (unassigned, 40), and the parent entry gives (40, 7).
  if (TDataSet* table = BasedTable()) OpenInWindow(Variant(), table->FieldByName("ID")->Value());
}

void TBasedFrame::OpenParentItemWinMiClick(TObject*) {
  if (TDataSet* table = BasedTable())
    OpenInWindow(table->FieldByName("ID")->Value(), table->FieldByName("PARENTID")->Value());
}

void InitQorBasedFrUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TTwoKeys>();
  DefineClass<TBasedFrame>()
      .Field("BasedDS", &TBasedFrame::BasedDS)
      .Field("ViewRefsAction", &TBasedFrame::ViewRefsAction)
      .Field("OpenItemMi", &TBasedFrame::OpenItemMi)
      .Field("OpenParentItemMi", &TBasedFrame::OpenParentItemMi)
      .Field("OpenItemWinMi", &TBasedFrame::OpenItemWinMi)
      .Field("OpenParentItemWinMi", &TBasedFrame::OpenParentItemWinMi)
      .Prop("BasedTable", &TBasedFrame::BasedTable)
      .Method("BasedTableADOAfterScroll", &TBasedFrame::BasedTableADOAfterScroll)
      .Method("DBGridDblClick", &TBasedFrame::DBGridDblClick)
      .Method("OpenItemMiClick", &TBasedFrame::OpenItemMiClick)
      .Method("OpenParentItemMiClick", &TBasedFrame::OpenParentItemMiClick)
      .Method("OpenItemWinMiClick", &TBasedFrame::OpenItemWinMiClick)
      .Method("OpenParentItemWinMiClick", &TBasedFrame::OpenParentItemWinMiClick)
      .Method("ViewRefsActionExecute", &TBasedFrame::ViewRefsActionExecute);
  RegisterFormText(TBasedFrame::StaticClass(), shellres::qorbasedfr);
  RegisterRootClasses({TBasedFrame::StaticClass()});
}

}  // namespace qor

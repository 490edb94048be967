/*
 * Gives the card module one more list dataset, made on LinkDS after the base has finished its own
 * construction and then tied to the card's master; LinksTable finds it again through LinkDS.
 */
#include "shell/qorlcarddm.h"

#include "data/qordatasource.h"
#include "data/qordsroutines.h"
#include "platform/classes/classbuilder.h"
#include "script/qorlib99.h"
#include "shell/formtexts.h"

namespace qor {

void TLCardDM::AfterConstruction() {
  TCardDM::AfterConstruction();
  if (ComponentState().Contains(csDesigning)) return;
  FollowMaster(
      CreateListDataSetFor(LinkDS, "LinksTable", "фп_перечень_предков", ":BASEID, :FILTER, :ORDER", "INDOC", Master()));
}

TDataSet* TLCardDM::LinksTable() const { return GetSourceDataSet(LinkDS); }

void TLCardDM::Notification(TComponent* AComponent, TOperation Operation) {
  TCardDM::Notification(AComponent, Operation);
  // Without this, LinksTable would go through a dangling pointer once the data source is freed.
  if (Operation == opRemove && AComponent == LinkDS) LinkDS = nullptr;
}

void InitQorLCardDMUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TLCardDM>().Field("LinkDS", &TLCardDM::LinkDS).Prop("LinksTable", &TLCardDM::LinksTable);
  RegisterFormText(TLCardDM::StaticClass(), shellres::qorlcarddm);
  RegisterRootClasses({TLCardDM::StaticClass()});
}

}  // namespace qor

#pragma once
// The component data module: shows the components of the object open in the enclosing window. Its
// object list is the detail of that window's object data source ("ObjDM.ObjDS").

#include "shell/qorobjdm.h"

namespace qor {

class TDataSource;

// The enclosing window's object data source ("ObjDM.ObjDS" from the application's last root);
// nil without one.
TDataSource* FindObjectDataSource();

class TCompDM : public TObjDM {
  QOR_CLASS(TCompDM, TObjDM)
  explicit TCompDM(TComponent* AOwner);
  void AfterConstruction() override;

  // The enclosing window's object data source found at construction (nil without one).
  TDataSource* Master() const noexcept { return FMaster; }

  // Each posts the update of the view when the object's identifiers changed.
  void CompTableAfterOpen(TDataSet* DataSet) { ObjTableAfterOpen(DataSet); }
  void ObjTableAfterPost(TDataSet* DataSet) { ObjTableAfterOpen(DataSet); }
  void ObjTableAfterDelete(TDataSet* DataSet) { ObjTableAfterOpen(DataSet); }
  void ObjTableAfterScroll(TDataSet* DataSet) { ObjTableAfterOpen(DataSet); }
  // A new component row refers to a saved master: a master being inserted is posted first.
  void ObjTableBeforeInsert(TDataSet* DataSet);
  void ObjTableBeforeOpen(TDataSet*) {}
  void ObjTableBeforeScroll(TDataSet*) {}

  // The form text that rebinds the object dataset, as the constructor builds it for Name.
  static std::string ListBindingText(const std::string& Name);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TDataSource* FMaster = nullptr;
};

void InitQorCompDMUnit();

}  // namespace qor

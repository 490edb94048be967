#pragma once
// The component access data module: the rights that concern the object open in the enclosing
// window. Three lists: the users who hold or may be given rights on the object, the operations of
// the chosen user with his setting, and for whom the chosen operation is set.

#include <initializer_list>

#include "shell/qoradm.h"

namespace qor {

class TAction;
class TDataSet;
class TDataSource;
class TQORDataSource;

class TCompAccessDM : public TActionDM {
  QOR_CLASS(TCompAccessDM, TActionDM)
  explicit TCompAccessDM(TComponent* AOwner);
  void AfterConstruction() override;

  TQORDataSource* UserDS = nullptr;
  TQORDataSource* OperDS = nullptr;
  TQORDataSource* OneOperDS = nullptr;
  TAction* OperDA = nullptr;
  TAction* OperEA = nullptr;
  TAction* OperIA = nullptr;

  TDataSet* UserTable() const;
  TDataSet* OperTable() const;
  TDataSet* OneOperTable() const;
  // The enclosing window's object data source found at construction (nil without one).
  TDataSource* Master() const noexcept { return FMaster; }

  // The operation rows may be edited, never added or deleted: the actions only say so.
  void OperDAExecute(TObject*) {}
  void OperEAExecute(TObject*) {}
  void OperIAExecute(TObject*) {}
  void UserDAExecute(TObject*) {}
  void UserEAExecute(TObject*) {}
  void UserIAExecute(TObject*) {}

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TDataSource* FMaster = nullptr;
};

// The parameters Names of a detail list take its master's fields of the same names at every
// opening, whatever value they were given before (a value set in code binds a parameter).
void FollowMaster(TDataSet* DataSet, std::initializer_list<const char*> Names);

// The user the operations list asks for before its master gives one.
inline constexpr int NoAccessUser = -49999739;

void InitQorAccessDMUnit();

}  // namespace qor

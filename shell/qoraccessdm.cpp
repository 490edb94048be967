/*
 * Builds three chained lists of access rights for one object. The object's data source, looked up
 * in the constructor, drives the user list; the user list drives the operations, and these drive
 * the list for the chosen operation. The data sets are made after construction, and the parameters
 * that must follow a master are then released from fixed values. Later the lists are reached
 * through their data sources, whose pointers are cleared as the components go away.
 */
#include "shell/qoraccessdm.h"

#include "core/qorsys.h"
#include "data/qordatasource.h"
#include "data/qordsroutines.h"
#include "platform/classes/classbuilder.h"
#include "platform/db/db.h"
#include "platform/db/params.h"
#include "platform/widgets/actions.h"
#include "script/qorlib99.h"
#include "shell/formtexts.h"
#include "shell/qorgridfr.h"

namespace qor {

namespace {
TDataSet* AccessDataSet(TDataSource* Source) { return Source ? Source->DataSet() : nullptr; }
}  // namespace

// Clears the bound mark of each named parameter. A null data set, one without parameters and an
// unknown name are passed over, so the result of a list's creation can be handed in unchecked.
void FollowMaster(TDataSet* DataSet, std::initializer_list<const char*> Names) {
  TParams* params = DataSet ? DataSet->GetParams() : nullptr;
  if (!params) return;
  for (const char* name : Names)
    if (TParam* p = params->FindParam(name)) p->SetBound(false);
}

// The master is looked up before the module's own components exist.
TCompAccessDM::TCompAccessDM(TComponent* AOwner) : TActionDM(AOwner) {
  // The cast leaves FMaster null when nothing is found at the path or when the object there is no
  // data source.
  FMaster = Cast<TDataSource>(FindFromLastRoot(ObjDataSourcePath));
  // The master may be destroyed before this module; asking for the notice lets Notification clear
  // the pointer in time.
  if (FMaster) FMaster->FreeNotification(this);
}

void TCompAccessDM::AfterConstruction() {
  TActionDM::AfterConstruction();
  if (ComponentState().Contains(csDesigning)) return;
  TDataSet* users =
      CreateListDataSetFor(UserDS, "UserTable", "доступ_пользователи", ":ID, :FILTER, :ORDER", "UID", FMaster);
  // Without a master there is nothing for ID to follow, so the parameter is left as created.
  if (FMaster) FollowMaster(users, {"ID"});
  TDataSet* oper =
      CreateListDataSetFor(OperDS, "OperTable", "доступ_операции_н", ":ID, :UID, -1, :FILTER,1", "TYPEID", UserDS);
  // Setting a value binds the parameter, so this must come before FollowMaster. In the reverse
  // order UID would stay fixed at NoAccessUser and ignore the chosen user.
  if (oper) SetDataParamValue(oper, "UID", NoAccessUser, ftInteger);
  FollowMaster(oper, {"ID", "UID"});
  TDataSet* one = CreateListDataSetFor(OneOperDS, "OneOperTable", "доступ_операция", ":PARENTID, :TYPEID, :FILTER, :ORDER",
                                       "PARENTID;TYPEID;SENDER", OperDS);
  FollowMaster(one, {"PARENTID", "TYPEID"});
}

// Null once the data source is gone, so callers must test the result.
TDataSet* TCompAccessDM::UserTable() const { return AccessDataSet(UserDS); }
TDataSet* TCompAccessDM::OperTable() const { return AccessDataSet(OperDS); }
TDataSet* TCompAccessDM::OneOperTable() const { return AccessDataSet(OneOperDS); }

void TCompAccessDM::Notification(TComponent* AComponent, TOperation Operation) {
  TActionDM::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FMaster) FMaster = nullptr;
  if (AComponent == UserDS) UserDS = nullptr;
  if (AComponent == OperDS) OperDS = nullptr;
  if (AComponent == OneOperDS) OneOperDS = nullptr;
  if (AComponent == OperDA) OperDA = nullptr;
  if (AComponent == OperEA) OperEA = nullptr;
  if (AComponent == OperIA) OperIA = nullptr;
}

void InitQorAccessDMUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TCompAccessDM>()
      .Field("UserDS", &TCompAccessDM::UserDS)
      .Field("OperDS", &TCompAccessDM::OperDS)
      .Field("OneOperDS", &TCompAccessDM::OneOperDS)
      .Field("OperDA", &TCompAccessDM::OperDA)
      .Field("OperEA", &TCompAccessDM::OperEA)
      .Field("OperIA", &TCompAccessDM::OperIA)
      .Prop("UserTable", &TCompAccessDM::UserTable)
      .Prop("OperTable", &TCompAccessDM::OperTable)
      .Prop("OneOperTable", &TCompAccessDM::OneOperTable)
      .Method("OperDAExecute", &TCompAccessDM::OperDAExecute)
      .Method("OperEAExecute", &TCompAccessDM::OperEAExecute)
      .Method("OperIAExecute", &TCompAccessDM::OperIAExecute)
      .Method("UserDAExecute", &TCompAccessDM::UserDAExecute)
      .Method("UserEAExecute", &TCompAccessDM::UserEAExecute)
      .Method("UserIAExecute", &TCompAccessDM::UserIAExecute);
  RegisterFormText(TCompAccessDM::StaticClass(), shellres::qoraccessdm);
  RegisterRootClasses({TCompAccessDM::StaticClass()});
}

}  // namespace qor

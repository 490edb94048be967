#pragma once
// TQORDBNavigator: the data navigator that asks its data source before it inserts, deletes or
// edits, and answers IDataActions with the same answers.

#include "data/qordbintf.h"
#include "platform/widgets/dbctrls.h"

namespace qor {

class TQORDBNavigator : public TDBNavigator, public IDataActions {
  QOR_CLASS(TQORDBNavigator, TDBNavigator)
  using TDBNavigator::TDBNavigator;
  // A forbidden insert, delete or edit on an active data source does nothing (no confirmation).
  void BtnClick(TNavigateBtn Index) override;
  bool CanDelete() override;
  bool CanEdit() override;
  bool CanInsert() override;
  QOR_IINTERFACE_FORWARD(TDBNavigator)
};

void InitQorDBNavigatorUnit();

}  // namespace qor

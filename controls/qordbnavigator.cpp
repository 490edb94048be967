/*
 * Lets the data source refuse an insert, delete or edit before the navigator carries it out, and
 * gives the same answers to callers through an interface.
 */
#include "controls/qordbnavigator.h"

#include "core/qorcls.h"
#include "platform/classes/classbuilder.h"
#include "platform/db/db.h"

namespace qor {

void TQORDBNavigator::BtnClick(TNavigateBtn Index) {
  TDataSource* ds = DataSource();
  // With a missing or inactive data source the checks are skipped; the other buttons always go
  // straight to the inherited click.
  if (ds && ds->State() != dsInactive) {
    if (Index == nbInsert && !DataSourceCanInsert(ds)) return;
    if (Index == nbDelete && !DataSourceCanDelete(ds)) return;
    if (Index == nbEdit && !DataSourceCanEdit(ds)) return;
  }
  TDBNavigator::BtnClick(Index);
}

bool TQORDBNavigator::CanDelete() { return DataSourceCanDelete(DataSource()); }
bool TQORDBNavigator::CanEdit() { return DataSourceCanEdit(DataSource()); }
bool TQORDBNavigator::CanInsert() { return DataSourceCanInsert(DataSource()); }

void InitQorDBNavigatorUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TQORDBNavigator>().Implements<IDataActions>();
  RegisterRootClasses({TQORDBNavigator::StaticClass()});
}

}  // namespace qor

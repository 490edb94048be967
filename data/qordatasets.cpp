/*
 * Opens dictionary tables under the name of their view and turns the rows read into descriptions.
 * Before the open the table name is replaced by what DescViewName picks; after it, LoadRows passes
 * the dataset to the description list and the links are updated. The two concrete tables differ
 * only in which loader they call.
 */
#include "data/qordatasets.h"

#include "core/qorcls.h"
#include "data/qordbdesc.h"
#include "data/qordblists.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/strings.h"
#include "platform/rtl/ustrings.h"
#include "platform/sql/zconnection.h"
#include "platform/sql/zdataset.h"

namespace qor {

std::string DescViewName(TZAbstractConnection* Connection, const std::string& TableName, const std::string& Prefix,
                         const std::string& Suffix) {
  // A name already ending in "_V" returns at once, which makes repeated opens harmless and spares
  // SQL Server the lookup.
  if (EndsText("_V", TableName)) return TableName;
  if (DBConnInfo.Kind == dbkORA || DBConnInfo.Kind == dbkPGS) return TableName + "_V";
  if (DBConnInfo.Kind != dbkMSS || !Connection) return TableName;
  TAutoFree<TZQuery> q(New<TZQuery>(nullptr));
  q->SetConnection(Connection);
  q->SetParamCheck(false);
  const std::string prefix = StartsText("dbo.", Prefix) ? Prefix.substr(4) : Prefix;
  // Prefix "dbo.X_" with table "LISTS" and no suffix asks for the view X_LISTS_V; the owner is
  // passed as a separate argument.
  q->SQL()->SetText("EXEC SP_TABLES '" + prefix + TableName + "_V" + Suffix + "','dbo',NULL,\"'VIEW'\"");
  q->Open();
  return q->IsEmpty() ? TableName : TableName + "_V";
}

void TQORDescTable::DoBeforeOpen() {
  // Named before the statement is remembered, so a reopen reads the same view.
  if (!ComponentState().Contains(csDesigning)) {
    auto* alias = Cast<TAliasDesc>(ListControl()->GetDBAliasDesc());
    const std::string view = DescViewName(Connection(), TableName(), alias ? alias->ObjectPrefix() : std::string(),
                                          alias ? alias->ObjectSuffix() : std::string());
    if (view != TableName()) SetTableName(view);
  }
  TDescTable::DoBeforeOpen();
}

void TQORDescTable::DoAfterOpen() {
  TDescTable::DoAfterOpen();
  LoadRows();
  // Must follow LoadRows, since links can only be resolved against descriptions already loaded.
  GetDescListRef(this)->GetDescList()->UpdateLinks();
}

void TQORListsTable::LoadRows() {
  if (Active()) GetDescListRef(this)->GetDescList()->LoadListsFrom(this);
}

void TQORListFieldsTable::LoadRows() {
  if (Active()) GetDescListRef(this)->GetDescList()->LoadPropsFrom(this);
}

void InitQorDataSetsUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TDescTable>();
  DefineClass<TDescQuery>();
  DefineClass<TQORDescTable>();
  DefineClass<TQORListsTable>();
  DefineClass<TQORListFieldsTable>();
  RegisterRootClasses({TQORListsTable::StaticClass(), TQORListFieldsTable::StaticClass()});
}

}  // namespace qor

#pragma once
// The query over ALIASES and the settings load after login: for every alias its values table,
// its lists and their fields and its stored scripts are read in one pass, a menu entry is made
// per alias under the owner's "SystemMI", the scripts are compiled and the lists' links resolved.

#include <string>

#include "data/qordatasets.h"
#include "platform/sql/zdataset.h"

namespace qor {

class TZConnection;
class TMenuItem;

// "select * from ALIASES" (on SQL Server with its session settings); read-only; after it opens
// the owner's alias list loads the rows and the table closes again.
class TQORAliasesTable : public TZQuery {
  QOR_CLASS(TQORAliasesTable, TZQuery)
  explicit TQORAliasesTable(TComponent* AOwner);
  const std::string& ConnectionString() const noexcept { return FConnectionString; }
  // Applied to a closed connection of the table.
  void SetConnectionString(const std::string& Value);
  void PrepareSQL();
  bool Prepared() const noexcept { return FPrepared; }
  void Loaded() override;
  // Written only when a form gave it a name of its own (not the one it was made with).
  void WriteState(TWriter* Writer) override;

 protected:
  void InternalOpen() override;
  void DoAfterOpen() override;

 private:
  std::string FConnectionString;
  bool FPrepared = false;
};

// Opening it loads the settings.
class TQORSetupAliasesTable : public TQORAliasesTable {
  QOR_CLASS(TQORSetupAliasesTable, TQORAliasesTable)
  explicit TQORSetupAliasesTable(TComponent* AOwner) : TQORAliasesTable(AOwner) {}

 protected:
  void DoAfterOpen() override;
};

extern bool SetupLoaded;

// The login's entry: LoadSetup on the connection of the text.
void LoadSetupForConnection(TComponent* Owner, const std::string& ConnText);
// Once per process: the aliases table on the connection, opened (which loads everything) and
// freed. A failed load has shown its message and raises; SetupLoaded stays false.
void LoadSetup(TComponent* Owner, TZAbstractConnection* Connection);
// The aliases alone into the owner's alias list (read once per list; nothing once the settings are
// loaded): what a call needs to take the server's form before the settings are read.
void LoadAliases(TComponent* Owner, TZAbstractConnection* Connection);
// The settings of every alias of the owner's alias list, the scripts compiled, the links resolved.
void LoadSettings(TComponent* Owner, TZAbstractConnection* Connection);
// The menu item of that name the owner owns; nil when none.
TMenuItem* FindOwnerMenuItem(TComponent* Owner, const std::string& Name);
void RegisterDescDataSets();

void InitQorZeosSetupUnit();

}  // namespace qor

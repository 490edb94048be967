/*
 * Reads the ALIASES table into the alias list, then walks that list and loads the values, lists,
 * list fields and scripts of its loadable aliases. Opening the table drives the work: DoAfterOpen
 * fills the list and, in the setup table, goes on to LoadSettings. LoadAliases stops after the
 * list, while LoadSetup goes all the way and skips the table when the current list is already
 * loaded. SetupLoaded, set at the end of LoadSettings, makes later loads return at once.
 */
#include "data/qorzeossetup.h"

#include "core/qorcls.h"
#include "core/qordbvalues.h"
#include "core/qormessages.h"
#include "core/qorsys.h"
#include "data/qordb.h"
#include "data/qordblists.h"
#include "data/qorprgs.h"
#include "data/qorzeos.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/strings.h"
#include "platform/rtl/ustrings.h"
#include "platform/sql/zconnection.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/menus.h"
#include "script/qorlib99.h"

namespace qor {

// Set as the last step of LoadSettings, so a load that raised leaves it false and can be tried
// again.
bool SetupLoaded = false;

TQORAliasesTable::TQORAliasesTable(TComponent* AOwner) : TZQuery(AOwner) {
  // The connection string is still empty at this point, so this sets the bare select and leaves
  // FPrepared false; InternalOpen prepares again.
  PrepareSQL();
  SetName("_" + ObjToStr(this));
  TDataSet::SetReadOnly(true);
}

void TQORAliasesTable::SetConnectionString(const std::string& Value) {
  FConnectionString = Value;
  ApplyConnectionTextIfClosed(Connection(), Value);
}

// Builds the statement for the database kind found in the connection string. On SQL Server with
// NOCOUNT set to 1 it is "set nocount on; set dateformat ymd; set ansi_warnings off; select * from
// ALIASES". Without a connection or a string the bare select stays and FPrepared remains false, so
// the next open comes back here.
void TQORAliasesTable::PrepareSQL() {
  std::string s = "select * from ALIASES";
  FPrepared = false;
  if (Connection() && !FConnectionString.empty()) {
    DetectDBKind(FConnectionString);
    if (DBConnInfo.Kind == dbkMSS) {
      const bool nocount =
          DBConnInfo.IsOLEDB || (RootEnv && RootEnv->Params && RootEnv->Params->ReadInteger("CONNECTION", "NOCOUNT", 0) == 1);
      s = std::string(nocount ? "set nocount on; " : "") + "set dateformat ymd; set ansi_warnings off; " + s;
    }
    FPrepared = true;
  }
  // The text may read back with a closing line break, so both forms count as unchanged and the
  // statement is not set again.
  if (SQL()->Text() != s + "\r\n" && SQL()->Text() != s) SQL()->SetText(s);
}

void TQORAliasesTable::WriteState(TWriter* Writer) {
  // A table that still bears the name made from its own address was created at run time and is not
  // streamed; one with another name is.
  if (Name() != "_" + ObjToStr(this)) TZQuery::WriteState(Writer);
}

void TQORAliasesTable::Loaded() {
  try {
    PrepareSQL();
    TZQuery::Loaded();
  } catch (const Exception& e) {
    // The error is shown and goes no further, so the rest of the owner's loading can continue.
    MessageBoxLogged(ShownExceptionText(e), "Ошибка загрузки", MB_OK | MB_ICONEXCLAMATION);
  }
}

void TQORAliasesTable::InternalOpen() {
  if (!FPrepared) PrepareSQL();
  try {
    TZQuery::InternalOpen();
  } catch (const Exception& e) {
    ShowWarning("Ошибка создания курсора:" + ShownExceptionText(e));
    // Without the alias table the program cannot go on: it is told to end, and the exception still
    // reaches the caller of Open.
    if (Application) Application->Terminate();
    throw;
  }
}

void TQORAliasesTable::DoAfterOpen() {
  TZQuery::DoAfterOpen();
  GetAliasList(this)->LoadFromDataSet(this, false);
  // The rows now live in the alias list, so the cursor is needed only in the designer, where the
  // data stays visible.
  if (!ComponentState().Contains(csDesigning)) Close();
}

namespace {
void LoadSettingsShown(TComponent* Owner, TZAbstractConnection* Connection) {
  try {
    LoadSettings(Owner, Connection);
  } catch (const Exception& e) {
    // The user sees why; the login then fails instead of going on with half a dictionary.
    MessageBoxLogged(ShownExceptionText(e), "", MB_OK);
    throw;
  }
}

// The alias list the settings load for this owner (LoadSettings's own choice).
TQORAliasList* SettingsAliasList(TComponent* Owner) {
  IPtr<IAliasListRef> ref;
  return Owner && GetIntfEx(Owner, ref) && ref->GetAliasList() ? ref->GetAliasList() : GetAliasList(nullptr);
}
}  // namespace

void TQORSetupAliasesTable::DoAfterOpen() {
  // Must come first: it fills the alias list that LoadSettings walks.
  TQORAliasesTable::DoAfterOpen();
  LoadSettingsShown(Owner(), Connection());
}

TMenuItem* FindOwnerMenuItem(TComponent* Owner, const std::string& Name) {
  // Nil in the designer keeps run-time menu entries out of the form being designed.
  if (!Owner || Owner->ComponentState().Contains(csDesigning)) return nullptr;
  return Cast<TMenuItem>(Owner->FindComponent(Name));
}

namespace {

bool Designing(TComponent* Owner) { return Owner && Owner->ComponentState().Contains(csDesigning); }

// A copy of the system command under the alias's entry, enabled when the step read its table.
void AddAliasCommand(TComponent* Owner, TMenuItem* Entry, const std::string& Command, bool Loaded) {
  TMenuItem* cmd = FindOwnerMenuItem(Owner, Command);
  if (!cmd || !Entry) return;
  auto* item = New<TMenuItem>(Owner);
  item->SetCaption(cmd->Caption());
  item->SetHint(cmd->Hint());
  item->OnClick = cmd->OnClick;
  item->SetEnabled(Loaded);
  Entry->Add(item);
}

// Makes the table without opening it. Named is given for tables that outlive the load, giving them
// a name from their address; the ones freed right after reading go without.
template <class T>
T* NewAliasTable(TComponent* Owner, TZAbstractConnection* Connection, TAliasDesc* Alias, const std::string& Table, bool Named) {
  auto* t = New<T>(Owner);
  if (Named) t->SetName("_" + ObjToStr(t));
  t->SetConnection(Connection);
  t->SetListID(Alias->GetName());
  t->SetTableName(Table);
  return t;
}

// The values table takes edits: rows are written by ROOTID, through vallist_put on PostgreSQL.
void GiveValuesUpdates(TDescTable* Table, TAliasDesc* Alias) {
  // Owned by the table, so it is freed with it.
  auto* upd = New<TZUpdateSQL>(Table);
  if (DBConnInfo.Kind == dbkPGS) {
    upd->InsertSQL()->SetText(
        "select * from vallist_put(:OLD_ROOTID, :ROOTID, :VSTRING, :VINTEGER, :VFLOAT, :VDATE, :VTIME, :VBOOLEAN)");
    // One statement serves both cases because the function receives the old and the new ROOTID.
    upd->ModifySQL()->SetText(upd->InsertSQL()->Text());
  } else {
    const std::string name = Alias->ObjectPrefix() + "VALLIST" + Alias->ObjectSuffix();
    upd->InsertSQL()->SetText("INSERT INTO " + name +
                              " (ROOTID, VSTRING, VINTEGER, VFLOAT, VDATE, VTIME, VBOOLEAN) VALUES "
                              "(:ROOTID, :VSTRING, :VINTEGER, :VFLOAT, :VDATE, :VTIME, :VBOOLEAN)");
    // The row is found by the ROOTID it had before the edit, so changing the key itself still
    // updates the same row.
    upd->ModifySQL()->SetText("UPDATE " + name +
                              " SET ROOTID = :ROOTID, VSTRING = :VSTRING, VINTEGER = :VINTEGER, VFLOAT = :VFLOAT, "
                              "VDATE = :VDATE, VTIME = :VTIME, VBOOLEAN = :VBOOLEAN WHERE ROOTID = :OLD_ROOTID");
  }
  Table->SetUpdateObject(upd);
  Table->TDataSet::SetReadOnly(false);
}

// Aliases read after the dictionary was made get their own list (the dictionary makes one per
// alias it knew), so datasets bind to them by the alias's name.
void EnsureAliasList(TAliasDesc* Alias) {
  TQORDescList* d = GetDescList();
  if (d->FindListDesc(Alias->GetName())) return;
  TListDesc* l = d->AddListDesc(Alias->GetName());
  d->InitList(l, "", "", "", Alias->GetDisplayName(), "", "", 0, Alias->GetName(), "", "", "", "", "", "");
}

// Flags are parts of the alias name. A name such as "MAINV+S-" has its values table opened and its
// scripts left out; values need "V+", whereas fields and scripts are read unless "F-" or "S-" is
// there.
bool HasFlag(const std::string& Name, const char* Flag) { return Name.find(Flag) != std::string::npos; }

// Loads one alias in a fixed order: values, lists, list fields, scripts. It steps the progress
// three times whatever the flags say, which matches the three steps per alias that LoadSettings
// reserves.
void LoadAlias(TComponent* Owner, TZAbstractConnection* Connection, TAliasDesc* Alias, TMenuItem* System,
               TProgressItem* Progress) {
  const std::string& name = Alias->GetName();
  EnsureAliasList(Alias);
  TMenuItem* entry = nullptr;
  if (System) {
    entry = New<TMenuItem>(Owner);
    entry->SetCaption("+ " + Alias->GetDisplayName() + " ");
    entry->SetHint(name);
    System->Add(entry);
  }
  const bool designing = Designing(Owner);
  if (!designing) {
    bool loaded = false;
    if (HasFlag(name, "V+")) {
      auto* t = NewAliasTable<TDescTable>(Owner, Connection, Alias, "VALLIST", true);
      try {
        GiveValuesUpdates(t, Alias);
        t->Open();
      } catch (...) {
        // Until AddValuesDataSet has the table, a failure must free it here; after that it stays
        // alive for the dictionary's use.
        t->Free();
        throw;
      }
      AddValuesDataSet(t);
      loaded = true;
    }
    AddAliasCommand(Owner, entry, "SysValuesMI", loaded);
  }
  Progress->StepIt(1);

  if (!HasFlag(name, "L-")) Progress->Caption = "Создаются списки..." + Alias->GetDisplayName();
  {
    // Needed only while it is opened, so the table is freed at the end of the block, also when
    // Open raises.
    TAutoFree<TQORListsTable> t(NewAliasTable<TQORListsTable>(Owner, Connection, Alias, "LISTS", false));
    Progress->Caption = "Открываются..." + Alias->GetDisplayName();
    t->Open();
  }
  AddAliasCommand(Owner, entry, "SysListsMI", true);
  Progress->StepIt(1);

  const bool fields = !HasFlag(name, "F-");
  if (fields) {
    TAutoFree<TQORListFieldsTable> t(NewAliasTable<TQORListFieldsTable>(Owner, Connection, Alias, "LISTFLD", false));
    t->Open();
    TDescList* lists = GetDescList()->Lists();
    // Runs over all the lists known so far, not just this alias's, once its fields have been read.
    for (int i = 0; i < lists->Count(); ++i) lists->Items(i)->EqualizeTitleLines();
  }
  AddAliasCommand(Owner, entry, "SysFieldsMI", fields);
  Progress->StepIt(1);

  if (!designing) {
    const bool scripts = !HasFlag(name, "S-");
    if (scripts) {
      // Oracle and PostgreSQL read scripts from SCRIPTS_V, the other kinds from SCRIPTS.
      const char* table = DBConnInfo.Kind == dbkORA || DBConnInfo.Kind == dbkPGS ? "SCRIPTS_V" : "SCRIPTS";
      auto* t = NewAliasTable<TDescTable>(Owner, Connection, Alias, table, true);
      try {
        // The table is handed over unopened and kept; it is freed here only when the handover
        // raises.
        QORApp()->AddScriptDataSet(t);
      } catch (...) {
        t->Free();
        throw;
      }
    }
    AddAliasCommand(Owner, entry, "SysScriptsMI", scripts);
  }
}

// An alias with an empty name, or one starting with a blank such as " OLD", is neither counted nor
// loaded.
bool Loadable(TAliasDesc* Alias) {
  const std::string& n = Alias->GetName();
  return !n.empty() && n[0] != ' ';
}

}  // namespace

void LoadSettings(TComponent* Owner, TZAbstractConnection* Connection) {
  if (SetupLoaded) return;
  TQORAliasList* aliases = SettingsAliasList(Owner);
  TMenuItem* system = FindOwnerMenuItem(Owner, "SystemMI");
  int n = 0;
  for (int i = 0; i < aliases->Count(); ++i)
    if (Loadable(aliases->Items(i))) ++n;
  // With four aliases of which one is not loadable, n is 3 and the progress has 9 steps.
  TProgressItem* progress = NewProgress("Загружаются настройки", 3 * n);
  struct TFree {
    // A destructor, so the progress also goes away when an alias fails to load.
    ~TFree() { FreeProgress(); }
  } freeProgress;
  progress->Caption = "Настроек..." + std::to_string(n);
  for (int i = 0; i < aliases->Count() && progress->GetProgressEnabled(); ++i) {
    TAliasDesc* a = aliases->Items(i);
    if (Loadable(a)) LoadAlias(Owner, Connection, a, system, progress);
  }
  // Scripts are compiled and links updated once, after the loop, when the aliases' tables have
  // been read.
  if (!Designing(Owner)) QORApp()->CompileScripts();
  GetDescList()->UpdateLinks();
  SetupLoaded = true;
}

void LoadSetup(TComponent* Owner, TZAbstractConnection* Connection) {
  if (SetupLoaded) return;
  // The login read the aliases already to check the user: a list loads once, so reading the table
  // again would change nothing (the list, already the current one) and cost a round trip.
  if (TQORAliasList* aliases = SettingsAliasList(Owner); aliases->Loaded() && aliases == CurrentAliasList()) {
    LoadSettingsShown(Owner, Connection);
    return;
  }
  TAutoFree<TQORSetupAliasesTable> t(New<TQORSetupAliasesTable>(Owner));
  t->SetConnection(Connection);
  // Open does the whole job through DoAfterOpen, settings included; the table is freed on return.
  t->Open();
}

// Fills the alias list only. SetupLoaded stays false, so a later LoadSetup still loads the
// settings and can use this list without reading the table again.
void LoadAliases(TComponent* Owner, TZAbstractConnection* Connection) {
  if (SetupLoaded) return;
  TAutoFree<TQORAliasesTable> t(New<TQORAliasesTable>(Owner));
  t->SetConnection(Connection);
  t->Open();
}

// The connection is obtained before LoadSetup looks at SetupLoaded, so it is made and connected
// even when the settings are already there.
void LoadSetupForConnection(TComponent* Owner, const std::string& ConnText) { LoadSetup(Owner, GetZConnection(ConnText)); }

void RegisterDescDataSets() {}

void InitQorZeosSetupUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TQORAliasesTable>().Prop("ConnectionString", &TQORAliasesTable::ConnectionString,
                                       &TQORAliasesTable::SetConnectionString);
  DefineClass<TQORSetupAliasesTable>();
  RegisterRootClasses({TQORAliasesTable::StaticClass()});
}

}  // namespace qor

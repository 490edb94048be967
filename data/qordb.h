#pragma once
// Parameters of a detail dataset filled from its masters by their names: "+NAME" (or "NAME" in a
// field rule) a field of the master, each leading "." one master further up, a leading digit the
// master field with that Tag, "_KEY" a value stored under the key or else the script expression
// KEY. Also the field-position helper.
//
// The program's alias list with its two built-in aliases, the roll-back and commit of every alias
// transaction, the location control that binds a dataset to an alias (copying records on
// insertion, filling new records), and the completion of the connection text.

#include <cstdint>
#include <string>
#include <vector>

#include "data/qordbdesc.h"
#include "data/qordbintf.h"

namespace qor {

class TDataSet;
class TField;
class TParam;
class TQORAliasList;
class TStringList;
class TMemoryStream;

struct IAliasListRef : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{14AE3610-C1EA-4B4D-A1B9-8E2ACBE503FD}");
  static constexpr const char* Name = "IAliasListRef";
  virtual TQORAliasList* GetAliasList() = 0;

 protected:
  ~IAliasListRef() = default;
};

// The field of that name Depth masters up (1 or less: the dataset's master); nil when a level has
// no master or the field is absent.
TField* FindFieldInMasters(TDataSet* DataSet, const std::string& FieldName, std::int32_t Depth);
// The master field a parameter name denotes; nil when none.
TField* FindMasterField(TDataSet* DataSet, const std::string& Name);
// The field's type (fixed texts ftFixedChar, memos longer than 255 ftString) and size, and Value.
void AssignFieldToParam(TParam* Param, TField* Field, const Variant& Value);
// The same with the field's own value; a blob goes through a blob stream (empty: Null, ftBlob).
void AssignFieldValueToParam(TParam* Param, TField* Field);
// Fills the parameter by its name; true when the name follows a rule (and a field rule's field
// was found); otherwise the parameter is left alone.
bool FillParamFromMaster(TDataSet* DataSet, TParam* Param);
// Moves the field to Index (at or past the end: last); a negative index leaves it.
void SetFieldIndex(TField* Field, std::int32_t Index);

// ---------------------------------------------------------------------------------------------
// The alias list.

class TQORAliasDesc : public TAliasDesc {
  QOR_CLASS(TQORAliasDesc, TAliasDesc)
  explicit TQORAliasDesc(TCollection* Collection) : TAliasDesc(Collection) {}
};

// Its IrTrnCtrl and IrVerCtrl are placeholders (false, nothing done) that keep the environment's
// slots filled until the main data module installs its own.
class TQORAliasList : public TAliasDescList, public IrAliases, public IrTrnCtrl, public IrVerCtrl, public IAliasListRef {
  QOR_CLASS(TQORAliasList, TAliasDescList)
  TQORAliasList();
  // Installs the interfaces in the environment and adds the built-in aliases.
  void AfterConstruction() override;
  // Empties the environment's three slots, whoever filled them.
  void BeforeDestruction() override;

  void RollbackAll() override;
  bool GetActive() override { return false; }
  bool TurnOff() override { return false; }
  bool TurnOn() override { return false; }
  void SetShown(bool) override {}
  bool Commit() override { return false; }
  bool Rollback() override { return false; }
  void SetInTransaction(bool) override {}
  TQORAliasList* GetAliasList() override { return this; }
  QOR_IINTERFACE_FORWARD(TAliasDescList)
};

// The built-in aliases' names.
inline constexpr const char* SetupAliasName = "  SETUP  ";
inline constexpr const char* MainAliasName = "QOR";

// The list of the component's owner when it offers IAliasListRef (it becomes the current one);
// else the current list; else a new default list.
TQORAliasList* GetAliasList(TComponent* Component);
// The component's own IAliasListRef, else that of GetAliasList(nil).
IPtr<IAliasListRef> GetAliasListRef(TComponent* Component);
TQORAliasList* CurrentAliasList();
TQORAliasList* DefaultAliasList();
// At the user's commit or rollback: every connection of the aliases that lost its transaction
// (the server rolled it back, or a commit's outcome is unknown) is made again and its open
// datasets are read anew; when one was, the environment hears that no transaction is open.
// Answers the first lost text, empty when nothing was lost.
std::string RecoverLostAliases(TQORAliasList* List);
// True when the connection DataSet reads on has lost its server and made no new session since:
// a statement met the line broken, or a new session could not be made (a recovery, a reconnect).
// Whatever met the loss told the user; work in the background that finds it so says nothing more.
bool ConnectionGone(TDataSet* DataSet);
// Before the user's commit: RecoverLostAliases, raising its text (ESqlError): nothing of that
// work was saved, and saying success would hide it.
void CheckAliasesNotLost(TQORAliasList* List);
// The user's commit: CheckAliasesNotLost, then every connection of each alias's connection
// description that is in a transaction is committed (a connection lost meanwhile comes back, and
// its error goes on); then the environment hears that none is open.
void CommitAliases(TQORAliasList* List);
// Rolls back every alias connection and refreshes the datasets changed in the transaction; a
// connection that lost its transaction is made again and its open datasets read anew.
void RollbackAliases(TQORAliasList* List);
// The dataset read again and put back on the record it was on, found by its key fields.
void RefreshKeepingPosition(TDataSet* DataSet);

// Expanded connection texts (one a line) with the connection opened for each (nil until opened).
// Made by CompleteConnectionString; the unit's Done routine frees it with its connections.
TStringList* ConnectionList();
// The text to open a connection with: an empty text is taken from the command line ("@'...'")
// or the [Connection] ConnectionString setting; a short text opened before with a user and
// password gives that longer line.
std::string CompleteConnectionString(const std::string& Text);

// ---------------------------------------------------------------------------------------------
// The location control.

enum TQORTableOption : std::uint8_t { toCopyRecord, toSeparateIndex, toDefaultIndex };
using TQORTableOptions = TSet<TQORTableOption>;
enum TDCOption : std::uint8_t { dcOnNewRecord, dcOnRefreshParams };
using TDCOptions = TSet<TDCOption>;

// One saved field value of a copied record: the value (Null for a null field) or a blob's bytes.
struct TQORRegularFieldData {
  bool Empty = true;  // the field is not copied
  Variant Value;
  TMemoryStream* Blob = nullptr;  // owned
};

// Binds a dataset to an alias of its alias list by name; hands out the alias's connection
// description as ITransactionControl (and ITrnSavepoints), and its alias list as IAliasListRef.
class TQORLocationControl : public TLocationControl, public IAliasListRef {
  QOR_CLASS(TQORLocationControl, TLocationControl)
  explicit TQORLocationControl(TCollection* Collection) : TLocationControl(Collection) {}
  ~TQORLocationControl() override;
  // The alias list is the one of the dataset's owner.
  static TQORLocationControl* Create(TDataSet* DataSet);

  TQORTableOptions TableOptions() const noexcept { return FTableOptions; }
  void SetTableOptions(TQORTableOptions Value) noexcept { FTableOptions = Value; }
  TDCOptions DCOptions() const noexcept { return FDCOptions; }
  void SetDCOptions(TDCOptions Value) noexcept { FDCOptions = Value; }
  bool CopyRecord() const noexcept { return FTableOptions.Contains(toCopyRecord); }
  void SetCopyRecord(bool Value);
  // The alias's name; empty without one.
  std::string AliasID() const;
  bool IsAliasIDStored() const { return GetDBAliasDesc() && Options().Contains(dcoFixedDatabaseName); }
  IPtr<IAliasListRef> AliasListRef() const { return FAliasListRef; }
  void SetAliasListRef(IPtr<IAliasListRef> Value) { FAliasListRef = std::move(Value); }
  // The alias's ObjectPrefix + Name + ObjectSuffix; unchanged when empty, without an alias or with
  // dcoFixedDatabaseName.
  std::string FullObjectName(const std::string& ShortName) const;
  TConnDesc* ConnDesc() const;

  virtual bool GetCopyDataInProgress() const { return !FCopyBuffer.empty(); }
  virtual bool IsCopyableField(TField* Field);
  // The shared counter's next number into a null field; false without a counter.
  virtual bool AssignCounterValue(TField* Field);
  virtual void SetDefaults(const std::string& /*FieldNames*/) {}
  virtual void AfterCopyHook() {}
  // At the start of an insertion: saves the current record when CopyRecord is on.
  virtual void BeginCopyRecord();
  // Fills the new record (the saved copy, or the defaults); nested calls do nothing.
  virtual void InitNewRecord();

  // Binding by name looks the alias up in the control's alias list.
  void SetObjectDescName(const std::string& Name) override;
  TQORAliasList* GetAliasList() override;
  QOR_IINTERFACE_FORWARD(TLocationControl)

 protected:
  // The current record's copyable fields into Buffer (one entry a field; others stay empty).
  void SaveRecordCopy(std::vector<TQORRegularFieldData>& Buffer);
  // Buffer into the current record when it has one entry a field; empty and Null values are
  // skipped. The buffer is freed either way.
  void RestoreRecordCopy(std::vector<TQORRegularFieldData>& Buffer);
  static void FreeRecordCopy(std::vector<TQORRegularFieldData>& Buffer);

 private:
  void FreeCopyBuffer();
  TQORTableOptions FTableOptions;
  TDCOptions FDCOptions;
  std::vector<TQORRegularFieldData> FCopyBuffer;
  IPtr<IAliasListRef> FAliasListRef;
};

// Unit start-up and its end (frees the default alias list and the connection list with its
// connections).
void InitQorDBUnit();
void DoneQorDBUnit();

}  // namespace qor

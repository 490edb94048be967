#pragma once
// Datasets over the dictionary's tables and views: a read-only table and query, and the tables
// whose rows become list and field descriptions. On Oracle and PostgreSQL a dictionary table is
// read through its view (name + "_V"); on SQL Server the view is used when it exists.

#include <string>

#include "data/qorsqlclasses.h"

namespace qor {

// Read-only unless it is given an update object (the values table is written through one).
class TDescTable : public TQORZeosTLocation {
  QOR_CLASS(TDescTable, TQORZeosTLocation)
  explicit TDescTable(TComponent* AOwner) : TQORZeosTLocation(AOwner) {}
  bool CanModify() const override { return UpdateObject() != nullptr; }
};

class TDescQuery : public TQORZeosQLocation {
  QOR_CLASS(TDescQuery, TQORZeosQLocation)
  explicit TDescQuery(TComponent* AOwner) : TQORZeosQLocation(AOwner) { TDataSet::SetReadOnly(true); }
};

// After every open the rows are loaded (LoadRows), then the dictionary's links resolved.
class TQORDescTable : public TDescTable {
  QOR_CLASS(TQORDescTable, TDescTable)
  explicit TQORDescTable(TComponent* AOwner) : TDescTable(AOwner) {}

 protected:
  virtual void LoadRows() {}
  // The view's name ("_V" once, whatever the number of opens).
  void DoBeforeOpen() override;
  void DoAfterOpen() override;
};

class TQORListsTable : public TQORDescTable {
  QOR_CLASS(TQORListsTable, TQORDescTable)
  explicit TQORListsTable(TComponent* AOwner) : TQORDescTable(AOwner) {}

 protected:
  void LoadRows() override;
};

class TQORListFieldsTable : public TQORDescTable {
  QOR_CLASS(TQORListFieldsTable, TQORDescTable)
  explicit TQORListFieldsTable(TComponent* AOwner) : TQORDescTable(AOwner) {}

 protected:
  void LoadRows() override;
};

// The name the dictionary table is read under on this connection (before the alias's prefix and
// suffix). SQL Server reads the view only when it exists under the name that will be read: the
// prefix (without its "dbo." owner) and suffix around it.
std::string DescViewName(TZAbstractConnection* Connection, const std::string& TableName,
                         const std::string& Prefix = "", const std::string& Suffix = "");

void InitQorDataSetsUnit();

}  // namespace qor

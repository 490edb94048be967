#pragma once
// A dataset whose records are made from their number: a report source of any size that holds
// nothing beyond the framework's record window. A REPQ opens it through the report dataset
// factory; its SQL text is the number of records. Columns, in order:
//   REG   text     "Регион NN", sorted, about 50 groups
//   CITY  text     "Город NNNN", sorted, about 5,000 groups (nested in REG)
//   NAME  text     a Cyrillic product name
//   N     integer  the record's number (1-based)
//   PRICE float    a price with cents
//   QTY   integer  a small quantity
//   CODE  integer  a five-digit code
//   DAY   date     a day of 2023
//   RATE  float    a rate with one decimal
//   NOTE  text     a Cyrillic remark
// The SQL text "records rowsize values" adds, for cross-tabs, two columns:
//   ROWNO  integer  1 for the first rowsize records, 2 for the next ..., sorted
//   CROSSV integer  1 .. values in turn (record number mod values, plus 1)

#include <cstdint>
#include <string>

#include "core/qorcls.h"
#include "data/qordbintf.h"
#include "platform/db/db.h"

namespace qor::bench {

class TGeneratingDataSet : public TDataSet, public IQueryControl {
  QOR_CLASS(TGeneratingDataSet, TDataSet)
 public:
  explicit TGeneratingDataSet(TComponent* AOwner);

  std::int64_t Records() const noexcept { return FRecords; }
  void SetRecords(std::int64_t n) { FRecords = n < 0 ? 0 : n; }

  int GetRecordCount() const override { return static_cast<int>(FRecords); }
  int GetRecNo() const override;
  void SetRecNo(int Value) override;
  bool IsSequenced() const override { return true; }
  bool CanModify() const override { return false; }
  bool BookmarkValid(const TBookmark& Bookmark) const override;
  int CompareBookmarks(const TBookmark& a, const TBookmark& b) const override;

  // The query interface: the SQL text is the number of records (and the cross columns' sizes).
  std::string GetSQLText() override {
    return std::to_string(FRecords) + (FCrossValues > 0 ? " " + std::to_string(FRowSize) + " " + std::to_string(FCrossValues) : "");
  }
  void SetSQLText(const std::string& Value) override;
  void SetParamCheck(bool) override {}
  void Prepare() override {}
  void ExecSQL() override {}
  void PrepareSQL() override {}
  QOR_IINTERFACE_FORWARD(TDataSet)

 protected:
  TRecBuffer* AllocRecordBuffer() override;
  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() const override { return FOpen; }
  void InternalInitFieldDefs() override;
  TGetResult GetRecord(TRecBuffer* Buffer, TGetMode GetMode, bool DoCheck) override;
  void InternalFirst() override { FCursor = -1; }
  void InternalLast() override { FCursor = FRecords; }
  void InternalSetToRecord(TRecBuffer* Buffer) override;
  void InternalInitRecord(TRecBuffer* Buffer) override;
  void InternalDelete() override;
  TBookmark GetBookmarkData(TRecBuffer* Buffer) const override;
  void SetBookmarkData(TRecBuffer* Buffer, const TBookmark& Data) override;
  void InternalGotoBookmark(const TBookmark& Bookmark) override;
  bool GetRecordData(TRecBuffer* Buffer, TField* Field, void* Data) const override;
  void SetRecordData(TRecBuffer* Buffer, TField* Field, const void* Data) override;

 private:
  std::int64_t FRecords = 0;
  std::int64_t FCursor = -1;  // -1 before the first record, FRecords after the last
  std::int64_t FRowSize = 0, FCrossValues = 0;  // above 0: ROWNO and CROSSV are there
  bool FOpen = false;
};

// The dataset factory of the report runtime, making generating datasets of every kind.
class TGeneratingFactory : public TInterfacedObject, public IrDataSets {
  QOR_CLASS(TGeneratingFactory, TInterfacedObject)
 public:
  TDataSet* CreateDataSet(std::int32_t Kind, TComponent* Owner) override;
  QOR_IINTERFACE_FORWARD(TInterfacedObject)
};

// Registers both classes (once).
void DefineGeneratingClasses();

}  // namespace qor::bench

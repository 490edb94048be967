#pragma once
// Report data sources: named tables read through one set of navigation operations, either the
// result of a query (a dataset of the dataset framework) or a table held in memory whose records
// come from the script or a data file (a handle source).

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/qorco.h"
#include "data/qordbintf.h"
#include "platform/classes/collections.h"
#include "platform/db/db.h"
#include "platform/rtl/variant.h"
#include "reports/language/dalvostr.h"

namespace qor {

class TCompileCode;
class TFormatCommands;
class TDalvoData;

enum TDalvoDataType : std::uint8_t { rdtQuery, rdtHandle };

class TDalvoField : public TCollectionItem {
  QOR_CLASS(TDalvoField, TCollectionItem)
  explicit TDalvoField(TCollection* c) : TCollectionItem(c) {}
  std::int32_t IsNumeric = 0;
  DStr Name;
  TFieldType DataType = ftUnknown;
  std::int32_t DataSize = 0;
  std::int32_t DisplayWidth = 0;
  bool Nullable = true;
  std::int32_t ValueLen = -1;
  DStr Filter;

  virtual void GetValue(Variant& v) const = 0;
  virtual Variant AsVariant() const = 0;
  virtual DStr AsString() const = 0;
  virtual std::int32_t AsInteger() const = 0;
  virtual double AsFloat() const = 0;
  virtual double AsDateTime() const = 0;
  virtual bool AsBoolean() const = 0;
  virtual bool IsNull() const = 0;
};

// A field of a handle source; Unassigned and Null never raise in the accessors.
class TDalvoHField : public TDalvoField {
  QOR_CLASS(TDalvoHField, TDalvoField)
  explicit TDalvoHField(TCollection* c) : TDalvoField(c) {}
  Variant Value;
  void GetValue(Variant& v) const override { v = Value; }
  Variant AsVariant() const override { return Value; }
  DStr AsString() const override;
  std::int32_t AsInteger() const override;
  double AsFloat() const override;
  double AsDateTime() const override;
  bool AsBoolean() const override;
  bool IsNull() const override { return Value.IsEmpty() || Value.IsNull(); }
};

// A field of a query source, forwarding to the dataset's field (none once the dataset is gone:
// then it reads as Null).
class TDalvoQField : public TDalvoField {
  QOR_CLASS(TDalvoQField, TDalvoField)
  explicit TDalvoQField(TCollection* c) : TDalvoField(c) {}
  TField* Field = nullptr;
  void GetValue(Variant& v) const override { v = AsVariant(); }
  Variant AsVariant() const override;
  DStr AsString() const override;
  std::int32_t AsInteger() const override;
  double AsFloat() const override;
  double AsDateTime() const override;
  bool AsBoolean() const override;
  bool IsNull() const override;
};

class TDalvoFields : public TCollection {
  QOR_CLASS(TDalvoFields, TCollection)
  TDalvoFields() : TCollection(TDalvoField::StaticClass()) {}
  // Outside the list: nil.
  TDalvoField* GetItem(int i) const {
    return i >= 0 && i < Count() ? static_cast<TDalvoField*>(Items(i)) : nullptr;
  }
  TDalvoHField* AddField(DView name, TFieldType dataType, int size);
  TDalvoQField* AddFromField(TField* field);
  int IndexOfName(DView name) const;
  int IndexOfNameExact(DView name) const;
};

class TDalvoRecords;

// One record of a handle source: a view of its values in its records' store, good while the record
// stays there. The view of no record reads as false.
class TDalvoRecord {
 public:
  TDalvoRecord() = default;
  explicit operator bool() const { return FOwner != nullptr; }
  int Count() const { return FCount; }
  // A copy of the value at the index; Null outside the record.
  Variant GetValue(int index) const;
  // v := the value at the index (Null outside); a text reuses v's own buffer when no other Variant
  // shares it, so walking the records allocates nothing for their texts.
  void LoadValue(int index, Variant& v) const;
  // Outside the record: nothing.
  void SetValue(int index, const Variant& v) const;

 private:
  friend class TDalvoRecords;
  TDalvoRecord(TDalvoRecords* owner, std::size_t first, int count) : FOwner(owner), FFirst(first), FCount(count) {}
  TDalvoRecords* FOwner = nullptr;
  std::size_t FFirst = 0;  // its first slot
  int FCount = 0;
};

// The records of a handle source, held compactly: a data file or a script's table of a million
// records would otherwise take several times its size in Variants and their texts. A value takes
// a slot of nine bytes (its type and its eight bytes); a text's bytes stand in shared chunks; a
// value of any other kind (an array, an interface, an object, a very long text) is kept whole
// beside. Values come back as the Variants that were stored, types included.
class TDalvoRecords {
 public:
  explicit TDalvoRecords(TDalvoFields* fields) : FFields(fields) {}
  TDalvoRecords(const TDalvoRecords&) = delete;
  TDalvoRecords& operator=(const TDalvoRecords&) = delete;
  ~TDalvoRecords();
  TDalvoRecord Add();  // sized to the current field count, all Unassigned
  TDalvoRecord GetItem(int i) const;  // no record outside
  int Count() const { return FCount; }
  void Clear();
  void DeleteLast();

 private:
  friend class TDalvoRecord;
  static constexpr std::size_t BlockSlots = 8192;
  struct TSlotBlock {
    std::uint64_t Bits[BlockSlots];
    std::uint8_t Tags[BlockSlots];  // a plain value's type; TagText or TagWhole
  };
  // Records of one width in a row: a record's first slot is found from its number.
  struct TSegment {
    int FirstRecord;
    int Width;
    std::size_t FirstSlot;
  };
  std::uint8_t& Tag(std::size_t slot) const { return FBlocks[slot / BlockSlots]->Tags[slot % BlockSlots]; }
  std::uint64_t& Bits(std::size_t slot) const { return FBlocks[slot / BlockSlots]->Bits[slot % BlockSlots]; }
  void LoadSlot(std::size_t slot, Variant& v) const;
  void SetSlot(std::size_t slot, const Variant& v);
  void ClearSlot(std::size_t slot);  // back to Unassigned, giving back what it held
  std::uint64_t PutText(std::string_view s);

  TDalvoFields* FFields;
  int FCount = 0;
  std::size_t FSlots = 0;  // slots taken
  std::vector<TSegment> FSegments;
  std::vector<std::unique_ptr<TSlotBlock>> FBlocks;  // never move: slots stay where they are
  std::vector<std::unique_ptr<char[]>> FChunks;      // the texts' bytes
  std::size_t FChunkUsed = 0;                        // of the last chunk
  std::vector<Variant> FWhole;                       // the values kept whole
};

// The record cache of OPEN with CASH: every field CASH names is cached (a growable list).
struct TCashRecs {
  std::vector<DStr> FieldNames;  // upper case
  std::vector<TDalvoField*> CachedFields;
  std::vector<std::uint16_t> VarTypes;
  std::int32_t OrderedIndex = -1;
  bool Ascending = true;
  std::vector<Variant> Values;  // FieldCount() per source record, as text
  int FieldCount() const { return static_cast<int>(FieldNames.size()); }
};

// The navigation of one kind of source (query or handle), bound when the kind is set.
class TDalvoNav {
 public:
  virtual ~TDalvoNav() = default;
  virtual void First(TDalvoData& d) = 0;
  virtual void Next(TDalvoData& d) = 0;
  virtual bool Bof(const TDalvoData& d) const = 0;
  virtual bool Eof(const TDalvoData& d) const = 0;
  virtual bool Active(const TDalvoData& d) const = 0;
  virtual void Open(TDalvoData& d) = 0;
  virtual void Close(TDalvoData& d) = 0;
  virtual int FieldIndex(const TDalvoData& d, DView name) const = 0;
  virtual void SavePosition(TDalvoData& d) = 0;
  virtual void RestorePosition(TDalvoData& d) = 0;
  virtual int FieldCount(const TDalvoData& d) const = 0;
  virtual int RecordCount(const TDalvoData& d) const = 0;
  virtual void Reopen(TDalvoData& d) = 0;
  virtual void ClearRecords(TDalvoData& d) = 0;
};

class TDalvoData : public TCoObject {
  QOR_CLASS(TDalvoData, TCoObject)
  TDalvoData();
  ~TDalvoData() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  void SetKind(TDalvoDataType kind);
  void Reinit(TDalvoDataType kind);
  // Takes ownership; the source hears when the dataset is freed elsewhere.
  void SetDataSet(TDataSet* ds);
  IPtr<IQueryControl> GetQueryControl() const;
  TDalvoField* FieldByName(DView name) const;
  void SetSkipExpr(TCompileCode* code);  // owned
  bool SkipCurrent();

  void First() { FNav->First(*this); }
  void Next() { FNav->Next(*this); }
  bool Bof() const { return FNav->Bof(*this); }
  bool Eof() const { return FNav->Eof(*this); }
  bool Active() const { return FNav->Active(*this); }
  void Open() { FNav->Open(*this); }
  void Close() { FNav->Close(*this); }
  int FieldIndex(DView name) const { return FNav->FieldIndex(*this, name); }
  void SavePosition() { FNav->SavePosition(*this); }
  void RestorePosition() { FNav->RestorePosition(*this); }
  int FieldCount() const { return FNav->FieldCount(*this); }
  int RecordCount() const { return FNav->RecordCount(*this); }
  void Reopen() { FNav->Reopen(*this); }
  void ClearRecords() { FNav->ClearRecords(*this); }

  // Handle-source records.
  void AddRecordValues(DView text);  // VALS and INSERT: comma-separated, escape-aware
  void AppendCurrentValues();
  TDalvoRecord AppendNullRecord();
  void DeleteLastRecord();
  void StoreFieldValue(TDalvoRecord record, int index);
  int RecordCountOrNone() const { return Records ? Records->Count() : -1; }
  // Each field's Value from the current record (Null outside the records).
  void LoadCurrentRecord();

  TBookmark Bookmark;
  bool SavedHasRecord = false;
  TDalvoDataType Kind = rdtQuery;
  std::unique_ptr<TDalvoRecords> Records;
  bool BofFlag = false, EofFlag = false, ActiveFlag = false;
  std::int32_t SavedRecNo = 0;
  TDataSet* DataSet = nullptr;
  DStr Name;
  bool HasCache = false;
  std::unique_ptr<TCashRecs> Cache;
  bool HasRecord = false;
  // A part's source: its field values as the row being walked was read (FieldVal reads them once
  // the sources moved on); empty when the row has no record of the source.
  bool RowRecordKept = false;
  std::vector<Variant> RowRecord;
  TCompileCode* SkipExpr = nullptr;
  TAutoFree<TDalvoFields> Fields;
  std::int32_t RecNo = 0;
  TFormatCommands* RefreshSQL = nullptr;  // owned by the format-string unit's holder
  std::int32_t RefreshLevel = -2;

 private:
  std::unique_ptr<TDalvoNav> FNav;
};

// The sources of a report part or of a report: owned, freed with the list.
class TDalvoDatas : public TObject {
  QOR_CLASS(TDalvoDatas, TObject)
  TDalvoDatas() = default;
  ~TDalvoDatas() override;
  int Count() const { return static_cast<int>(FItems.size()); }
  // Outside the list: nil.
  TDalvoData* GetItem(int i) const {
    return i >= 0 && i < Count() ? FItems[std::size_t(i)] : nullptr;
  }
  TDalvoData* AddNew();
  TDalvoData* AddNamed(DView name, TDalvoDataType kind);
  TDalvoData* GetOrAdd(DView name, TDalvoDataType kind);
  TDalvoData* FindByName(DView upperName) const;
  TDalvoData* FindByNameAnyCase(DView name) const;
  void DeleteByName(DView name);
  void Clear();

 private:
  std::vector<TDalvoData*> FItems;
};

void InitDalvoDataUnit();

}  // namespace qor

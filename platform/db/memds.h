#pragma once
// TMemDataSet: a sequenced dataset whose records live in memory. Each record is one compact block
// (null flags, fixed-size values, then the texts), so a million rows cost little more than their
// data. RecNo reads and moves at the cost of one chunk of records, whatever their number; an index
// over field names ("NAME;DATE DESC") sorts on the client. Reports, lookups and tests use it
// directly; the SQL datasets keep their fetched rows in it.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/db/db.h"

namespace qor {

// The first bytes of a record's sort key in two numbers: fifteen bytes of the key, then its
// length (16 for any longer key). Keys of up to fifteen bytes compare whole this way (a shorter key
// that matches the padded bytes of a longer one is its prefix and sorts first); only two longer
// keys that share their first fifteen bytes need the records themselves.
struct TSortKey {
  std::uint64_t Hi = 0, Lo = 0;
  auto operator<=>(const TSortKey&) const = default;
  bool Whole() const noexcept { return (Lo & 0xFF) < 16; }
};

// The records of one order (arrival, index, filter) in chunks of a few hundred: a record is
// inserted or erased, or its position found, at the cost of one chunk and one pass over the
// chunks' start positions, not of every following record. Each record's chunk is kept by its id.
// An index order also keeps each record's sort key beside it, so that finding a record's place
// reads the keys packed in the chunks instead of records scattered over the heap.
class TRowSequence {
 public:
  using TRow = char*;
  TRowSequence() = default;
  TRowSequence(const TRowSequence&) = delete;
  TRowSequence& operator=(const TRowSequence&) = delete;

  std::size_t size() const noexcept { return FSize; }
  bool empty() const noexcept { return FSize == 0; }
  bool Keyed() const noexcept { return FKeyed; }
  // Walking the positions in order costs a constant each (the last chunk is remembered).
  TRow operator[](std::size_t k) const {
    if (k - FWinStart < FWinCount) return FWinItems[k - FWinStart];
    return Find(k);
  }
  TRow back() const { return (*this)[FSize - 1]; }
  int Position(const char* row) const;  // -1 when the record is not in this order
  // The first position whose record is not Less: Less(row, key) must hold for a leading run of
  // records only; key is the record's sort key in a keyed order, nil otherwise. Searches the
  // chunks by their first records (kept beside the order), then one chunk: one record (or key)
  // read per step and no positions counted.
  template <class Less>
  std::size_t LowerBound(Less&& less) const {
    std::size_t a = 0, b = FChunkOrder.size();
    while (a < b) {
      const std::size_t m = a + (b - a) / 2;
      if (less(FFirst[m], FKeyed ? &FFirstKey[m] : nullptr))
        a = m + 1;
      else
        b = m;
    }
    if (a == 0) return 0;
    const TChunk& c = ChunkAt(a - 1);
    std::size_t lo = 0, hi = c.Items.size();
    while (lo < hi) {
      const std::size_t m = lo + (hi - lo) / 2;
      if (less(c.Items[m], FKeyed ? &c.Keys[m] : nullptr))
        lo = m + 1;
      else
        hi = m;
    }
    return StartOf(a - 1) + lo;
  }
  // a comes before b (both in this order): one chunk's walk at most, no position counted.
  bool Before(const char* a, const char* b) const;
  // key: the record's sort key, for a keyed order.
  void Insert(std::size_t pos, TRow row, const TSortKey* key = nullptr);
  void push_back(TRow row, const TSortKey* key = nullptr);
  bool EraseRow(TRow row);
  // The block of a record replaced by a new one of the same id (and the same sort key).
  void Replace(TRow old, TRow now);
  // ids: the records' ids in the same order, when the caller has them at hand; keys: their sort
  // keys, which makes the order keyed.
  void Assign(const std::vector<TRow>& rows, const std::vector<std::uint32_t>* ids = nullptr,
              const std::vector<TSortKey>* keys = nullptr);
  void clear() noexcept;
  std::size_t Bytes() const noexcept;
  // Changes with every change of the records or their order (never back to an earlier value).
  std::uint64_t Stamp() const noexcept { return FStamp; }
  template <class F>
  void ForEach(F&& f) const {
    for (std::uint32_t serial : FChunkOrder)
      for (TRow r : FPool[serial]->Items) f(r);
  }

 private:
  struct TChunk {
    std::vector<TRow> Items;
    std::vector<TSortKey> Keys;  // beside Items, in a keyed order
    std::uint32_t Ord = 0;       // place in FChunkOrder
  };
  static constexpr std::uint32_t NoChunk = 0xFFFFFFFFu;
  TChunk& ChunkAt(std::size_t ord) const { return *FPool[FChunkOrder[ord]]; }
  std::uint32_t OrdOf(std::size_t k) const;
  TRow Find(std::size_t k) const;  // operator[] outside the remembered chunk
  std::uint32_t NewChunk(std::size_t ord, std::size_t start);
  // One more (grow) or one fewer record before the chunks from fromOrd on.
  void Shift(std::size_t fromOrd, bool grow) noexcept;
  std::size_t StartOf(std::size_t ord) const noexcept { return FBlockStart[ord >> BlockBits] + FStart[ord]; }
  // The starts made again from absolute ones (after a chunk came or went).
  void SetStarts(const std::vector<std::size_t>& starts);
  std::vector<std::size_t> Starts() const;
  void DropChunk(std::size_t ord);
  void Split(std::size_t ord);
  void SetFirst(std::size_t ord);
  void SetChunkOf(const char* row, std::uint32_t serial);
  std::uint32_t ChunkOf(const char* row) const;
  void EnsureChunkOf() const;
  void Renumber(std::size_t fromOrd) noexcept;

  std::vector<std::unique_ptr<TChunk>> FPool;  // by serial; nil for a free serial
  std::vector<std::uint32_t> FFreeSerials;
  std::vector<std::uint32_t> FChunkOrder;     // serials in order
  std::vector<std::uint32_t> FChunkOf;        // serial by record id (made when first needed)
  mutable bool FChunkOfValid = true;
  // The first position of each chunk, by order: a block's start for every 64 chunks and each
  // chunk's start inside its block, so that one record more or less updates a block's chunks and
  // the blocks' starts, not every chunk's.
  static constexpr std::size_t BlockBits = 6;
  std::vector<std::uint32_t> FStart;
  std::vector<std::size_t> FBlockStart;
  std::vector<TRow> FFirst;                   // first record of each chunk, by order (searches)
  std::vector<TSortKey> FFirstKey;            // its sort key, in a keyed order
  bool FKeyed = false;
  mutable std::uint32_t FHint = 0;
  // The chunk operator[] read last: its records and first position (none after any change).
  mutable const TRow* FWinItems = nullptr;
  mutable std::size_t FWinStart = 0, FWinCount = 0;
  std::size_t FSize = 0;
  std::uint64_t FStamp = 0;
};

// Record blocks cut from slabs: a million records cost no allocator header each, and emptying the
// dataset frees a few hundred slabs instead of every record. A slab goes when its last block does.
class TRowArena {
 public:
  TRowArena() = default;
  TRowArena(const TRowArena&) = delete;
  TRowArena& operator=(const TRowArena&) = delete;
  ~TRowArena() { Clear(); }
  char* Alloc(std::size_t n);
  // n: the size asked for when the block was made.
  void Free(char* p, std::size_t n) noexcept;
  void Clear() noexcept;

 private:
  struct TSlab {
    char* Base;
    std::size_t Size, Used, Live;
  };
  std::map<const char*, TSlab> FSlabs;  // by base address
  TSlab* FCurrent = nullptr;            // where small blocks are cut
};

class TMemDataSet : public TDataSet {
  QOR_CLASS(TMemDataSet, TDataSet)
  explicit TMemDataSet(TComponent* AOwner);
  ~TMemDataSet() override;

  // Opens with empty storage shaped by FieldDefs (made from the persistent fields when there
  // are none).
  void CreateDataSet();
  // Removes every record (the dataset stays open).
  void EmptyDataSet();
  // Appends one record without events or buffers: values in field-definition order, Null or
  // Empty for null. For bulk loads (fetched rows, report sources); a closed dataset is opened.
  void AppendRowValues(std::span<const Variant> Values);
  void AppendRowValues(std::initializer_list<Variant> Values) {
    AppendRowValues(std::span<const Variant>(Values.begin(), Values.size()));
  }
  // The same one value at a time, for a reader that holds the values in their native forms (a
  // driver's fetch): BeginLoadRow, the values by field-definition index (a value not given is
  // Null), then EndLoadRow appends the record. A value of another form than the field's is
  // converted as AppendRowValues converts it. LoadText's view must stay valid until EndLoadRow.
  void BeginLoadRow();
  void LoadInteger(int Index, std::int32_t Value);
  void LoadLargeint(int Index, std::int64_t Value);
  void LoadFloat(int Index, double Value);
  void LoadDateTime(int Index, double Value);
  void LoadCurrency(int Index, std::int64_t Scaled);
  void LoadBoolean(int Index, bool Value);
  void LoadText(int Index, std::string_view Value);
  void LoadValue(int Index, const Variant& Value) { LoadVariant(Index, Value, false); }
  void EndLoadRow();
  // Copies the structure (when there are no field definitions) and every record of Source.
  void CopyFrom(TDataSet* Source);

  int GetRecordCount() const override;
  int GetRecNo() const override;
  void SetRecNo(int Value) override;
  bool IsSequenced() const override { return true; }

  // "A;B DESC": sorts the records by those fields (ASC/DESC per field, ascending by default;
  // texts ignore letter case); "" keeps the order of arrival.
  const std::string& IndexFieldNames() const noexcept { return FIndexFieldNames; }
  void SetIndexFieldNames(const std::string& Value);
  bool IsIndexField(const TField* Field) const override;

  bool Locate(const std::string& KeyFields, const Variant& KeyValues, TLocateOptions Options) override;
  Variant Lookup(const std::string& KeyFields, const Variant& KeyValues, const std::string& ResultFields) override;
  bool BookmarkValid(const TBookmark& Bookmark) const override;
  int CompareBookmarks(const TBookmark& a, const TBookmark& b) const override;

  TParams* Params() const noexcept { return FParams; }
  TParams* GetParams() const override { return FParams; }

  // "A;B": as a detail (DataSource names the master), only the records whose fields of these
  // names equal the master's current values are shown, and a new record takes those values. The
  // records are the dataset's own: a move of the master shows others, it never reopens (unless
  // the records are read when it opens: ReadsRowsOnOpen).
  const std::string& MasterFields() const noexcept { return FMasterFields; }
  void SetMasterFields(const std::string& Value);
  void RefreshParams() override;

  bool GetServerText(const TField* Field, bool Old, std::string& Text) const override;

  // Bytes held by the records (blocks and the order), for the memory figures.
  std::size_t DataBytes() const noexcept;

 protected:
  struct TLayout;
  struct TEditRow;
  struct TMemBuffer;
  // Where the buffer's values are read in the current state: its editable copy (FromEdit) or its
  // stored row; nil when there is none (no row, or the old value of a new record).
  const char* RecordBase(const TMemBuffer* mb, bool& FromEdit) const;

  TRecBuffer* AllocRecordBuffer() override;
  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() const override { return FLayout != nullptr; }
  void InternalInitFieldDefs() override;
  TGetResult GetRecord(TRecBuffer* Buffer, TGetMode GetMode, bool DoCheck) override;
  void InternalFirst() override;
  void InternalLast() override;
  void InternalSetToRecord(TRecBuffer* Buffer) override;
  void InternalInitRecord(TRecBuffer* Buffer) override;
  void InternalEdit() override;
  void InternalInsert() override {}
  void InternalPost() override;
  void InternalCancel() override;
  void InternalDelete() override;
  void InternalRefresh() override;
  TBookmark GetBookmarkData(TRecBuffer* Buffer) const override;
  void SetBookmarkData(TRecBuffer* Buffer, const TBookmark& Data) override;
  void InternalGotoBookmark(const TBookmark& Bookmark) override;
  bool GetRecordData(TRecBuffer* Buffer, TField* Field, void* Data) const override;
  bool GetRecordText(TRecBuffer* Buffer, TField* Field, std::string_view& Text, bool& IsNull) const override;
  void SetRecordData(TRecBuffer* Buffer, TField* Field, const void* Data) override;
  void FilterChanged() override;
  void DoOnNewRecord() override;
  // A cursor that reads its records when it opens (a query) reads them again when its master
  // moves; the plain dataset holds records nobody could read again.
  virtual bool ReadsRowsOnOpen() const { return false; }
  // Replaces every record by those Load appends through AppendRowValues, without events, the
  // cursor keeping its position: for cursors that read their data again in InternalRefresh. The
  // index and the filter are applied once, before the next fetch.
  void ReloadRows(const std::function<void()>& Load);
  // Keeps the server's text of a value the last appended record holds as Null (see GetServerText).
  void SetServerText(int FieldIndex, std::string Text);

 private:
  using TRow = char*;
  // The records in index order (the order of arrival without an index), then those the filter
  // accepts: what the cursor walks.
  TRowSequence& Ordered() noexcept { return FIndex.empty() ? FRows : FOrder; }
  const TRowSequence& Ordered() const noexcept { return FIndex.empty() ? FRows : FOrder; }
  TRowSequence& View() noexcept { return FViewActive ? FView : Ordered(); }
  const TRowSequence& View() const noexcept { return FViewActive ? FView : Ordered(); }
  void FreeRows();
  int PositionOf(TRow row) const;  // in the view; -1 when not there
  TRow RowById(std::uint32_t id) const;
  void SortRows();
  void RebuildView();
  bool AcceptRow(TRow row);
  // The master's current values of MasterFields, with the fields that must match them.
  void TakeMasterRange();
  bool ViewWanted() const { return FilterActive() || !FMasterRange.empty(); }
  void ApplyView();
  int FindRow(const std::vector<TField*>& fields, const Variant& values, TLocateOptions options);
  static constexpr int NoDirectFind = -2;
  int FindTextRow(const std::vector<TField*>& fields, const std::vector<Variant>& keys, TLocateOptions options) const;
  // The first bytes of one text field's values in view order, as far as a text search has read
  // the records (see FindTextRow).
  struct TTextHeads;
  mutable std::unique_ptr<TTextHeads> FTextHeads;
  int CompareRows(TRow a, TRow b) const;
  // The record's key in the index order as bytes (comparing them as bytes gives the order).
  void AppendSortKey(std::string& out, const char* row) const;
  TSortKey SortKeyOf(const char* row) const;
  mutable std::string FKeyBuf;
  void PlaceRow(TRow row, int viewPos);
  // Puts the record into the index order; answers where it went.
  std::size_t InsertOrdered(TRow row);
  // Puts an accepted record into the filtered view of an indexed dataset.
  void InsertIntoIndexedView(TRow row);
  void UpdateCursorPosForLoad();
  // Rows appended while opening are sorted and filtered once, before the first fetch.
  void SettleLoad();

  std::unique_ptr<TLayout> FLayout;
  TRowArena FArena;
  std::size_t BlockSize(const char* row) const noexcept;
  void FreeBlock(char* row) noexcept { FArena.Free(row, BlockSize(row)); }
  TRowSequence FRows;   // every record, in the order of arrival (inserts where they were made)
  TRowSequence FOrder;  // every record, in index order (with an index)
  TRowSequence FView;   // the records the filter accepts (when filtering)
  bool FViewActive = false;
  bool FLoadPending = false;
  bool FReloading = false;
  int FCursor = -1;             // view position; -1 before the first, size() after the last
  bool FCursorBetween = false;  // on an inserted record: between FCursor - 1 and FCursor
  std::uint32_t FNextId = 1;
  std::int32_t FAutoIncValue = 0;
  mutable std::vector<TRow> FById;  // record by id, built on the first bookmark use
  void SetRowById(std::uint32_t id, TRow row) const {
    if (FById.size() <= id) FById.resize(std::size_t(id) + 1, nullptr);
    FById[id] = row;
  }
  mutable bool FByIdBuilt = false;
  std::string FIndexFieldNames;
  std::string FMasterFields;
  std::vector<std::pair<TField*, Variant>> FMasterRange;
  struct TIndexPart {
    int Slot;
    bool Descending;
  };
  std::vector<TIndexPart> FIndex;
  TParams* FParams;
  // The record being loaded (BeginLoadRow .. EndLoadRow), kept between records so that a bulk
  // load allocates only the record blocks: its fixed part, each text field's value by text index,
  // a text made for a text field from another value (one string each, so views stay valid).
  std::vector<char> FLoadFixed;
  std::vector<std::string_view> FLoadVars;
  std::vector<std::string> FLoadTmp;
  std::vector<std::pair<std::uint32_t, std::string_view>> FLoadTexts;
  // "More values than fields" for an index past the last field definition.
  void CheckLoadIndex(int Index);
  // Stores a value of the field's own native kind; false for a field of another kind.
  bool LoadSame(int Index, TNativeKind Kind, const void* Value, std::size_t Size);
  // Kept: the Variant outlives the record's EndLoadRow, so its text is not copied.
  void LoadVariant(int Index, const Variant& Value, bool Kept);
  // Texts of values the records cannot hold, by record id and field slot: rare, so kept aside.
  std::unordered_map<std::uint64_t, std::string> FServerTexts;
  void ForgetServerTexts(std::uint32_t id, const std::vector<bool>* onlyTouched);
};

}  // namespace qor

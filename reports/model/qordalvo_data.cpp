/*
 * Holds the data sources of a report and lets passes walk them the same way, whether the rows come
 * from a live dataset or from records kept in memory. Each source has a navigation object: the
 * query one drives the dataset, whose fields are read live through TDalvoQField, while the handle
 * one moves RecNo and LoadCurrentRecord copies that record into the TDalvoHField values. Both step
 * over records for which the source's skip expression is true. In-memory records are packed as one
 * tag and eight bytes per value, with texts in shared chunks and rarer values kept whole in a
 * list. A record's width is the field count when it is added, so fields belong in the list before
 * the records that use them.
 */
#include "reports/model/qordalvo_data.h"

#include <algorithm>
#include <cstring>

#include "core/qorsys.h"
#include "platform/classes/classbuilder.h"
#include "platform/db/fieldtype.h"
#include "reports/language/qordalvo_lib.h"
#include "reports/language/qordalvo_libval.h"
#include "reports/language/qordalvo_runtime.h"

namespace qor {

// ---- fields

DStr TDalvoHField::AsString() const { return IsNull() ? DStr() : ToDStr(VarToStr(Value)); }
// The null test comes first, so a Null value reads as 0 here and is never handed to the variant's
// conversion.
std::int32_t TDalvoHField::AsInteger() const { return IsNull() ? 0 : Value.AsInteger(); }
double TDalvoHField::AsFloat() const { return IsNull() ? 0 : Value.AsDouble(); }
double TDalvoHField::AsDateTime() const { return IsNull() ? 0 : Value.AsDateTime(); }
bool TDalvoHField::AsBoolean() const { return IsNull() ? false : Value.AsBoolean(); }

// Field is null while no dataset field is bound, as after the dataset is freed or reopened with
// fewer columns. The field then reads as Null, and the typed getters give 0, false or an empty
// text.
Variant TDalvoQField::AsVariant() const { return Field ? Field->AsVariant() : Null(); }
DStr TDalvoQField::AsString() const { return Field ? ToDStr(Field->AsString()) : DStr(); }
std::int32_t TDalvoQField::AsInteger() const { return Field ? Field->AsInteger() : 0; }
double TDalvoQField::AsFloat() const { return Field ? Field->AsFloat() : 0; }
double TDalvoQField::AsDateTime() const { return Field ? Field->AsDateTime() : 0; }
bool TDalvoQField::AsBoolean() const { return Field ? Field->AsBoolean() : false; }
// An unbound field counts as null, which agrees with what AsVariant returns for it.
bool TDalvoQField::IsNull() const { return !Field || Field->IsNull(); }

namespace {

void SetNumeric(TDalvoField* f) {
  // The test is on the kind FieldTypeKind gives, not on the raw type, so a type counts as numeric
  // when its kind is ftInteger or ftFloat.
  const TFieldType k = FieldTypeKind(f->DataType);
  f->IsNumeric = (k == ftInteger || k == ftFloat) ? 1 : 0;
}

}  // namespace

TDalvoHField* TDalvoFields::AddField(DView name, TFieldType dataType, int size) {
  auto* f = New<TDalvoHField>(this);
  f->Name = DStr(name);
  f->DataType = dataType;
  f->DisplayWidth = size;
  f->Nullable = true;
  // The size follows the exact type given: 4 for ftInteger, 1 for ftBoolean, 8 for ftFloat and
  // ftDateTime. Other types get 0; the size argument goes only into DisplayWidth.
  f->DataSize = dataType == ftInteger                            ? 4
                : dataType == ftBoolean                          ? 1
                : (dataType == ftFloat || dataType == ftDateTime) ? 8
                                                                 : 0;
  SetNumeric(f);
  return f;
}

// The dataset's field is only borrowed. SetDataSet and Notification clear the pointer when the
// dataset goes, and the query navigation's Reopen binds it again by position.
TDalvoQField* TDalvoFields::AddFromField(TField* field) {
  auto* f = New<TDalvoQField>(this);
  f->Field = field;
  f->Name = ToDStr(field->FieldName());
  f->DataType = field->DataType();
  f->DisplayWidth = field->DisplayWidth();
  f->DataSize = field->DataSize();
  SetNumeric(f);
  return f;
}

// Ignores case and returns the first match, or -1. With two fields of the same name the later one
// cannot be reached by name.
int TDalvoFields::IndexOfName(DView name) const {
  for (int i = 0; i < Count(); ++i)
    if (DCompareText(GetItem(i)->Name, name) == 0) return i;
  return -1;
}

int TDalvoFields::IndexOfNameExact(DView name) const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->Name == name) return i;
  return -1;
}

// ---- records

namespace {

// Slot tags above the plain types' codes (all below 0x20): a text in the chunks (its bits: chunk,
// offset and length), a value kept whole (its bits: its index there).
constexpr std::uint8_t TagText = 0xF0, TagWhole = 0xF1;
// A text's 64 bits hold the length in the low 20, the offset in the next 20 and the chunk number
// in the upper 24. Twenty offset bits address exactly one chunk of 1,048,576 bytes.
constexpr unsigned OffsetBits = 20, LengthBits = 20;
constexpr std::size_t ChunkBytes = std::size_t(1) << OffsetBits;
// Longer texts are kept whole: a chunk's unused tail stays small against the chunk.
constexpr std::size_t MaxChunkText = std::size_t(1) << 14;
// A text of the greatest chunk length, 16,384 bytes, must fit the length bits, or it would spill
// into the offset.
static_assert(MaxChunkText < (std::size_t(1) << LengthBits));

struct TTextPlace {
  std::size_t Chunk, Offset, Length;
};
// Undoes the packing of PutText. For chunk 2, offset 5, length 3 the bits are 2 * 2^40 + 5 * 2^20
// + 3; shifting by 40 gives 2, shifting by 20 and masking gives 5, and the low 20 bits give 3.
TTextPlace TextPlace(std::uint64_t bits) {
  return {static_cast<std::size_t>(bits >> (LengthBits + OffsetBits)), static_cast<std::size_t>(bits >> LengthBits) & (ChunkBytes - 1),
          static_cast<std::size_t>(bits & ((std::uint64_t(1) << LengthBits) - 1))};
}

// The kinds a slot holds in its eight bytes, with nothing lost: the values data files, queries and
// scripts give. Rarer ones (small integers, singles, errors) and anything carrying an object or a
// method are kept whole.
bool PlainBits(const Variant& v, std::uint64_t& bits) {
  switch (v.VType()) {
    case varEmpty:
    case varNull: bits = 0; return true;
    case varInteger:
    case varInt64:
      // An integer variant can carry an object; eight plain bits would lose that, so it goes to
      // the whole values.
      if (v.IsObject()) return false;
      bits = static_cast<std::uint64_t>(v.PlainWhole());
      return true;
    case varLongWord: bits = static_cast<std::uint64_t>(v.AsInt64()); return true;
    case varQWord: bits = v.AsQWord(); return true;
    case varCurrency: bits = static_cast<std::uint64_t>(v.AsCurrency()); return true;
    case varBoolean: bits = v.PlainBoolean() ? 1 : 0; return true;
    case varDouble:
    case varDate: {
      if (v.IsMethod()) return false;
      const double d = v.VType() == varDate ? v.AsDateTime() : v.AsDouble();
      // The bytes are copied, not converted, so the double comes back bit for bit in
      // FromPlainBits.
      std::memcpy(&bits, &d, sizeof bits);
      return true;
    }
    default: return false;
  }
}

// The inverse of PlainBits; the two switches must cover the same types, since a type missing here
// would come back as Unassigned. An Integer -1 survives because the cast keeps the low 32 bits.
Variant FromPlainBits(std::uint8_t type, std::uint64_t bits) {
  switch (type) {
    case varNull: return Null();
    case varInteger: return Variant(static_cast<std::int32_t>(bits));
    case varInt64: return Variant(static_cast<std::int64_t>(bits));
    case varLongWord: return Variant(static_cast<std::uint32_t>(bits));
    case varQWord: return Variant(bits);
    case varCurrency: return Variant::Currency(static_cast<std::int64_t>(bits));
    case varBoolean: return Variant(bits != 0);
    case varDouble:
    case varDate: {
      double d;
      std::memcpy(&d, &bits, sizeof d);
      return type == varDate ? Variant::FromDateTime(d) : Variant(d);
    }
    default: return Variant();
  }
}

}  // namespace

Variant TDalvoRecord::GetValue(int index) const {
  Variant v = Null();
  if (index >= 0 && index < FCount) FOwner->LoadSlot(FFirst + std::size_t(index), v);
  return v;
}

// Fills a variant the caller already has, where GetValue returns a new one. An index outside the
// record gives Null, so a record narrower than the field list reads as Null in the extra fields.
void TDalvoRecord::LoadValue(int index, Variant& v) const {
  if (index >= 0 && index < FCount)
    FOwner->LoadSlot(FFirst + std::size_t(index), v);
  else
    v = Null();
}

// An index outside the record is ignored without an error.
void TDalvoRecord::SetValue(int index, const Variant& v) const {
  if (index >= 0 && index < FCount) FOwner->SetSlot(FFirst + std::size_t(index), v);
}

TDalvoRecords::~TDalvoRecords() = default;

TDalvoRecord TDalvoRecords::Add() {
  const int width = FFields ? FFields->Count() : 0;
  // A segment is a run of records of equal width, and a new one starts when the field count has
  // changed since the last record. Three records of 2 fields take slots 0 to 5; if a third field
  // is then added, the next record opens the segment {3, 3, 6}.
  if (FSegments.empty() || FSegments.back().Width != width) FSegments.push_back({FCount, width, FSlots});
  const std::size_t first = FSlots;
  FSlots += std::size_t(width);
  // New blocks come zeroed: every slot Unassigned; slots given back are cleared when they are.
  while (FBlocks.size() * BlockSlots < FSlots) FBlocks.push_back(std::make_unique<TSlotBlock>());
  ++FCount;
  return TDalvoRecord(this, first, width);
}

// The slot is found by arithmetic within a segment: with segments {0, 2, 0} and {3, 3, 6}, record
// 4 starts at 6 + (4 - 3) * 3 = 9. An index out of range gives an empty record.
TDalvoRecord TDalvoRecords::GetItem(int i) const {
  if (i < 0 || i >= FCount) return {};
  // The last segment starting at or before the record (nearly always the only one).
  auto s = std::upper_bound(FSegments.begin(), FSegments.end(), i,
                            [](int r, const TSegment& g) { return r < g.FirstRecord; });
  // Stepping back is valid because the first segment starts at record 0, so upper_bound can't
  // return the beginning for i >= 0.
  --s;
  return TDalvoRecord(const_cast<TDalvoRecords*>(this), s->FirstSlot + std::size_t(i - s->FirstRecord) * std::size_t(s->Width),
                      s->Width);
}

// The blocks go too, not just the counts, so the next records again start in zeroed slots. Record
// handles taken before this no longer refer to anything.
void TDalvoRecords::Clear() {
  FCount = 0;
  FSlots = 0;
  FSegments.clear();
  FBlocks.clear();
  FChunks.clear();
  FChunkUsed = 0;
  FWhole.clear();
}

void TDalvoRecords::DeleteLast() {
  if (FCount == 0) return;
  const TDalvoRecord r = GetItem(FCount - 1);
  // Last stored first: a text at the end of its chunk gives its bytes back.
  for (int i = r.FCount - 1; i >= 0; --i) ClearSlot(r.FFirst + std::size_t(i));
  // The blocks stay allocated for the next Add; their slots were cleared above, so the new record
  // again starts Unassigned.
  FSlots = r.FFirst;
  --FCount;
  // A segment left without records must go, or the next Add could write into it with an old width
  // or leave two segments starting at the same record.
  if (FSegments.back().FirstRecord == FCount) FSegments.pop_back();
}

void TDalvoRecords::LoadSlot(std::size_t slot, Variant& v) const {
  const std::uint8_t tag = Tag(slot);
  const std::uint64_t bits = Bits(slot);
  if (tag == TagText) {
    const TTextPlace t = TextPlace(bits);
    // An empty text has no place in the chunks, and there may be no chunk at all, so its chunk
    // number must not be used.
    VarSetText(v, std::string_view(t.Length ? FChunks[t.Chunk].get() + t.Offset : "", t.Length));
  } else if (tag == TagWhole) {
    v = FWhole[bits];
  } else {
    v = FromPlainBits(tag, bits);
  }
}

// Expects at most MaxChunkText bytes, which SetSlot checks. An empty text takes no room and is
// stored as 0.
std::uint64_t TDalvoRecords::PutText(std::string_view s) {
  if (s.empty()) return 0;
  // A text never spans two chunks. With 1,048,570 bytes used, a text of 10 would end at 1,048,580,
  // past the 1,048,576 limit, so it opens a new chunk and the last 6 bytes stay unused.
  if (FChunks.empty() || FChunkUsed + s.size() > ChunkBytes) {
    FChunks.push_back(std::make_unique_for_overwrite<char[]>(ChunkBytes));
    FChunkUsed = 0;
  }
  std::memcpy(FChunks.back().get() + FChunkUsed, s.data(), s.size());
  const std::uint64_t bits = std::uint64_t(FChunks.size() - 1) << (LengthBits + OffsetBits) |
                             std::uint64_t(FChunkUsed) << LengthBits | s.size();
  FChunkUsed += s.size();
  return bits;
}

void TDalvoRecords::SetSlot(std::size_t slot, const Variant& v) {
  std::uint8_t& tag = Tag(slot);
  std::uint64_t& bits = Bits(slot);
  const TVarType type = v.VType();
  std::uint64_t plain = 0;
  // Tries the cheapest form first: plain bits, then a chunk text, then a whole value. ClearSlot
  // resets tag and bits, so the new ones are written after it in every branch.
  if (PlainBits(v, plain)) {
    ClearSlot(slot);
    tag = static_cast<std::uint8_t>(type);
    bits = plain;
  } else if (type == varString && v.StringRef().size() <= MaxChunkText) {
    ClearSlot(slot);  // an old text at the end of the chunks gives its bytes back; others stay unused
    bits = PutText(v.StringRef());
    tag = TagText;
  } else if (tag == TagWhole) {
    // A slot that already has a whole value keeps its index and just replaces the entry, so the
    // list doesn't grow.
    FWhole[bits] = v;
  } else {
    ClearSlot(slot);
    tag = TagWhole;
    bits = FWhole.size();
    FWhole.push_back(v);
  }
}

void TDalvoRecords::ClearSlot(std::size_t slot) {
  std::uint8_t& tag = Tag(slot);
  std::uint64_t& bits = Bits(slot);
  if (tag == TagWhole) {
    FWhole[bits].Clear();
    // Only the last entry can leave the list, because other slots refer to entries by index. One
    // cleared in the middle stays behind as an empty variant.
    if (bits + 1 == FWhole.size()) FWhole.pop_back();
  } else if (tag == TagText) {
    const TTextPlace t = TextPlace(bits);
    // Only the text that ends the last chunk gives room back: with 50 bytes used, one at offset 40
    // of length 10 sets the mark to 40. The bytes of other texts stay unused until Clear.
    if (t.Length && t.Chunk + 1 == FChunks.size() && t.Offset + t.Length == FChunkUsed) FChunkUsed = t.Offset;
  }
  tag = varEmpty;
  bits = 0;
}

// ---- navigation by kind

namespace {

class TQueryNav final : public TDalvoNav {
 public:
  void First(TDalvoData& d) override {
    if (!d.DataSet) return;
    d.DataSet->First();
    // The end is tested before the skip expression, so the expression isn't run on an empty
    // result.
    if (!d.DataSet->Eof() && d.SkipCurrent()) Next(d);
  }
  void Next(TDalvoData& d) override {
    if (!d.DataSet) return;
    // Moves at least once, then on past skipped rows, and stops at the end even if every remaining
    // row is skipped.
    do d.DataSet->Next();
    while (!d.DataSet->Eof() && d.SkipCurrent());
  }
  bool Bof(const TDalvoData& d) const override { return !d.DataSet || d.DataSet->Bof(); }
  bool Eof(const TDalvoData& d) const override { return !d.DataSet || d.DataSet->Eof(); }
  bool Active(const TDalvoData& d) const override { return d.DataSet && d.DataSet->Active(); }
  void Open(TDalvoData& d) override {
    if (!d.DataSet) return;
    // An open dataset is only rewound; its field list is left as it is. The list is rebuilt below
    // only when the dataset is really opened.
    if (d.DataSet->Active()) {
      d.DataSet->First();
      return;
    }
    d.DataSet->Open();
    d.Fields->Clear();
    for (int i = 0; i < d.DataSet->FieldCount(); ++i) {
      TDalvoQField* f = d.Fields->AddFromField(d.DataSet->Fields()->Fields(i));
      // From here on the field carries the general kind instead of the dataset's exact type.
      // IsNumeric was already set from the exact type in AddFromField.
      f->DataType = FieldTypeKind(f->DataType);
    }
  }
  void Close(TDalvoData& d) override {
    if (d.DataSet) d.DataSet->Close();
  }
  int FieldIndex(const TDalvoData& d, DView name) const override {
    if (!d.DataSet) return -1;
    TField* f = d.DataSet->FieldByName(FromDStr(name));  // the dataset's error when absent
    return d.DataSet->Fields()->IndexOf(f);
  }
  void SavePosition(TDalvoData& d) override {
    if (d.DataSet) d.Bookmark = d.DataSet->GetBookmark();
    d.SavedHasRecord = d.HasRecord;
  }
  void RestorePosition(TDalvoData& d) override {
    // An empty bookmark means no position was saved or Reopen dropped it; the dataset then stays
    // where it is.
    if (d.DataSet && !d.Bookmark.empty()) d.DataSet->GotoBookmark(d.Bookmark);
    if (d.DataSet) d.DataSet->FreeBookmark(d.Bookmark);
    d.HasRecord = d.SavedHasRecord;
  }
  int FieldCount(const TDalvoData& d) const override { return d.DataSet ? d.DataSet->FieldCount() : 0; }
  int RecordCount(const TDalvoData& d) const override { return d.DataSet ? d.DataSet->RecordCount() : 0; }
  void Reopen(TDalvoData& d) override {
    if (!d.DataSet) return;
    // A position saved before belongs to the rows of the old result: the new one starts at its
    // first row (a source opened again per record, while a pass saves the positions around it).
    if (!d.Bookmark.empty()) {
      d.DataSet->FreeBookmark(d.Bookmark);
      d.Bookmark = {};
    }
    d.DataSet->Close();
    d.DataSet->Open();
    // The field list stays; each field follows the dataset's field at its position.
    for (int i = 0; i < d.Fields->Count(); ++i)
      if (auto* q = Cast<TDalvoQField>(d.Fields->GetItem(i)))
        q->Field = i < d.DataSet->FieldCount() ? d.DataSet->Fields()->Fields(i) : nullptr;
  }
  // The rows belong to the dataset, so the call fails loudly instead of doing nothing.
  void ClearRecords(TDalvoData&) override {
    throw EInvalidOperation("A query source has no records of its own to clear");
  }
};

// Walks the records in memory by RecNo. The Bof and Eof flags are kept in the source, because
// RecNo stays on a real record even after the end is reached.
class THandleNav final : public TDalvoNav {
 public:
  static int Records(const TDalvoData& d) { return d.Records ? d.Records->Count() : 0; }
  void First(TDalvoData& d) override {
    // Fields are reloaded only when the position really changes; at record 0 they keep the values
    // they hold.
    if (d.RecNo > 0) {
      d.RecNo = 0;
      d.LoadCurrentRecord();
    }
    d.BofFlag = true;
    d.EofFlag = Records(d) == 0;
    if (!d.EofFlag && d.SkipCurrent()) Next(d);
  }
  void Next(TDalvoData& d) override {
    do {
      // With 3 records and RecNo at 2, the end is flagged and RecNo stays 2. With none, 0 >= -1
      // holds, so Eof and Bof both become true.
      if (d.RecNo >= Records(d) - 1) {
        d.EofFlag = true;
        d.BofFlag = Records(d) == 0;
        return;  // off the end: the last record's values stay
      }
      ++d.RecNo;
      d.BofFlag = false;
      d.LoadCurrentRecord();
    } while (d.SkipCurrent());
  }
  bool Bof(const TDalvoData& d) const override { return d.BofFlag; }
  bool Eof(const TDalvoData& d) const override { return d.EofFlag; }
  bool Active(const TDalvoData& d) const override { return d.ActiveFlag; }
  void Open(TDalvoData& d) override {
    d.RecNo = 0;
    d.ActiveFlag = true;
    d.BofFlag = true;
    d.EofFlag = Records(d) == 0;
    // With no records this sets the handle fields to Null, so values of an earlier use don't
    // linger.
    d.LoadCurrentRecord();
  }
  void Close(TDalvoData& d) override {
    d.ActiveFlag = false;
    // Closing drops the records, so a source opened again without new ones is empty.
    d.Records.reset();
  }
  int FieldIndex(const TDalvoData& d, DView name) const override {
    return d.Fields->IndexOfName(UpperStr(name));
  }
  void SavePosition(TDalvoData& d) override {
    d.SavedRecNo = d.RecNo;
    d.SavedHasRecord = d.HasRecord;
  }
  void RestorePosition(TDalvoData& d) override {
    if (d.RecNo != d.SavedRecNo) {
      d.RecNo = d.SavedRecNo;
      d.LoadCurrentRecord();
    }
    // The flags come from the record count, not from the saved state: both true for an empty
    // store, both false otherwise.
    d.BofFlag = Records(d) == 0;
    d.EofFlag = d.BofFlag;
    d.HasRecord = d.SavedHasRecord;
  }
  int FieldCount(const TDalvoData& d) const override { return d.Fields->Count(); }
  int RecordCount(const TDalvoData& d) const override { return Records(d); }
  void Reopen(TDalvoData&) override {}
  void ClearRecords(TDalvoData& d) override {
    // A new store is tied to the source's field list, from which each added record takes its
    // width.
    if (!d.Records)
      d.Records = std::make_unique<TDalvoRecords>(d.Fields.get());
    else
      d.Records->Clear();
  }
};

}  // namespace

// ---- sources

TDalvoData::TDalvoData() : Fields(New<TDalvoFields>()), FNav(std::make_unique<TQueryNav>()) {}

TDalvoData::~TDalvoData() {
  FreeAndNil(SkipExpr);
  Cache.reset();
  // DataSet is nulled before the dataset is freed, so a removal notice arriving during Free finds
  // nothing to do in Notification.
  if (TDataSet* ds = std::exchange(DataSet, nullptr)) ds->Free();
  Records.reset();
}

void TDalvoData::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation != opRemove || !DataSet || !ComponentIsObject(AComponent, DataSet)) return;
  // The dataset was freed elsewhere: forget it and every field bound to it.
  DataSet = nullptr;
  for (int i = 0; i < Fields->Count(); ++i)
    if (auto* q = Cast<TDalvoQField>(Fields->GetItem(i))) q->Field = nullptr;
}

void TDalvoData::SetKind(TDalvoDataType kind) {
  Kind = kind;
  // A handle source gets a fresh, empty store, so setting the kind again discards its records.
  if (kind == rdtHandle) {
    Records = std::make_unique<TDalvoRecords>(Fields.get());
    FNav = std::make_unique<THandleNav>();
  } else {
    FNav = std::make_unique<TQueryNav>();
  }
}

// The old dataset and records go before the kind is set. The field list itself stays, with its
// query fields unbound if a dataset was attached.
void TDalvoData::Reinit(TDalvoDataType kind) {
  SetDataSet(nullptr);
  Records.reset();
  HasCache = false;
  Cache.reset();
  SetKind(kind);
}

void TDalvoData::SetDataSet(TDataSet* ds) {
  if (ds == DataSet) return;
  // The source owns its dataset: attaching another frees the old one. Setting the same one again
  // returns above, since it would otherwise be freed while still in use.
  if (TDataSet* old = std::exchange(DataSet, nullptr)) old->Free();
  for (int i = 0; i < Fields->Count(); ++i)
    if (auto* q = Cast<TDalvoQField>(Fields->GetItem(i))) q->Field = nullptr;
  DataSet = ds;
  // Asks to be told when the dataset is freed elsewhere, which is what lets Notification drop the
  // pointer.
  if (ds) FreeNotifyObjectComponent(this, ds);
}

IPtr<IQueryControl> TDalvoData::GetQueryControl() const {
  IPtr<IQueryControl> q;
  if (DataSet) GetIntfEx(DataSet, q);
  return q;
}

TDalvoField* TDalvoData::FieldByName(DView name) const {
  return Fields->GetItem(Fields->IndexOfName(name));
}

// Takes ownership: the expression is freed when it is replaced or when the source is destroyed.
void TDalvoData::SetSkipExpr(TCompileCode* code) {
  FreeAndNil(SkipExpr);
  SkipExpr = code;
}

bool TDalvoData::SkipCurrent() {
  if (!SkipExpr) return false;
  Variant r;
  SkipExpr->Execute(r);
  // An expression that yields Unassigned or Null doesn't skip the record; only a value that
  // converts to true does.
  return !r.IsEmpty() && !r.IsNull() && r.AsBoolean();
}

void TDalvoData::LoadCurrentRecord() {
  // With no store, or RecNo outside it, an empty record is used and the handle fields all become
  // Null.
  const TDalvoRecord rec = Records && RecNo >= 0 ? Records->GetItem(RecNo) : TDalvoRecord();
  for (int i = 0; i < Fields->Count(); ++i)
    if (auto* h = Cast<TDalvoHField>(Fields->GetItem(i))) rec.LoadValue(i, h->Value);
}

// Adds one record from comma-separated text, each piece converted to its field's type. If the text
// runs out after the second of four fields, the last two become Null. Without fields no record is
// added.
void TDalvoData::AddRecordValues(DView text) {
  const int n = Fields->Count();
  if (n == 0) return;
  if (!Records) Records = std::make_unique<TDalvoRecords>(Fields.get());
  const TDalvoRecord rec = Records->Add();
  int pos = 1;
  DStr token;
  for (int i = 0; i < n; ++i) {
    const bool more = NextToken(token, text, pos, ',');
    rec.SetValue(i, TextToTypedVariant(token, Fields->GetItem(i)->DataType, true));
    if (!more) {
      for (int k = i + 1; k < n; ++k) rec.SetValue(k, Null());
      return;  // values beyond the last field are ignored
    }
  }
}

namespace {

// The field's value into the record's slot; a handle field's without a copy of it.
void StoreField(const TDalvoRecord& rec, int index, TDalvoField* f) {
  if (auto* h = Cast<TDalvoHField>(f))
    rec.SetValue(index, h->Value);
  else
    rec.SetValue(index, f->AsVariant());
}

}  // namespace

void TDalvoData::AppendCurrentValues() {
  if (!Records) Records = std::make_unique<TDalvoRecords>(Fields.get());
  const TDalvoRecord rec = Records->Add();
  for (int i = 0; i < rec.Count(); ++i) StoreField(rec, i, Fields->GetItem(i));
}

TDalvoRecord TDalvoData::AppendNullRecord() {
  if (!Records) Records = std::make_unique<TDalvoRecords>(Fields.get());
  const TDalvoRecord rec = Records->Add();
  const Variant null = Null();
  // Add leaves the slots Unassigned, which is not the same as Null, so each one is set.
  for (int i = 0; i < rec.Count(); ++i) rec.SetValue(i, null);
  return rec;
}

void TDalvoData::DeleteLastRecord() {
  if (Records) Records->DeleteLast();
}

void TDalvoData::StoreFieldValue(TDalvoRecord record, int index) {
  TDalvoField* f = Fields->GetItem(index);
  // The record may be narrower than the current field list if fields were added after it; such an
  // index is passed over.
  if (record && f && index < record.Count()) StoreField(record, index, f);
}

// ---- lists

TDalvoDatas::~TDalvoDatas() { Clear(); }

void TDalvoDatas::Clear() {
  std::vector<TDalvoData*> items;
  // The list is emptied before the sources are freed, so it never shows one that is already gone.
  items.swap(FItems);
  for (TDalvoData* d : items) d->Free();
}

TDalvoData* TDalvoDatas::AddNew() {
  FItems.push_back(New<TDalvoData>());
  return FItems.back();
}

TDalvoData* TDalvoDatas::AddNamed(DView name, TDalvoDataType kind) {
  TDalvoData* d = AddNew();
  d->SetKind(kind);
  d->Name = DStr(name);
  return d;
}

// A source found by name, in any case, is closed and returned for reuse; kind applies only when a
// new one is made.
TDalvoData* TDalvoDatas::GetOrAdd(DView name, TDalvoDataType kind) {
  const DStr up = UpperStr(name);
  for (TDalvoData* d : FItems)
    if (UpperStr(d->Name) == up) {
      d->Close();
      return d;
    }
  return AddNamed(name, kind);
}

// Only the stored names are put in upper case here; the caller must pass upperName already in
// upper case, or nothing matches.
TDalvoData* TDalvoDatas::FindByName(DView upperName) const {
  for (TDalvoData* d : FItems)
    if (UpperStr(d->Name) == upperName) return d;
  return nullptr;
}

TDalvoData* TDalvoDatas::FindByNameAnyCase(DView name) const {
  for (TDalvoData* d : FItems)
    if (DCompareText(d->Name, name) == 0) return d;
  return nullptr;
}

void TDalvoDatas::DeleteByName(DView name) {
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (DCompareText(FItems[i]->Name, name) == 0) {
      TDalvoData* d = FItems[i];
      // The source leaves the list before it is freed, and only the first one of that name is
      // deleted.
      FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(i));
      d->Free();
      return;
    }
}

void InitDalvoDataUnit() {
  DefineClass<TDalvoField>();
  DefineClass<TDalvoHField>();
  DefineClass<TDalvoQField>();
  DefineClass<TDalvoFields>();
  DefineClass<TDalvoData>();
  DefineClass<TDalvoDatas>();
}

}  // namespace qor

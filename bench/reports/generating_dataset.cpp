/*
 * Serves a report source whose records are computed instead of stored. The SQL text sets the
 * record count and, optionally, the sizes behind the two cross-tab columns, and has to be set
 * before opening, because opening chooses the columns from it. Moving through the data shifts a
 * cursor number, GetRecord copies that number into the buffer, and GetRecordData works out a
 * column's value from it when a field asks. Bookmarks carry the same number, so going back to a
 * record yields the same values while the sizes stay unchanged.
 */
#include "bench/reports/generating_dataset.h"

#include <charconv>
#include <cstring>

#include "platform/classes/classbuilder.h"
#include "platform/rtl/exceptions.h"

namespace qor::bench {

namespace {

// A record buffer holds the record's number only: the values are made when a field reads them.
struct TGenBuffer : TRecBuffer {
  // -1 means no record; GetRecordData then reports no value for any column.
  std::int64_t Rec = -1;
};

// Must keep the order of Columns: GetRecordData switches on the field number minus one.
enum TColumn { cReg, cCity, cName, cN, cPrice, cQty, cCode, cDay, cRate, cNote };

struct TColumnDef {
  const char* Name;
  TFieldType Type;
  int Size;   // texts: their size; every column: its display width
};

constexpr TColumnDef Columns[] = {
    // Numeric widths hold the totals of a million records.
    {"REG", ftString, 9},  {"CITY", ftString, 10}, {"NAME", ftString, 20}, {"N", ftInteger, 12},
    {"PRICE", ftFloat, 13}, {"QTY", ftInteger, 7},  {"CODE", ftInteger, 11}, {"DAY", ftDate, 10},
    {"RATE", ftFloat, 8},  {"NOTE", ftString, 16},
};

// Added by the SQL text's second and third numbers.
constexpr TColumnDef CrossColumns[] = {{"ROWNO", ftInteger, 7}, {"CROSSV", ftInteger, 6}};

// GetRecordData picks with r % 10 here and r % 5 in Notes, so those divisors must follow the array
// lengths.
const char* const Goods[] = {"Стол",  "Стул",  "Шкаф",   "Полка", "Кресло",
                             "Диван", "Тумба", "Комод",  "Зеркало", "Ёлка"};
const char* const Notes[] = {"в наличии", "под заказ", "снят с продажи", "уценён", "новинка"};

// text := prefix + value written with at least digits places (leading zeros).
void Compose(std::string& text, const char* prefix, std::int64_t value, int digits) {
  // A 64-bit number takes at most 20 characters with its sign, so to_chars cannot run out of room.
  char num[24];
  char* end = std::to_chars(num, num + sizeof num, value).ptr;
  const int len = static_cast<int>(end - num);
  text.assign(prefix);
  // Value 7 with digits 2 gives "07"; a longer number is written whole, not cut.
  if (len < digits) text.append(static_cast<std::size_t>(digits - len), '0');
  text.append(num, end);
}

// Multiplying before dividing gives contiguous groups in ascending order: of 1,000 records in 50
// groups, records 0 to 19 fall in group 0 and record 20 starts group 1. With fewer records than
// groups, some group numbers are skipped.
std::int64_t GroupOf(std::int64_t rec, std::int64_t records, std::int64_t groups) {
  return records > 0 ? rec * groups / records : 0;
}

}  // namespace

TGeneratingDataSet::TGeneratingDataSet(TComponent* AOwner) : TDataSet(AOwner) {}

// Parses into locals first, so a rejected text leaves the current sizes as they were. A single
// number leaves the other two at zero, which turns the cross columns off.
void TGeneratingDataSet::SetSQLText(const std::string& Value) {
  std::int64_t n[3] = {0, 0, 0};
  const char* at = Value.data();
  const char* const end = Value.data() + Value.size();
  int read = 0;
  for (; read < 3 && at < end; ++read) {
    const auto r = std::from_chars(at, end, n[read]);
    // A negative number stops the loop before the position moves on, so the check for leftover
    // text below refuses it.
    if (r.ec != std::errc() || n[read] < 0) break;
    at = r.ptr;
    while (at < end && *at == ' ') ++at;
  }
  // Two numbers are refused because the cross columns need both sizes, and zero is refused for
  // either because GetRecordData divides by them.
  if (at != end || (read != 1 && read != 3) || (read == 3 && (n[1] < 1 || n[2] < 1)))
    throw EDatabaseError("The generating dataset takes a record count (and a row size and a value count): " + Value);
  FRecords = n[0];
  FRowSize = n[1];
  FCrossValues = n[2];
}

TRecBuffer* TGeneratingDataSet::AllocRecordBuffer() { return new TGenBuffer; }

void TGeneratingDataSet::InternalInitFieldDefs() {
  if (FieldDefs()->Count() > 0) return;
  for (const TColumnDef& c : Columns) FieldDefs()->Add(c.Name, c.Type, c.Type == ftString ? c.Size : 0);
  if (FCrossValues > 0)
    for (const TColumnDef& c : CrossColumns) FieldDefs()->Add(c.Name, c.Type, 0);
}

// The definitions come first because the fields are created from them, and the display widths last
// because they are set on existing fields. A column without a field is passed over.
void TGeneratingDataSet::InternalOpen() {
  InternalInitFieldDefs();
  if (DefaultFields()) CreateFields();
  BindFields(true);
  for (std::size_t i = 0; i < std::size(Columns); ++i)
    if (TField* f = FindField(Columns[i].Name)) f->SetDisplayWidth(Columns[i].Size);
  for (const TColumnDef& c : CrossColumns)
    if (TField* f = FCrossValues > 0 ? FindField(c.Name) : nullptr) f->SetDisplayWidth(c.Size);
  FCursor = -1;
  FOpen = true;
}

void TGeneratingDataSet::InternalClose() {
  FOpen = false;
  BindFields(false);
  if (DefaultFields()) DestroyFields();
}

// The cursor stays within -1 to FRecords: further steps past an end do not move it, so one step
// back from the end lands on the last record.
TGetResult TGeneratingDataSet::GetRecord(TRecBuffer* Buffer, TGetMode GetMode, bool) {
  switch (GetMode) {
    case gmNext:
      if (FCursor < FRecords) ++FCursor;
      if (FCursor >= FRecords) return grEOF;
      break;
    case gmPrior:
      if (FCursor >= 0) --FCursor;
      if (FCursor < 0) return grBOF;
      break;
    case gmCurrent:
      if (FCursor < 0) return grBOF;
      if (FCursor >= FRecords) return grEOF;
      break;
  }
  auto* b = static_cast<TGenBuffer*>(Buffer);
  b->Rec = FCursor;
  b->BookmarkFlag = bfCurrent;
  // Runs after the number is stored, since calculated fields may read columns that depend on it.
  GetCalcFields(Buffer);
  return grOK;
}

int TGeneratingDataSet::GetRecNo() const {
  const auto* b = static_cast<const TGenBuffer*>(ActiveBuffer());
  return b && State() != dsInactive ? static_cast<int>(b->Rec + 1) : -1;
}

// Numbers are 1-based here and 0-based in the cursor: 5 moves to cursor 4. A number out of range
// is ignored without an error.
void TGeneratingDataSet::SetRecNo(int Value) {
  CheckBrowseMode();
  if (Value < 1 || Value > FRecords) return;
  DoBeforeScroll();
  FCursor = Value - 1;
  Resync({rmCenter});
  DoAfterScroll();
}

void TGeneratingDataSet::InternalSetToRecord(TRecBuffer* Buffer) { FCursor = static_cast<TGenBuffer*>(Buffer)->Rec; }

void TGeneratingDataSet::InternalInitRecord(TRecBuffer* Buffer) { static_cast<TGenBuffer*>(Buffer)->Rec = -1; }

void TGeneratingDataSet::InternalDelete() { DatabaseError("The generating dataset is read-only", this); }

void TGeneratingDataSet::SetRecordData(TRecBuffer*, TField*, const void*) {
  DatabaseError("The generating dataset is read-only", this);
}

TBookmark TGeneratingDataSet::GetBookmarkData(TRecBuffer* Buffer) const {
  const std::int64_t rec = static_cast<const TGenBuffer*>(Buffer)->Rec;
  return TBookmark(reinterpret_cast<const char*>(&rec), sizeof rec);
}

namespace {
// The size check turns away an empty bookmark; memcpy avoids relying on the alignment of the
// bookmark's bytes.
bool ReadBookmark(const TBookmark& b, std::int64_t& rec) {
  if (b.size() != sizeof rec) return false;
  std::memcpy(&rec, b.data(), sizeof rec);
  return true;
}
}  // namespace

void TGeneratingDataSet::SetBookmarkData(TRecBuffer* Buffer, const TBookmark& Data) {
  std::int64_t rec;
  if (ReadBookmark(Data, rec)) static_cast<TGenBuffer*>(Buffer)->Rec = rec;
}

void TGeneratingDataSet::InternalGotoBookmark(const TBookmark& Bookmark) {
  std::int64_t rec;
  if (!ReadBookmark(Bookmark, rec) || rec < 0 || rec >= FRecords) DatabaseError("Record not found", this);
  FCursor = rec;
}

bool TGeneratingDataSet::BookmarkValid(const TBookmark& Bookmark) const {
  std::int64_t rec;
  return ReadBookmark(Bookmark, rec) && rec >= 0 && rec < FRecords;
}

// A bookmark holding no number sorts before one that does, and two such bookmarks are equal.
int TGeneratingDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) const {
  std::int64_t x = -1, y = -1;
  const bool hasA = ReadBookmark(a, x), hasB = ReadBookmark(b, y);
  if (!hasA || !hasB) return hasA == hasB ? 0 : (hasA ? 1 : -1);
  return x < y ? -1 : (x == y ? 0 : 1);
}

bool TGeneratingDataSet::GetRecordData(TRecBuffer* Buffer, TField* Field, void* Data) const {
  const std::int64_t r = static_cast<const TGenBuffer*>(Buffer)->Rec;
  const int column = Field->FieldNo() - 1;
  const int plain = static_cast<int>(std::size(Columns));
  const int extra = FCrossValues > 0 ? static_cast<int>(std::size(CrossColumns)) : 0;
  if (r < 0 || column < 0 || column >= plain + extra) return false;
  // Without a target the caller learns just whether the column has a value.
  if (!Data) return true;
  if (column >= plain) {
    // With a row size of 10 and 5 values, record 23 gets ROWNO 3 and CROSSV 4.
    const std::int64_t v = column == plain ? r / FRowSize + 1 : r % FCrossValues + 1;
    *static_cast<std::int32_t*>(Data) = static_cast<std::int32_t>(v);
    return true;
  }
  auto text = [Data]() -> std::string& { return *static_cast<std::string*>(Data); };
  switch (column) {
    // Of 1,000,000 records, record 250,000 gets region 13 and city 1251. As 5,000 is a multiple of
    // 50, a city never spans two regions.
    case cReg: Compose(text(), "Регион ", GroupOf(r, FRecords, 50) + 1, 2); break;
    case cCity: Compose(text(), "Город ", GroupOf(r, FRecords, 5000) + 1, 4); break;
    case cName: {
      std::string& t = text();
      Compose(t, Goods[r % 10], r % 997 + 1, 1);
      // The insert position is counted in bytes, which strlen gives for the Cyrillic name: record
      // 3 becomes "Полка №4".
      t.insert(std::strlen(Goods[r % 10]), " №");
      break;
    }
    case cN: *static_cast<std::int32_t*>(Data) = static_cast<std::int32_t>(r + 1); break;
    case cPrice: *static_cast<double*>(Data) = static_cast<double>(r % 100000) / 100.0 + 1.0; break;
    case cQty: *static_cast<std::int32_t*>(Data) = static_cast<std::int32_t>(r % 12 + 1); break;
    // 7919 shares no factor with 90000, so codes run from 10000 to 99999 without repeating within
    // 90,000 consecutive records.
    case cCode: *static_cast<std::int32_t*>(Data) = static_cast<std::int32_t>((r * 7919) % 90000 + 10000); break;
    case cDay: *static_cast<double*>(Data) = 44927.0 + static_cast<double>(r % 365); break;  // 01.01.2023 on
    case cRate: *static_cast<double*>(Data) = static_cast<double>(r % 200) / 10.0; break;
    case cNote: text().assign(Notes[r % 5]); break;
    default: return false;
  }
  return true;
}

TDataSet* TGeneratingFactory::CreateDataSet(std::int32_t, TComponent* Owner) { return New<TGeneratingDataSet>(Owner); }

void DefineGeneratingClasses() {
  static bool defined = false;
  if (defined) return;
  defined = true;
  DefineClass<TGeneratingDataSet>().Implements<IQueryControl>();
  DefineClass<TGeneratingFactory>().Implements<IrDataSets>();
}

}  // namespace qor::bench

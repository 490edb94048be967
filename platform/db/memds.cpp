// The in-memory dataset: compact record blocks, a sequenced cursor, client-side index and filter.
#include "platform/db/memds.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define QOR_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define QOR_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
// Without the sanitizer both macros still evaluate their arguments and drop the results, so the
// arena code needs no conditionals of its own and a size passed only for poisoning still counts as
// used.
#define QOR_POISON(p, n) ((void)(p), (void)(n))
#define QOR_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

#include "platform/db/params.h"
#include "platform/rtl/format.h"
#include "platform/rtl/ustrings.h"

namespace qor {

// A record block: [id u32][null flags][fixed values][texts]. A text's fixed slot holds the offset
// of its bytes inside the block and their length. Positions are kept beside, by id, so that
// renumbering after a sort touches a small array instead of every block.
namespace {
// The id fills the first four bytes, so the null flags begin at byte 4 and the first value follows
// the last flag byte.
constexpr std::uint32_t HeaderSize = 4;

// The id is copied out rather than read through a cast pointer, so the code depends on neither
// alignment nor aliasing rules. The block must still be alive: sequences call this on the pointers
// they hold, also while removing a record.
std::uint32_t RowId(const char* row) {
  std::uint32_t id;
  std::memcpy(&id, row, 4);
  return id;
}

// Slots follow one another without padding, so an 8-byte value may sit at an odd offset. That is
// why values go in and out of blocks by memcpy and not through typed pointers.
std::uint32_t SlotSize(TNativeKind k) {
  switch (k) {
    case TNativeKind::I32: return 4;
    case TNativeKind::Bool: return 1;
    default: return 8;  // I64, Cur, Dbl, and the offset/length pair of a text
  }
}
}  // namespace

// The shape shared by the stored blocks and the fixed part of an edit copy. With three fields I32,
// Str and Bool the flags take one byte, the slots start at 5, 9 and 17, and FixedSize is 18; text
// bytes start there. A slot's index is its field definition's index, which is also the field's
// FieldNo minus one.
struct TMemDataSet::TLayout {
  struct TSlot {
    TNativeKind Kind;
    TFieldType Type;
    std::uint32_t Offset;
    // Edit.Vars, FLoadVars and TextOffsets are all indexed by this number, so the three must keep
    // the order in which InternalOpen meets the text fields.
    int VarIndex;  // texts: the index among the texts, -1 else
  };
  std::vector<TSlot> Slots;
  std::uint32_t FixedSize = 0;  // header, null flags and fixed values
  // For bulk loads: a record's fixed part with every value Null, each text's slot offset by text
  // index, the AutoInc slots.
  std::vector<char> Blank;
  std::vector<std::uint32_t> TextOffsets;
  std::vector<std::uint32_t> AutoIncs;
  int VarCount = 0;

  // One bit per slot, lowest bit first: slot 10 is bit 2 of byte 5 (4 + 10 / 8). The slot is not
  // checked here, so callers compare it with Slots.size() first.
  bool IsNull(const char* base, std::size_t slot) const {
    return (static_cast<unsigned char>(base[HeaderSize + slot / 8]) >> (slot % 8)) & 1u;
  }
  // Changes the flag alone and leaves the value bytes as they are. Code that makes a field Null
  // also zeroes the slot or empties the text where stale bytes would matter.
  static void SetNull(char* base, std::size_t slot, bool null) {
    auto& b = reinterpret_cast<unsigned char&>(base[HeaderSize + slot / 8]);
    if (null)
      b = static_cast<unsigned char>(b | (1u << (slot % 8)));
    else
      b = static_cast<unsigned char>(b & ~(1u << (slot % 8)));
  }
  // The view points into the block and dies with it. A Null text can be asked for too: PackRow
  // writes an offset and a zero length for it, which lets the size sums skip the null test.
  std::string_view Text(const char* row, const TSlot& s) const {
    std::uint32_t off, len;
    std::memcpy(&off, row + s.Offset, 4);
    std::memcpy(&len, row + s.Offset + 4, 4);
    return {row + off, len};
  }
};

// The editable copy of a record: the same fixed part, texts in strings (kept between edits so
// their capacity is reused).
struct TMemDataSet::TEditRow {
  // After InternalEdit the text slots in here still hold the offsets of the block they were copied
  // from. While Editing is set texts are read from Vars, and PackRow writes fresh offsets on
  // posting.
  std::vector<char> Fixed;
  std::vector<std::string> Vars;
  // Indexed by slot. It decides which server texts a post forgets and which ones GetServerText
  // stops returning while the edit is open.
  std::vector<bool> Touched;  // slots set since the edit began
};

// What the base dataset holds as a record buffer. It refers to a stored block without owning it,
// so a block may be freed only when no buffer will read it again; the edit copy belongs to the
// buffer itself.
struct TMemDataSet::TMemBuffer : TRecBuffer {
  char* Row = nullptr;  // the record shown; for an inserted one, the record it goes before
  // Chooses where RecordBase reads from: the edit copy when set, the stored block otherwise.
  // SetRecordData refuses to write while it is false.
  bool Editing = false;
  TEditRow Edit;
};

namespace {

// Texts fall to the default branch and leave dst untouched, because their slot holds an offset and
// a length; callers handle them before coming here.
void ReadNative(TNativeKind kind, const char* src, void* dst) {
  switch (kind) {
    case TNativeKind::I32: std::memcpy(dst, src, 4); break;
    case TNativeKind::Bool: *static_cast<bool*>(dst) = *src != 0; break;
    case TNativeKind::I64:
    case TNativeKind::Cur:
    case TNativeKind::Dbl: std::memcpy(dst, src, 8); break;
    default: break;
  }
}

// The mirror of ReadNative. A Bool is stored as exactly 0 or 1, so CompareRows can compare the raw
// bytes.
void WriteNative(TNativeKind kind, char* dst, const void* src) {
  switch (kind) {
    case TNativeKind::I32: std::memcpy(dst, src, 4); break;
    case TNativeKind::Bool: *dst = *static_cast<const bool*>(src) ? 1 : 0; break;
    case TNativeKind::I64:
    case TNativeKind::Cur:
    case TNativeKind::Dbl: std::memcpy(dst, src, 8); break;
    default: break;
  }
}

template <class T>
int Cmp(T a, T b) {
  // With NaN both tests are false and the answer would be 0, equal to any number. Doubles
  // therefore go through CmpDouble, which settles NaN first.
  return a < b ? -1 : (b < a ? 1 : 0);
}

// NaN after +Inf and equal to itself, as PostgreSQL orders float8; the sort keys agree.
int CmpDouble(double a, double b) {
  const bool na = std::isnan(a), nb = std::isnan(b);
  if (na || nb) return na == nb ? 0 : (na ? 1 : -1);
  return Cmp(a, b);
}

}  // namespace


// ---- the chunked record sequence ----------------------------------------------------------------

namespace {
// Chunks are filled to half of their limit, so about 256 records can be inserted into a full one
// before it has to split. Assign relies on this exact fill when it computes a record's chunk by
// division.
constexpr std::size_t ChunkFill = 256;  // what appending fills a chunk to
constexpr std::size_t ChunkMax = 512;   // a chunk that grows past this splits in two
}  // namespace

// The table is indexed by record id and holds a chunk serial, which stays the same while the chunk
// moves in the order. Growing by at least half keeps a run of rising ids cheap: with 1000 entries,
// id 1000 makes it 1500. Entries not yet used read as NoChunk.
void TRowSequence::SetChunkOf(const char* row, std::uint32_t serial) {
  const std::uint32_t id = RowId(row);
  if (FChunkOf.size() <= id) FChunkOf.resize(std::max<std::size_t>(std::size_t(id) + 1, FChunkOf.size() * 3 / 2), NoChunk);
  FChunkOf[id] = serial;
}

// The answer may be NoChunk or the serial of a dropped chunk, so callers test it against FPool
// before using it. The first call may fill the whole table.
std::uint32_t TRowSequence::ChunkOf(const char* row) const {
  EnsureChunkOf();
  const std::uint32_t id = RowId(row);
  return id < FChunkOf.size() ? FChunkOf[id] : NoChunk;
}

// One walk over all chunks fills the table; from then on push_back, Insert, Split and EraseRow
// keep it up to date. It writes from a const method, as the hint and the window of Find do, so a
// const question to a sequence is not free of writes.
void TRowSequence::EnsureChunkOf() const {
  if (FChunkOfValid) return;
  FChunkOfValid = true;
  auto* self = const_cast<TRowSequence*>(this);
  for (std::uint32_t serial : FChunkOrder)
    for (TRow r : FPool[serial]->Items) self->SetChunkOf(r, serial);
}

// Needed after a chunk enters or leaves FChunkOrder: Position and Before go from a chunk to its
// place through Ord, without a search.
void TRowSequence::Renumber(std::size_t fromOrd) noexcept {
  for (std::size_t o = fromOrd; o < FChunkOrder.size(); ++o) ChunkAt(o).Ord = std::uint32_t(o);
}

void TRowSequence::Shift(std::size_t fromOrd, bool grow) noexcept {
  // The rest of fromOrd's block, then the later blocks.
  FWinCount = 0;
  const std::size_t n = FStart.size();
  if (fromOrd >= n) return;
  const std::size_t block = fromOrd >> BlockBits;
  const std::size_t blockEnd = std::min(n, (block + 1) << BlockBits);
  const std::uint32_t d = grow ? 1u : std::uint32_t(-1);
  for (std::size_t o = fromOrd; o < blockEnd; ++o) FStart[o] += d;
  for (std::size_t b = block + 1; b < FBlockStart.size(); ++b) FBlockStart[b] += grow ? 1 : std::size_t(-1);
}

// Starts are stored in two levels, a full position per block of chunks and a 32-bit offset from it
// per chunk. This flattens them to plain positions, so that one can be inserted or erased before
// SetStarts rebuilds both levels.
std::vector<std::size_t> TRowSequence::Starts() const {
  std::vector<std::size_t> out(FStart.size());
  for (std::size_t o = 0; o < out.size(); ++o) out[o] = StartOf(o);
  return out;
}

void TRowSequence::SetStarts(const std::vector<std::size_t>& starts) {
  FStart.resize(starts.size());
  // The chunk count divided by the block size, rounded up, so a partly filled last block has its
  // entry as well.
  FBlockStart.resize((starts.size() + (std::size_t(1) << BlockBits) - 1) >> BlockBits);
  for (std::size_t o = 0; o < starts.size(); ++o) {
    // A block's first chunk gives the block its start, and this must be stored before the offsets
    // of that block are computed from it.
    if ((o & ((std::size_t(1) << BlockBits) - 1)) == 0) FBlockStart[o >> BlockBits] = starts[o];
    FStart[o] = std::uint32_t(starts[o] - FBlockStart[o >> BlockBits]);
  }
}

// Finds the chunk that holds position k, which must be below the size. The chunk used last and the
// one after it are tried first, so a forward walk seldom searches. Otherwise one binary search
// picks the block and a second the chunk inside it.
std::uint32_t TRowSequence::OrdOf(std::size_t k) const {
  std::uint32_t h = FHint;
  if (h < FChunkOrder.size() && k >= StartOf(h) && k - StartOf(h) < ChunkAt(h).Items.size()) return h;
  // The next chunk first: the cursor walks forward.
  if (h + 1 < FChunkOrder.size() && k >= StartOf(h + 1) && k - StartOf(h + 1) < ChunkAt(h + 1).Items.size())
    return FHint = h + 1;
  const std::size_t b = std::size_t(std::upper_bound(FBlockStart.begin(), FBlockStart.end(), k) - FBlockStart.begin() - 1);
  const auto first = FStart.begin() + std::ptrdiff_t(b << BlockBits);
  const auto last = FStart.begin() + std::ptrdiff_t(std::min(FStart.size(), (b + 1) << BlockBits));
  // upper_bound gives the first start beyond k, so the chunk before it holds k: with starts 0, 256
  // and 512, position 300 stops at the third and the answer is the second.
  const auto it = std::upper_bound(first, last, std::uint32_t(k - FBlockStart[b]));
  return FHint = std::uint32_t(it - FStart.begin() - 1);
}

// Besides answering, it leaves the chunk found as a window, a raw pointer to its items with their
// start and count. A change that can move items or starts must set FWinCount to 0, or later reads
// would go through a stale pointer.
TRowSequence::TRow TRowSequence::Find(std::size_t k) const {
  const std::uint32_t o = OrdOf(k);
  const TChunk& c = ChunkAt(o);
  FWinItems = c.Items.data();
  FWinStart = StartOf(o);
  FWinCount = c.Items.size();
  return FWinItems[k - FWinStart];
}

// Gives -1 for null and for a record that is not in this sequence. The table leads straight to the
// chunk, and at most a few hundred pointers are scanned there. The match is by pointer, so a block
// that was replaced is no longer found although its id is.
int TRowSequence::Position(const char* row) const {
  if (!row) return -1;
  const std::uint32_t serial = ChunkOf(row);
  if (serial >= FPool.size() || !FPool[serial]) return -1;
  const TChunk& c = *FPool[serial];
  const auto it = std::find(c.Items.begin(), c.Items.end(), row);
  if (it == c.Items.end()) return -1;
  return int(StartOf(c.Ord) + std::size_t(it - c.Items.begin()));
}

// Adds an empty chunk at place ord whose first record will have position start. The caller must
// put records in and then call SetFirst, since the first-record entries made here are blank.
// Chunks sit behind their own pointers, so references to other chunks survive the growth of FPool.
std::uint32_t TRowSequence::NewChunk(std::size_t ord, std::size_t start) {
  FWinCount = 0;
  std::uint32_t serial;
  if (!FFreeSerials.empty()) {
    serial = FFreeSerials.back();
    FFreeSerials.pop_back();
    FPool[serial] = std::make_unique<TChunk>();
  } else {
    serial = std::uint32_t(FPool.size());
    FPool.push_back(std::make_unique<TChunk>());
  }
  FChunkOrder.insert(FChunkOrder.begin() + std::ptrdiff_t(ord), serial);
  if (ord == FStart.size()) {
    // At the end (loads): no start moves.
    if ((ord & ((std::size_t(1) << BlockBits) - 1)) == 0) FBlockStart.push_back(start);
    FStart.push_back(std::uint32_t(start - FBlockStart[ord >> BlockBits]));
  } else {
    // A chunk in the middle moves the places of all later chunks, and with them the block each
    // belongs to, so both levels of starts are rebuilt.
    std::vector<std::size_t> starts = Starts();
    starts.insert(starts.begin() + std::ptrdiff_t(ord), start);
    SetStarts(starts);
  }
  FFirst.insert(FFirst.begin() + std::ptrdiff_t(ord), nullptr);  // set by the caller
  FFirstKey.insert(FFirstKey.begin() + std::ptrdiff_t(ord), TSortKey{});
  Renumber(ord);
  return serial;
}

// Meant for a chunk that has been emptied. Its serial can be handed out again at once, because
// EraseRow has already set the table entry of each removed record to NoChunk and no note still
// leads to it.
void TRowSequence::DropChunk(std::size_t ord) {
  FWinCount = 0;
  const std::uint32_t serial = FChunkOrder[ord];
  FPool[serial].reset();
  FFreeSerials.push_back(serial);
  FChunkOrder.erase(FChunkOrder.begin() + std::ptrdiff_t(ord));
  std::vector<std::size_t> starts = Starts();
  starts.erase(starts.begin() + std::ptrdiff_t(ord));
  SetStarts(starts);
  FFirst.erase(FFirst.begin() + std::ptrdiff_t(ord));
  FFirstKey.erase(FFirstKey.begin() + std::ptrdiff_t(ord));
  Renumber(ord);
  FHint = 0;
}

// Each chunk's first record and key are kept outside it in FFirst and FFirstKey. Whatever changes
// the front of a chunk must refresh them, here or as Replace does. The chunk must not be empty.
void TRowSequence::SetFirst(std::size_t ord) {
  const TChunk& c = ChunkAt(ord);
  FFirst[ord] = c.Items.front();
  if (FKeyed) FFirstKey[ord] = c.Keys.front();
}

// Moves the upper half into a new chunk placed right after this one: 513 records become 256 and
// 257. No position changes, so the later starts stay valid as they are. The moved records get new
// notes; the lower half keeps its serial.
void TRowSequence::Split(std::size_t ord) {
  EnsureChunkOf();
  const std::size_t half = ChunkAt(ord).Items.size() / 2;
  const std::uint32_t serial = NewChunk(ord + 1, StartOf(ord) + half);
  TChunk& from = ChunkAt(ord);
  TChunk& to = *FPool[serial];
  to.Items.reserve(ChunkFill);
  to.Items.assign(from.Items.begin() + std::ptrdiff_t(half), from.Items.end());
  from.Items.resize(half);
  if (FKeyed) {
    to.Keys.reserve(ChunkFill);
    to.Keys.assign(from.Keys.begin() + std::ptrdiff_t(half), from.Keys.end());
    from.Keys.resize(half);
  }
  SetFirst(ord + 1);
  for (TRow r : to.Items) SetChunkOf(r, serial);
}

void TRowSequence::push_back(TRow row, const TSortKey* key) {
  // Every changing method raises the stamp. FindTextRow compares it to learn whether what it
  // remembers about the view's order still holds.
  ++FStamp;
  FWinCount = 0;
  // A bulk load notes no chunk per record while the notes are not made yet: the first question
  // that needs them (an edit, a position) makes them all at once.
  if (FChunkOrder.empty() || ChunkAt(FChunkOrder.size() - 1).Items.size() >= ChunkFill) {
    // The new chunk begins where the records so far end, which is the current size. A last chunk
    // that insertions have grown past the fill size also counts as full here.
    NewChunk(FChunkOrder.size(), FSize);
    ChunkAt(FChunkOrder.size() - 1).Items.reserve(ChunkFill);
    if (FKeyed) ChunkAt(FChunkOrder.size() - 1).Keys.reserve(ChunkFill);
  }
  const std::size_t last = FChunkOrder.size() - 1;
  ChunkAt(last).Items.push_back(row);
  // In a keyed sequence the key is dereferenced without a test, so the caller must pass one;
  // without keys the argument may be null.
  if (FKeyed) ChunkAt(last).Keys.push_back(*key);
  if (ChunkAt(last).Items.size() == 1) SetFirst(last);
  if (FChunkOfValid) SetChunkOf(row, FChunkOrder[last]);
  ++FSize;
}

// The record goes before the one now at pos; a pos at or past the end appends. At a chunk boundary
// it enters the later chunk: with starts 0 and 256, pos 256 becomes index 0 of the second chunk,
// whose first record is then refreshed.
void TRowSequence::Insert(std::size_t pos, TRow row, const TSortKey* key) {
  ++FStamp;
  if (pos >= FSize) return push_back(row, key);
  EnsureChunkOf();
  const std::uint32_t o = OrdOf(pos);
  TChunk& c = ChunkAt(o);
  const std::size_t at = pos - StartOf(o);
  c.Items.insert(c.Items.begin() + std::ptrdiff_t(at), row);
  if (FKeyed) c.Keys.insert(c.Keys.begin() + std::ptrdiff_t(at), *key);
  if (at == 0) SetFirst(o);
  SetChunkOf(row, FChunkOrder[o]);
  ++FSize;
  // The later starts move before a possible split. Split computes the new chunk's start from the
  // already grown chunk, so shifting after it would count the new record twice.
  Shift(std::size_t(o) + 1, true);
  if (c.Items.size() > ChunkMax) Split(o);
}

// False means that the record was not here and the contents are unchanged. The record's block must
// still be readable, since its id is taken from it, so blocks are freed after they leave the
// sequences.
bool TRowSequence::EraseRow(TRow row) {
  ++FStamp;
  const std::uint32_t serial = ChunkOf(row);
  if (serial >= FPool.size() || !FPool[serial]) return false;
  TChunk& c = *FPool[serial];
  const auto it = std::find(c.Items.begin(), c.Items.end(), row);
  if (it == c.Items.end()) return false;
  const bool first = it == c.Items.begin();
  // The key's index is worked out from the iterator, so the key goes first: erasing the item would
  // invalidate the iterator.
  if (FKeyed) c.Keys.erase(c.Keys.begin() + (it - c.Items.begin()));
  c.Items.erase(it);
  if (first && !c.Items.empty()) SetFirst(c.Ord);
  FChunkOf[RowId(row)] = NoChunk;
  --FSize;
  Shift(std::size_t(c.Ord) + 1, false);
  if (c.Items.empty()) DropChunk(c.Ord);
  return true;
}

// Compares by chunk order when the chunks differ and otherwise by which of the two a scan meets
// first. It gives false when either record has no chunk here. InsertOrdered asks this of the
// arrival order to break ties.
bool TRowSequence::Before(const char* a, const char* b) const {
  const std::uint32_t sa = ChunkOf(a), sb = ChunkOf(b);
  if (sa >= FPool.size() || sb >= FPool.size() || !FPool[sa] || !FPool[sb]) return false;
  if (sa != sb) return FPool[sa]->Ord < FPool[sb]->Ord;
  for (TRow r : FPool[sa]->Items) {
    if (r == a) return true;
    if (r == b) return false;
  }
  return false;
}

// Swaps the pointer and leaves the position, the key and the chunk note alone. The new block must
// therefore carry the old one's id, as InternalPost arranges, and in a keyed sequence its key
// would have to be the same.
void TRowSequence::Replace(TRow old, TRow now) {
  ++FStamp;
  const std::uint32_t serial = ChunkOf(old);
  if (serial >= FPool.size() || !FPool[serial]) return;
  auto& items = FPool[serial]->Items;
  const auto it = std::find(items.begin(), items.end(), old);
  if (it == items.end()) return;
  *it = now;
  if (it == items.begin()) FFirst[FPool[serial]->Ord] = now;
}

void TRowSequence::Assign(const std::vector<TRow>& rows, const std::vector<std::uint32_t>* ids,
                          const std::vector<TSortKey>* keys) {
  ++FStamp;
  // Full chunks in one go; the chunk of each record is noted when first asked for (a sorted
  // order's records come in no order of their ids).
  clear();
  // Set after clear(), which resets it. Zero keys for zero rows also count as keyed, and FreeRows
  // uses that to keep an emptied index order ready for keyed insertions.
  FKeyed = keys && keys->size() == rows.size();
  for (std::size_t at = 0; at < rows.size(); at += ChunkFill) {
    const std::size_t n = std::min(ChunkFill, rows.size() - at);
    NewChunk(FChunkOrder.size(), at);
    TChunk& c = ChunkAt(FChunkOrder.size() - 1);
    c.Items.reserve(ChunkFill);
    c.Items.assign(rows.begin() + std::ptrdiff_t(at), rows.begin() + std::ptrdiff_t(at + n));
    if (FKeyed) {
      c.Keys.reserve(ChunkFill);
      c.Keys.assign(keys->begin() + std::ptrdiff_t(at), keys->begin() + std::ptrdiff_t(at + n));
    }
    SetFirst(FChunkOrder.size() - 1);
  }
  FSize = rows.size();
  // An empty sequence has nothing to note, so its table is complete as it stands; otherwise the
  // table waits for the first question or for the ids below.
  FChunkOfValid = FSize == 0;
  if (ids && ids->size() == rows.size() && FSize > 0) {
    // The ids given beside spare reading every record's block.
    std::uint32_t top = 0;
    for (std::uint32_t id : *ids) top = std::max(top, id);
    FChunkOf.assign(std::size_t(top) + 1, NoChunk);
    // Chunks were filled to exactly 256, so the record at i = 300 is in the chunk of order 1.
    for (std::size_t i = 0; i < FSize; ++i) FChunkOf[(*ids)[i]] = FChunkOrder[i / ChunkFill];
    FChunkOfValid = true;
  }
}

// Forgets the pointers without touching the blocks, which may already be gone, as in FreeRows. The
// stamp goes on rising instead of restarting, so an older remembered stamp cannot match the new
// contents.
void TRowSequence::clear() noexcept {
  ++FStamp;
  FPool.clear();
  FFreeSerials.clear();
  FChunkOrder.clear();
  FChunkOf.clear();
  FChunkOf.shrink_to_fit();
  FStart.clear();
  FBlockStart.clear();
  FFirst.clear();
  FFirstKey.clear();
  FKeyed = false;
  FHint = 0;
  FWinCount = 0;
  FSize = 0;
  FChunkOfValid = false;
}

// Counts what the sequence itself has reserved, by capacity and not by use. The record blocks are
// added separately in DataBytes.
std::size_t TRowSequence::Bytes() const noexcept {
  std::size_t total = FChunkOf.capacity() * sizeof(std::uint32_t) + FChunkOrder.capacity() * sizeof(std::uint32_t) +
                      FStart.capacity() * sizeof(std::uint32_t) + FBlockStart.capacity() * sizeof(std::size_t) + FPool.capacity() * sizeof(void*) +
                      FFirst.capacity() * sizeof(TRow) + FFirstKey.capacity() * sizeof(TSortKey);
  for (const auto& c : FPool)
    if (c) total += sizeof(TChunk) + c->Items.capacity() * sizeof(TRow) + c->Keys.capacity() * sizeof(TSortKey);
  return total;
}

// ---- record blocks ------------------------------------------------------------------------------

namespace {
constexpr std::size_t SlabSize = 256 * 1024;
// Rounds up to a multiple of eight: 13 becomes 16, and 16 stays 16.
std::size_t RoundUp8(std::size_t n) { return (n + 7) & ~std::size_t(7); }
}  // namespace

// Blocks are cut one after another from a 256 KB slab; when one does not fit, a new slab is
// started and the tail of the old one stays unused. Requests above 64 KB get a slab of their own,
// which keeps that tail below a quarter of a slab. A zero size still takes eight bytes, so two
// blocks never share an address.
char* TRowArena::Alloc(std::size_t n) {
  const std::size_t need = RoundUp8(std::max<std::size_t>(n, 1));
  if (need > SlabSize / 4) {
    // A large block has a slab of its own.
    char* base = new char[need];
    FSlabs.emplace(base, TSlab{base, need, need, 1});
    return base;
  }
  if (!FCurrent || FCurrent->Used + need > FCurrent->Size) {
    char* base = new char[SlabSize];
    QOR_POISON(base, SlabSize);
    FCurrent = &FSlabs.emplace(base, TSlab{base, SlabSize, 0, 0}).first->second;
  }
  char* p = FCurrent->Base + FCurrent->Used;
  FCurrent->Used += need;
  ++FCurrent->Live;
  // Only the n bytes asked for become readable, so under the sanitizer a read into the rounding
  // bytes is reported too.
  QOR_UNPOISON(p, n);
  return p;
}

// Space is not reused block by block: a slab goes back as a whole when its last live block is
// freed. The size n serves the poisoning alone and must be the one given to Alloc.
void TRowArena::Free(char* p, std::size_t n) noexcept {
  if (!p) return;
  // Slabs are keyed by their base address, so the owner is the last one whose base is not above p,
  // the entry just before upper_bound.
  auto it = FSlabs.upper_bound(p);
  if (it == FSlabs.begin()) return;
  --it;
  TSlab& slab = it->second;
  // Freed blocks stay unreadable until their slab goes, so a stale record pointer fails loudly.
  QOR_POISON(p, n);
  (void)n;
  if (--slab.Live > 0) return;
  if (&slab == FCurrent) {
    slab.Used = 0;  // the slab being cut starts over
    return;
  }
  // The marks are removed before the memory is returned, so that no poison set here outlives the
  // slab.
  QOR_UNPOISON(slab.Base, slab.Size);
  delete[] slab.Base;
  FSlabs.erase(it);
}

// Every pointer handed out becomes invalid at once. The caller must drop its record pointers as
// well, as FreeRows does with the sequences and the id table.
void TRowArena::Clear() noexcept {
  for (auto& [base, slab] : FSlabs) {
    QOR_UNPOISON(slab.Base, slab.Size);
    delete[] slab.Base;
  }
  FSlabs.clear();
  FCurrent = nullptr;
}

// Adds up the same parts as PackRow, so it gives the size the block was allocated with. It reads
// the block and has to run before the block is freed.
std::size_t TMemDataSet::BlockSize(const char* row) const noexcept {
  std::size_t n = FLayout->FixedSize;
  for (const auto& s : FLayout->Slots)
    if (s.VarIndex >= 0) n += FLayout->Text(row, s).size();
  return n;
}

// ---------------------------------------------------------------------------------------------
TMemDataSet::TMemDataSet(TComponent* AOwner) : TDataSet(AOwner), FParams(New<TParams>(this)) {}

TMemDataSet::~TMemDataSet() {
  FreeRows();
  if (FParams) {
    // An exception leaving a destructor would end the program, so one raised while the parameters
    // are freed stops here.
    try {
      FreeAndNil(FParams);
    } catch (...) {
    }
  }
}

// The structure may come from field definitions or from fields made beforehand; for the latter
// InternalInitFieldDefs derives the definitions during the open.
void TMemDataSet::CreateDataSet() {
  CheckInactive();
  if (FieldDefs()->Count() == 0 && FieldCount() == 0) DatabaseError("No fields defined", this);
  Open();
}

// Drops all records but keeps the shape and the index. FNextId and FAutoIncValue are not reset:
// ids go on rising, so a bookmark taken earlier does not match a record loaded later, and
// automatic numbers continue.
void TMemDataSet::FreeRows() {
  FArena.Clear();
  FRows.clear();
  FOrder.clear();
  if (!FIndex.empty()) {
    // An emptied index order stays keyed: records posted into it are placed by their keys.
    const std::vector<TSortKey> none;
    FOrder.Assign({}, nullptr, &none);
  }
  FView.clear();
  FById.clear();
  FById.shrink_to_fit();
  FByIdBuilt = false;
  FServerTexts.clear();
  FTextHeads.reset();
}

// The sum of the sequences' memory and the blocks' exact sizes; rounding and unused slab tails are
// not counted. A closed dataset has no layout and no blocks to measure.
std::size_t TMemDataSet::DataBytes() const noexcept {
  std::size_t total = FRows.Bytes() + FOrder.Bytes() + FView.Bytes() + FById.capacity() * sizeof(char*);
  if (!FLayout) return total;
  FRows.ForEach([&](const char* r) {
    total += FLayout->FixedSize;
    for (std::size_t i = 0; i < FLayout->Slots.size(); ++i)
      if (FLayout->Slots[i].VarIndex >= 0) total += FLayout->Text(r, FLayout->Slots[i]).size();
  });
  return total;
}

TRecBuffer* TMemDataSet::AllocRecordBuffer() { return new TMemBuffer; }

void TMemDataSet::InternalInitFieldDefs() {
  // Existing definitions win. Only when there are none are they made from the fields, and
  // calculated or lookup fields are passed over because they have no slot in a record.
  if (FieldDefs()->Count() > 0) return;
  for (TField* f : Fields()->List()) {
    if (f->FieldKind() != fkData) continue;
    TFieldDef* d = FieldDefs()->Add(f->FieldName(), f->DataType(), f->Size(), f->Required());
    if (auto* ff = Cast<TFloatField>(f)) d->SetPrecision(ff->Precision());
  }
}

// Definitions come first, then the layout, then the fields, then the master values, which need
// bound fields. The layout is built aside and moved into FLayout once the fields are bound, so a
// refused type leaves no half-made shape behind.
void TMemDataSet::InternalOpen() {
  InternalInitFieldDefs();
  // The storage is shaped before any field exists, so a bad type stops the open early.
  auto layout = std::make_unique<TLayout>();
  const int n = FieldDefs()->Count();
  if (n == 0) DatabaseError("No fields defined", this);
  // One flag bit per field, rounded up to whole bytes: eight fields take one byte and the first
  // value starts at 5, nine take two and it starts at 6.
  std::uint32_t offset = HeaderSize + std::uint32_t((n + 7) / 8);
  for (int i = 0; i < n; ++i) {
    TFieldDef* d = FieldDefs()->Items(i);
    const TNativeKind k = NativeKindOf(d->DataType());
    if (k == TNativeKind::None || k == TNativeKind::Var)
      DatabaseError(Format("Field '%s': the in-memory dataset cannot hold type %s", {d->Name(), FieldTypeName(d->DataType())}),
                    this);
    TLayout::TSlot s{k, d->DataType(), offset, k == TNativeKind::Str ? layout->VarCount++ : -1};
    layout->Slots.push_back(s);
    offset += SlotSize(k);
  }
  layout->FixedSize = offset;
  layout->Blank.assign(offset, 0);
  for (int i = 0; i < n; ++i) {
    const auto& s = layout->Slots[std::size_t(i)];
    // Each flag is set, so a load that starts from a copy of Blank needs to clear just the flags
    // of the values it is given.
    TLayout::SetNull(layout->Blank.data(), std::size_t(i), true);
    if (s.VarIndex >= 0) layout->TextOffsets.push_back(s.Offset);
    if (s.Type == ftAutoInc) layout->AutoIncs.push_back(std::uint32_t(i));
  }
  if (DefaultFields()) CreateFields();
  BindFields(true);
  FLayout = std::move(layout);
  FCursor = -1;
  FCursorBetween = false;
  TakeMasterRange();
  // Decided before the index is applied below, because SortRows rebuilds the view when this flag
  // is set.
  FViewActive = ViewWanted();
  FView.clear();
  // Called with the name it already has, so no repositioning happens: the field names are resolved
  // against the new layout, and the still empty order becomes keyed when there is an index.
  SetIndexFieldNames(FIndexFieldNames);
}

void TMemDataSet::InternalClose() {
  // The range holds pointers to fields, so it is dropped before the fields can be destroyed at the
  // end of the close.
  FMasterRange.clear();
  FLoadPending = false;
  FreeRows();
  FLayout.reset();
  FIndex.clear();
  BindFields(false);
  if (DefaultFields()) DestroyFields();
}

// ---- positions and identities -----------------------------------------------------------------

int TMemDataSet::PositionOf(TRow row) const { return View().Position(row); }

// The table by id is built at the first request and then kept by PlaceRow, InternalPost,
// InternalDelete and EndLoadRow. FNextId lies above the ids handed out, so it is a sufficient
// size. Unknown and deleted ids give null.
TMemDataSet::TRow TMemDataSet::RowById(std::uint32_t id) const {
  if (!FByIdBuilt) {
    FById.assign(FNextId, nullptr);
    FRows.ForEach([this](char* r) { FById[RowId(r)] = r; });
    FByIdBuilt = true;
  }
  return id < FById.size() ? FById[id] : nullptr;
}

// ---- cursor -------------------------------------------------------------------------------------

void TMemDataSet::SettleLoad() {
  if (!FLoadPending) return;
  // The flag falls before the sort, so a call that returns here while the filter runs over the
  // records does not start another one.
  FLoadPending = false;
  SortRows();
}

// The cursor is a view position, with -1 before the first record and the size after the last.
// FCursorBetween means it stands just before the record at FCursor, as after an insertion point at
// 3: next then gives 3 without a step, and prior gives 2.
TGetResult TMemDataSet::GetRecord(TRecBuffer* Buffer, TGetMode GetMode, bool) {
  SettleLoad();
  const auto& v = View();
  const int n = int(v.size());
  switch (GetMode) {
    case gmNext:
      if (FCursorBetween)
        FCursorBetween = false;
      else if (FCursor < n)
        ++FCursor;
      if (FCursor >= n) {
        FCursor = n;
        return grEOF;
      }
      break;
    case gmPrior:
      FCursorBetween = false;
      if (FCursor >= 0) --FCursor;
      if (FCursor < 0) {
        FCursor = -1;
        return grBOF;
      }
      break;
    case gmCurrent:
      FCursorBetween = false;
      if (FCursor < 0) return grBOF;
      if (FCursor >= n) return grEOF;
      break;
  }
  auto* mb = static_cast<TMemBuffer*>(Buffer);
  // The buffer gets the block's address and no copy. The calculated fields are computed below,
  // once Row is in place, because they read through it.
  mb->Row = v[std::size_t(FCursor)];
  // A walk in index order reads blocks scattered over the heap: the records a few steps ahead
  // are asked for now, so their memory arrives while this one is read. (In arrival order the
  // blocks follow each other and the processor fetches them ahead by itself.)
  constexpr int Ahead = 6;
  const int next = GetMode == gmPrior ? FCursor - Ahead : FCursor + Ahead;
  if (GetMode != gmCurrent && &v != &FRows && next >= 0 && next < n) {
    const char* r = v[std::size_t(next)];
    __builtin_prefetch(r);
    __builtin_prefetch(r + 64);
    __builtin_prefetch(r + 128);
  }
  mb->Editing = false;
  mb->BookmarkFlag = bfCurrent;
  GetCalcFields(mb);
  return grOK;
}

// Besides stepping before the first record, this is where a finished load is sorted and filtered,
// so the first fetch after an open already sees the final order.
void TMemDataSet::InternalFirst() {
  SettleLoad();
  FCursor = -1;
  FCursorBetween = false;
}

void TMemDataSet::InternalLast() {
  SettleLoad();
  FCursor = int(View().size());
  FCursorBetween = false;
}

void TMemDataSet::InternalSetToRecord(TRecBuffer* Buffer) {
  auto* mb = static_cast<TMemBuffer*>(Buffer);
  const int p = PositionOf(mb->Row);
  // A record that is not in the view, for example one the filter rejects, puts the cursor after
  // the last one. For an inserted buffer Row is the record it goes before, so the cursor stands
  // between that record and its predecessor.
  FCursor = p < 0 ? int(View().size()) : p;
  FCursorBetween = p >= 0 && mb->BookmarkFlag == bfInserted;
}

int TMemDataSet::GetRecordCount() const { return IsCursorOpen() ? int(View().size()) : 0; }

// Counts from 1 within the view. It gives 0 for a closed or empty dataset and -1 for a new record
// or one the view does not hold.
int TMemDataSet::GetRecNo() const {
  if (!Active() || IsEmpty()) return 0;
  auto* mb = static_cast<TMemBuffer*>(ActiveBuffer());
  if (mb->BookmarkFlag != bfCurrent) return -1;
  const int p = PositionOf(mb->Row);
  return p < 0 ? -1 : p + 1;
}

void TMemDataSet::SetRecNo(int Value) {
  CheckBrowseMode();
  const int n = int(View().size());
  if (n == 0) return;
  // Out-of-range numbers go to the nearest end: 0 becomes 1, and 50 of 20 becomes 20. If that is
  // the current number already, no scroll events are raised.
  Value = std::clamp(Value, 1, n);
  if (Value == GetRecNo()) return;
  DoBeforeScroll();
  FCursor = Value - 1;
  FCursorBetween = false;
  Resync(TResyncMode{rmExact, rmCenter});
  DoAfterScroll();
}

// ---- records ------------------------------------------------------------------------------------

void TMemDataSet::InternalInitRecord(TRecBuffer* Buffer) {
  auto* mb = static_cast<TMemBuffer*>(Buffer);
  mb->Edit.Fixed.assign(FLayout->FixedSize, 0);
  for (std::size_t i = 0; i < FLayout->Slots.size(); ++i) TLayout::SetNull(mb->Edit.Fixed.data(), i, true);
  mb->Edit.Vars.resize(std::size_t(FLayout->VarCount));
  // Cleared one by one and not recreated, so the strings keep their capacity for the next record.
  for (std::string& s : mb->Edit.Vars) s.clear();
  mb->Edit.Touched.assign(FLayout->Slots.size(), false);
  mb->Editing = true;
  mb->Row = nullptr;
}

void TMemDataSet::InternalEdit() {
  auto* mb = static_cast<TMemBuffer*>(ActiveBuffer());
  if (!mb || !mb->Row) DatabaseError("No current record", this);
  // The id and the null flags come along with the values. The stored block is not changed by the
  // edit: posting packs a new one, and cancelling has only to leave the copy.
  mb->Edit.Fixed.assign(mb->Row, mb->Row + FLayout->FixedSize);
  mb->Edit.Vars.resize(std::size_t(FLayout->VarCount));
  for (const auto& s : FLayout->Slots)
    if (s.VarIndex >= 0) mb->Edit.Vars[std::size_t(s.VarIndex)].assign(FLayout->Text(mb->Row, s));
  mb->Edit.Touched.assign(FLayout->Slots.size(), false);
  mb->Editing = true;
}

namespace {
// One block of the edit copy's values.
// texts: each text slot's offset and its value.
char* PackRow(TRowArena& arena, const char* fixed, std::uint32_t fixedSize, std::uint32_t id,
              const std::vector<std::pair<std::uint32_t, std::string_view>>& texts) {
  std::size_t total = fixedSize;
  for (const auto& t : texts) total += t.second.size();
  char* row = arena.Alloc(total);
  std::memcpy(row, fixed, fixedSize);
  // The id overwrites whatever the source had there; the fixed part of a newly inserted record
  // carries zeros.
  std::memcpy(row, &id, 4);
  // Texts are laid end to end after the fixed part. With a fixed size of 18 and the texts "ab", ""
  // and "xyz" the offsets are 18, 20 and 20, the lengths 2, 0 and 3, and the block takes 23 bytes.
  std::uint32_t at = fixedSize;
  for (const auto& t : texts) {
    const auto len = std::uint32_t(t.second.size());
    std::memcpy(row + t.first, &at, 4);
    std::memcpy(row + t.first + 4, &len, 4);
    // An empty view may have a null pointer, which memcpy must not be given even for zero bytes.
    if (len) std::memcpy(row + at, t.second.data(), len);
    at += len;
  }
  return row;
}
}  // namespace

// Enters a packed record everywhere it belongs. The arrival order comes first because
// InsertOrdered breaks ties by it, then the index order because the filtered view finds its place
// from it, and the table by id last.
void TMemDataSet::PlaceRow(TRow row, int viewPos) {
  // In arrival order: before the record the view shows at viewPos (at the end past the view).
  const auto& v = View();
  if (&v == &FRows) {
    FRows.Insert(std::size_t(std::max(viewPos, 0)), row);
  } else if (viewPos >= 0 && viewPos < int(v.size())) {
    // The view is sorted or filtered, so its position means nothing in arrival order; the
    // neighbour's own position there is looked up instead.
    const int at = FRows.Position(v[std::size_t(viewPos)]);
    FRows.Insert(at < 0 ? FRows.size() : std::size_t(at), row);
  } else {
    FRows.push_back(row);
  }
  if (!FIndex.empty()) InsertOrdered(row);
  if (FViewActive) {
    if (!FIndex.empty()) {
      if (AcceptRow(row)) InsertIntoIndexedView(row);
    } else if (AcceptRow(row)) {
      // Without an index the filtered view runs in arrival order, so the position given for the
      // view can be used directly, limited to its ends.
      FView.Insert(std::size_t(std::clamp<int>(viewPos, 0, int(FView.size()))), row);
    }
  }
  if (FByIdBuilt) SetRowById(RowId(row), row);
}

void TMemDataSet::InsertIntoIndexedView(TRow row) {
  // Among the accepted records, where the index puts it: after the accepted record that precedes
  // it in the index order.
  const int p = FOrder.Position(row);
  std::size_t at = 0;
  // Walks back through the index order until it meets a record the view holds. If the order is A B
  // C X and only A was accepted, X passes C and B and goes right after A. With no accepted
  // predecessor it goes first. A narrow filter makes this walk long.
  for (int k = p - 1; k >= 0; --k) {
    const int q = FView.Position(FOrder[std::size_t(k)]);
    if (q >= 0) {
      at = std::size_t(q) + 1;
      break;
    }
  }
  FView.Insert(at, row);
}

std::size_t TMemDataSet::InsertOrdered(TRow row) {
  // Among equal keys the order of arrival decides, as a fresh sort would have it: one search by
  // the packed keys beside the order (the records are read only for two long keys that share
  // their packed part), then by arrival.
  const TSortKey key = SortKeyOf(row);
  const std::size_t at = FOrder.LowerBound([&](TRow other, const TSortKey* k) {
    int c;
    // Different packed keys decide at once, and so do equal ones when they hold the whole key.
    // Equal but cut keys share their first 15 bytes only, so the records themselves are compared.
    if (k && (*k != key || key.Whole()))
      c = *k < key ? -1 : (*k == key ? 0 : 1);
    else
      c = CompareRows(other, row);
    return c < 0 || (c == 0 && FRows.Before(other, row));
  });
  FOrder.Insert(at, row, &key);
  return at;
}

// Packs the edit copy into a new block and puts it in place of the old one, or adds it for an
// insert. Stored blocks are never altered here, which is what lets FindTextRow keep what it has
// read until a stamp changes.
void TMemDataSet::InternalPost() {
  TDataSet::InternalPost();
  auto* mb = static_cast<TMemBuffer*>(ActiveBuffer());
  if (!mb || !mb->Editing) DatabaseError("Dataset not in edit or insert mode", this);
  // The views refer to the strings of the edit copy, so these must not change until PackRow has
  // copied them.
  std::vector<std::pair<std::uint32_t, std::string_view>> texts;
  for (std::size_t i = 0; i < FLayout->Slots.size(); ++i) {
    auto& s = FLayout->Slots[i];
    if (s.VarIndex >= 0) texts.emplace_back(s.Offset, mb->Edit.Vars[std::size_t(s.VarIndex)]);
    if (s.Type == ftAutoInc) {
      char* base = mb->Edit.Fixed.data();
      if (FLayout->IsNull(base, i)) {
        // An empty automatic field takes the next number, and a given one can raise the counter
        // but not lower it: at 7, an empty field gets 8; a given 20 makes the next one 21; a given
        // 3 changes nothing.
        const std::int32_t next = ++FAutoIncValue;
        std::memcpy(base + s.Offset, &next, 4);
        TLayout::SetNull(base, i, false);
      } else {
        std::int32_t v;
        std::memcpy(&v, base + s.Offset, 4);
        FAutoIncValue = std::max(FAutoIncValue, v);
      }
    }
  }
  const bool inserting = State() == dsInsert;
  int oldPos;
  TRow old = nullptr;
  std::uint32_t id;
  if (inserting) {
    id = FNextId++;
    // A new record goes before the one its buffer refers to. At the end of the data, or with no
    // such record, it goes after the last one; so it does when that record has left the view.
    oldPos = mb->BookmarkFlag == bfEOF || !mb->Row ? int(View().size()) : PositionOf(mb->Row);
    if (oldPos < 0) oldPos = int(View().size());
  } else {
    old = mb->Row;
    id = RowId(old);
    oldPos = PositionOf(old);
  }
  TRow row = PackRow(FArena, mb->Edit.Fixed.data(), FLayout->FixedSize, id, texts);
  if (inserting) {
    PlaceRow(row, oldPos);
  } else {
    // The record keeps its identity and its place in arrival order; only the block changes.
    FRows.Replace(old, row);
    if (!FIndex.empty()) {
      // The old block leaves the order before the new one is searched a place, since the edit may
      // have changed the index fields. FRows already holds the new block by now, so ties are
      // broken by the place in arrival order it inherited.
      FOrder.EraseRow(old);
      InsertOrdered(row);
    }
    if (FViewActive) {
      if (!FIndex.empty()) {
        FView.EraseRow(old);
        if (AcceptRow(row)) InsertIntoIndexedView(row);
      } else if (FView.Position(old) >= 0) {
        if (AcceptRow(row))
          FView.Replace(old, row);
        else
          FView.EraseRow(old);
      }
    }
    if (FByIdBuilt) SetRowById(id, row);
    // Last among the uses of the old block: removing it from the orders reads its id, so it may go
    // only when nothing refers to it any more.
    FreeBlock(old);
    ForgetServerTexts(id, &mb->Edit.Touched);
  }
  mb->Editing = false;
  mb->Row = row;
  mb->BookmarkFlag = bfCurrent;
  const int p = PositionOf(row);
  // If the filter no longer accepts the posted record, the cursor stays at its old position, where
  // the following record now stands, or at the end.
  FCursor = p >= 0 ? p : std::min(oldPos, int(View().size()));
  FCursorBetween = false;
}

void TMemDataSet::InternalCancel() {
  if (auto* mb = static_cast<TMemBuffer*>(ActiveBuffer())) mb->Editing = false;
}

void TMemDataSet::InternalDelete() {
  auto* mb = static_cast<TMemBuffer*>(ActiveBuffer());
  if (!mb || !mb->Row) DatabaseError("No current record", this);
  TRow row = mb->Row;
  // Taken before the record is removed. Afterwards the same number belongs to the record that
  // followed it, so the cursor moves on to the next one without a step.
  const int p = PositionOf(row);
  FRows.EraseRow(row);
  if (!FIndex.empty()) FOrder.EraseRow(row);
  if (FViewActive) FView.EraseRow(row);
  if (FByIdBuilt) SetRowById(RowId(row), nullptr);
  // The texts are found by the record's id, so they are forgotten while the block can still be
  // read.
  ForgetServerTexts(RowId(row), nullptr);
  FreeBlock(row);
  mb->Row = nullptr;
  FCursor = p < 0 ? int(View().size()) : p;
  FCursorBetween = false;
}

void TMemDataSet::InternalRefresh() {
  // The records are held here, so there is nothing to fetch; a refresh only runs the filter and
  // the master values over them again.
  if (FViewActive) RebuildView();
}

void TMemDataSet::EmptyDataSet() {
  CheckActive();
  if (State() == dsEdit || State() == dsInsert) Cancel();
  DoBeforeScroll();
  FreeRows();
  FCursor = -1;
  Resync({});
  DoAfterScroll();
}

// Values go to the fields in the order of their definitions. Fewer values than fields leave the
// rest Null, while more raise an error.
void TMemDataSet::AppendRowValues(std::span<const Variant> Values) {
  BeginLoadRow();
  if (Values.size() > FLayout->Slots.size()) DatabaseError("More values than fields", this);
  // The caller's Variants outlive the record's packing: their texts are not copied.
  for (std::size_t i = 0; i < Values.size(); ++i) LoadVariant(int(i), Values[i], true);
  EndLoadRow();
}

// Starts one record of a load; the Load calls fill it and EndLoadRow stores it. A closed dataset
// is created first, and an open edit is settled before the record is begun.
void TMemDataSet::BeginLoadRow() {
  if (!IsCursorOpen()) CreateDataSet();
  if (Active() && State() != dsBrowse) CheckBrowseMode();
  // Every value Null until it is given.
  FLoadFixed.assign(FLayout->Blank.begin(), FLayout->Blank.end());
  // These are views only: a text given without conversion must stay alive in the caller until
  // EndLoadRow packs it.
  FLoadVars.assign(std::size_t(FLayout->VarCount), std::string_view());
  // Holds the texts that had to be converted. It reaches its full size here, before any view is
  // taken, because growing it later could move strings that the views refer to.
  if (FLoadTmp.size() < std::size_t(FLayout->VarCount)) FLoadTmp.resize(std::size_t(FLayout->VarCount));
}

void TMemDataSet::CheckLoadIndex(int Index) {
  if (Index < 0 || std::size_t(Index) >= FLayout->Slots.size()) DatabaseError("More values than fields", this);
}

// The quick path for a value that already has the slot's own form: its bytes are copied as they
// are. False means another kind and an untouched slot, and the caller then converts through
// LoadVariant. Size must be the slot's size.
bool TMemDataSet::LoadSame(int Index, TNativeKind Kind, const void* Value, std::size_t Size) {
  CheckLoadIndex(Index);
  const auto& s = FLayout->Slots[std::size_t(Index)];
  if (s.Kind != Kind) return false;
  TLayout::SetNull(FLoadFixed.data(), std::size_t(Index), false);
  std::memcpy(FLoadFixed.data() + s.Offset, Value, Size);
  return true;
}

void TMemDataSet::LoadInteger(int Index, std::int32_t Value) {
  if (!LoadSame(Index, TNativeKind::I32, &Value, 4)) return LoadVariant(Index, Variant(Value), false);
  // An explicit number raises the counter, so a later record without one does not draw the same.
  // LoadVariant does this itself on the conversion path.
  if (FLayout->Slots[std::size_t(Index)].Type == ftAutoInc) FAutoIncValue = std::max(FAutoIncValue, Value);
}

void TMemDataSet::LoadLargeint(int Index, std::int64_t Value) {
  if (!LoadSame(Index, TNativeKind::I64, &Value, 8)) LoadVariant(Index, Variant(Value), false);
}

void TMemDataSet::LoadFloat(int Index, double Value) {
  if (!LoadSame(Index, TNativeKind::Dbl, &Value, 8)) LoadVariant(Index, Variant(Value), false);
}

void TMemDataSet::LoadDateTime(int Index, double Value) {
  // Converted as a date and not as a plain number, so a slot of another kind receives the value as
  // a date.
  if (!LoadSame(Index, TNativeKind::Dbl, &Value, 8)) LoadVariant(Index, Variant::FromDateTime(Value), false);
}

void TMemDataSet::LoadCurrency(int Index, std::int64_t Scaled) {
  if (!LoadSame(Index, TNativeKind::Cur, &Scaled, 8)) LoadVariant(Index, Variant::Currency(Scaled), false);
}

void TMemDataSet::LoadBoolean(int Index, bool Value) {
  const char stored = Value ? 1 : 0;
  if (!LoadSame(Index, TNativeKind::Bool, &stored, 1)) LoadVariant(Index, Variant(Value), false);
}

// For a text slot no byte is copied before the record is packed, so the caller's buffer must last
// until EndLoadRow.
void TMemDataSet::LoadText(int Index, std::string_view Value) {
  CheckLoadIndex(Index);
  const auto& s = FLayout->Slots[std::size_t(Index)];
  if (s.Kind != TNativeKind::Str) return LoadVariant(Index, Variant(Value), false);
  TLayout::SetNull(FLoadFixed.data(), std::size_t(Index), false);
  FLoadVars[std::size_t(s.VarIndex)] = Value;
}

// Converts a value to the slot's kind. Kept tells whether the Variant outlives EndLoadRow: if so,
// the view may point into its string; otherwise the text is first copied to FLoadTmp. The typed
// Load methods pass temporaries and so give false.
void TMemDataSet::LoadVariant(int Index, const Variant& Value, bool Kept) {
  CheckLoadIndex(Index);
  const auto& s = FLayout->Slots[std::size_t(Index)];
  const Variant* v = &Value;
  char* fixed = FLoadFixed.data();
  if (v->IsNull() || v->IsEmpty()) {
    TLayout::SetNull(fixed, std::size_t(Index), true);
    // The length has to be empty as well as the flag set, since PackRow and the size sums take a
    // Null text's length without a test.
    if (s.VarIndex >= 0) FLoadVars[std::size_t(s.VarIndex)] = {};
    return;
  }
  TLayout::SetNull(fixed, std::size_t(Index), false);
  char* dst = fixed + s.Offset;
  switch (s.Kind) {
    case TNativeKind::Str: {
      std::string_view& text = FLoadVars[std::size_t(s.VarIndex)];
      if (v->IsString() && Kept) {
        text = v->StringRef();
      } else {
        std::string& tmp = FLoadTmp[std::size_t(s.VarIndex)];
        if (v->IsString())
          tmp = v->StringRef();
        else
          tmp = VarToStr(*v);
        text = tmp;
      }
      break;
    }
    case TNativeKind::I32: {
      const std::int32_t x = v->IsPlainInteger() ? v->PlainInteger() : v->AsInteger();
      std::memcpy(dst, &x, 4);
      if (s.Type == ftAutoInc) FAutoIncValue = std::max(FAutoIncValue, x);
      break;
    }
    case TNativeKind::I64: {
      const std::int64_t x = v->AsInt64();
      std::memcpy(dst, &x, 8);
      break;
    }
    case TNativeKind::Cur: {
      const std::int64_t x = v->AsCurrency();
      std::memcpy(dst, &x, 8);
      break;
    }
    case TNativeKind::Bool: *dst = v->AsBoolean() ? 1 : 0; break;
    case TNativeKind::Dbl: {
      const double x = v->VType() == varDate ? v->AsDateTime() : v->AsDouble();
      std::memcpy(dst, &x, 8);
      break;
    }
    default: break;
  }
}

// Stores the record begun by BeginLoadRow. During an open or a reload it is only appended, which
// keeps a long load free of searches; SettleLoad sorts and filters once at the end.
void TMemDataSet::EndLoadRow() {
  char* fixed = FLoadFixed.data();
  for (const std::uint32_t i : FLayout->AutoIncs) {
    if (!FLayout->IsNull(fixed, i)) continue;
    // A new record without its number draws the next one.
    const std::int32_t next = ++FAutoIncValue;
    std::memcpy(fixed + FLayout->Slots[i].Offset, &next, 4);
    TLayout::SetNull(fixed, i, false);
  }
  // The list is a member, so its memory is reused from one record to the next.
  auto& texts = FLoadTexts;
  texts.clear();
  for (std::size_t k = 0; k < FLayout->TextOffsets.size(); ++k) texts.emplace_back(FLayout->TextOffsets[k], FLoadVars[k]);
  const bool active = Active();
  TRow row = PackRow(FArena, fixed, FLayout->FixedSize, FNextId++, texts);
  if (!active || FReloading) {
    // Inside an open: the index and the filter are applied once the load ends (InternalFirst).
    FRows.push_back(row);
    FLoadPending = true;
    if (FByIdBuilt) SetRowById(RowId(row), row);
    return;
  }
  UpdateCursorPosForLoad();
  PlaceRow(row, int(View().size()));
  Resync({});
}

void TMemDataSet::ReloadRows(const std::function<void()>& Load) {
  CheckActive();
  // The buffers must not point at the blocks freed here; the next fetch fills them again.
  for (int i = 0; i <= BufferCount(); ++i)
    if (auto* mb = static_cast<TMemBuffer*>(Buffer(i))) {
      mb->Row = nullptr;
      mb->Editing = false;
    }
  FreeRows();
  FView.clear();
  FCursorBetween = false;
  // While this is set EndLoadRow treats the dataset as if it were being opened and merely appends,
  // although it is active. FLoadPending then makes the next first, last or fetch sort and filter
  // the result.
  FReloading = true;
  try {
    Load();
  } catch (...) {
    FReloading = false;
    // A load that breaks off leaves the records it has delivered, and they need ordering just as
    // after a complete one.
    FLoadPending = true;
    throw;
  }
  FReloading = false;
  FLoadPending = true;
}

void TMemDataSet::UpdateCursorPosForLoad() {
  // The window is rebuilt around the current record afterwards.
  if (TRecBuffer* b = ActiveBuffer()) InternalSetToRecord(b);
}

// Adds the source's records after those already here. A dataset without a structure takes the
// source's data fields as its own; otherwise fields are matched by name, and a definition the
// source does not know receives Null.
void TMemDataSet::CopyFrom(TDataSet* Source) {
  if (!Source || Source == this) DatabaseError("No dataset to copy from", this);
  Source->CheckBrowseMode();
  if (!IsCursorOpen()) {
    if (FieldDefs()->Count() == 0 && FieldCount() == 0)
      for (TField* f : Source->Fields()->List())
        if (f->FieldKind() == fkData) FieldDefs()->Add(f->FieldName(), f->DataType(), f->Size(), false);
    CreateDataSet();
  }
  std::vector<TField*> sourceFields;
  for (int i = 0; i < FieldDefs()->Count(); ++i) sourceFields.push_back(Source->FindField(FieldDefs()->Items(i)->Name()));
  Source->DisableControls();
  DisableControls();
  try {
    // The source is walked from its first record to its last, so its position is remembered and
    // restored when the bookmark still leads to a record.
    const TBookmark bm = Source->GetBookmark();
    Source->First();
    std::vector<Variant> values(sourceFields.size());
    while (!Source->Eof()) {
      for (std::size_t i = 0; i < sourceFields.size(); ++i)
        values[i] = sourceFields[i] ? sourceFields[i]->GetAsVariant() : Null();
      AppendRowValues(values);
      Source->Next();
    }
    if (!bm.empty() && Source->BookmarkValid(bm)) Source->GotoBookmark(bm);
  } catch (...) {
    // Each disabling call has to be matched by an enabling one, also when a read or an append
    // fails, or the controls would stay cut off.
    EnableControls();
    Source->EnableControls();
    throw;
  }
  EnableControls();
  Source->EnableControls();
  First();
}

// ---- field data ---------------------------------------------------------------------------------

const char* TMemDataSet::RecordBase(const TMemBuffer* mb, bool& FromEdit) const {
  FromEdit = mb->Editing;
  const TDataSetState st = State();
  // A request for the old value reads the stored block even while the edit copy is open, because
  // the edit does not touch that block until posting.
  if (st == dsOldValue || st == dsCurValue) {
    if (mb->Editing && mb->BookmarkFlag != bfCurrent) return nullptr;  // a new record has no old value
    FromEdit = false;
  }
  return FromEdit ? mb->Edit.Fixed.data() : mb->Row;
}

bool TMemDataSet::GetRecordText(TRecBuffer* Buffer, TField* Field, std::string_view& Text, bool& IsNull) const {
  auto* mb = static_cast<TMemBuffer*>(Buffer);
  // A field that is not bound to a record, with FieldNo 0, wraps round to a huge slot number here,
  // so the range test below turns it away.
  const std::size_t slot = std::size_t(Field->FieldNo() - 1);
  if (!FLayout || slot >= FLayout->Slots.size()) return false;
  const auto& s = FLayout->Slots[slot];
  // False means that the field has no stored text and the caller must read it another way; a Null
  // text is true with IsNull set. The view lasts no longer than the block or edit string it points
  // to.
  if (s.VarIndex < 0) return false;
  bool fromEdit = false;
  const char* base = RecordBase(mb, fromEdit);
  IsNull = !base || FLayout->IsNull(base, slot);
  if (!IsNull) Text = fromEdit ? std::string_view(mb->Edit.Vars[std::size_t(s.VarIndex)]) : FLayout->Text(base, s);
  return true;
}

bool TMemDataSet::GetRecordData(TRecBuffer* Buffer, TField* Field, void* Data) const {
  auto* mb = static_cast<TMemBuffer*>(Buffer);
  const std::size_t slot = std::size_t(Field->FieldNo() - 1);
  if (!FLayout || slot >= FLayout->Slots.size()) return false;
  const auto& s = FLayout->Slots[slot];
  bool fromEdit = false;
  const char* base = RecordBase(mb, fromEdit);
  if (!base || FLayout->IsNull(base, slot)) return false;
  // A null Data asks only whether the field has a value, and the answer is already known here.
  if (!Data) return true;
  if (s.VarIndex < 0) {
    ReadNative(s.Kind, base + s.Offset, Data);
  } else if (fromEdit) {
    *static_cast<std::string*>(Data) = mb->Edit.Vars[std::size_t(s.VarIndex)];
  } else {
    auto* text = static_cast<std::string*>(Data);
    const std::string_view v = FLayout->Text(base, s);
    // An empty string (a field's AsString) made at its size at once, no growth step.
    if (text->capacity() < v.size())
      *text = std::string(v);
    else
      text->assign(v);
  }
  return true;
}

void TMemDataSet::SetRecordData(TRecBuffer* Buffer, TField* Field, const void* Data) {
  auto* mb = static_cast<TMemBuffer*>(Buffer);
  if (!mb->Editing) DatabaseError("Dataset not in edit or insert mode", this);
  const std::size_t slot = std::size_t(Field->FieldNo() - 1);
  if (slot >= FLayout->Slots.size()) DatabaseError(Format("Field '%s' is not bound", {Field->DisplayName()}), this);
  const auto& s = FLayout->Slots[slot];
  char* base = mb->Edit.Fixed.data();
  if (slot < mb->Edit.Touched.size()) mb->Edit.Touched[slot] = true;
  // A null Data sets the field to Null. The value bytes or the text are then cleared too, so
  // nothing of the former value gets packed into the record.
  TLayout::SetNull(base, slot, Data == nullptr);
  if (s.VarIndex >= 0) {
    std::string& dst = mb->Edit.Vars[std::size_t(s.VarIndex)];
    if (Data)
      dst = *static_cast<const std::string*>(Data);
    else
      dst.clear();
  } else if (Data) {
    WriteNative(s.Kind, base + s.Offset, Data);
  } else {
    std::memset(base + s.Offset, 0, SlotSize(s.Kind));
  }
}

// ---- values the records cannot hold -----------------------------------------------------------

namespace {
// The id goes into the upper half and the slot into the lower: record 5, slot 2 gives 0x500000002.
// Because it uses the id and not the address, the entry outlives the replacement of the block on
// an edit.
std::uint64_t TextKey(std::uint32_t id, std::size_t slot) { return (std::uint64_t(id) << 32) | slot; }
}  // namespace

// Belongs to the record that arrived last, so it must be called after that record's EndLoadRow and
// before the next one. A call without a record or with a field out of range does nothing.
void TMemDataSet::SetServerText(int FieldIndex, std::string Text) {
  if (FRows.empty() || FieldIndex < 0 || !FLayout || std::size_t(FieldIndex) >= FLayout->Slots.size()) return;
  FServerTexts[TextKey(RowId(FRows.back()), std::size_t(FieldIndex))] = std::move(Text);
}

// Without a list all texts of the record go, as on deletion. With the edit's Touched list only the
// changed fields lose theirs, and untouched ones keep them through the post.
void TMemDataSet::ForgetServerTexts(std::uint32_t id, const std::vector<bool>* onlyTouched) {
  if (FServerTexts.empty() || !FLayout) return;
  for (std::size_t slot = 0; slot < FLayout->Slots.size(); ++slot)
    if (!onlyTouched || (slot < onlyTouched->size() && (*onlyTouched)[slot])) FServerTexts.erase(TextKey(id, slot));
}

// Old asks for the value before the edit, which remains available for a touched field until the
// post. The texts are looked up by the shown record's id.
bool TMemDataSet::GetServerText(const TField* Field, bool Old, std::string& Text) const {
  if (FServerTexts.empty() || !Field || Field->FieldNo() <= 0) return false;
  const auto* mb = static_cast<const TMemBuffer*>(ActiveBuffer());
  if (!mb || !mb->Row) return false;
  const std::size_t slot = std::size_t(Field->FieldNo() - 1);
  // A new record has none; an edited field has the value it was given.
  if (mb->Editing && (mb->BookmarkFlag != bfCurrent ||
                      (!Old && slot < mb->Edit.Touched.size() && mb->Edit.Touched[slot])))
    return false;
  const auto it = FServerTexts.find(TextKey(RowId(mb->Row), slot));
  if (it == FServerTexts.end()) return false;
  Text = it->second;
  return true;
}

// ---- bookmarks ----------------------------------------------------------------------------------

TBookmark TMemDataSet::GetBookmarkData(TRecBuffer* Buffer) const {
  auto* mb = static_cast<TMemBuffer*>(Buffer);
  if (!mb->Row) return {};
  // A bookmark is the four bytes of the record's id. It therefore stays good when an edit replaces
  // the block or a sort moves it.
  const std::uint32_t id = RowId(mb->Row);
  return TBookmark(reinterpret_cast<const char*>(&id), 4);
}

void TMemDataSet::SetBookmarkData(TRecBuffer* Buffer, const TBookmark& Data) {
  auto* mb = static_cast<TMemBuffer*>(Buffer);
  std::uint32_t id = 0;
  if (Data.size() == 4) std::memcpy(&id, Data.data(), 4);
  // Id 0 stands for no record, so an empty or wrongly sized bookmark leaves the buffer without
  // one.
  mb->Row = id ? RowById(id) : nullptr;
}

void TMemDataSet::InternalGotoBookmark(const TBookmark& Bookmark) {
  std::uint32_t id = 0;
  if (Bookmark.size() == 4) std::memcpy(&id, Bookmark.data(), 4);
  // The record must be in the current view, not merely stored: a bookmark to one the filter hides
  // raises the error too.
  const int p = id ? PositionOf(RowById(id)) : -1;
  if (p < 0) DatabaseError("Record not found", this);
  FCursor = p;
  FCursorBetween = false;
}

bool TMemDataSet::BookmarkValid(const TBookmark& Bookmark) const {
  if (Bookmark.size() != 4 || !IsCursorOpen()) return false;
  std::uint32_t id;
  std::memcpy(&id, Bookmark.data(), 4);
  return PositionOf(RowById(id)) >= 0;
}

// Compares the places in the current view, so the result can change with the index. A bookmark
// whose record is not there has position -1 and comes before those that are; empty ones are left
// to the base class.
int TMemDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) const {
  if (a.empty() || b.empty()) return TDataSet::CompareBookmarks(a, b);
  auto pos = [this](const TBookmark& bm) {
    std::uint32_t id = 0;
    if (bm.size() == 4) std::memcpy(&id, bm.data(), 4);
    return PositionOf(RowById(id));
  };
  return Cmp(pos(a), pos(b));
}

// ---- index, filter, search ----------------------------------------------------------------------

namespace {
// One part of IndexFieldNames: the field's name, with its direction ("A DESC").
std::string IndexPartName(std::string Part, bool& Desc) {
  Desc = false;
  // Only the last word can be a direction. "NAME DESC" becomes NAME, descending, while "FIRST
  // NAME" stays whole because NAME is neither ASC nor DESC.
  const std::size_t blank = Part.find_last_of(" \t");
  if (blank != std::string::npos) {
    const std::string dir = Trim(Part.substr(blank + 1));
    if (SameText(dir, "DESC") || SameText(dir, "ASC")) {
      Desc = SameText(dir, "DESC");
      Part = Trim(Part.substr(0, blank));
    }
  }
  return Part;
}
}  // namespace

bool TMemDataSet::IsIndexField(const TField* Field) const {
  bool desc;
  for (const std::string& part : SplitFieldNames(FIndexFieldNames))
    if (SameText(IndexPartName(part, desc), Field->FieldName())) return true;
  return false;
}

void TMemDataSet::SetIndexFieldNames(const std::string& Value) {
  // Compared before the new value is stored. Nothing has to be repositioned when the dataset is
  // not active yet or the names are the same.
  const bool reorder = Active() && Value != FIndexFieldNames;
  FIndexFieldNames = Value;
  if (!FLayout) return;
  std::vector<TIndexPart> parts;
  for (const std::string& written : SplitFieldNames(Value)) {
    bool desc = false;
    const std::string part = IndexPartName(written, desc);
    const int idx = FieldDefs()->IndexOf(part);
    if (idx < 0) DatabaseError(Format("Field '%s' not found", {part}), this);
    const TNativeKind k = FLayout->Slots[std::size_t(idx)].Kind;
    // Several field types are kept as texts, and only those listed here may be sorted by; the
    // others are refused before the present index is changed.
    if (k == TNativeKind::Str && FLayout->Slots[std::size_t(idx)].Type != ftString &&
        FLayout->Slots[std::size_t(idx)].Type != ftWideString && FLayout->Slots[std::size_t(idx)].Type != ftFixedChar &&
        FLayout->Slots[std::size_t(idx)].Type != ftFixedWideChar && FLayout->Slots[std::size_t(idx)].Type != ftGuid &&
        FLayout->Slots[std::size_t(idx)].Type != ftMemo && FLayout->Slots[std::size_t(idx)].Type != ftWideMemo)
      DatabaseError(Format("Field '%s' cannot be indexed", {part}), this);
    parts.push_back({idx, desc});
  }
  // An open edit is settled before the current record is noted, because posting replaces the block
  // and the noted address would no longer be found.
  if (reorder) CheckBrowseMode();
  TRow current = nullptr;
  if (reorder && !IsEmpty()) current = static_cast<TMemBuffer*>(ActiveBuffer())->Row;
  FIndex = std::move(parts);
  SortRows();
  if (reorder) {
    const int p = PositionOf(current);
    // The current record stays current at its new place. If it was null or is not in the view, the
    // dataset goes to the first record.
    FCursor = p >= 0 ? p : -1;
    FCursorBetween = false;
    if (p >= 0)
      Resync(TResyncMode{rmExact, rmCenter});
    else
      First();
  }
}

// Gives the order of the index directly from two records; the first part that differs decides. It
// must agree with AppendSortKey, since InsertOrdered mixes both within one search.
int TMemDataSet::CompareRows(TRow a, TRow b) const {
  for (const TIndexPart& part : FIndex) {
    const std::size_t slot = std::size_t(part.Slot);
    const auto& s = FLayout->Slots[slot];
    const bool na = FLayout->IsNull(a, slot), nb = FLayout->IsNull(b, slot);
    int c = 0;
    if (na || nb) {
      // Null comes before any value and equals another Null. The sign is turned below for a
      // descending part, which puts its Nulls last.
      c = na == nb ? 0 : (na ? -1 : 1);
    } else {
      const char* pa = a + s.Offset;
      const char* pb = b + s.Offset;
      switch (s.Kind) {
        case TNativeKind::Str: c = CompareText(FLayout->Text(a, s), FLayout->Text(b, s)); break;
        case TNativeKind::I32: {
          std::int32_t x, y;
          std::memcpy(&x, pa, 4);
          std::memcpy(&y, pb, 4);
          c = Cmp(x, y);
          break;
        }
        case TNativeKind::I64:
        case TNativeKind::Cur: {
          std::int64_t x, y;
          std::memcpy(&x, pa, 8);
          std::memcpy(&y, pb, 8);
          c = Cmp(x, y);
          break;
        }
        case TNativeKind::Dbl: {
          double x, y;
          std::memcpy(&x, pa, 8);
          std::memcpy(&y, pb, 8);
          c = CmpDouble(x, y);
          break;
        }
        case TNativeKind::Bool: c = Cmp(*pa, *pb); break;
        default: break;
      }
    }
    if (c != 0) return part.Descending ? -c : c;
  }
  return 0;
}

namespace {

// Sort keys: each index part encoded so that comparing bytes gives the index order (nulls first,
// numbers by value, texts by CompareText), descending parts inverted. Sorting contiguous keys
// instead of following two record pointers per comparison keeps a million-record sort fast.
void PutBE(std::string& out, std::uint64_t v, int bytes) {
  // The highest byte goes first, so comparing bytes compares numbers: 258 in four bytes is 00 00
  // 01 02, above 255 as 00 00 00 FF.
  char buf[8];
  for (int i = 0; i < bytes; ++i) buf[i] = char((v >> (8 * (bytes - 1 - i))) & 0xFF);
  out.append(buf, std::size_t(bytes));
}

void PutTextKey(std::string& out, std::string_view s) {
  std::size_t pos = 0;
  const std::size_t n = s.size();
  while (pos < n) {
    const auto b0 = static_cast<unsigned char>(s[pos]);
    std::uint32_t k;
    // The order of CompareText: the folded code point doubled, ё right after е, invalid bytes
    // last. ASCII and the Russian block are decoded here; the rest through the shared routines.
    if (b0 < 0x80) {
      // Capital and small letters get one weight: 'A' and 'a' both give 97 * 2 = 194. Doubling
      // leaves odd weights free for a letter that has to go between two neighbours.
      k = std::uint32_t(b0 >= 'A' && b0 <= 'Z' ? b0 + 32 : b0) * 2;
      ++pos;
    } else if ((b0 == 0xD0 || b0 == 0xD1) && pos + 1 < n && (static_cast<unsigned char>(s[pos + 1]) & 0xC0) == 0x80) {
      char32_t c = char32_t(((b0 & 0x1F) << 6) | (static_cast<unsigned char>(s[pos + 1]) & 0x3F));
      if (c >= 0x410 && c < 0x430)
        c += 0x20;
      else if (c >= 0x400 && c < 0x410)
        c += 0x50;
      // The letter ё takes the odd weight just above е and so sorts before ж, although its code
      // point lies beyond я.
      k = c == 0x0451 ? 0x0435u * 2 + 1 : std::uint32_t(c) * 2;
      pos += 2;
    } else {
      const std::size_t start = pos;
      const char32_t c = NextChar(s, pos);
      // NextChar answers U+FFFD for broken bytes, but a text can hold that character itself, as
      // three bytes starting with EF. Only the broken ones get a weight above all code points, the
      // byte's value keeping them apart.
      if (c == 0xFFFD && !(pos - start == 3 && b0 == 0xEF)) {
        k = 0x110000u * 2 + b0;
      } else {
        const char32_t f = FoldCase(c);
        k = f == 0x0451 ? 0x0435u * 2 + 1 : std::uint32_t(f) * 2;
      }
    }
    // One byte for ASCII and the Russian letters (a million Russian names make keys half as long
    // and mostly decided by their first 16 bytes); a marker and three bytes for the rest, placed
    // so the order stays and no key is a prefix of another.
    constexpr std::uint32_t CyrA = 0x0430u * 2, CyrYa = 0x044Fu * 2, CyrE = 0x0435u * 2;
    if (k <= 0x7Fu * 2 && !(k & 1)) {
      out.push_back(char(k / 2 + 1));  // 0x01..0x80
    } else if (k >= CyrA && k <= CyrYa) {
      // а gives 0x82, е gives 0x87, ё gives 0x88, and from ж on each letter moves up one to make
      // room, ending with я at 0xA2.
      out.push_back(char(0x82 + (k - CyrA) / 2 + (k > CyrE ? 1 : 0)));  // а..я with ё: 0x82..0xA2
    } else {
      // The marker 0x81 puts a character between ASCII and а, 0xA3 puts it after я; three bytes of
      // the weight follow, highest first.
      const char buf[4] = {char(k < CyrA ? 0x81 : 0xA3), char(k >> 16), char((k >> 8) & 0xFF), char(k & 0xFF)};
      out.append(buf, 4);
    }
  }
  // Characters start at 0x01 or higher, so this zero also ends the part clearly when another index
  // part follows it.
  out.push_back('\0');  // the end: a shorter text sorts first
}

// Puts the first 15 bytes, padded with zeros, into two integers that compare like the bytes. The
// last byte holds the length up to 16: a 3-byte key stores 3 and is complete, a 40-byte key stores
// 16 and may need its remaining bytes for a decision.
TSortKey PackSortKey(const char* key, std::size_t len) {
  TSortKey k;
  for (std::size_t i = 0; i < 15; ++i) {
    const std::uint64_t byte = i < len ? static_cast<unsigned char>(key[i]) : 0u;
    if (i < 8)
      k.Hi = (k.Hi << 8) | byte;
    else
      k.Lo = (k.Lo << 8) | byte;
  }
  k.Lo = (k.Lo << 8) | std::min<std::size_t>(len, 16);
  return k;
}

// A key's packed start (most comparisons end there), the rest in the arena.
struct TKeyEntry {
  TSortKey Key;
  std::uint32_t Off;
  std::uint32_t Len;
  std::uint32_t Index;  // in arrival order
};

}  // namespace

// Appends one record's key, part after part. A leading 0 for Null or 1 for a value puts Nulls
// first. A part ends at a fixed length or with a terminator, so bytes of one part are not compared
// with those of another.
void TMemDataSet::AppendSortKey(std::string& out, const char* row) const {
  for (const TIndexPart& part : FIndex) {
    const std::size_t partStart = out.size();
    const std::size_t slot = std::size_t(part.Slot);
    const auto& s = FLayout->Slots[slot];
    if (FLayout->IsNull(row, slot)) {
      out.push_back('\0');
    } else {
      out.push_back('\1');
      const char* p = row + s.Offset;
      switch (s.Kind) {
        case TNativeKind::Str: PutTextKey(out, FLayout->Text(row, s)); break;
        case TNativeKind::I32: {
          std::int32_t x;
          std::memcpy(&x, p, 4);
          // Flipping the sign bit puts negative numbers below the rest when read as unsigned: -1
          // becomes 7FFFFFFF and 0 becomes 80000000.
          PutBE(out, std::uint32_t(x) ^ 0x80000000u, 4);
          break;
        }
        case TNativeKind::I64:
        case TNativeKind::Cur: {
          std::int64_t x;
          std::memcpy(&x, p, 8);
          PutBE(out, std::uint64_t(x) ^ 0x8000000000000000ull, 8);
          break;
        }
        case TNativeKind::Dbl: {
          double x;
          std::memcpy(&x, p, 8);
          if (x == 0) x = 0;  // -0 equals 0
          // Every NaN (whatever its sign and payload) one key, after +Inf.
          if (std::isnan(x)) x = std::numeric_limits<double>::quiet_NaN();
          std::uint64_t bits;
          std::memcpy(&bits, &x, 8);
          // Positive numbers get the top bit set, and negative ones have all bits turned, since a
          // larger magnitude must sort lower. So -1.0 begins with 40 0F and 1.0 with BF F0.
          PutBE(out, (bits >> 63) ? ~bits : bits | 0x8000000000000000ull, 8);
          break;
        }
        case TNativeKind::Bool: out.push_back(*p ? '\1' : '\0'); break;
        default: break;
      }
    }
    // Turning every byte of the part, its Null marker and terminator included, reverses its order:
    // Nulls go last, and a text goes after the longer ones it begins.
    if (part.Descending)
      for (std::size_t i = partStart; i < out.size(); ++i) out[i] = char(~static_cast<unsigned char>(out[i]));
  }
}

TSortKey TMemDataSet::SortKeyOf(const char* row) const {
  // The buffer is a member reused from call to call, so its contents count only until the next key
  // is made.
  FKeyBuf.clear();
  AppendSortKey(FKeyBuf, row);
  return PackSortKey(FKeyBuf.data(), FKeyBuf.size());
}

// Makes the index order anew from the arrival order and then the view from it. The keys are built
// once in one long string and sorted with small entries that refer to it, so the records are not
// read during the sort.
void TMemDataSet::SortRows() {
  if (!FIndex.empty()) {
    std::string arena;
    {
      // Room for the keys as the first records suggest, so the arena seldom grows.
      std::size_t sample = 0, n = std::min<std::size_t>(FRows.size(), 256);
      // (the first records, walked in order)
      for (std::size_t i = 0; i < n; ++i)
        for (const TIndexPart& part : FIndex) {
          const auto& sl = FLayout->Slots[std::size_t(part.Slot)];
          sample += sl.VarIndex >= 0 ? 3 + 2 * FLayout->Text(FRows[i], sl).size() : 9;
        }
      // An average from at most 256 records, scaled up: 7680 bytes from 256 records suggest 300000
      // for 10000, plus 64 to spare.
      arena.reserve(n ? sample * FRows.size() / n + 64 : 64);
    }
    std::vector<TKeyEntry> keys;
    keys.reserve(FRows.size());
    std::vector<TRow> rows;
    rows.reserve(FRows.size());
    FRows.ForEach([&](TRow r) { rows.push_back(r); });
    std::vector<std::uint32_t> ids;
    ids.reserve(rows.size());
    for (TRow r : rows) {
      ids.push_back(RowId(r));
      const std::size_t start = arena.size();
      AppendSortKey(arena, r);
      // An entry holds an offset and not a pointer, because the string may still move while
      // further keys are added. For the same reason its address is taken after the loop.
      keys.push_back(TKeyEntry{PackSortKey(arena.data() + start, arena.size() - start), std::uint32_t(start),
                               std::uint32_t(arena.size() - start), std::uint32_t(keys.size())});
    }
    const char* base = arena.data();
    // Equal keys keep the order of arrival.
    std::sort(keys.begin(), keys.end(), [base](const TKeyEntry& a, const TKeyEntry& b) {
      if (a.Key != b.Key) return a.Key < b.Key;
      if (!a.Key.Whole()) {  // both longer than the packed part, which they share
        // The first 15 bytes are known to be equal and both keys are at least 16 long, so the
        // comparison goes on from byte 15 and has at least one byte to look at.
        const int c = std::memcmp(base + a.Off + 15, base + b.Off + 15, std::min(a.Len, b.Len) - 15);
        if (c != 0) return c < 0;
        if (a.Len != b.Len) return a.Len < b.Len;
      }
      // std::sort does not keep equal elements in order by itself; the arrival number does it, and
      // matches the tie-break InsertOrdered uses for single records.
      return a.Index < b.Index;
    });
    // The keys go before the order is made: the two are not held at once.
    std::string().swap(arena);
    std::vector<TRow> order(keys.size());
    std::vector<std::uint32_t> orderIds(keys.size());
    std::vector<TSortKey> orderKeys(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
      order[i] = rows[keys[i].Index];
      orderIds[i] = ids[keys[i].Index];
      orderKeys[i] = keys[i].Key;
    }
    std::vector<TKeyEntry>().swap(keys);
    std::vector<TRow>().swap(rows);
    FOrder.Assign(order, &orderIds, &orderKeys);
  } else {
    FOrder.clear();
  }
  if (FViewActive) RebuildView();
}

// Tells whether the view shows a record: it has to match the master's values, when there are any,
// and then the filter. The record is tried in a buffer of its own, so the dataset's position and
// buffers stay as they are.
bool TMemDataSet::AcceptRow(TRow row) {
  TMemBuffer tmp;
  tmp.Row = row;
  tmp.Calc.resize(std::size_t(CalcFieldsCount()));
  if (!FMasterRange.empty()) {
    // In this state the fields read from the filter buffer. State and buffer are put back on each
    // way out, an exception included, or the fields would go on reading a buffer that no longer
    // exists.
    const TDataSetState old = SetTempState(dsFilter);
    TRecBuffer* oldFilter = FilterBuffer();
    SetFilterBuffer(&tmp);
    bool inRange = true;
    try {
      for (const auto& [field, value] : FMasterRange)
        if (!VarSameValue(field->Value(), value)) {
          inRange = false;
          break;
        }
    } catch (...) {
      SetFilterBuffer(oldFilter);
      RestoreState(old);
      throw;
    }
    SetFilterBuffer(oldFilter);
    RestoreState(old);
    if (!inRange) return false;
  }
  return !Filtered() || RecordFilter(&tmp);
}

// Notes the values the master has now, under the same field names on both sides. They do not
// follow the master by themselves; RefreshParams takes them again. Without an active master the
// list stays empty and limits nothing, while an empty master gives Nulls to match.
void TMemDataSet::TakeMasterRange() {
  FMasterRange.clear();
  TDataSource* src = GetDataSource();
  TDataSet* master = src ? src->DataSet() : nullptr;
  if (FMasterFields.empty() || !master || !master->Active()) return;
  for (const std::string& name : SplitFieldNames(FMasterFields)) {
    TField* mine = FindField(name);
    TField* theirs = master->FindField(name);
    if (!mine || !theirs) DatabaseError(Format("Field '%s' not found in the dataset or its master", {name}), this);
    FMasterRange.emplace_back(mine, master->IsEmpty() ? Null() : theirs->Value());
  }
}

// The flag has to be set before the view is built or dropped. The positions change either way, so
// the dataset then goes to the first record.
void TMemDataSet::ApplyView() {
  FViewActive = ViewWanted();
  if (FViewActive)
    RebuildView();
  else
    FView.clear();
  First();
}

void TMemDataSet::SetMasterFields(const std::string& Value) {
  if (Value == FMasterFields) return;
  if (!Active()) {
    FMasterFields = Value;
    return;
  }
  CheckBrowseMode();
  std::string old = std::exchange(FMasterFields, Value);
  try {
    TakeMasterRange();
  } catch (...) {
    // Refused: the dataset goes on with what it had.
    FMasterFields.swap(old);
    // The refused attempt had already emptied the list, so the values are taken anew by the
    // restored names.
    TakeMasterRange();
    throw;
  }
  ApplyView();
}

void TMemDataSet::RefreshParams() {
  if (ReadsRowsOnOpen()) return TDataSet::RefreshParams();
  // The records are the dataset's own: closing would drop them.
  if (!Active() || FMasterFields.empty()) return;
  // An open edit is settled while its record is still in the view, before the new master values
  // may hide it.
  CheckBrowseMode();
  TakeMasterRange();
  ApplyView();
}

void TMemDataSet::DoOnNewRecord() {
  // The master's values are filled in before the inherited step, so whatever runs there finds them
  // set and can still change them.
  for (const auto& [field, value] : FMasterRange) field->SetValue(value);
  TDataSet::DoOnNewRecord();
}

// The records are tried in the index order, or in arrival order without one, so the accepted ones
// can simply be appended and need no sort of their own.
void TMemDataSet::RebuildView() {
  FView.clear();
  Ordered().ForEach([this](TRow r) {
    if (AcceptRow(r)) FView.push_back(r);
  });
}

void TMemDataSet::FilterChanged() {
  if (!Active()) return;
  ApplyView();
}

// Gives the view position of the first record that matches all keys, or -1. Stored text fields are
// first offered to FindTextRow; other searches read field by field through a temporary buffer. The
// dataset does not move.
int TMemDataSet::FindRow(const std::vector<TField*>& fields, const Variant& values, TLocateOptions options) {
  const auto& v = View();
  if (v.empty()) return -1;
  std::vector<Variant> keys;
  if (fields.size() == 1 && !values.IsArray()) {
    keys.push_back(values);
  } else {
    // Several fields need an array with exactly one value per field. A single field also takes a
    // plain value.
    if (!values.IsArray() || VarArrayHighBound(values, 1) - VarArrayLowBound(values, 1) + 1 != int(fields.size()))
      DatabaseError("The number of key values does not match the key fields", this);
    for (int i = VarArrayLowBound(values, 1); i <= VarArrayHighBound(values, 1); ++i) keys.push_back(values[i]);
  }
  // The keys' texts once, not once a row.
  std::vector<std::string> texts;
  for (const Variant& k : keys) texts.push_back(k.IsNull() || k.IsEmpty() ? std::string() : VarToStr(k));
  bool needCalc = false;
  for (TField* f : fields) needCalc = needCalc || f->FieldKind() != fkData;
  const int direct = FindTextRow(fields, keys, options);
  if (direct != NoDirectFind) return direct;
  TMemBuffer tmp;
  tmp.Calc.resize(std::size_t(CalcFieldsCount()));
  const TDataSetState old = SetTempState(dsFilter);
  TRecBuffer* oldFilter = FilterBuffer();
  SetFilterBuffer(&tmp);
  int found = -1;
  try {
    for (std::size_t r = 0; r < v.size() && found < 0; ++r) {
      tmp.Row = v[r];
      // Calculated fields are worked out for each record only when the search uses one, since it
      // costs time on every row.
      if (needCalc) GetCalcFields(&tmp);
      bool match = true;
      for (std::size_t i = 0; i < fields.size() && match; ++i) match = LocateMatches(fields[i], keys[i], texts[i], options);
      if (match) found = int(r);
    }
  } catch (...) {
    SetFilterBuffer(oldFilter);
    RestoreState(old);
    throw;
  }
  SetFilterBuffer(oldFilter);
  RestoreState(old);
  return found;
}

// What text searches keep of the field they last read: each record's first 16 bytes and its
// length, by view position, for the leading records read so far, so that a search reads 17
// packed bytes a record instead of the record's scattered block. Stored records never change (an
// edit posts a new block), so the heads hold while the view's records and order do.
struct TMemDataSet::TTextHeads {
  struct THead {
    // The first 16 bytes of the text, with zeros after the end of a shorter one.
    std::uint64_t W[2];
  };
  // Lengths fit one byte this way: 12 is kept as 12, 300 as 254, and 255 is left for Null. A key
  // of 254 bytes or more cannot be judged by it and is searched without the heads.
  static constexpr std::uint8_t Longer = 254;  // the length when it is 254 bytes or more
  static constexpr std::uint8_t NullLen = 255;
  const TRowSequence* View = nullptr;
  // View, stamp and slot together say what the heads were read from; if one of them differs,
  // FindTextRow starts over.
  std::uint64_t Stamp = 0;
  std::size_t Slot = 0;
  std::vector<THead> Heads;
  std::vector<std::uint8_t> Lens;
};

// Text keys on stored text fields (what an incremental search types) are matched on the rows'
// bytes, with a case-blind key folded once: no field read, state switch or fold of the key a row.
// The answers are LocateMatches' own; NoDirectFind when a field or key needs the general scan.
int TMemDataSet::FindTextRow(const std::vector<TField*>& fields, const std::vector<Variant>& keys,
                             TLocateOptions options) const {
  struct TProbe {
    std::size_t Slot;
    const TLayout::TSlot* S;
    std::string Key;
  };
  const bool folded = options.Contains(loCaseInsensitive);
  const bool partial = options.Contains(loPartialKey);
  // Everything is checked before the search begins, so NoDirectFind means that nothing has been
  // looked at and FindRow can run its general scan from the first record.
  if (!FLayout || fields.size() != keys.size()) return NoDirectFind;
  std::vector<TProbe> probes;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    TField* f = fields[i];
    const Variant& k = keys[i];
    if (f->FieldKind() != fkData || !Is<TStringField>(f) || f->FieldNo() <= 0 || k.IsNull() || k.IsEmpty())
      return NoDirectFind;
    if (!folded && !partial && !k.IsString()) return NoDirectFind;
    const std::size_t slot = std::size_t(f->FieldNo() - 1);
    if (slot >= FLayout->Slots.size() || FLayout->Slots[slot].VarIndex < 0) return NoDirectFind;
    std::string text = VarToStr(k);
    if (folded) {
      if (!IsValidUtf8(text)) return NoDirectFind;
      text = LowerCase(text);
    }
    probes.push_back({slot, &FLayout->Slots[slot], std::move(text)});
  }
  if (probes.empty()) return NoDirectFind;
  const auto matches = [&](const char* row, const TProbe& p) {
    if (FLayout->IsNull(row, p.Slot)) return false;
    const std::string_view v = FLayout->Text(row, *p.S);
    if (partial ? v.size() < p.Key.size() : v.size() != p.Key.size()) return false;
    return folded ? StartsWithFolded(v, p.Key) : std::memcmp(v.data(), p.Key.data(), p.Key.size()) == 0;
  };
  const auto matchesAll = [&](const char* row) {
    for (const TProbe& p : probes)
      if (!matches(row, p)) return false;
    return true;
  };
  const auto& v = View();
  const TProbe& lead = probes.front();
  const std::size_t n = lead.Key.size();
  // For so long a key the one-byte length could not confirm an equal length, so the blocks
  // themselves are read.
  if (n >= TTextHeads::Longer) {
    for (std::size_t r = 0; r < v.size(); ++r)
      if (matchesAll(v[r])) return int(r);
    return -1;
  }
  // The first key's field: the kept heads answer most records without reading them.
  if (!FTextHeads) FTextHeads = std::make_unique<TTextHeads>();
  TTextHeads& h = *FTextHeads;
  if (h.View != &v || h.Stamp != v.Stamp() || h.Slot != lead.Slot) {
    h.View = &v;
    h.Stamp = v.Stamp();
    h.Slot = lead.Slot;
    h.Heads.clear();
    h.Lens.clear();
    h.Heads.reserve(v.size());
    h.Lens.reserve(v.size());
  }
  TFoldedPrefixTest test;
  if (folded) {
    test = FoldedPrefixTest(lead.Key);
  } else {
    // The same bytes.
    std::memcpy(test.Bits, lead.Key.data(), std::min<std::size_t>(n, 16));
    std::memset(test.Mask, 0xFF, std::min<std::size_t>(n, 16));
  }
  const auto mayMatch = [&](std::uint8_t len, const TTextHeads::THead& head) {
    // A cheap test that may let a wrong record through but is followed by the full comparison. The
    // key is shorter than 254 bytes here, so a stored 254 passes as long enough for a partial key
    // and fails as an exact length.
    return len != TTextHeads::NullLen && (partial ? len >= n : len == n) && test.MayMatch(head.W);
  };
  // The heads cover the leading records up to where an earlier search stopped. These are tried
  // first, then reading goes on from there, so the match returned is still the lowest position.
  const std::size_t known = std::min(h.Lens.size(), v.size());
  for (std::size_t r = 0; r < known; ++r)
    if (mayMatch(h.Lens[r], h.Heads[r]) && matchesAll(v[r])) return int(r);
  for (std::size_t r = known; r < v.size(); ++r) {
    const char* row = v[r];
    TTextHeads::THead head{};
    std::uint8_t len = TTextHeads::NullLen;
    if (!FLayout->IsNull(row, lead.Slot)) {
      const std::string_view text = FLayout->Text(row, *lead.S);
      std::memcpy(head.W, text.data(), std::min<std::size_t>(text.size(), 16));
      len = std::uint8_t(std::min<std::size_t>(text.size(), TTextHeads::Longer));
    }
    // Kept before the record is tested, so a search that ends at position 40 leaves 41 heads for
    // the next one, often the same key with one more letter.
    h.Heads.push_back(head);
    h.Lens.push_back(len);
    if (mayMatch(len, head) && matchesAll(row)) return int(r);
  }
  return -1;
}

bool TMemDataSet::Locate(const std::string& KeyFields, const Variant& KeyValues, TLocateOptions Options) {
  CheckBrowseMode();
  const std::vector<TField*> fields = GetFieldList(KeyFields);
  const int p = FindRow(fields, KeyValues, Options);
  // Nothing found means no move and no scroll events. On success the events surround the move as
  // in SetRecNo.
  if (p < 0) return false;
  DoBeforeScroll();
  FCursor = p;
  FCursorBetween = false;
  Resync(TResyncMode{rmExact, rmCenter});
  DoAfterScroll();
  return true;
}

// Finds the first exact match and returns its result fields, or Null when there is none. No scroll
// events are raised, and the current record stays current.
Variant TMemDataSet::Lookup(const std::string& KeyFields, const Variant& KeyValues, const std::string& ResultFields) {
  CheckActive();
  const std::vector<TField*> fields = GetFieldList(KeyFields);
  GetFieldList(ResultFields);
  const int p = FindRow(fields, KeyValues, {});
  if (p < 0) return Null();
  // The result is read from the record itself: the position does not move.
  TMemBuffer tmp;
  tmp.Calc.resize(std::size_t(CalcFieldsCount()));
  tmp.Row = View()[std::size_t(p)];
  const TDataSetState old = SetTempState(dsFilter);
  TRecBuffer* oldFilter = FilterBuffer();
  SetFilterBuffer(&tmp);
  Variant result;
  try {
    // Calculated fields may be among the result fields, so they are worked out for this buffer
    // before the values are read.
    GetCalcFields(&tmp);
    result = FieldValues(ResultFields);
  } catch (...) {
    SetFilterBuffer(oldFilter);
    RestoreState(old);
    throw;
  }
  SetFilterBuffer(oldFilter);
  RestoreState(old);
  return result;
}

}  // namespace qor

// This unit's macros end with it (units compile together in batches).
#undef QOR_POISON
#undef QOR_UNPOISON

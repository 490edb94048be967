#pragma once
// TObject, the root of every class with run-time type information, and the pieces a class needs
// to take part: QOR_CLASS in its body, construction through New<T> or the class record's factory
// (so AfterConstruction runs once the whole constructor chain has), destruction through Free
// (so BeforeDestruction runs while the object is still whole), typed events, and interfaces.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "platform/classes/typinfo.h"

namespace qor {

// QOR_CLASS(TName, TParent) goes first in the body of every class derived from TObject: it gives
// the class its record (made on first use, never freed) and the virtual ClassType. It leaves the
// access at public.
#define QOR_CLASS(Name, Parent)                                                   \
 public:                                                                          \
  using TSelf = Name;                                                             \
  using inherited = Parent;                                                       \
  static ::qor::TClassInfo* StaticClassInfo() {                                   \
    static ::qor::TClassInfo* info = new ::qor::TClassInfo(#Name, Parent::StaticClassInfo(), sizeof(Name)); \
    return info;                                                                  \
  }                                                                               \
  static ::qor::TClass StaticClass() { return StaticClassInfo(); }                \
  ::qor::TClass ClassType() const override { return StaticClassInfo(); }         \
                                                                                  \
 public:

class TObject : public TWeakTarget {
 public:
  using TSelf = TObject;
  static TClassInfo* StaticClassInfo();
  static TClass StaticClass() { return StaticClassInfo(); }

  // Every object takes a tag at its address while it lives (ObjectTag).
  TObject() noexcept;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  // Prefer Free: a plain delete skips BeforeDestruction and the early clearing of weak references.
  virtual ~TObject();

  virtual TClass ClassType() const { return StaticClassInfo(); }
  const std::string& ClassName() const { return ClassType()->ClassName(); }
  TClass ClassParent() const { return ClassType()->ClassParent(); }
  bool InheritsFrom(TClass cls) const { return ClassType()->InheritsFrom(cls); }
  bool ClassNameIs(std::string_view name) const { return ClassType()->ClassNameIs(name); }

  // Called by New<T> and by the class record's factory once every constructor has run.
  virtual void AfterConstruction() {}
  // Called by Free before the destructor chain, while every override is still reachable.
  virtual void BeforeDestruction() {}
  // Weak references and ObjectTag read nil from here on; then BeforeDestruction, then the
  // destructors.
  void Free();

  // The class's interface table (this class and its ancestors). Adds a reference; *out is nil
  // when the interface is not there.
  bool GetInterface(const TGUID& iid, void** out);
  template <class I>
  bool GetInterface(IPtr<I>& out) {
    void* p = nullptr;
    out = nullptr;
    if (!GetInterface(I::IID, &p)) return false;
    out = IPtr<I>::Adopt(static_cast<I*>(p));
    return true;
  }

  // Published methods: the record of the method of that name (the Code of a TMethod), nil when
  // absent; and the name of a record ("" when it is not a published method of this class).
  void* MethodAddress(std::string_view name) const;
  std::string MethodName(const void* code) const { return ClassType()->MethodName(code); }
  // Published fields.
  const TFieldInfo* FieldInfo(std::string_view name) const { return ClassType()->FindField(name); }
};

// Nil-safe Free, and FreeAndNil which clears the variable before freeing.
inline void Free(TObject* obj) {
  if (obj) obj->Free();
}
template <class T>
void FreeAndNil(T*& obj) {
  T* p = std::exchange(obj, nullptr);
  if (p) static_cast<TObject*>(p)->Free();
}

// TAutoFree<T>: frees its object when the scope ends, the C++ form of "try ... finally Obj.Free".
struct TFreeObject {
  void operator()(TObject* obj) const { obj->Free(); }
};
template <class T>
using TAutoFree = std::unique_ptr<T, TFreeObject>;

// Objects in Variants: carried through a weak reference, so a freed object reads nil. A Variant
// that was not made from an object answers nil (a plain number never becomes an object).
Variant VarFromObject(const TObject* obj);
TObject* VarToObject(const Variant& v);
// Methods in Variants likewise: the object through a weak reference. A method whose object is gone
// (its tag no longer answers) becomes the nil method; one read back carries its object's tag.
Variant VarFromMethod(const TMethod& m);
TMethod VarToMethod(const Variant& v);

// An object's identity beside its address. Lists keep plain pointers, and a slot may still hold an
// object freed since (by a script, by native code, by its owner) after another object has taken its
// address. Each object takes a tag when it is made, one no object at that address took before; a
// slot keeps the tag of what it stored beside the pointer, and TaggedObject answers the object only
// while the object at that address still bears the tag: a freed object reads nil, and so does
// whatever took its address since. Decided by the address alone, what p points at is never read.
using TObjectTag = std::uint64_t;

// The tags by address: a 32-bit word for every 16 bytes of the address space where objects live,
// in leaves of 64 MB of addresses made on first use (reserved, not committed: only the pages objects
// touch become resident). The low 2^47 bytes (all of user space on x86-64) are found through one
// table; higher addresses (48- and 57-bit layouts) through a table of such tables made on first
// use, one step more. Live objects start at least 16 bytes apart (an object is two words, one
// inside another starts after its host's two), so a word belongs to one live object at a time.
// Its bits: 0 the object lives (set again at its death: a death is one or); 1 it is gone (its
// destructor ran); 3 the address's bit 3 (objects are 8-byte aligned: a pointer into the middle of
// one is no object); 4 and up the generation of those 16 bytes: each birth there takes the next
// one, so a tag (the word while its object lives) never repeats at an address. Free clears bit 0
// and leaves the rest, so a search by identity still finds the slots of an object being freed; the
// generation stays after a death, for the next birth.
//
// Generations run to 2^28 - 1 at 16 bytes (five seconds of one thread making and freeing an object
// at one address, over and over). At the top the 16 bytes go on in a side table of 60-bit serials
// taken from a count the whole process shares (a tag above 2^32, so above every word's): slower,
// and as unrepeatable; a billion objects a second would take 36 years to reach its end.
//
// Pages of words that hold no object any more are given back to the system by a sweep, now and
// then (after a thread's every 65,536 Frees), that reads the words themselves: nothing is counted
// per object. An empty page goes back once the memory it tells of has gone back too (no page of it
// resident, or none mapped), or once no object has lived in it between two sweeps' readings (its
// words the same at both: a birth raises a generation, and nothing lowers one): a heap that empties
// and fills again keeps its words, as it keeps its own pages, instead of faulting them in afresh.
// A page given back keeps, beside it, the highest generation it held (its base, raised before its
// words go): a birth in a word that reads 0 takes the base's next one, so a generation at 16 bytes
// only ever rises. A page whose generations passed 2^27 is never given back (its base would leave
// its words little room before the side table). Each sweep reads a bounded share of the table and
// the next goes on from there, so what one costs does not grow with the memory objects ever took,
// and a page is read again only after more Frees than it has words. The first birth in a run of 16
// pages of words takes the run's pages at once (one call where each page would be a fault).
// A birth writes its word and then checks that no sweep began since its thread last looked (a
// sweeps' epoch); a sweep, before it gives a page back, makes every thread pass a memory barrier
// (membarrier), so either it sees the new word and keeps the page, or the birth sees the epoch move
// and, once the sweep is done, writes its word again (the generation it took from what its word
// held, which the base the sweep left does not pass: still new there). So making an object is a
// few loads and stores, freeing it two read-and-stores, no atomic read-modify-write and no lock
// (one object at a time owns a word; the allocator orders the hand-over of its address between
// threads). The reading is inline: every list store reads a tag.
class TObjectTags {
 public:
  using TWord = std::atomic<std::uint32_t>;
  static constexpr int kGranuleBits = 4;
  static constexpr int kLeafBits = 22;                 // granules in a leaf
  static constexpr int kDirectBits = 47;               // addresses one table covers
  static constexpr int kGenerationShift = 4;           // a word's generation starts at this bit
  static constexpr std::uint32_t kLive = 1, kGone = 2, kAddressBit3 = 8;
  // The generation that says the 16 bytes went on in the side table.
  static constexpr std::uint32_t kSideGeneration = (std::uint32_t(1) << 28) - 1;
  static constexpr std::uint32_t kSideWord = kSideGeneration << kGenerationShift;
  static constexpr std::uint32_t kFirstWord = std::uint32_t(1) << kGenerationShift;  // generation 1
  // A page with a generation this high is never given back.
  static constexpr std::uint32_t kKeptGeneration = std::uint32_t(1) << 27;
  static constexpr std::size_t kLeafGranules = std::size_t(1) << kLeafBits;
  static constexpr std::size_t kBaseGranules = 1024;  // the words of a page (4 KB) share a base
  static constexpr std::size_t kTakenGranules = 16 * kBaseGranules;  // 64 KB of words taken at once
  static constexpr std::size_t kTableLeaves = std::size_t(1) << (kDirectBits - kGranuleBits - kLeafBits);
  // The serials of the side table: 60 bits, taken a block at a time by each thread; the first is
  // 2^28, so a side tag (serial << 4) is above every word.
  static constexpr int kSerialShift = 4;
  static constexpr TObjectTag kSerialBlock = TObjectTag(1) << 16;
  static constexpr TObjectTag kSerialsInBlock = (kSerialBlock - 1) << kSerialShift;
  static constexpr TObjectTag kFirstSerial = TObjectTag(1) << 28;

  struct TLeaf {
    TWord Words[kLeafGranules];
    // Each page's base (never given back: 16 KB a leaf), and what the sweeps last read there.
    std::atomic<std::uint32_t> Bases[kLeafGranules / kBaseGranules];
    std::uint64_t Readings[kLeafGranules / kBaseGranules];
    // The runs of words whose pages were taken at once, at their first birth (one bit a run).
    std::atomic<std::uint64_t> Taken[kLeafGranules / kTakenGranules / 64];
  };
  using TTable = TLeaf* [kTableLeaves];

  // The tag of the object living at p; 0 when none does.
  TObjectTag Of(const void* p) const noexcept {
    const std::uint32_t w = WordAt(p);
    // One test for three: p is 8-byte aligned (a word's bits 1 and 2 are clear while it lives), its
    // bit 3 is the word's, and the word's object lives.
    if (((w ^ reinterpret_cast<std::uintptr_t>(p)) & 15) != kLive) return 0;
    if (w >= kSideWord) [[unlikely]] return SideTag(p, w);
    return w;
  }
  // The tag of the object at p while it lives or is being freed (its destructor may still take it
  // out of lists); 0 when none is.
  TObjectTag LiveOrFreeing(const void* p) const noexcept {
    const auto a = reinterpret_cast<std::uintptr_t>(p);
    const std::uint32_t w = WordAt(p);
    if ((a & 7) || ((w ^ a) & (kAddressBit3 | kGone)) || !w) return 0;
    if (w >= kSideWord) [[unlikely]] return SideTag(p, w | kLive);
    return w | kLive;
  }

  // The steps of a life at p, each written here once: TObject's constructor, Free and destructor
  // take them (and the tests, also at addresses no object can take here). In line on the direct
  // table's straight path; the rare roads (a new leaf, an address above the direct table, a word of
  // a new page or one given back, a sweep met, the top of the generations) are calls off it.
  //
  // Birth: p takes a tag no object at p took before, and answers to it from here on.
  [[gnu::always_inline]] TObjectTag Born(const void* p) noexcept {
    const auto a = reinterpret_cast<std::uintptr_t>(p);
    if (const std::uintptr_t i = LeafIndex(a); i < kTableLeaves) [[likely]] {
      if (TLeaf* leaf = LeafSlot(FTable, i).load(std::memory_order_acquire)) [[likely]] {
        TWord& word = leaf->Words[Granule(a)];
        const std::uint32_t w = word.load(std::memory_order_relaxed);
        // A generation of 1 up to two below the side table's: the next one, here (a word of a new
        // page, or of one given back, reads 0: off the path).
        if (w - kFirstWord < kSideWord - 2 * kFirstWord) [[likely]] {
          const std::uint32_t tag = (w | 15) + 1 + kLive + std::uint32_t(a & kAddressBit3);
          return WriteBorn(word, tag);
        }
        if (!w) return BornFresh(*leaf, p);
      }
    }
    return BornOffTheStraightPath(p);
  }
  // Free begins: p reads as no object from here on, yet a search by identity still finds its slots.
  // Returns the tag it took away (0 when p was not living).
  [[gnu::always_inline]] TObjectTag FreeBegins(const void* p) noexcept {
    TWord& word = MadeWord(reinterpret_cast<std::uintptr_t>(p));
    const std::uint32_t w = word.load(std::memory_order_relaxed);
    word.store(w & ~kLive, std::memory_order_relaxed);
    if ((w & (kLive | kGone)) != kLive) return 0;
    if (w >= kSideWord) [[unlikely]] return SideTag(p, w);
    return w;
  }
  // Free refused (BeforeDestruction raised): p lives again, with the tag it had.
  void FreeRefused(const void* p) noexcept;
  // Death: p's word says gone (its generation kept for the next birth); no search finds it any more.
  [[gnu::always_inline]] void Died(const void* p) noexcept {
    TWord& word = MadeWord(reinterpret_cast<std::uintptr_t>(p));
    word.store(word.load(std::memory_order_relaxed) | kLive | kGone, std::memory_order_relaxed);
  }

 private:
  friend struct TObjectTagsTesting;
  friend class TObject;
  [[gnu::noinline]] TObjectTag BornOffTheStraightPath(const void* p) noexcept;
  // A word that reads 0 (the first birth at its 16 bytes, or the first since its page went back).
  [[gnu::noinline]] static TObjectTag BornFresh(TLeaf& leaf, const void* p) noexcept;
  // The tag of a word whose 16 bytes went on in the side table (no side effects: a pure reading).
  [[gnu::pure, gnu::noinline]] static TObjectTag SideTag(const void* p, std::uint32_t w) noexcept;
  // Gives back a share of the pages of words no object uses; one sweep at a time (a second caller
  // returns).
  void Sweep() noexcept;
  static void SweepDue() noexcept;  // this thread's Frees bring a sweep

  // The word that tells of p's 16 bytes (0 when there is none); its bits 0-3 are for the caller to
  // match against p's.
  std::uint32_t WordAt(const void* p) const noexcept {
    const auto a = reinterpret_cast<std::uintptr_t>(p);
    const TLeaf* leaf;
    if (const std::uintptr_t i = LeafIndex(a); i < kTableLeaves) [[likely]]
      leaf = LeafSlot(FTable, i).load(std::memory_order_acquire);
    else
      leaf = HighLeaf(a);
    if (!leaf) return 0;
    return leaf->Words[Granule(a)].load(std::memory_order_relaxed);
  }
  // The word of an address that took a tag (its leaf was made at that birth), for the writers.
  [[gnu::always_inline]] TWord& MadeWord(std::uintptr_t a) noexcept {
    const std::uintptr_t i = LeafIndex(a);
    if (i >= kTableLeaves) [[unlikely]] return HighWord(a);
    return LeafSlot(FTable, i).load(std::memory_order_relaxed)->Words[Granule(a)];
  }
  static TWord& HighWord(std::uintptr_t a) noexcept;
  // The leaf's index in the direct table (kTableLeaves and above: the address is above it).
  static constexpr std::uintptr_t LeafIndex(std::uintptr_t a) noexcept { return a >> (kGranuleBits + kLeafBits); }
  static constexpr std::size_t Granule(std::uintptr_t a) noexcept { return (a >> kGranuleBits) & (kLeafGranules - 1); }
  using TLeafSlot = std::atomic_ref<TLeaf*>;
  static TLeafSlot LeafSlot(const TTable& table, std::uintptr_t i) noexcept {
    return TLeafSlot(const_cast<TLeaf*&>(table[i & (kTableLeaves - 1)]));
  }
  // The one reader of the tables above 2^47 (the slower road), for readers and writers alike.
  const TLeaf* HighLeaf(std::uintptr_t a) const noexcept;
  TLeaf* Leaf(const void* p) noexcept;  // made on first use
  TLeaf* MakeLeaf(std::uintptr_t a) noexcept;
  // The side table's serials: each thread takes a block of them (aligned to its size) from a shared
  // count and keeps its next tag ready (the serial shifted, "lives" set); the slow road hands out
  // the first serial of a block, as it takes the block.
  static inline constinit thread_local TObjectTag NextTag = 0;
  // The sweeps' epoch (odd while a sweep gives pages back), and the last even one this thread saw
  // (read before any word it read or wrote since). A birth writes its word and then reads the epoch,
  // with no fence of its own: the sweep's membarrier is the fence for both sides. The same epoch: no
  // sweep began since this thread last looked, so any sweep to come sees the word. Another: a sweep
  // may have given the word's page back under it, and the word is written again once the sweep is
  // done.
  alignas(64) static inline constinit std::atomic<std::uint64_t> SweepEpoch{0};
  static inline constinit thread_local std::uint64_t SeenEpoch = 0;
  static std::uint32_t WriteAfterSweep(TWord& w, std::uint32_t tag) noexcept;
  static TObjectTag TakeSerials() noexcept;
  static TObjectTag NextSerialTag() noexcept;
  // The word a birth in a word that reads w takes: the next generation, or the base's next one
  // where w holds none.
  static std::uint32_t NextWord(TLeaf& leaf, std::size_t granule, std::uint32_t w, std::uintptr_t a) noexcept;
  static std::uint32_t SideWord(std::uintptr_t a) noexcept;
  // A word that reads 0 (a new page's, or one given back), as the generation the next birth goes
  // on from: its page's base. The first birth in a run of pages takes the whole run's memory at
  // once (one call, where a page at a time would be a fault each).
  static std::uint32_t FreshWord(TLeaf& leaf, std::size_t granule) noexcept;
  // Giving pages back, in two halves with the epoch odd between them: the first fences every thread
  // and keeps those of the pages (found holding no object, with the words' sums given) that still
  // hold none and whose words have not changed since; the second raises the pages' bases, gives
  // them back and ends the epoch. The caller holds the sweeps' lock.
  static std::size_t SweepBegins(TWord** pages, const std::uint64_t* sums, std::size_t count) noexcept;
  static void SweepEnds(TWord* const* pages, std::size_t count) noexcept;
  static void GiveBack(TWord** pages, const std::uint64_t* sums, std::size_t count) noexcept;
  // A new object's word: written, then written again if a sweep began since this thread looked.
  // Returns the tag (a tail call where a sweep was met, so the roads that end here save nothing).
  [[gnu::always_inline]] static std::uint32_t WriteBorn(TWord& w, std::uint32_t tag) noexcept {
    w.store(tag, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (SweepEpoch.load(std::memory_order_relaxed) != SeenEpoch) [[unlikely]] return WriteAfterSweep(w, tag);
    return tag;
  }

  // Plain pointers read and written through atomic_ref: an array of 2M atomics is past the steps
  // clang takes to prove a constant initializer, and the tags must be ready before any object of
  // another unit's static initialisation is made (object.cpp defines the table constinit).
  TTable FTable = {};
  // The tables of the addresses above 2^47, by the bits above 47.
  TTable* FHigh[std::size_t(1) << (64 - kDirectBits)] = {};
};
extern TObjectTags ObjectTags;

// Every object's birth, in line.
inline TObject::TObject() noexcept { ObjectTags.Born(this); }

// The tag of the object living at p; 0 when none does (p was never an object, or points inside
// one, or its object is freed or being freed: through Free from its start, a plain delete only
// from TObject's own destructor, after the derived ones).
inline TObjectTag ObjectTag(const void* p) noexcept { return ObjectTags.Of(p); }
// p as the object it was when tag was taken, or nil when that object is gone (or tag is 0).
inline TObject* TaggedObject(const void* p, TObjectTag tag) noexcept {
  return tag && ObjectTags.Of(p) == tag ? static_cast<TObject*>(const_cast<void*>(p)) : nullptr;
}

// A stored pointer and the tag its object bore when stored (0 for nil and for what is no object).
// Lists keep these; two slots are the same object's when both pointer and tag agree.
struct TObjectSlot {
  void* Ptr = nullptr;
  TObjectTag Tag = 0;
  // p as it is now: stored into a slot.
  static TObjectSlot Of(const void* p) noexcept { return {const_cast<void*>(p), ObjectTag(p)}; }
  // p as native code names it when it searches a list: the object living or being freed there (its
  // own destructor may take it out of lists), or, when none is, whatever the slot holds at p.
  static TObjectSlot Named(const void* p) noexcept { return {const_cast<void*>(p), ObjectTags.LiveOrFreeing(p)}; }
  // This named slot is the one stored: the same pointer, and the same object where one is named.
  bool Names(const TObjectSlot& stored) const noexcept { return stored.Ptr == Ptr && (!Tag || stored.Tag == Tag); }
  // The object stored while it lives; nil once it is gone (also when another took its address).
  TObject* Held() const noexcept { return TaggedObject(Ptr, Tag); }
  bool operator==(const TObjectSlot&) const = default;
};

// Runs AfterConstruction; when it raises, the object is freed and the exception goes on.
void RunAfterConstruction(TObject* obj);

// new T(args...), then AfterConstruction.
template <class T, class... A>
inline T* New(A&&... args) {
  T* obj = new T(std::forward<A>(args)...);
  RunAfterConstruction(obj);
  return obj;
}

// Class checks. Is: obj is of T (nil is not). Cast: obj as T or nil. As: obj as T, nil passes,
// another class raises EInvalidCast.
template <class T>
bool Is(const TObject* obj) {
  static_assert(std::is_same_v<typename T::TSelf, T>, "the class needs QOR_CLASS");
  return obj && obj->InheritsFrom(T::StaticClass());
}
template <class T>
T* Cast(TObject* obj) {
  return Is<T>(obj) ? static_cast<T*>(obj) : nullptr;
}
[[noreturn]] void RaiseInvalidCast(const TObject* obj, TClass cls);
template <class T>
T* As(TObject* obj) {
  if (!obj) return nullptr;
  if (!Is<T>(obj)) RaiseInvalidCast(obj, T::StaticClass());
  return static_cast<T*>(obj);
}

// Supports for objects: the class's interface table.
template <class I, class O>
  requires std::is_base_of_v<TObject, O>
bool Supports(O* obj, IPtr<I>& out) {
  out = nullptr;
  return obj && static_cast<TObject*>(obj)->GetInterface(out);
}

// ---------------------------------------------------------------------------------------------
// Typed events. An event holds a TMethod whose Code is a TMethodCode record (or nil) and whose
// Data is the TObject the method runs on. Calling it checks that the record's signature is the
// event's own, so a method of another shape raises EInvalidCast instead of being called wrongly.
template <class Sig>
class TEvent;

template <class R, class... A>
class TEvent<R(A...)> : public TMethod {
 public:
  using Signature = R(A...);
  TEvent() noexcept = default;
  TEvent(const TMethod& m) noexcept : TMethod(m) {}
  // Assigned, and its object still the one the method was written with (when that is tracked).
  bool Assigned() const noexcept { return Code && (!Tag || TaggedObject(Data, Tag)); }
  R operator()(A... args) const {
    auto* code = static_cast<const TMethodCode*>(Code);
    if (!Assigned()) throw EInvalidOperation("Call of an unassigned event");
    if (code->Signature != SignatureTag<Signature>() || !code->Thunk)
      throw EInvalidCast("Method " + code->Name + " does not fit the event it is called through");
    using TThunk = R (*)(const TMethodCode*, void*, A...);
    return reinterpret_cast<TThunk>(code->Thunk)(code, Data, std::forward<A>(args)...);
  }
};

template <class T>
concept EventType = std::is_base_of_v<TMethod, T> && requires { typename T::Signature; };

// procedure (Sender: TObject) of object
struct TNotifyEvent : TEvent<void(TObject*)> {
  using TEvent::TEvent;
};

// The self of a method call: Data must be an object of the method's class.
template <class C>
C* MethodSelf(void* data, const TMethodCode* code) {
  auto* obj = static_cast<TObject*>(data);
  if (!obj) throw EInvalidOperation("Method " + code->Name + " called without an object");
  if (!obj->InheritsFrom(C::StaticClass())) RaiseInvalidCast(obj, C::StaticClass());
  return static_cast<C*>(obj);
}

// A method record over a member function of T (or of one of its bases).
template <class T, class C, class R, class... A>
std::unique_ptr<TMethodCode> MakeMethodCode(std::string name, R (C::*pm)(A...)) {
  static_assert(std::is_base_of_v<C, T>);
  auto mc = std::make_unique<TMethodCode>();
  mc->Name = std::move(name);
  mc->Signature = SignatureTag<R(A...)>();
  mc->Target = pm;
  R (*thunk)(const TMethodCode*, void*, A...) = [](const TMethodCode* c, void* data, A... a) -> R {
    auto f = *std::any_cast<R (C::*)(A...)>(&c->Target);
    return (MethodSelf<T>(data, c)->*f)(std::forward<A>(a)...);
  };
  mc->Thunk = reinterpret_cast<void (*)()>(thunk);
  return mc;
}
template <class T, class C, class R, class... A>
std::unique_ptr<TMethodCode> MakeMethodCode(std::string name, R (C::*pm)(A...) const) {
  static_assert(std::is_base_of_v<C, T>);
  auto mc = std::make_unique<TMethodCode>();
  mc->Name = std::move(name);
  mc->Signature = SignatureTag<R(A...)>();
  mc->Target = pm;
  R (*thunk)(const TMethodCode*, void*, A...) = [](const TMethodCode* c, void* data, A... a) -> R {
    auto f = *std::any_cast<R (C::*)(A...) const>(&c->Target);
    return (MethodSelf<T>(data, c)->*f)(std::forward<A>(a)...);
  };
  mc->Thunk = reinterpret_cast<void (*)()>(thunk);
  return mc;
}

// The method of that name published by obj's class, bound to obj; empty when there is none.
TMethod MethodOf(TObject* obj, std::string_view name);

// ---------------------------------------------------------------------------------------------
// Type descriptions of C++ types.

// The slot a registered enumeration, set or method type is kept in.
template <class T>
const TTypeInfo*& TypeInfoSlot() {
  static const TTypeInfo* slot = nullptr;
  return slot;
}

[[noreturn]] void RaiseTypeNotRegistered(const char* what);
const TTypeInfo* BuiltinType(std::string_view name);  // raises when absent

template <class I>
std::string InterfaceName() {
  if constexpr (requires { I::Name; }) return std::string(I::Name);
  else if constexpr (std::is_same_v<I, IInterface>) return "IInterface";
  else if constexpr (std::is_same_v<I, IDispatch>) return "IDispatch";
  else return I::IID.ToString();
}
const TTypeInfo* InterfaceTypeInfo(const std::string& name, const TGUID& iid);

template <class T>
struct IsIPtr : std::false_type {};
template <class I>
struct IsIPtr<IPtr<I>> : std::true_type {
  using Intf = I;
};

template <class T>
const TTypeInfo* TypeInfo() {
  using V = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<V, bool>) return BuiltinType("Boolean");
  else if constexpr (std::is_same_v<V, char>) return BuiltinType("Char");
  else if constexpr (std::is_same_v<V, char16_t>) return BuiltinType("WideChar");
  else if constexpr (std::is_same_v<V, std::int8_t>) return BuiltinType("ShortInt");
  else if constexpr (std::is_same_v<V, std::uint8_t>) return BuiltinType("Byte");
  else if constexpr (std::is_same_v<V, std::int16_t>) return BuiltinType("SmallInt");
  else if constexpr (std::is_same_v<V, std::uint16_t>) return BuiltinType("Word");
  else if constexpr (std::is_same_v<V, std::int32_t>) return BuiltinType("Integer");
  else if constexpr (std::is_same_v<V, std::uint32_t>) return BuiltinType("Cardinal");
  else if constexpr (std::is_same_v<V, std::int64_t> || std::is_same_v<V, long long>) return BuiltinType("Int64");
  else if constexpr (std::is_same_v<V, std::uint64_t> || std::is_same_v<V, unsigned long long>) return BuiltinType("QWord");
  else if constexpr (std::is_same_v<V, float>) return BuiltinType("Single");
  else if constexpr (std::is_same_v<V, double>) return BuiltinType("Double");
  else if constexpr (std::is_same_v<V, std::string>) return BuiltinType("String");
  else if constexpr (std::is_same_v<V, Variant>) return BuiltinType("Variant");
  else if constexpr (std::is_pointer_v<V> && std::is_base_of_v<TObject, std::remove_pointer_t<V>>)
    return std::remove_pointer_t<V>::StaticClassInfo()->TypeInfo();
  else if constexpr (IsIPtr<V>::value) {
    using I = typename IsIPtr<V>::Intf;
    return InterfaceTypeInfo(InterfaceName<I>(), I::IID);
  } else {
    static_assert(std::is_enum_v<V> || IsTSet<V>::value || EventType<V>, "no type description for this C++ type");
    const TTypeInfo* t = TypeInfoSlot<V>();
    if (!t) RaiseTypeNotRegistered(typeid(V).name());
    return t;
  }
}

// Registration of enumeration, set and method types (idempotent: a second call answers the first).
template <class E>
const TTypeInfo* RegisterEnumType(std::string name, std::vector<std::string> names) {
  static_assert(std::is_enum_v<E>);
  auto& slot = TypeInfoSlot<E>();
  if (!slot) slot = NewEnumType(std::move(name), std::move(names));
  return slot;
}
template <class S>
const TTypeInfo* RegisterSetType(std::string name) {
  static_assert(IsTSet<S>::value);
  auto& slot = TypeInfoSlot<S>();
  if (!slot) slot = NewSetType(std::move(name), TypeInfo<typename IsTSet<S>::Elem>());
  return slot;
}
template <class Ev>
const TTypeInfo* RegisterMethodType(std::string name, TMethodKind kind, std::vector<TParamDesc> params,
                                    std::string resultType = {}) {
  static_assert(EventType<Ev>);
  auto& slot = TypeInfoSlot<Ev>();
  if (!slot)
    slot = NewMethodType(std::move(name), kind, std::move(params), std::move(resultType),
                         SignatureTag<typename Ev::Signature>());
  return slot;
}

// ---------------------------------------------------------------------------------------------
// TInterfacedObject: counts references; the last _Release frees it. The count starts at one
// during construction (so an interface taken by a constructor does not free the object) and
// AfterConstruction gives that reference back: make these objects with New<T>.
class TInterfacedObject : public TObject, public IInterface {
  QOR_CLASS(TInterfacedObject, TObject)
  HRESULT QueryInterface(const TGUID& iid, void** obj) override;
  std::int32_t _AddRef() override;
  std::int32_t _Release() override;
  std::int32_t RefCount() const noexcept { return FRefCount; }
  void AfterConstruction() override;
  // Raises EInvalidOperation when references are still held.
  void BeforeDestruction() override;

 private:
  std::int32_t FRefCount = 1;
  bool FDestroying = false;
};

// A class that adds interfaces to a base which already implements IInterface forwards the three
// IInterface calls of its new interfaces to the base with this.
#define QOR_IINTERFACE_FORWARD(Base)                                                           \
  ::qor::HRESULT QueryInterface(const ::qor::TGUID& iid, void** obj) override {                \
    return Base::QueryInterface(iid, obj);                                                     \
  }                                                                                            \
  std::int32_t _AddRef() override { return Base::_AddRef(); }                                  \
  std::int32_t _Release() override { return Base::_Release(); }

}  // namespace qor

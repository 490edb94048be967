/*
 * Converts GUIDs to and from text, manages the cells behind weak references, ends the process and
 * generates pseudo-random numbers. A cell starts with one count for its target and gains one per
 * reference; whichever side lets go last deletes it. HaltProc and RandSeed are process-wide state.
 */
#include "platform/rtl/system.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/rtl/exceptions.h"

namespace qor {

std::string TGUID::ToString() const {
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(D1), unsigned(D2),
                unsigned(D3), D4[0], D4[1], D4[2], D4[3], D4[4], D4[5], D4[6], D4[7]);
  return buf;
}

std::string GUIDToString(const TGUID& g) { return g.ToString(); }

TGUID StringToGUID(const std::string& s) {
  // Shape check first: the compile-time parser trusts its input.
  static constexpr char shape[] = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
  // sizeof includes the terminating null, so the length must be 38; this also keeps shape[i] in
  // bounds.
  bool ok = s.size() == sizeof shape - 1;
  for (std::size_t i = 0; ok && i < s.size(); ++i) {
    char c = s[i];
    if (shape[i] == 'X')
      ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    else
      ok = c == shape[i];
  }
  if (!ok) throw EConvertError("'" + s + "' is not a valid GUID value");
  return TGUID::Parse(s.c_str());
}

TWeakCell* TWeakTarget::WeakCell() const {
  if (!FWeakCell) FWeakCell = new TWeakCell{const_cast<TWeakTarget*>(this), 1};
  return FWeakCell;
}

void TWeakTarget::DetachWeakRefs() noexcept {
  if (TWeakCell* c = FWeakCell) {
    // Clearing the field first makes a repeated call do nothing, as when the destructor follows an
    // earlier detach.
    FWeakCell = nullptr;
    c->Target = nullptr;
    if (--c->Refs == 0) delete c;
  }
}

TWeakRef::TWeakRef(const TWeakTarget* target) {
  if (target) {
    FCell = target->WeakCell();
    ++FCell->Refs;
  }
}

void TWeakRef::Release() noexcept {
  if (TWeakCell* c = std::exchange(FCell, nullptr))
    if (--c->Refs == 0) delete c;
}

namespace {
[[noreturn]] void ExitWith(int Code) { std::exit(Code); }
}  // namespace

THaltProc HaltProc = &ExitWith;

// A null HaltProc falls back to the default exit.
void Halt(int Code) { (HaltProc ? HaltProc : &ExitWith)(Code); }

std::uint32_t RandSeed = 0;

void Randomize() {
  RandSeed = std::uint32_t(std::chrono::steady_clock::now().time_since_epoch().count() ^
                           std::chrono::system_clock::now().time_since_epoch().count());
}

std::int32_t Random(std::int32_t Range) {
  // The classic linear congruential generator.
  RandSeed = RandSeed * 134775813u + 1u;
  // The high half of the product scales the seed into the range: from seed 0, Random(100) gives 0,
  // then 3. A Range below 1 still advances the seed.
  return Range < 1 ? 0 : std::int32_t((std::uint64_t(RandSeed) * std::uint32_t(Range)) >> 32);
}

}  // namespace qor

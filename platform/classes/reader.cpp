/*
 * Rebuilds component trees from the binary form stream. TReader copies the rest of the stream into
 * memory and works at FPos there; FlushBuffer finally sets the stream just behind the last byte
 * consumed. ReadRootComponent reads a header, then ReadDataInner takes a list of properties and a
 * list of children, recursing through ReadComponent. References to components are only noted in
 * FFixups, as their targets may come later in the stream; FixupReferences sets them afterwards,
 * and names still unknown wait in a process-wide list for GlobalFixupReferences. Loaded is called
 * last, on complete objects.
 */
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

#include "platform/classes/collections.h"
#include "platform/classes/filer.h"
#include "platform/classes/registry.h"
#include "platform/classes/streams.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/ustrings.h"
#include "platform/rtl/variant.h"

namespace qor {

namespace {

// Nesting deeper than this is not a form anybody wrote; it is refused before the stack runs out.
constexpr int MaxDepth = 512;

// Either converter may be empty; the matching Find function then returns false, as for a type that
// was not registered.
struct TIntConsts {
  TIdentToInt IdentToInt;
  TIntToIdent IntToIdent;
};
// The map is built on first use, so static initializers of other units can register their types
// whatever order they run in.
std::map<const TTypeInfo*, TIntConsts>& IntConstsMap() {
  static std::map<const TTypeInfo*, TIntConsts> m;
  return m;
}

// A reference still waiting for its target. The instance is held weakly, so an object freed
// meanwhile drops out of the list; Prop is a plain pointer and must outlive the entry.
struct TGlobalFixup {
  TWeakRef Instance;
  const TPropInfo* Prop;
  std::string Name;
};
std::vector<TGlobalFixup>& GlobalFixups() {
  static std::vector<TGlobalFixup> v;
  return v;
}

bool IsAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

struct TDepthGuard {
  int& Depth;
  explicit TDepthGuard(int& d, TReader* r) : Depth(d) {
    if (++Depth > MaxDepth) {
      // The destructor does not run for an object whose constructor throws, so the count is taken
      // back by hand.
      --Depth;
      (void)r;
      throw EReadError("Component stream nested too deeply");
    }
  }
  ~TDepthGuard() { --Depth; }
};

// Sets a reference property; an object or interface that does not fit raises.
void SetReference(TObject* inst, const TPropInfo* p, TComponent* ref) {
  if (p->Kind() == tkInterface) {
    IPtr<IInterface> intf;
    if (ref) {
      void* raw = nullptr;
      if (ref->QueryInterface(p->PropType->Guid, &raw) != S_OK || !raw)
        throw EReadError("Component " + ref->Name() + " does not support " + p->PropType->Name);
      // QueryInterface hands over a reference that is already counted; Adopt takes it without
      // counting again. With no component, intf stays empty and the property is cleared.
      intf = IPtr<IInterface>::Adopt(static_cast<IInterface*>(raw));
    }
    SetInterfaceProp(inst, *p, intf);
  } else {
    SetObjectProp(inst, *p, ref);
  }
}

// Looks below the lookup root first, so local names win over global ones. For "DM.Table1" with no
// DM there, the first part "DM" is sought among the global components and "Table1" inside it. A
// null lookup root goes straight to the global search.
TComponent* ResolveReference(TComponent* lookupRoot, const std::string& name) {
  TComponent* ref = lookupRoot ? FindNestedComponent(lookupRoot, name) : nullptr;
  if (ref) return ref;
  std::string_view path(name);
  std::size_t dot = path.find('.');
  TComponent* global = FindGlobalComponent(std::string(path.substr(0, dot)));
  if (!global) return nullptr;
  if (dot == std::string_view::npos) return global;
  return FindNestedComponent(global, path.substr(dot + 1)) ;
}

}  // namespace

void RegisterIntegerConsts(const TTypeInfo* IntegerType, TIdentToInt IdentToInt, TIntToIdent IntToIdent) {
  if (!IntegerType) throw EInvalidArgument("RegisterIntegerConsts: no type");
  // A second registration of the same type replaces the first.
  IntConstsMap()[IntegerType] = {std::move(IdentToInt), std::move(IntToIdent)};
}
bool FindIdentToInt(const TTypeInfo* IntegerType, TIdentToInt& out) {
  auto it = IntConstsMap().find(IntegerType);
  if (it == IntConstsMap().end() || !it->second.IdentToInt) return false;
  out = it->second.IdentToInt;
  return true;
}
bool FindIntToIdent(const TTypeInfo* IntegerType, TIntToIdent& out) {
  auto it = IntConstsMap().find(IntegerType);
  if (it == IntConstsMap().end() || !it->second.IntToIdent) return false;
  out = it->second.IntToIdent;
  return true;
}

// Walks the dotted path one component at a time and returns null at the first part that is not
// found. The first part may also name the root itself: with root Form1, "Form1.Panel1" finds no
// child Form1, stays on the root and then finds Panel1. A child with the root's name takes
// precedence.
TComponent* FindNestedComponent(TComponent* Root, std::string_view NamePath) {
  TComponent* cur = Root;
  bool first = true;
  while (cur) {
    std::size_t dot = NamePath.find('.');
    std::string_view part = NamePath.substr(0, dot);
    // "Owner" as the first part stands for the root; further on it leaves the current component as
    // it is.
    if (SameText(part, "Owner")) {
      if (first) cur = Root;
    } else {
      TComponent* next = cur->FindComponent(part);
      if (!next && first && !part.empty() && SameText(part, Root->Name())) next = Root;
      cur = next;
    }
    first = false;
    if (dot == std::string_view::npos) break;
    NamePath.remove_prefix(dot + 1);
  }
  return cur;
}

int GlobalFixupReferences() {
  auto& list = GlobalFixups();
  std::vector<TGlobalFixup> keep;
  // Setting a property may run code that reads more streams: work on a copy of the list.
  std::vector<TGlobalFixup> work;
  work.swap(list);
  for (auto& f : work) {
    auto* inst = static_cast<TObject*>(f.Instance.Get());
    // The object that held the reference has been freed, so its entry is dropped.
    if (!inst) continue;
    TComponent* ref = ResolveReference(nullptr, f.Name);
    if (!ref) {
      keep.push_back(std::move(f));
      continue;
    }
    SetReference(inst, f.Prop, ref);
  }
  // Entries that property setters added to the list during the loop are kept too and count in the
  // result, which is the number of references still open.
  for (auto& f : list) keep.push_back(std::move(f));
  list.swap(keep);
  return int(list.size());
}

void EmptyReadProc(TStream*) {}
void EmptyWriteProc(TStream*) {}

// Writes the 80-bit extended format, low byte first: a 64-bit mantissa with an explicit leading
// one, then the sign bit and a 15-bit exponent biased by 16383. For 1.0, frexp gives 0.5 and e =
// 1, so the exponent is 16383 (0x3FFF) and the mantissa 2^63; the bytes are seven 00, then 80 FF
// 3F.
void ExtendedToBytes(long double v, unsigned char out[10]) {
  std::uint64_t mant = 0;
  std::uint16_t se = 0;
  // signbit also sees the sign of -0.0, which a comparison with zero would miss.
  if (std::signbit(v)) se = 0x8000;
  if (std::isnan(v)) {
    se |= 0x7FFF;
    mant = 0xC000000000000000ull;
  } else if (std::isinf(v)) {
    se |= 0x7FFF;
    mant = 0x8000000000000000ull;
  } else if (v != 0) {
    int e = 0;
    long double m = std::frexp(std::fabs(v), &e);  // [0.5, 1)
    int biased = e - 1 + 16383;
    // Too large for the format: stored as infinity with the sign kept.
    if (biased >= 0x7FFF) {
      se |= 0x7FFF;
      mant = 0x8000000000000000ull;
    } else if (biased <= 0) {  // subnormal of the 80-bit format
      // Exponents 0 and 1 share one scale, hence the shift smaller by one: biased 0 gives m *
      // 2^63, whose top bit is clear, as the format demands of a subnormal.
      mant = std::uint64_t(std::ldexp(m, 64 + biased - 1));
    } else {
      se |= std::uint16_t(biased);
      mant = std::uint64_t(std::ldexp(m, 64));
    }
  }
  for (int i = 0; i < 8; ++i) out[i] = (unsigned char)(mant >> (8 * i));
  out[8] = (unsigned char)(se & 0xFF);
  out[9] = (unsigned char)(se >> 8);
}

long double BytesToExtended(const unsigned char in[10]) {
  std::uint64_t mant = 0;
  for (int i = 0; i < 8; ++i) mant |= std::uint64_t(in[i]) << (8 * i);
  unsigned se = unsigned(in[8]) | (unsigned(in[9]) << 8);
  bool neg = se & 0x8000;
  int exp = int(se & 0x7FFF);
  long double v;
  if (exp == 0x7FFF) {
    // The shift drops the explicit leading bit; fraction bits left over mean NaN, none mean
    // infinity.
    v = (mant << 1) ? std::numeric_limits<long double>::quiet_NaN() : std::numeric_limits<long double>::infinity();
  } else if (exp == 0) {
    v = std::ldexp((long double)mant, -16382 - 63);
  } else {
    // The mantissa is taken as an integer, so the 63 bits behind its leading one are scaled away:
    // for 1.0, 2^63 * 2^(16383 - 16383 - 63) = 1.
    v = std::ldexp((long double)mant, exp - 16383 - 63);
  }
  return neg ? -v : v;
}

// ---------------------------------------------------------------------------------------------

TReader::TReader(TStream* Stream, int) : FStream(Stream) {
  if (!Stream) throw EInvalidArgument("TReader: no stream");
  // Positions in the buffer count from here, not from the start of the stream; FlushBuffer adds
  // the origin again.
  FOrigin = Stream->Position();
  std::int64_t n = Stream->Size() - FOrigin;
  if (n > 0) {
    FBuf.resize(std::size_t(n));
    // Trimmed to what Read delivered, so that bytes never read cannot pass for data. With nothing
    // left in the stream the buffer stays empty and the first Need raises.
    FBuf.resize(std::size_t(Stream->Read(FBuf.data(), n)));
  }
}

TReader::~TReader() {
  try {
    FlushBuffer();
  } catch (...) {  // nothing leaves a destructor
  }
}

void TReader::FlushBuffer() {
  if (FFlushed) return;
  // Set before the Seek, so that the destructor does not try again after a failed one. Whatever is
  // read after this call no longer moves the stream.
  FFlushed = true;
  FStream->Seek(FOrigin + std::int64_t(FPos), soBeginning);
}

std::string TReader::Where(std::size_t Offset) const {
  return OnDescribePosition ? OnDescribePosition(std::int64_t(Offset)) : std::string();
}

// The position given is FPropStart, the start of the property or component being read, not the
// byte where reading stopped. Code that begins a new element must therefore set FPropStart first.
void TReader::ReadError(const std::string& Msg) { throw EReadError(Msg + Where(FPropStart)); }

void TReader::Need(std::size_t n) {
  // FPos never passes the end of the buffer, so the subtraction cannot wrap, whereas FPos + n
  // could with a huge length.
  if (n > FBuf.size() - FPos) {
    FPropStart = FPos;
    ReadError("Unexpected end of the component stream");
  }
}

template <class T>
T TReader::ReadRaw() {
  Need(sizeof(T));
  T v;
  // Values lie at arbitrary offsets in the buffer; memcpy reads them without any demand on
  // alignment.
  std::memcpy(&v, FBuf.data() + FPos, sizeof(T));
  FPos += sizeof(T);
  // Numbers are stored low byte first, so a big-endian machine reverses them.
  if constexpr (std::endian::native == std::endian::big && sizeof(T) > 1) {
    auto* b = reinterpret_cast<unsigned char*>(&v);
    for (std::size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(b[i], b[sizeof(T) - 1 - i]);
  }
  return v;
}

std::string TReader::ReadBytes(std::size_t n) {
  // Checked before the string is made: a damaged length raises an error instead of allocating that
  // much memory.
  Need(n);
  std::string s(FBuf.data() + FPos, n);
  FPos += n;
  return s;
}

// The tag is one byte, which is why callers can put it back with --FPos. An invalid byte is left
// unconsumed.
TValueType TReader::ReadValue() {
  Need(1);
  auto b = static_cast<unsigned char>(FBuf[FPos]);
  if (b > vaLast) ReadError("Invalid value type " + std::to_string(b) + " in the component stream");
  ++FPos;
  return TValueType(b);
}

TValueType TReader::NextValue() {
  TValueType v = ReadValue();
  --FPos;
  return v;
}

void TReader::CheckValue(TValueType Value) {
  if (ReadValue() != Value) {
    --FPos;
    ReadError("Invalid property value");
  }
}

bool TReader::EndOfList() {
  // A raw look: the next byte may be an object header's flags prefix rather than a value tag.
  Need(1);
  return FBuf[FPos] == 0;
}

void TReader::ReadSignature() {
  Need(4);
  if (std::memcmp(FBuf.data() + FPos, FilerSignature, 4) != 0) ReadError("Invalid stream format");
  FPos += 4;
}

// A byte of 0xF0 or above is a prefix with the flags in its low three bits: 0xF4 gives flag bits
// 4. A lower byte is already the length of the class name and stays unread, with no flags set. The
// child position follows as an integer when its flag is present.
void TReader::ReadPrefix(TFilerFlags& Flags, int& AChildPos) {
  Flags = {};
  AChildPos = 0;
  Need(1);
  auto b = static_cast<unsigned char>(FBuf[FPos]);
  if ((b & 0xF0) == 0xF0) {
    ++FPos;
    Flags = TFilerFlags::FromBits(b & 0x07);
    if (Flags.Contains(ffChildPos)) AChildPos = ReadInteger();
  }
}

// The width in the stream does not matter, just the value: a vaInt64 holding 5 is accepted, while
// 3000000000 raises.
std::int32_t TReader::ReadInteger() {
  std::int64_t v = ReadInt64();
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) {
    ReadError("Integer value " + std::to_string(v) + " out of range");
  }
  return std::int32_t(v);
}

std::int64_t TReader::ReadInt64() {
  switch (ReadValue()) {
    case vaInt8: return ReadRaw<std::int8_t>();
    case vaInt16: return ReadRaw<std::int16_t>();
    case vaInt32: return ReadRaw<std::int32_t>();
    case vaInt64: return ReadRaw<std::int64_t>();
    case vaQWord: {
      auto v = ReadRaw<std::uint64_t>();
      if (v > std::uint64_t(std::numeric_limits<std::int64_t>::max())) ReadError("Integer value out of range");
      return std::int64_t(v);
    }
    default:
      --FPos;
      ReadError("Invalid property value: an integer expected");
  }
}

std::uint64_t TReader::ReadQWord() {
  // Looks at the tag first, because ReadInt64 refuses a vaQWord above the Int64 maximum. The other
  // integer tags are accepted when not negative.
  if (NextValue() == vaQWord) {
    ReadValue();
    return ReadRaw<std::uint64_t>();
  }
  std::int64_t v = ReadInt64();
  if (v < 0) ReadError("Integer value out of range");
  return std::uint64_t(v);
}

bool TReader::ReadBoolean() {
  TValueType v = ReadValue();
  if (v == vaTrue) return true;
  if (v == vaFalse) return false;
  --FPos;
  ReadError("Invalid property value: a boolean expected");
}

// Accepts each numeric tag. ReadSingle, ReadCurrency and ReadDate call back here when the tag is
// not their own, and are called from here just for their own tag, so the calls cannot circle.
long double TReader::ReadFloat() {
  switch (NextValue()) {
    case vaExtended: {
      ReadValue();
      Need(10);
      long double v = BytesToExtended(reinterpret_cast<const unsigned char*>(FBuf.data() + FPos));
      FPos += 10;
      return v;
    }
    case vaSingle: return ReadSingle();
    // Currency is an integer count of ten-thousandths: 12345 becomes 1.2345.
    case vaCurrency: return (long double)ReadCurrency() / 10000;
    case vaDate: return ReadDate();
    case vaInt8:
    case vaInt16:
    case vaInt32:
    case vaInt64:
      return (long double)ReadInt64();
    case vaQWord: return (long double)ReadQWord();
    default: ReadError("Invalid property value: a number expected");
  }
}

float TReader::ReadSingle() {
  if (NextValue() != vaSingle) return float(ReadFloat());
  ReadValue();
  return std::bit_cast<float>(ReadRaw<std::uint32_t>());
}

std::int64_t TReader::ReadCurrency() {
  // Another kind of number is scaled and rounded to the nearest ten-thousandth: 1.5 becomes 15000.
  if (NextValue() != vaCurrency) return std::llround(double(ReadFloat() * 10000));
  ReadValue();
  return ReadRaw<std::int64_t>();
}

double TReader::ReadDate() {
  if (NextValue() != vaDate) return double(ReadFloat());
  ReadValue();
  return std::bit_cast<double>(ReadRaw<std::uint64_t>());
}

// Returns UTF-8 whatever the stored form. vaString has a one-byte length and vaLString a four-byte
// one; both hold ANSI text, which is converted unless it is pure ASCII and thus the same in UTF-8.
std::string TReader::ReadString() {
  switch (ReadValue()) {
    case vaString: {
      std::string s = ReadBytes(ReadRaw<std::uint8_t>());
      return IsAscii(s) ? s : AnsiToUtf8(s);
    }
    case vaLString: {
      std::string s = ReadBytes(ReadRaw<std::uint32_t>());
      return IsAscii(s) ? s : AnsiToUtf8(s);
    }
    case vaUTF8String: return ReadBytes(ReadRaw<std::uint32_t>());
    case vaWString:
    case vaUString: {
      std::uint32_t n = ReadRaw<std::uint32_t>();
      // The length counts 16-bit units, so twice as many bytes must be there; this is checked
      // before the buffer is allocated.
      Need(std::size_t(n) * 2);
      std::u16string w(n, u'\0');
      for (std::uint32_t i = 0; i < n; ++i) w[i] = char16_t(ReadRaw<std::uint16_t>());
      return Utf16ToUtf8(w);
    }
    default:
      --FPos;
      ReadError("Invalid property value: a string expected");
  }
}

// False, True, nil and Null have tags of their own and no text in the stream; giving their names
// lets callers treat them like written identifiers.
std::string TReader::ReadIdent() {
  switch (ReadValue()) {
    case vaIdent: return ReadStr();
    case vaFalse: return "False";
    case vaTrue: return "True";
    case vaNil: return "nil";
    case vaNull: return "Null";
    default:
      --FPos;
      ReadError("Invalid property value: an identifier expected");
  }
}

char TReader::ReadChar() {
  if (NextValue() == vaInt8 || NextValue() == vaInt16 || NextValue() == vaInt32) {
    std::int32_t v = ReadInteger();
    if (v < 0 || v > 255) ReadError("Invalid character value");
    return char(v);
  }
  std::string s = ReadString();
  // The size is that of the UTF-8 text, so a string must hold one ASCII character here; codes from
  // 128 to 255 come as integers.
  if (s.size() != 1) ReadError("Invalid property value: one character expected");
  return s[0];
}

char16_t TReader::ReadWideChar() {
  if (NextValue() == vaInt8 || NextValue() == vaInt16 || NextValue() == vaInt32) {
    std::int32_t v = ReadInteger();
    if (v < 0 || v > 0xFFFF) ReadError("Invalid character value");
    return char16_t(v);
  }
  std::u16string w = Utf8ToUtf16(ReadString());
  // One UTF-16 unit is required, so a character that needs a surrogate pair is refused.
  if (w.size() != 1) ReadError("Invalid property value: one character expected");
  return w[0];
}

std::string TReader::ReadBinary() {
  CheckValue(vaBinary);
  return ReadBytes(ReadRaw<std::uint32_t>());
}

std::string TReader::ReadStr() { return ReadBytes(ReadRaw<std::uint8_t>()); }

// Looks at the tag without consuming it, since the typed readers take it themselves. vaNil and
// vaNull stay distinct as Unassigned and Null; lists, sets, binary data and identifiers are
// refused.
void TReader::ReadVariant(Variant& Value) {
  switch (NextValue()) {
    case vaNil: ReadValue(); Value = Unassigned(); return;
    case vaNull: ReadValue(); Value = Null(); return;
    case vaInt8:
    case vaInt16:
    case vaInt32: Value = ReadInteger(); return;
    case vaInt64: Value = ReadInt64(); return;
    case vaQWord: Value = ReadQWord(); return;
    case vaExtended: Value = double(ReadFloat()); return;
    case vaSingle: Value = ReadSingle(); return;
    case vaCurrency: Value = Variant::Currency(ReadCurrency()); return;
    case vaDate: Value = Variant::FromDateTime(ReadDate()); return;
    case vaString:
    case vaLString:
    case vaWString:
    case vaUString:
    case vaUTF8String: Value = ReadString(); return;
    case vaFalse:
    case vaTrue: Value = ReadBoolean(); return;
    default: ReadError("Invalid property value: unsupported variant value");
  }
}

// Steps over one value of any kind. The payload length of each tag must agree with what the typed
// readers consume; otherwise the bytes that follow would be taken for tags. Lists and collections
// recurse, hence the depth guard.
void TReader::SkipValue() {
  TDepthGuard guard(FDepth, this);
  switch (ReadValue()) {
    case vaNull:
    case vaFalse:
    case vaTrue:
    case vaNil: return;
    case vaList:
      while (!EndOfList()) SkipValue();
      ReadListEnd();
      return;
    case vaInt8: Need(1); FPos += 1; return;
    case vaInt16: Need(2); FPos += 2; return;
    case vaInt32:
    case vaSingle: Need(4); FPos += 4; return;
    case vaInt64:
    case vaQWord:
    case vaCurrency:
    case vaDate: Need(8); FPos += 8; return;
    case vaExtended: Need(10); FPos += 10; return;
    case vaString:
    case vaIdent: ReadStr(); return;
    case vaLString:
    case vaUTF8String:
    case vaBinary: {
      std::uint32_t n = ReadRaw<std::uint32_t>();
      Need(n);
      FPos += n;
      return;
    }
    case vaWString:
    case vaUString: {
      std::uint32_t n = ReadRaw<std::uint32_t>();
      Need(std::size_t(n) * 2);
      FPos += std::size_t(n) * 2;
      return;
    }
    case vaSet:
      // A set is a row of element names ended by an empty one.
      while (!ReadStr().empty()) {
      }
      return;
    case vaCollection:
      while (!EndOfList()) {
        TValueType t = NextValue();
        // An item may be preceded by an integer, which is passed over as in ReadCollection.
        if (t == vaInt8 || t == vaInt16 || t == vaInt32) ReadInteger();
        ReadListBegin();
        while (!EndOfList()) {
          ReadStr();
          SkipValue();
        }
        ReadListEnd();
      }
      ReadListEnd();
      return;
  }
}

// ---------------------------------------------------------------------------------------------
// Defined properties.

void TReader::DefineProperty(const std::string& Name, const TReaderProc& ReadData, const TWriterProc&, bool) {
  // DefineProperties calls this for each of its values in turn, and just the one whose name is
  // pending reacts. Clearing FPropName at the end tells ReadProperty that the property was taken;
  // if it is still set, the property does not exist.
  if (FPropName.empty() || !SameText(Name, FPropName)) return;
  if (!FPropValueRead) {
    FPropValueRead = true;
    if (ReadData) ReadData(this);
    else SkipValue();
  }
  FPropName.clear();
}

void TReader::DefineBinaryProperty(const std::string& Name, const TStreamProc& ReadData, const TStreamProc&, bool) {
  if (FPropName.empty() || !SameText(Name, FPropName)) return;
  if (!FPropValueRead) {
    FPropValueRead = true;
    // The whole value is read before the callback runs, so the reader stands behind it however
    // much the callback takes from its stream. The stream belongs to this method and is freed on
    // both ways out; the callback must not keep it.
    std::string bytes = ReadBinary();
    if (ReadData) {
      auto* ms = New<TMemoryStream>();
      try {
        ms->WriteString(bytes);
        ms->SetPosition(0);
        ReadData(ms);
      } catch (...) {
        ms->Free();
        throw;
      }
      ms->Free();
    }
  }
  FPropName.clear();
}

// ---------------------------------------------------------------------------------------------
// Properties.

void* TReader::FindMethod(TComponent* Root, const std::string& MethodName) {
  void* code = Root ? Root->MethodAddress(MethodName) : nullptr;
  if (!code) ReadError("Method " + MethodName + " not found in " + (Root ? Root->ClassName() : std::string("nil")));
  return code;
}

// The handler is bound to the root: both its code and the object it is called on come from there.
TMethod TReader::FindMethodInstance(TComponent* Root, const std::string& MethodName) {
  TMethod m;
  m.Code = FindMethod(Root, MethodName);
  m.Data = Root;
  return m;
}

TClass TReader::FindComponentClass(const std::string& ClassName) {
  // The declared classes of the root's published fields come first, nearest class first: a form
  // text may place a class that no unit registers by name as long as its form declares it.
  TClass cls = nullptr;
  if (FRoot)
    for (TClass c = FRoot->ClassType(); c && !cls; c = c->ClassParent())
      for (const auto& f : c->OwnFields())
        if (f->FieldClass && f->FieldClass->ClassNameIs(ClassName)) {
          cls = f->FieldClass;
          break;
        }
  if (!cls) cls = GetClass(ClassName);
  if (!cls) throw EClassNotFound("Class " + ClassName + " not found" + Where(FPropStart));
  if (!cls->InheritsFrom(TComponent::StaticClass()))
    ReadError("Class " + ClassName + " is not a component class");
  return cls;
}

void TReader::ReadProperty(TPersistent* Instance) {
  // Reading a property can lead to further ones, such as those of collection items, so the outer
  // name, read mark and error position are kept here and put back at the end.
  std::string savedName = std::move(FPropName);
  bool savedRead = FPropValueRead;
  std::size_t savedStart = FPropStart;
  FPropStart = FPos;
  std::string path = ReadStr();
  if (path.empty()) ReadError("Property name expected");
  try {
    TPersistent* inst = Instance;
    std::string_view rest(path);
    // Each part before the last must be a class property that holds a persistent object. For
    // "Font.Name" the loop moves inst to the Font object and leaves "Name" in rest; a path without
    // a dot stays on Instance.
    for (;;) {
      std::size_t dot = rest.find('.');
      if (dot == std::string_view::npos) break;
      std::string_view part = rest.substr(0, dot);
      const TPropInfo* p = GetPropInfo(inst, part);
      if (!p || p->Kind() != tkClass)
        ReadError("Property " + path + " of " + Instance->ClassName() + " does not exist");
      TObject* sub = GetObjectProp(inst, *p);
      if (!Is<TPersistent>(sub)) ReadError("Property " + path + " of " + Instance->ClassName() + " has no value");
      inst = static_cast<TPersistent*>(sub);
      rest.remove_prefix(dot + 1);
    }
    FPropName = std::string(rest);
    FPropValueRead = false;
    if (const TPropInfo* p = GetPropInfo(inst, FPropName)) {
      ReadPropValue(inst, p);
    } else {
      // No published property has this name, so the object is asked for its defined properties.
      inst->DefineProperties(this);
      if (!FPropName.empty()) ReadError("Property " + path + " of " + Instance->ClassName() + " does not exist");
    }
  } catch (const EReadError&) {
    // Read errors and missing classes pass unchanged, as their messages are already complete.
    // Other exceptions, raised by setters for example, become an EReadError with the object's
    // name, the path and the position.
    throw;
  } catch (const EClassNotFound&) {
    throw;
  } catch (const Exception& e) {
    std::string owner = Is<TComponent>(Instance) ? static_cast<TComponent*>(Instance)->Name() : Instance->ClassName();
    ReadError("Error reading " + owner + "." + path + ": " + e.Message());
  }
  FPropName = std::move(savedName);
  FPropValueRead = savedRead;
  FPropStart = savedStart;
}

void TReader::ReadPropValue(TPersistent* Instance, const TPropInfo* PropInfo) {
  FPropValueRead = true;
  const TPropInfo& p = *PropInfo;
  TTypeKind kind = p.Kind();
  // A class property without a setter passes, because a collection is filled in place; the other
  // forms are refused further down.
  if (!p.CanWrite() && kind != tkClass) ReadError("Property " + p.Name + " is read-only");
  switch (kind) {
    case tkInteger: {
      TIdentToInt toInt;
      // An identifier is accepted where the type has registered constants. Without a converter it
      // goes on to ReadInt64, which raises on it.
      if (NextValue() == vaIdent && FindIdentToInt(p.PropType, toInt)) {
        std::string ident = ReadIdent();
        std::int64_t v = 0;
        if (!toInt(ident, v)) ReadError("Invalid property value " + ident);
        SetOrdProp(Instance, p, v);
      } else {
        SetOrdProp(Instance, p, ReadInt64());
      }
      return;
    }
    case tkInt64: SetOrdProp(Instance, p, ReadInt64()); return;
    case tkQWord: SetOrdProp(Instance, p, std::int64_t(ReadQWord())); return;
    case tkChar: SetOrdProp(Instance, p, static_cast<unsigned char>(ReadChar())); return;
    case tkWChar: SetOrdProp(Instance, p, ReadWideChar()); return;
    case tkBool:
    case tkEnumeration: {
      TValueType t = NextValue();
      if (t == vaTrue || t == vaFalse) {
        // The tags for true and false fit a bool alone; an enumeration must name its value.
        if (kind != tkBool) ReadError("Invalid property value");
        SetOrdProp(Instance, p, ReadBoolean() ? 1 : 0);
        return;
      }
      std::string ident = ReadIdent();
      std::int64_t v = GetEnumValue(p.PropType, ident);
      if (v < 0) ReadError("Invalid property value " + ident);
      SetOrdProp(Instance, p, v);
      return;
    }
    case tkSet: {
      CheckValue(vaSet);
      const TTypeInfo* comp = p.PropType->CompType;
      std::uint64_t bits = 0;
      for (;;) {
        std::string name = ReadStr();
        if (name.empty()) break;
        std::int64_t v = comp ? GetEnumValue(comp, name) : -1;
        // The element's ordinal is its bit number, so 63 is the highest that fits: elements 0 and
        // 2 give 5. A set type without an element type has no valid names.
        if (v < 0 || v > 63) ReadError("Invalid set element " + name);
        bits |= std::uint64_t(1) << v;
      }
      SetOrdProp(Instance, p, std::int64_t(bits));
      return;
    }
    case tkFloat: SetFloatProp(Instance, p, double(ReadFloat())); return;
    case tkSString:
    case tkLString:
    case tkAString:
    case tkWString:
    case tkUString: SetStrProp(Instance, p, ReadString()); return;
    case tkVariant: {
      Variant v;
      ReadVariant(v);
      SetVariantProp(Instance, p, v);
      return;
    }
    case tkMethod: {
      TValueType t = NextValue();
      if (t == vaNil) {
        ReadValue();
        SetMethodProp(Instance, p, TMethod{});
        return;
      }
      std::string name = ReadIdent();
      SetMethodProp(Instance, p, FindMethodInstance(FRoot, name));
      return;
    }
    case tkClass:
    case tkInterface: {
      TValueType t = NextValue();
      if (t == vaCollection && kind == tkClass) {
        ReadValue();
        // The existing collection is filled rather than replaced, so the property must already
        // hold one.
        auto* coll = Cast<TCollection>(GetObjectProp(Instance, p));
        if (!coll) ReadError("Property " + p.Name + " is not a collection");
        ReadCollection(coll);
        return;
      }
      if (!p.CanWrite()) ReadError("Property " + p.Name + " is read-only");
      if (t == vaNil) {
        ReadValue();
        if (kind == tkClass) SetObjectProp(Instance, p, nullptr);
        else SetInterfaceProp(Instance, p, nullptr);
        return;
      }
      if (t != vaIdent) ReadError("Invalid property value");
      std::string name = ReadIdent();
      // The lookup root is stored with the name, since FLookupRoot will have changed by the time
      // FixupReferences runs. Both objects are held weakly because either may be freed before
      // then.
      FFixups.push_back({TWeakRef(Instance), PropInfo, std::move(name), TWeakRef(FLookupRoot)});
      return;
    }
    default: ReadError("Property " + p.Name + " is of a type that cannot be read");
  }
}

void TReader::ReadCollection(TCollection* Collection) {
  TDepthGuard guard(FDepth, this);
  // Ends the update on every way out, also when an item raises. It may run while another exception
  // is unwinding, so nothing may leave the destructor.
  struct TUpdate {
    TCollection* C;
    ~TUpdate() {
      try {
        C->EndUpdate();
      } catch (...) {
      }
    }
  };
  Collection->BeginUpdate();
  TUpdate upd{Collection};
  // Stored items replace the existing ones, but an empty list leaves the collection as it was.
  if (!EndOfList()) Collection->Clear();
  while (!EndOfList()) {
    TValueType t = NextValue();
    // An integer before the item is consumed and ignored; the items take the order of the stream.
    if (t == vaInt8 || t == vaInt16 || t == vaInt32) ReadInteger();
    TCollectionItem* item = Collection->Add();
    ReadListBegin();
    while (!EndOfList()) ReadProperty(item);
    ReadListEnd();
  }
  ReadListEnd();
}

// ---------------------------------------------------------------------------------------------
// Components.

bool TReader::TAddressSet::Insert(const void* p) {
  // Keeps the table at most half full, so probing always meets a free slot and ends. Sizes start
  // at 64 and double, staying powers of two as the mask requires: the 33rd address makes (32 + 1)
  // * 2 = 66 > 64 and grows it to 128. A null address cannot be stored, as null marks a free slot.
  if ((FCount + 1) * 2 > FSlots.size()) {
    std::vector<const void*> old(FSlots.empty() ? 64 : FSlots.size() * 2, nullptr);
    old.swap(FSlots);
    FCount = 0;
    for (const void* q : old)
      if (q) Insert(q);
  }
  const std::size_t mask = FSlots.size() - 1;
  // The low four bits, which alignment tends to leave equal, are dropped, and the multiplication
  // spreads the rest; a taken slot leads on to the next, wrapping at the end.
  std::size_t i = std::size_t((std::uintptr_t(p) >> 4) * 0x9E3779B97F4A7C15ull >> 20) & mask;
  for (; FSlots[i]; i = (i + 1) & mask)
    if (FSlots[i] == p) return false;
  FSlots[i] = p;
  ++FCount;
  return true;
}

void TReader::TAddressSet::Clear() noexcept {
  FSlots.clear();
  FCount = 0;
}

// Enters a component once, so that Loaded is not called twice for it. The set answers for a new
// address without a search through the list.
void TReader::AddLoaded(TComponent* c) {
  // A known address may belong to a component freed since (its weak reference is empty): then
  // the list itself decides.
  if (!FLoadedSet.Insert(c))
    for (auto& w : FLoaded)
      if (w.Get() == static_cast<TWeakTarget*>(c)) return;
  FLoaded.emplace_back(c);
}

// Expects the property list first and then the list of children, each with its own end mark. The
// four context fields are changed for the children alone and restored on success and on failure,
// so siblings read next see the context of their parent.
void TReader::ReadDataInner(TComponent* Instance) {
  while (!EndOfList()) ReadProperty(Instance);
  ReadListEnd();
  TComponent* savedOwner = FOwner;
  TComponent* savedParent = FParent;
  TComponent* savedLookup = FLookupRoot;
  TComponent* savedDefault = FDefaultOwner;
  try {
    // An inline component forms a name space of its own: references inside it are looked up from
    // it first, and its children belong to it unless it names another owner.
    if (Instance->ComponentState().Contains(csInline) && Instance != FRoot) {
      FLookupRoot = Instance;
      FDefaultOwner = Instance;
    }
    FParent = Instance->GetChildParent();
    TComponent* co = Instance->GetChildOwner();
    FOwner = co ? co : FDefaultOwner;
    while (!EndOfList()) ReadComponent(nullptr);
    ReadListEnd();
  } catch (...) {
    FOwner = savedOwner;
    FParent = savedParent;
    FLookupRoot = savedLookup;
    FDefaultOwner = savedDefault;
    throw;
  }
  FOwner = savedOwner;
  FParent = savedParent;
  FLookupRoot = savedLookup;
  FDefaultOwner = savedDefault;
}

void TReader::ReadData(TComponent* Instance) { ReadDataInner(Instance); }

// Errors from SetName, whatever their kind, leave as EReadError with the position of the
// component.
void TReader::SetComponentName(TComponent* Component, const std::string& Name) {
  try {
    Component->SetName(Name);
  } catch (const EReadError&) {
    throw;
  } catch (const Exception& e) {
    ReadError(e.Message());
  }
}

TComponent* TReader::ReadComponent(TComponent* Component) {
  TDepthGuard guard(FDepth, this);
  std::size_t start = FPos;
  FPropStart = start;
  TFilerFlags flags;
  int childPos = 0;
  ReadPrefix(flags, childPos);
  std::string className = ReadStr();
  std::string name = ReadStr();
  if (className.empty()) ReadError("Class name expected");
  TComponent* result = Component;
  bool created = false;
  if (!result) {
    TComponent* owner = FOwner ? FOwner : FRoot;
    // An inherited component already exists, made by the ancestor's text; it is found by name and
    // then just gets its changed properties.
    if (flags.Contains(ffInherited)) {
      result = owner ? owner->FindComponent(name) : nullptr;
      if (!result) ReadError("Ancestor component " + name + " not found");
    } else {
      TClass cls = FindComponentClass(className);
      result = CreateComponent(cls, owner);
      created = true;
    }
  }
  // Code run while reading may free the component, so the error path asks this weak reference
  // before it frees anything.
  TWeakRef alive(result);
  try {
    if (created) {
      FPropStart = start;
      SetComponentName(result, name);
    }
    result->IncludeState(csLoading);
    result->IncludeState(csReading);
    if (flags.Contains(ffInherited)) result->IncludeState(csAncestor);
    if (flags.Contains(ffInline)) result->SetInline(true);
    // The parent is set before the properties are read, so setters already find it in place.
    // Inherited components keep the parent they have.
    if (created && FParent) result->SetParentComponent(FParent);
    AddLoaded(result);
    ReadDataInner(result);
    result->ExcludeState(csReading);
  } catch (...) {
    // A component made here is freed again; one passed in or inherited stays with its owner. Its
    // entry in FLoaded is emptied first, so that later steps pass over it.
    if (created && alive.Get()) {
      for (auto& w : FLoaded)
        if (w.Get() == static_cast<TWeakTarget*>(result)) w = TWeakRef();
      result->Free();
    }
    throw;
  }
  return result;
}

// Reads a row of components without a root of their own; AOwner serves as root, lookup root and
// owner. Proc sees each one before its references are set and before Loaded.
void TReader::ReadComponents(TComponent* AOwner, TComponent* AParent, const std::function<void(TComponent*)>& Proc) {
  FRoot = AOwner;
  FLookupRoot = AOwner;
  FOwner = AOwner;
  FDefaultOwner = AOwner;
  FParent = AParent;
  ReadSignature();
  while (!EndOfList()) {
    TComponent* c = ReadComponent(nullptr);
    if (Proc) Proc(c);
  }
  ReadListEnd();
  FixupReferences();
  for (auto& w : FLoaded)
    if (auto* c = static_cast<TComponent*>(static_cast<TObject*>(w.Get()))) c->Loaded();
  FLoaded.clear();
  FLoadedSet.Clear();
}

void TReader::FixupReferences() {
  std::vector<TFixup> fixups;
  // The list is taken out first, so that setters that cause more reading cannot change it under
  // the loop.
  fixups.swap(FFixups);
  for (auto& f : fixups) {
    auto* inst = static_cast<TObject*>(f.Instance.Get());
    if (!inst) continue;
    auto* lookup = static_cast<TComponent*>(static_cast<TObject*>(f.LookupRoot.Get()));
    TComponent* ref = ResolveReference(lookup, f.Name);
    if (!ref) {
      // Another root not made yet: kept until GlobalFixupReferences finds it.
      GlobalFixups().push_back({std::move(f.Instance), f.Prop, std::move(f.Name)});
      continue;
    }
    try {
      SetReference(inst, f.Prop, ref);
    } catch (const EReadError&) {
      throw;
    } catch (const Exception& e) {
      throw EReadError("Error reading reference " + f.Name + " of " + f.Prop->Name + ": " + e.Message());
    }
  }
}

TComponent* TReader::ReadRootComponent(TComponent* Root) {
  ReadSignature();
  std::size_t start = FPos;
  FPropStart = start;
  TFilerFlags flags;
  int childPos = 0;
  ReadPrefix(flags, childPos);
  std::string className = ReadStr();
  std::string name = ReadStr();
  TComponent* created = nullptr;
  // Without a given root, one is made from the class named in the stream, and created remembers
  // that it must be freed on failure. With a given root, the class name in the stream is not
  // compared.
  if (!Root) {
    TClass cls = FindComponentClass(className);
    Root = created = CreateComponent(cls, nullptr);
  }
  TWeakRef rootAlive(Root);
  try {
    FPropStart = start;
    // Another component of the owner with that name: the root takes a unique one ("Name_1",
    // "Name_2", ...), as a second module of a class, or one whose ancestor's text names it as
    // a sibling is named, is read next to it.
    std::string unique = name;
    // Names are left alone while designing, and without an owner there is nothing to clash with.
    // The root itself may already bear the name, which is no clash.
    if (TComponent* owner = Root->Owner(); owner && !name.empty() && !Root->ComponentState().Contains(csDesigning))
      for (int i = 1;; ++i) {
        TComponent* other = owner->FindComponent(unique);
        if (!other || other == Root) break;
        unique = name + "_" + std::to_string(i);
      }
    SetComponentName(Root, unique);
    FRoot = Root;
    FLookupRoot = Root;
    FDefaultOwner = Root;
    FOwner = Root;
    Root->IncludeState(csLoading);
    Root->IncludeState(csReading);
    if (flags.Contains(ffInline)) Root->SetInline(true);
    AddLoaded(Root);
    ReadDataInner(Root);
    // References must be set before any Loaded runs, since Loaded may rely on them.
    FixupReferences();
  } catch (...) {
    // Pending references are discarded, and components that survive, such as those of a root
    // passed in, lose their loading states so that they do not stay marked as half read. The root
    // is freed just when it was made here and is still alive.
    FFixups.clear();
    for (auto& w : FLoaded) {
      if (auto* c = static_cast<TComponent*>(static_cast<TObject*>(w.Get()))) {
        c->ExcludeState(csReading);
        c->ExcludeState(csLoading);
      }
    }
    FLoaded.clear();
    FLoadedSet.Clear();
    if (created && rootAlive.Get()) created->Free();
    throw;
  }
  // Loaded once everything is read and every reference is set.
  std::vector<TWeakRef> loaded;
  // The list is moved out so that Loaded can lead to more reading without disturbing this loop.
  loaded.swap(FLoaded);
  FLoadedSet.Clear();
  // Reading ends for all components before the first Loaded, so none of them meets a sibling still
  // marked as being read.
  for (auto& w : loaded)
    if (auto* c = static_cast<TComponent*>(static_cast<TObject*>(w.Get()))) c->ExcludeState(csReading);
  // Declared outside the try so that the handler knows how far the loop came: the component that
  // raised and those after it lose csLoading there without a further call to Loaded.
  std::size_t i = 0;
  try {
    for (; i < loaded.size(); ++i)
      if (auto* c = static_cast<TComponent*>(static_cast<TObject*>(loaded[i].Get()))) c->Loaded();
  } catch (...) {
    for (; i < loaded.size(); ++i)
      if (auto* c = static_cast<TComponent*>(static_cast<TObject*>(loaded[i].Get()))) c->ExcludeState(csLoading);
    throw;
  }
  return Root;
}

}  // namespace qor

/*
 * Serialises a component tree into a tagged binary form. Values are collected in FBuf as a type
 * tag and a little-endian payload, and FlushBuffer hands them to the stream. WriteDescendent is
 * the entry point: it sets the roots, and from there WriteData emits one component and sends its
 * children back through WriteComponent. WriteProperties passes the stored properties to
 * WriteProperty, which chooses between a plain value, a reference by name and a nested object.
 * FPropPath, FLookupRoot and FDepth are shared by the nested calls, so whoever changes them puts
 * them back, also when an exception passes through.
 */
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/classes/collections.h"
#include "platform/classes/filer.h"
#include "platform/classes/streams.h"
#include "platform/rtl/ustrings.h"
#include "platform/rtl/variant.h"

namespace qor {

namespace {

// Limits FDepth, which components, collections and nested persistent objects count together. A
// cyclic object graph therefore ends in EWriteError instead of exhausting the stack: level 512 is
// still written, level 513 throws.
constexpr int MaxWriteDepth = 512;

// The loop variable is unsigned because a plain char may be signed, and a byte such as 0xC3 would
// then compare as negative and pass. An empty string counts as ASCII.
bool AsciiOnly(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

}  // namespace

// A null stream is refused here, so FlushBuffer can use FStream without a test.
TWriter::TWriter(TStream* Stream, int) : FStream(Stream) {
  if (!Stream) throw EInvalidArgument("TWriter: no stream");
}

// Sends what is still buffered. A failing write goes unnoticed here, so a caller that must know
// about it calls FlushBuffer first, as WriteDescendent does.
TWriter::~TWriter() {
  try {
    FlushBuffer();
  } catch (...) {  // nothing leaves a destructor
  }
}

void TWriter::FlushBuffer() {
  if (FBuf.empty()) return;
  std::string data;
  // The buffer is emptied before the write. If the stream throws, the same bytes are not sent a
  // second time by the destructor.
  data.swap(FBuf);
  FStream->WriteBuffer(data.data(), std::int64_t(data.size()));
}

// Copies the value into bytes and reverses them on a big-endian host, so the stored order does not
// depend on the machine: a 16-bit 0x0102 is stored as 02 01. No tag is written; the caller has
// done that.
template <class T>
void TWriter::WriteRaw(T v) {
  unsigned char b[sizeof(T)];
  std::memcpy(b, &v, sizeof(T));
  if constexpr (std::endian::native == std::endian::big && sizeof(T) > 1)
    for (std::size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(b[i], b[sizeof(T) - 1 - i]);
  FBuf.append(reinterpret_cast<const char*>(b), sizeof(T));
}

// Without flags nothing is written, and the component then starts directly with its class name.
// Otherwise one byte holds 0xF0 with the flags in its low three bits, so flag bits 1 give 0xF1. A
// child position follows as an ordinary tagged integer.
void TWriter::WritePrefix(TFilerFlags Flags, int AChildPos) {
  if (Flags.Empty()) return;
  FBuf.push_back(char(0xF0 | (Flags.Bits() & 0x07)));
  if (Flags.Contains(ffChildPos)) WriteInteger(AChildPos);
}

// Picks the smallest form that holds the value: 127 takes one byte after the tag, 128 takes two,
// 40000 takes four and 2147483648 takes eight.
void TWriter::WriteInteger(std::int64_t Value) {
  if (Value >= -128 && Value <= 127) {
    WriteValue(vaInt8);
    WriteRaw(std::int8_t(Value));
  } else if (Value >= -32768 && Value <= 32767) {
    WriteValue(vaInt16);
    WriteRaw(std::int16_t(Value));
  } else if (Value >= std::numeric_limits<std::int32_t>::min() && Value <= std::numeric_limits<std::int32_t>::max()) {
    WriteValue(vaInt32);
    WriteRaw(std::int32_t(Value));
  } else {
    WriteValue(vaInt64);
    WriteRaw(std::int64_t(Value));
  }
}

// Values up to the signed 64-bit maximum share the compact signed forms, so 200 is stored as
// vaInt16. The unsigned tag is kept for the upper half of the range.
void TWriter::WriteQWord(std::uint64_t Value) {
  if (Value <= std::uint64_t(std::numeric_limits<std::int64_t>::max())) {
    WriteInteger(std::int64_t(Value));
    return;
  }
  WriteValue(vaQWord);
  WriteRaw(Value);
}

// Ten bytes are stored whatever size long double has on the host.
void TWriter::WriteFloat(long double Value) {
  WriteValue(vaExtended);
  unsigned char b[10];
  ExtendedToBytes(Value, b);
  FBuf.append(reinterpret_cast<const char*>(b), 10);
}

void TWriter::WriteSingle(float Value) {
  WriteValue(vaSingle);
  WriteRaw(std::bit_cast<std::uint32_t>(Value));
}

// Scaled is the amount times 10000, so 12.34 arrives as 123400.
void TWriter::WriteCurrency(std::int64_t Scaled) {
  WriteValue(vaCurrency);
  WriteRaw(Scaled);
}

void TWriter::WriteDate(double Value) {
  WriteValue(vaDate);
  WriteRaw(std::bit_cast<std::uint64_t>(Value));
}

// Pure ASCII bytes are the same in an ANSI code page and in UTF-8, so such text can take the ANSI
// form, which is shorter up to 255 bytes. Other text is tagged as UTF-8 so that its encoding is
// known.
void TWriter::WriteString(std::string_view Value) {
  if (AsciiOnly(Value)) WriteAnsiString(Value);
  else WriteUTF8String(Value);
}

// The length counts bytes. 255 still fits the one-byte length of vaString, while 256 switches to
// vaLString with a four-byte length. An oversized string throws before its tag is buffered.
void TWriter::WriteAnsiString(std::string_view Bytes) {
  if (Bytes.size() <= 255) {
    WriteValue(vaString);
    WriteRaw(std::uint8_t(Bytes.size()));
  } else {
    if (Bytes.size() > std::numeric_limits<std::uint32_t>::max()) throw EWriteError("String too long to store");
    WriteValue(vaLString);
    WriteRaw(std::uint32_t(Bytes.size()));
  }
  FBuf.append(Bytes);
}

void TWriter::WriteUTF8String(std::string_view Value) {
  if (Value.size() > std::numeric_limits<std::uint32_t>::max()) throw EWriteError("String too long to store");
  WriteValue(vaUTF8String);
  WriteRaw(std::uint32_t(Value.size()));
  FBuf.append(Value);
}

// The stored length counts 16-bit units, not bytes. The limit is halved so that the byte size, two
// per unit, also fits 32 bits.
void TWriter::WriteWideString(std::u16string_view Value) {
  if (Value.size() > std::numeric_limits<std::uint32_t>::max() / 2) throw EWriteError("String too long to store");
  WriteValue(vaWString);
  WriteRaw(std::uint32_t(Value.size()));
  for (char16_t c : Value) WriteRaw(std::uint16_t(c));
}

// Four words have tags of their own and are matched without regard to case, so "true" is stored as
// vaTrue with no text. Other identifiers follow their tag as a short string.
void TWriter::WriteIdent(std::string_view Ident) {
  if (SameText(Ident, "False")) WriteValue(vaFalse);
  else if (SameText(Ident, "True")) WriteValue(vaTrue);
  else if (SameText(Ident, "nil")) WriteValue(vaNil);
  else if (SameText(Ident, "Null")) WriteValue(vaNull);
  else {
    WriteValue(vaIdent);
    WriteStr(Ident);
  }
}

void TWriter::WriteChar(char Value) { WriteAnsiString(std::string_view(&Value, 1)); }

void TWriter::WriteWideChar(char16_t Value) {
  if (Value < 0x80) WriteChar(char(Value));
  else WriteWideString(std::u16string_view(&Value, 1));
}

void TWriter::WriteBinary(std::string_view Bytes) {
  if (Bytes.size() > std::numeric_limits<std::uint32_t>::max()) throw EWriteError("Binary value too long to store");
  WriteValue(vaBinary);
  WriteRaw(std::uint32_t(Bytes.size()));
  FBuf.append(Bytes);
}

// The names follow each other and an empty string closes the list. An empty name in between would
// look like that end, so it is skipped.
void TWriter::WriteSet(const std::vector<std::string>& Names) {
  WriteValue(vaSet);
  for (const auto& n : Names)
    if (!n.empty()) WriteStr(n);
  WriteStr("");
}

// One length byte and the text, without a tag. The 255-byte limit also covers the dotted paths
// that WritePropName builds; the error message quotes the first 64 bytes.
void TWriter::WriteStr(std::string_view Value) {
  if (Value.size() > 255) throw EWriteError("Name too long to store: " + std::string(Value.substr(0, 64)) + "...");
  FBuf.push_back(char(std::uint8_t(Value.size())));
  FBuf.append(Value);
}

// With FPropPath "Font." the name "Size" is stored as "Font.Size".
void TWriter::WritePropName(std::string_view Name) {
  if (FPropPath.empty()) WriteStr(Name);
  else WriteStr(FPropPath + std::string(Name));
}

// Integers are stored by value and not by declared type: a varInt64 holding 5 becomes vaInt8, so
// the width is not kept. Types without a case, arrays among them, are refused.
void TWriter::WriteVariant(const Variant& Value) {
  switch (Value.VType()) {
    case varEmpty: WriteValue(vaNil); return;
    case varNull: WriteValue(vaNull); return;
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64: WriteInteger(Value.AsInt64()); return;
    case varQWord: WriteQWord(Value.AsQWord()); return;
    case varSingle: WriteSingle(float(Value.AsDouble())); return;
    case varDouble: WriteFloat(Value.AsDouble()); return;
    case varCurrency: WriteCurrency(Value.AsCurrency()); return;
    case varDate: WriteDate(Value.AsDateTime()); return;
    case varBoolean: WriteBoolean(Value.AsBoolean()); return;
    case varString:
    case varOleStr: WriteString(Value.AsString()); return;
    default: throw EWriteError("A Variant of type " + std::to_string(Value.VType()) + " cannot be stored");
  }
}

// Each item is a property list between its own begin and end marks, and one more end mark closes
// the collection. A null collection is written like an empty one.
void TWriter::WriteCollection(TCollection* Value) {
  if (++FDepth > MaxWriteDepth) {
    --FDepth;
    throw EWriteError("Objects nested too deeply to store");
  }
  std::string savedPath;
  // The swap leaves FPropPath empty, because the properties of an item are named relative to the
  // item and not to the object that holds the collection.
  savedPath.swap(FPropPath);
  try {
    WriteValue(vaCollection);
    if (Value)
      for (int i = 0; i < Value->Count(); ++i) {
        WriteListBegin();
        WriteProperties(Value->Items(i));
        WriteListEnd();
      }
    WriteListEnd();
  } catch (...) {
    FPropPath.swap(savedPath);
    --FDepth;
    throw;
  }
  FPropPath.swap(savedPath);
  --FDepth;
}

// ---------------------------------------------------------------------------------------------

void TWriter::DefineProperty(const std::string& Name, const TReaderProc&, const TWriterProc& WriteData, bool HasData) {
  // The name goes out when a value will follow it, so WriteData is expected to write that value.
  if (!HasData || !WriteData) return;
  WritePropName(Name);
  WriteData(this);
}

// The length precedes the bytes in the stream, so the data is gathered in memory first. The name
// is written after the callback has succeeded; a callback that throws leaves neither name nor data
// in FBuf.
void TWriter::DefineBinaryProperty(const std::string& Name, const TStreamProc&, const TStreamProc& WriteData,
                                   bool HasData) {
  if (!HasData || !WriteData) return;
  auto* ms = New<TMemoryStream>();
  try {
    WriteData(ms);
    WritePropName(Name);
    WriteBinary(std::string_view(ms->Memory(), std::size_t(ms->Size())));
  } catch (...) {
    ms->Free();
    throw;
  }
  ms->Free();
}

// Builds the name a reference is stored under: "Button1" for a component owned by the lookup root,
// "Owner" for the root itself, "Module.Query1" for one with another named owner, and "Form2.Owner"
// for a named one without such an owner. An empty result makes the callers leave the property out.
std::string TWriter::ReferenceName(TComponent* Component) const {
  if (!Component) return {};
  if (Component->Owner() == FLookupRoot && FLookupRoot) return Component->Name();
  if (Component == FLookupRoot) return "Owner";
  TComponent* owner = Component->Owner();
  if (owner && !owner->Name().empty() && !Component->Name().empty()) return owner->Name() + "." + Component->Name();
  if (!Component->Name().empty()) return Component->Name() + ".Owner";
  return {};
}

// Values that need not be stored return early: defaults, empty strings, null references. The
// property name is written after those tests, directly before its value, so that a skipped
// property leaves no name behind.
void TWriter::WriteProperty(TPersistent* Instance, const TPropInfo* PropInfo) {
  const TPropInfo& p = *PropInfo;
  TTypeKind kind = p.Kind();
  switch (kind) {
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkEnumeration:
    case tkBool:
    case tkSet:
    case tkInt64:
    case tkQWord: {
      if (!p.CanWrite()) return;
      std::int64_t v = GetOrdProp(Instance, p);
      // Without a declared default even zero is stored.
      if (p.HasDefault && v == p.Default) return;
      WritePropName(p.Name);
      switch (kind) {
        case tkInteger: {
          TIntToIdent toIdent;
          std::string ident;
          // A registered integer type is stored by name when its converter knows the value, and as
          // a number otherwise.
          if (FindIntToIdent(p.PropType, toIdent) && toIdent(v, ident)) WriteIdent(ident);
          else WriteInteger(v);
          break;
        }
        case tkChar: WriteChar(char(v)); break;
        case tkWChar: WriteWideChar(char16_t(v)); break;
        case tkEnumeration: WriteIdent(GetEnumName(p.PropType, v)); break;
        case tkBool: WriteBoolean(v != 0); break;
        case tkSet: {
          std::vector<std::string> names;
          // The set is read as 64 bits, one for each element: the value 5 has bits 0 and 2 and
          // stores those two names. Without an element type the bit numbers serve as names.
          const TTypeInfo* comp = p.PropType->CompType;
          for (int i = 0; i < 64; ++i)
            if ((std::uint64_t(v) >> i) & 1u) names.push_back(comp ? GetEnumName(comp, i) : std::to_string(i));
          WriteSet(names);
          break;
        }
        case tkQWord: WriteQWord(std::uint64_t(v)); break;
        default: WriteInteger(v); break;
      }
      return;
    }
    case tkFloat: {
      if (!p.CanWrite()) return;
      double v = GetFloatProp(Instance, p);
      // Positive zero is left out. Negative zero is stored, and so is NaN, which does not compare
      // equal to zero.
      if (v == 0 && !std::signbit(v)) return;
      WritePropName(p.Name);
      const std::string& tn = p.PropType->Name;
      // Currency is scaled by 10000 and rounded, since 19.99 * 10000 may come out a hair below
      // 199900 in binary floating point.
      if (p.PropType->FloatType == ftSingle) WriteSingle(float(v));
      else if (p.PropType->FloatType == ftCurr) WriteCurrency(std::llround(v * 10000));
      else if (SameText(tn, "TDateTime") || SameText(tn, "TDate") || SameText(tn, "TTime")) WriteDate(v);
      else WriteFloat(v);
      return;
    }
    case tkSString:
    case tkLString:
    case tkAString:
    case tkWString:
    case tkUString: {
      if (!p.CanWrite()) return;
      std::string v = GetStrProp(Instance, p);
      if (v.empty()) return;
      WritePropName(p.Name);
      WriteString(v);
      return;
    }
    case tkVariant: {
      if (!p.CanWrite()) return;
      Variant v = GetVariantProp(Instance, p);
      if (v.IsEmpty()) return;
      WritePropName(p.Name);
      WriteVariant(v);
      return;
    }
    case tkMethod: {
      if (!p.CanWrite()) return;
      TMethod m = GetMethodProp(Instance, p);
      if (!m.Code) return;
      std::string name = static_cast<const TMethodCode*>(m.Code)->Name;
      if (name.empty()) return;  // made at run time without a name: nothing to store
      WritePropName(p.Name);
      WriteIdent(name);
      return;
    }
    case tkClass: {
      TObject* obj = GetObjectProp(Instance, p);
      if (!obj) return;
      if (auto* comp = Cast<TComponent>(obj)) {
        if (!p.CanWrite()) return;
        // A component is stored by name and not by content.
        std::string name = ReferenceName(comp);
        if (name.empty()) return;
        WritePropName(p.Name);
        WriteIdent(name);
      } else if (auto* coll = Cast<TCollection>(obj)) {
        // No CanWrite test here: a collection, like a nested persistent object below, is written
        // out by its contents and not as a value to assign.
        WritePropName(p.Name);
        WriteCollection(coll);
      } else if (auto* pers = Cast<TPersistent>(obj)) {
        if (++FDepth > MaxWriteDepth) {
          --FDepth;
          throw EWriteError("Objects nested too deeply to store");
        }
        // A nested object gets no tag of its own. Its properties are stored under a longer path,
        // so "Font." inside "Title." becomes "Title.Font.", and the old path has to be kept for
        // the properties that follow.
        std::string saved = FPropPath;
        FPropPath += p.Name + ".";
        try {
          WriteProperties(pers);
        } catch (...) {
          FPropPath.swap(saved);
          --FDepth;
          throw;
        }
        FPropPath.swap(saved);
        --FDepth;
      }
      return;
    }
    case tkInterface: {
      if (!p.CanWrite()) return;
      IPtr<IInterface> intf = GetInterfaceProp(Instance, p);
      if (!intf) return;
      void* raw = nullptr;
      // An interface is stored as the name of the component behind it; an object without one is
      // skipped. QueryInterface returns a counted reference, which Adopt takes over.
      if (intf->QueryInterface(IInterfaceComponentReference::IID, &raw) != S_OK || !raw) return;
      IPtr<IInterfaceComponentReference> ref = IPtr<IInterfaceComponentReference>::Adopt(
          static_cast<IInterfaceComponentReference*>(raw));
      std::string name = ReferenceName(ref->GetComponent());
      if (name.empty()) return;
      WritePropName(p.Name);
      WriteIdent(name);
      return;
    }
    default: return;
  }
}

void TWriter::WriteProperties(TPersistent* Instance) {
  for (const TPropInfo* p : GetPropList(Instance))
    if (p->CanRead() && IsStoredProp(Instance, *p)) WriteProperty(Instance, p);
  Instance->DefineProperties(this);
}

void TWriter::WriteComponent(TComponent* Component) {
  if (++FDepth > MaxWriteDepth) {
    --FDepth;
    throw EWriteError("Components nested too deeply to store");
  }
  // The destructor undoes the changes on a normal return and on an exception alike. FLookupRoot is
  // among them because WriteData may move it to an inline component, and the siblings written next
  // need the old one.
  struct TState {
    TWriter* W;
    TComponent* C;
    TComponent* SavedLookup;
    int& Depth;
    ~TState() {
      C->ExcludeState(csWriting);
      W->FLookupRoot = SavedLookup;
      --Depth;
    }
  } state{this, Component, FLookupRoot, FDepth};
  Component->IncludeState(csWriting);
  Component->WriteState(this);
}

// The order is fixed: prefix, class name, name, properties, end mark, children, end mark. The
// second mark is written even without children.
void TWriter::WriteData(TComponent* Component) {
  TFilerFlags flags;
  if (Component != FRoot) {
    if (Component->ComponentState().Contains(csAncestor)) flags.Include(ffInherited);
    if (Component->ComponentState().Contains(csInline)) flags.Include(ffInline);
  }
  WritePrefix(flags, 0);
  WriteStr(Component->ClassName());
  WriteStr(Component->Name());
  // Set before the properties and children are written, so that names inside an inline component
  // are resolved against that component.
  if (Component != FRoot && Component->ComponentState().Contains(csInline)) FLookupRoot = Component;
  WriteProperties(Component);
  WriteListEnd();
  if (!FIgnoreChildren) Component->GetChildren([this](TComponent* Child) { WriteComponent(Child); }, FLookupRoot);
  WriteListEnd();
}

// Both roots are set before the first component, as WriteData compares with FRoot and
// ReferenceName with FLookupRoot. The flush at the end lets a stream error reach the caller.
void TWriter::WriteDescendent(TComponent* Root, TComponent* AAncestor) {
  if (!Root) throw EInvalidArgument("WriteComponent: no component");
  FRoot = Root;
  FLookupRoot = Root;
  FAncestor = AAncestor;
  WriteSignature();
  WriteComponent(Root);
  FlushBuffer();
}

}  // namespace qor

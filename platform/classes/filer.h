#pragma once
// Component streaming in the classic binary format: TFiler with its defined (non-published)
// properties, TReader which builds components from a stream, TWriter which stores them. The form
// text converters are in formtext.h.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/classes/component.h"
#include "platform/rtl/system.h"

namespace qor {

class TStream;
class TCollection;
class TReader;
class TWriter;
class Variant;

// The value tags of the binary stream, with their classic numbers.
enum TValueType : std::uint8_t {
  vaNull, vaList, vaInt8, vaInt16, vaInt32, vaExtended, vaString, vaIdent, vaFalse, vaTrue,
  vaBinary, vaSet, vaLString, vaNil, vaCollection, vaSingle, vaCurrency, vaDate, vaWString,
  vaInt64, vaUTF8String, vaUString, vaQWord
};
constexpr std::uint8_t vaLast = vaQWord;

// Flags of an object header: "inherited", an explicit child position, "inline" (a frame).
enum TFilerFlag : std::uint8_t { ffInherited, ffChildPos, ffInline };
using TFilerFlags = TSet<TFilerFlag>;

// The four bytes every binary component stream starts with.
inline constexpr char FilerSignature[4] = {'T', 'P', 'F', '0'};

using TReaderProc = std::function<void(TReader*)>;
using TWriterProc = std::function<void(TWriter*)>;
using TStreamProc = std::function<void(TStream*)>;

// Handlers that do nothing, for DefineBinaryProperty of a name that is only to be accepted.
void EmptyReadProc(TStream*);
void EmptyWriteProc(TStream*);

// Integer properties whose values have names (colours, cursors): the reader accepts the names,
// the writer writes them. Registered per integer type.
using TIdentToInt = std::function<bool(std::string_view Ident, std::int64_t& Value)>;
using TIntToIdent = std::function<bool(std::int64_t Value, std::string& Ident)>;
void RegisterIntegerConsts(const TTypeInfo* IntegerType, TIdentToInt IdentToInt, TIntToIdent IntToIdent);
bool FindIdentToInt(const TTypeInfo* IntegerType, TIdentToInt& out);
bool FindIntToIdent(const TTypeInfo* IntegerType, TIntToIdent& out);

// The component at a dotted path below Root ("Panel1.Button1"); "Owner" as the first part is Root
// itself, elsewhere the component reached so far. Nil when a part is missing.
TComponent* FindNestedComponent(TComponent* Root, std::string_view NamePath);
// References to components of other roots ("Form2.Button1") that were not there when their
// stream was read are kept; this sets those whose root can now be found through the global
// component finders. Answers how many are still pending.
int GlobalFixupReferences();

// Extended (80-bit) values as the stream holds them, little endian.
void ExtendedToBytes(long double v, unsigned char out[10]);
long double BytesToExtended(const unsigned char in[10]);

class TFiler : public TObject {
  QOR_CLASS(TFiler, TObject)
  TFiler() = default;

  TComponent* Root() const noexcept { return FRoot; }
  virtual void SetRoot(TComponent* Value) { FRoot = Value; }
  // The component names in the stream are relative to (the root, or an inline frame being read).
  TComponent* LookupRoot() const noexcept { return FLookupRoot; }
  TPersistent* Ancestor() const noexcept { return FAncestor; }
  void SetAncestor(TPersistent* Value) noexcept { FAncestor = Value; }
  bool IgnoreChildren() const noexcept { return FIgnoreChildren; }
  void SetIgnoreChildren(bool Value) noexcept { FIgnoreChildren = Value; }

  // Called from TPersistent::DefineProperties: a value stored under Name beside the published
  // properties. A reader calls ReadData when the stream holds that name (an empty handler skips
  // the value); a writer calls WriteData when HasData says there is something to store.
  virtual void DefineProperty(const std::string& Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                              bool HasData) = 0;
  virtual void DefineBinaryProperty(const std::string& Name, const TStreamProc& ReadData,
                                    const TStreamProc& WriteData, bool HasData) = 0;

 protected:
  TComponent* FRoot = nullptr;
  TComponent* FLookupRoot = nullptr;
  TPersistent* FAncestor = nullptr;
  bool FIgnoreChildren = false;
};

// ---------------------------------------------------------------------------------------------
// TReader reads from the stream's current position; the stream is left just past what was read
// when the reader is freed (or FlushBuffer is called).
class TReader : public TFiler {
  QOR_CLASS(TReader, TFiler)
  // bufSize is accepted for the classic signature; the reader takes the rest of the stream at once.
  explicit TReader(TStream* Stream, int BufSize = 4096);
  ~TReader() override;

  void DefineProperty(const std::string& Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                      bool HasData) override;
  void DefineBinaryProperty(const std::string& Name, const TStreamProc& ReadData, const TStreamProc& WriteData,
                            bool HasData) override;

  // Reads a whole stream ("TPF0" and one component). With Root nil the class named in the stream
  // is made (it must be registered) and returned; with a root, the stream is read into it: its
  // class is not checked and it takes the stream's name. Nested components are made through the
  // class registry, owned by the root, with the enclosing component as their parent component;
  // "inherited" blocks find the existing component of that name; "inline" marks a frame.
  // csLoading is set while reading, references are resolved at the end and Loaded is called on
  // every component read.
  TComponent* ReadRootComponent(TComponent* Root);
  // One component (prefix, class, name, properties, children) owned by Owner().
  TComponent* ReadComponent(TComponent* Component);
  void ReadComponents(TComponent* AOwner, TComponent* AParent, const std::function<void(TComponent*)>& Proc);

  // Values.
  TValueType ReadValue();
  TValueType NextValue();
  void CheckValue(TValueType Value);
  bool EndOfList();
  void ReadListBegin() { CheckValue(vaList); }
  void ReadListEnd() { CheckValue(vaNull); }
  void ReadSignature();
  void ReadPrefix(TFilerFlags& Flags, int& AChildPos);
  std::int32_t ReadInteger();
  std::int64_t ReadInt64();
  std::uint64_t ReadQWord();  // any integer tag, a negative one raises
  bool ReadBoolean();
  long double ReadFloat();  // extended, single, double-based date, currency, integers
  float ReadSingle();
  std::int64_t ReadCurrency();  // scaled by 10000
  double ReadDate();
  // Every string tag, as UTF-8 (one-byte strings are Windows-1251).
  std::string ReadString();
  std::string ReadIdent();  // an identifier, or False/True/nil/Null for those tags
  char ReadChar();
  char16_t ReadWideChar();
  std::string ReadBinary();  // the bytes of a vaBinary value
  std::string ReadStr();     // a short string (names)
  void ReadVariant(Variant& Value);
  void ReadCollection(TCollection* Collection);
  void SkipValue();

  TComponent* Owner() const noexcept { return FOwner; }
  void SetOwner(TComponent* v) noexcept { FOwner = v; }
  TComponent* Parent() const noexcept { return FParent; }
  void SetParent(TComponent* v) noexcept { FParent = v; }
  // The property being read (the last part of a dotted name).
  const std::string& PropName() const noexcept { return FPropName; }
  // For DefineProperties handlers that keep an inner object's properties under the owner: one
  // property (its dotted name and its value), and the value of a published property of Instance
  // (after which a DefineProperty of PropName with any handlers accepts the name).
  void ReadProperty(TPersistent* Instance);
  void ReadPropValue(TPersistent* Instance, const TPropInfo* PropInfo);

  // Bytes consumed since the reader started.
  std::int64_t Position() const noexcept { return std::int64_t(FPos); }
  void FlushBuffer();

  // Text the error messages get at a stream offset (the form text readers map offsets to lines).
  std::function<std::string(std::int64_t Offset)> OnDescribePosition;

 protected:
  // The code of the published method MethodName of Root (a TMethodCode record), as an event
  // property read from the stream will carry it, with Root as its data. A missing method raises
  // EReadError. A descendant may answer placeholders instead.
  virtual void* FindMethod(TComponent* Root, const std::string& MethodName);
  // The whole method an event property named MethodName receives: by default FindMethod's code
  // with Root as its data. A descendant may answer a method of its own making (code and data).
  virtual TMethod FindMethodInstance(TComponent* Root, const std::string& MethodName);
  // Reads the properties and children of an instance up to the end of its block.
  void ReadDataInner(TComponent* Instance);
  // The class of a nested object; EClassNotFound with the class name when it is not registered.
  virtual TClass FindComponentClass(const std::string& ClassName);
  [[noreturn]] void ReadError(const std::string& Msg);
  // " on line N" (or whatever OnDescribePosition says) for an offset; "" without a describer.
  std::string Where(std::size_t Offset) const;

 private:
  struct TFixup {
    TWeakRef Instance;
    const TPropInfo* Prop;
    std::string Name;
    TWeakRef LookupRoot;
  };
  void Need(std::size_t n);
  template <class T>
  T ReadRaw();
  std::string ReadBytes(std::size_t n);
  void ReadData(TComponent* Instance);
  void SetComponentName(TComponent* Component, const std::string& Name);
  void FixupReferences();
  void AddLoaded(TComponent* c);
  void ReadCollectionValue(TCollection* Collection);

  TStream* FStream;
  std::int64_t FOrigin = 0;
  std::string FBuf;
  std::size_t FPos = 0;
  bool FFlushed = false;
  TComponent* FOwner = nullptr;
  TComponent* FParent = nullptr;
  std::string FPropName;
  bool FPropValueRead = false;
  std::size_t FPropStart = 0;
  int FDepth = 0;
  TComponent* FDefaultOwner = nullptr;
  std::vector<TWeakRef> FLoaded;
  // The addresses in FLoaded, so that a form of many components is not checked pair by pair: an
  // open-addressed table (no allocation per component).
  class TAddressSet {
   public:
    bool Insert(const void* p);  // false when p is there already
    void Clear() noexcept;

   private:
    std::vector<const void*> FSlots;  // a power of two in size, at most half full
    std::size_t FCount = 0;
  };
  TAddressSet FLoadedSet;
  std::vector<TFixup> FFixups;
};

// ---------------------------------------------------------------------------------------------
// TWriter collects what it writes and hands it to the stream when freed (or FlushBuffer).
class TWriter : public TFiler {
  QOR_CLASS(TWriter, TFiler)
  explicit TWriter(TStream* Stream, int BufSize = 4096);
  ~TWriter() override;

  void DefineProperty(const std::string& Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                      bool HasData) override;
  void DefineBinaryProperty(const std::string& Name, const TStreamProc& ReadData, const TStreamProc& WriteData,
                            bool HasData) override;

  // "TPF0" and the root with its published, stored, non-default properties and its children
  // (GetChildren). Components marked csAncestor are written as "inherited", csInline as "inline".
  void WriteDescendent(TComponent* Root, TComponent* AAncestor);
  void WriteRootComponent(TComponent* Root) { WriteDescendent(Root, nullptr); }
  // Asks the component to write itself (TComponent::WriteState).
  void WriteComponent(TComponent* Component);
  // The component's header, properties and children.
  void WriteData(TComponent* Component);
  void WriteProperties(TPersistent* Instance);

  void WriteValue(TValueType Value) { FBuf.push_back(char(Value)); }
  void WriteSignature() { FBuf.append(FilerSignature, 4); }
  void WritePrefix(TFilerFlags Flags, int AChildPos);
  void WriteListBegin() { WriteValue(vaList); }
  void WriteListEnd() { WriteValue(vaNull); }
  // The smallest integer tag that holds the value.
  void WriteInteger(std::int64_t Value);
  void WriteQWord(std::uint64_t Value);  // vaQWord above the Int64 range
  void WriteBoolean(bool Value) { WriteValue(Value ? vaTrue : vaFalse); }
  void WriteFloat(long double Value);  // extended
  void WriteSingle(float Value);
  void WriteCurrency(std::int64_t Scaled);
  void WriteDate(double Value);
  // UTF-8 text: plain ASCII as a one-byte string (short or long), anything else as UTF-8.
  void WriteString(std::string_view Value);
  void WriteUTF8String(std::string_view Value);
  void WriteWideString(std::u16string_view Value);  // vaWString
  void WriteAnsiString(std::string_view Bytes);     // vaString / vaLString as they are
  void WriteIdent(std::string_view Ident);          // False/True/nil/Null become their tags
  void WriteChar(char Value);
  void WriteWideChar(char16_t Value);
  void WriteBinary(std::string_view Bytes);
  void WriteSet(const std::vector<std::string>& Names);
  void WriteStr(std::string_view Value);  // short string, EWriteError past 255 bytes
  void WriteVariant(const Variant& Value);
  void WriteCollection(TCollection* Value);
  void WritePropName(std::string_view Name);

  std::int64_t Position() const noexcept { return std::int64_t(FBuf.size()); }
  void FlushBuffer();

 protected:
  void WriteProperty(TPersistent* Instance, const TPropInfo* PropInfo);
  // The name a stored reference to Component takes ("" when it cannot be named).
  std::string ReferenceName(TComponent* Component) const;

 private:
  template <class T>
  void WriteRaw(T v);
  TStream* FStream;
  std::string FBuf;
  std::string FPropPath;
  int FDepth = 0;
};

}  // namespace qor

#pragma once
// One way to assert the class of an object and one exception for it; interface queries that also
// reach a component's com-object link, its owners and parents; published properties by name that
// never raise; and the conversions of values to display and SQL text, Variant comparison, and
// small text, date and colour helpers.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/classes/filer.h"
#include "platform/classes/object.h"
#include "platform/db/fieldtype.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/tvarrec.h"
#include "platform/rtl/variant.h"

namespace qor {

class TComponent;
class TDataSet;
class TField;
class TPersistent;
class TStream;
class TStrings;

// The exception of failed checks.
QOR_DECLARE_EXCEPTION(TQORError, Exception);

// ---------------------------------------------------------------------------------------------
// Checks and casts.

// Obj when it is of Cls; TQORError otherwise (nil included).
TObject* CheckClass(TObject* Obj, TClass Cls);
// As CheckClass, but nil passes.
TObject* CheckClassOrNil(TObject* Obj, TClass Cls);
TObject* CheckNil(TObject* Obj);
bool IsOfClass(const TObject* Obj, TClass Cls);
TObject* AsClassOrNil(TObject* Obj, TClass Cls);
bool TryAsClass(TObject* Obj, TClass Cls, TObject*& Res);

template <class T>
T* CheckClass(TObject* Obj) {
  return static_cast<T*>(CheckClass(Obj, T::StaticClass()));
}
template <class T>
T* CheckClassOrNil(TObject* Obj) {
  return static_cast<T*>(CheckClassOrNil(Obj, T::StaticClass()));
}

// Each argument in turn: " ... " and the value (texts in double quotes, a character in single
// ones, an object as Class.Name, a class by its name, a nil pointer as nil), a Boolean after
// " .. "; wide texts, currency, interfaces, 64-bit integers and non-nil pointers add nothing.
std::string FormatErrorArgs(TConstArray Args);
std::string FormatErrorArgs(std::initializer_list<TVarRec> Args);
[[noreturn]] void RaiseSysError(TConstArray Args);
[[noreturn]] void RaiseSysError(std::initializer_list<TVarRec> Args);

// ---------------------------------------------------------------------------------------------
// Interface queries. The result is set to nil first; it carries a reference (components do not
// count them).

// The object's own interface table.
bool GetIntf(TObject* Obj, const TGUID& IID, void** Intf);
// As GetIntf; then, for a component, the object of its com-object link.
bool GetIntfEx(TObject* Comp, const TGUID& IID, void** Intf);
bool QueryIntf(IInterface* Intf, const TGUID& IID, void** Res);
// The object's own QueryInterface (with whatever delegation it does), reached through its table.
bool QueryObjIntf(TObject* Obj, const TGUID& IID, void** Res);
// The component itself, then each owner upwards, with GetIntf.
bool FindIntfInOwners(TComponent* Comp, const TGUID& IID, void** Intf);
// The component itself, then each parent component upwards, with GetIntf.
bool FindIntfInParents(TComponent* Comp, const TGUID& IID, void** Intf);
// Starting at the owner (parent), never the component itself, with GetIntfEx.
bool FindOwnerIntf(TComponent* Comp, const TGUID& IID, void** Intf);
bool FindParentIntf(TComponent* Comp, const TGUID& IID, void** Intf);
// The first owner (parent) above the component that is of Cls; Obj is written only when found.
bool FindOwnerOfClass(TComponent* Comp, TClass Cls, TObject*& Obj);
bool FindParentOfClass(TComponent* Comp, TClass Cls, TObject*& Obj);
// Fills an empty Ref with FindOwnerOfClass and registers Comp for free notification of it.
bool CacheOwnerOfClass(TComponent* Comp, TClass Cls, TObject*& Ref);
bool CacheParentOfClass(TComponent* Comp, TClass Cls, TObject*& Ref);
bool ObjSupports(TObject* Obj, const TGUID& IID);
bool IntfSupports(IInterface* Intf, const TGUID& IID);

template <class I>
bool GetIntf(TObject* Obj, IPtr<I>& Intf) {
  void* p = nullptr;
  Intf = nullptr;
  if (!GetIntf(Obj, I::IID, &p)) return false;
  Intf = IPtr<I>::Adopt(static_cast<I*>(p));
  return true;
}
template <class I>
bool GetIntfEx(TObject* Comp, IPtr<I>& Intf) {
  void* p = nullptr;
  Intf = nullptr;
  if (!GetIntfEx(Comp, I::IID, &p)) return false;
  Intf = IPtr<I>::Adopt(static_cast<I*>(p));
  return true;
}
template <class I>
bool QueryIntf(IInterface* From, IPtr<I>& Res) {
  void* p = nullptr;
  Res = nullptr;
  if (!QueryIntf(From, I::IID, &p)) return false;
  Res = IPtr<I>::Adopt(static_cast<I*>(p));
  return true;
}
template <class I>
bool FindIntfInOwners(TComponent* Comp, IPtr<I>& Intf) {
  void* p = nullptr;
  Intf = nullptr;
  if (!FindIntfInOwners(Comp, I::IID, &p)) return false;
  Intf = IPtr<I>::Adopt(static_cast<I*>(p));
  return true;
}
template <class I>
bool FindOwnerIntf(TComponent* Comp, IPtr<I>& Intf) {
  void* p = nullptr;
  Intf = nullptr;
  if (!FindOwnerIntf(Comp, I::IID, &p)) return false;
  Intf = IPtr<I>::Adopt(static_cast<I*>(p));
  return true;
}

// ---------------------------------------------------------------------------------------------
// Published properties by name. A nil object, a missing property or one of another kind gives 0,
// "", nil or False; nothing here raises.

std::int64_t GetOrdPropByName(std::string_view Name, TObject* Obj);
// A value outside the property's range stores nothing and answers False.
bool SetOrdPropByName(std::string_view Name, TObject* Obj, std::int64_t Value);
std::string GetStrPropByName(std::string_view Name, TObject* Obj);
bool SetStrPropByName(std::string_view Name, TObject* Obj, const std::string& Value);
// Ordinals through StrToIntDef(Text, 0), Int64 through StrToInt64Def(Text, 0), texts as they are.
bool SetPropFromText(std::string_view Name, TObject* Obj, const std::string& Text);
void GetMethodPropByName(std::string_view Name, TObject* Obj, TMethod& M);
bool SetMethodPropByName(std::string_view Name, TObject* Obj, const TMethod& M);
bool SetMethodPropByParts(std::string_view Name, TObject* Obj, TObject* Data, void* Code);
// The value of a class property whose declared class is Cls or a descendant.
TObject* GetObjectPropByName(std::string_view Name, TObject* Obj, TClass Cls);
// Only a non-nil value of the property's declared class (or a descendant) is stored.
bool SetObjectPropByName(std::string_view Name, TObject* Obj, TObject* Value);

// ---------------------------------------------------------------------------------------------
// Component helpers.

// "Name: Class // Caption", leaving out the empty parts; Name and Caption are read from the
// object's published properties when not given.
std::string DescribeComponent(const std::string& Name, const std::string& Caption, TObject* Obj);
// "Form.Component" through the global component finders, else Root's own component.
TComponent* FindComponentByPath(TComponent* Root, const std::string& Path);
void ChangeOwner(TComponent* Comp, TComponent* NewOwner);
// Clears Intf and frees the component behind it (when it answers IInterfaceComponentReference).
void FreeIntfComponent(IPtr<IInterface>& Intf);

// ---------------------------------------------------------------------------------------------
// Values as text.

// By type: numbers grouped, dates by what they hold, texts between Quote, Booleans "Да!"/"Нет!";
// Empty and Null a single blank. Plain gets the plain number text.
std::string VarToDisplayText(const Variant& V, std::string& Plain, const std::string& Quote);
std::string VarToDisplayTextPlain(const Variant& V, const std::string& Quote);
// For SQL text: a point as the decimal separator, dates "yyyy-mm-dd hh:nn:ss", Booleans 1/0.
// Texts are neither quoted nor escaped: a caller writing them into SQL quotes them itself.
std::string VarToSQLText(const Variant& V);
std::string FloatToSQLText(const Variant& V);
// Q, S, Q with every inner Q doubled; FixBackQuotes turns back quotes into apostrophes first.
std::string QuoteText(const std::string& S, char Q, bool FixBackQuotes);
// A text value in a condition the program builds (a typed search, a login key): QuoteText with
// apostrophes; on PostgreSQL a value holding a backslash becomes an escape string E'...' with its
// backslashes doubled too, which reads the same whether the session's standard_conforming_strings
// is on or off (a plain literal would end at "\'" with it off).
std::string QuoteSQLValue(const std::string& S);

// ---------------------------------------------------------------------------------------------
// Variant comparison and arrays.

bool VarArraysEqual(const Variant& A, const Variant& B);
inline bool VarsEqual(const Variant& A, const Variant& B) { return VarArraysEqual(A, B); }
std::int32_t VarItemCount(const Variant& V);
// Counted from 0 past the low bound; a negative index counts from the end. A plain value is its
// own element at 0 and -1. Out of range raises EVariantError.
Variant GetVarItem(const Variant& V, std::int32_t Index);
TFieldType VarTypeToDataType(TVarType VarType);

// ---------------------------------------------------------------------------------------------
// Components as form text, and the filer operations that DefineProperties handlers use to keep
// the properties of an inner object inside the owning component's stream.

// The form text of the component; empty for nil and for a binary stream of four bytes or fewer.
std::string ComponentToText(TComponent* Comp);
// The same text written into Stream at its position; nothing for a nil component or stream.
void ComponentToTextStream(TComponent* Comp, TStream* Stream);
// Reads the form text into the existing component. A nil component raises EInvalidArgument;
// bad text raises the parser's or reader's error with the line.
void TextToComponent(const std::string& Text, TComponent* Comp);

// Components in blob fields: a memo field holds the form text, any other blob field the binary
// component stream. SaveComponentToField does nothing unless both are given and the field is a
// blob field; it puts the dataset into edit mode and does not post. A store that fails raises
// EDatabaseError with the reason (the edit would otherwise be lost unseen).
void SaveComponentToField(TComponent* Comp, TField* Field);
// The binary component stream of the field into Stream (a memo's form text converted; an empty
// memo writes nothing); True when no error occurred, False for a field that is no blob field.
bool FieldToComponentStream(TField* Field, TStream* Stream);
// Reads Comp from the field. A nil component or field, a field that is no blob field and an
// empty field leave Comp alone; content that cannot be read raises EReadError with the reason.
void LoadComponentFromField(TField* Field, TComponent* Comp);
// Blob field contents to and from a stream; an exception's message comes back in Error (empty on
// success), other fields are left alone.
void BlobFieldToStream(TField* Field, TStream* Stream, std::string& Error);
void StreamToBlobField(TStream* Stream, TField* Field, std::string& Error);

// The stream reader and writer, reached without adding members.
class TDummyReader : public TReader {
  QOR_CLASS(TDummyReader, TReader)
  using TReader::TReader;
};
class TDummyWriter : public TWriter {
  QOR_CLASS(TDummyWriter, TWriter)
  using TWriter::TWriter;
};

// One property (its name and value) of Instance, read from the reader's position.
void ReaderReadProperty(TReader* Reader, TPersistent* Instance);
// Every stored property of Instance, written through the writer.
void WriterWriteProperties(TWriter* Writer, TPersistent* Instance);
// ReaderReadProperty for a reader, WriterWriteProperties for a writer, nothing for another filer.
void FilerProcessProperties(TFiler* Filer, TPersistent* Instance);

// ---------------------------------------------------------------------------------------------
// Field references by name, for code that reads the same fields on every row.

// Fields becomes as long as Names: FindField per name (nil for a missing field or dataset).
void FindFieldsByNames(TDataSet* DataSet, std::vector<TField*>& Fields, const std::vector<std::string>& Names);
// FieldByName per name: a missing field raises the dataset's error.
void FieldsByNames(TDataSet* DataSet, std::vector<TField*>& Fields, const std::vector<std::string>& Names);
// Refills Fields (FindFieldsByNames) when the dataset is at its beginning or the first reference
// is still nil (or there is none); answers whether it refilled.
bool ResolveFieldCache(TDataSet* DataSet, std::vector<TField*>& Fields, const std::vector<std::string>& Names);
// The same with FieldsByNames.
bool ResolveFieldCacheStrict(TDataSet* DataSet, std::vector<TField*>& Fields, const std::vector<std::string>& Names);
// The positions (Index) of the named fields; -1 for a missing one.
void FieldIndexesByNames(TDataSet* DataSet, std::vector<int>& Indexes, const std::vector<std::string>& Names);

// ---------------------------------------------------------------------------------------------
// Dataset controls switched off for the length of an operation.

// Holds a dataset whose controls it re-enables when its last reference goes (a dataset freed
// meanwhile is skipped). An error of EnableControls is swallowed: nothing leaves a destructor.
class TAutoEnableControls : public TInterfacedObject {
  QOR_CLASS(TAutoEnableControls, TInterfacedObject)
  explicit TAutoEnableControls(TDataSet* ADataSet);
  ~TAutoEnableControls() override;
  TDataSet* DataSet() const;

 private:
  TWeakRef FDataSet;
};

// With Flag set and the dataset's controls enabled: disables them and hands out the guard that
// enables them again. Otherwise Guard is nil and nothing changes, so nested use disables and
// re-enables once, at the outermost level.
void BeginDisableControls(TDataSet* DataSet, bool Flag, IPtr<IInterface>& Guard);

// Registers a class for streaming unless a class of that name is registered.
void RegisterClassOnce(TClass Cls);

// ---------------------------------------------------------------------------------------------
// Files and texts: errors come back in Error (empty on success), never as exceptions.

void SaveTextToFile(const std::string& FileName, const std::string& Text, std::string& Error);
void LoadStringsFromFile(TStrings* List, const std::string& FileName, std::string& Error);

// ---------------------------------------------------------------------------------------------
// Dates.

// 1-based character position of the current date (time) separator, 0 when absent.
std::size_t DateSeparatorPos(const std::string& S);
std::size_t TimeSeparatorPos(const std::string& S);
// Patterns are written with "." and ":"; these become the current separators.
std::string LocalizeDateTimeFormat(const std::string& Fmt);
std::string FormatDateTimeLocal(const std::string& Fmt, double DT);

// ---------------------------------------------------------------------------------------------
// Text and numbers.

// The first Count lines joined; Count below 1 or above the number of lines takes all.
std::string JoinStrings(const TStrings* List, const std::string& Separator, std::int32_t Count);
// The name without its trailing extension.
std::string StripFileExt(const std::string& S);
inline std::int32_t IntMin(std::int32_t A, std::int32_t B) { return A < B ? A : B; }
inline std::int32_t IntMax(std::int32_t A, std::int32_t B) { return A > B ? A : B; }
// Colours as $00BBGGRR: each channel moves by min(c div 2, 127 - c div 2).
std::int32_t LighterColor(std::int32_t Color);
std::int32_t DarkerColor(std::int32_t Color);
// References as unsigned decimal text carrying the full address, and back (EConvertError for bad
// text).
std::string PtrToStr(const void* P);
std::string ObjToStr(const TObject* Obj);
void* StrToPtr(const std::string& S);
TObject* StrToObj(const std::string& S);
std::string PCharToText(const char* P);

// Unit start-up (nothing to register yet; kept for the start-up order).
void InitQorSysUnit();

}  // namespace qor

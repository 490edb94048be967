/*
 * Collects helpers over the component library: class checks, interface and owner lookups,
 * properties by name, values as display or SQL text, variant comparison, and components kept as
 * text or in blob fields. The finders report a miss as false or nil, whereas the Check functions
 * throw through RaiseSysError, whose message FormatErrorArgs builds. Interface searches run
 * GetIntf or GetIntfEx along a chain of components, property access goes through FindProp, and
 * blob access through AsBlob. Shared state is limited to what is read from FormatSettings and
 * DBConnInfo.
 */
#include "core/qorsys.h"

#include <charconv>
#include <cmath>

#include "core/qorcls.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/component.h"
#include "platform/classes/formtext.h"
#include "platform/classes/streams.h"
#include "platform/db/db.h"
#include "platform/classes/registry.h"
#include "platform/classes/strings.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/files.h"
#include "platform/rtl/format.h"
#include "platform/rtl/ustrings.h"
#include "platform/widgets/graphics.h"

namespace qor {

// ---------------------------------------------------------------------------------------------
// Checks.

TObject* CheckClass(TObject* Obj, TClass Cls) {
  // Has to come before the next test, which calls a method of Obj; RaiseSysError throws, so
  // control does not go on. A nil Cls counts as a mismatch.
  if (!Obj) RaiseSysError({"CheckClass", "Slf = nil", "is not", Cls});
  if (!Cls || !Obj->InheritsFrom(Cls)) RaiseSysError({"CheckClass", Obj, "is not", Cls});
  return Obj;
}

TObject* CheckClassOrNil(TObject* Obj, TClass Cls) {
  // Unlike CheckClass, nil passes and is returned.
  if (Obj && (!Cls || !Obj->InheritsFrom(Cls))) RaiseSysError({"CheckClass", Obj, "is not", Cls});
  return Obj;
}

TObject* CheckNil(TObject* Obj) {
  if (!Obj) RaiseSysError({"CheckNil", "Slf = nil"});
  return Obj;
}

bool IsOfClass(const TObject* Obj, TClass Cls) { return Obj && Cls && Obj->InheritsFrom(Cls); }

TObject* AsClassOrNil(TObject* Obj, TClass Cls) { return IsOfClass(Obj, Cls) ? Obj : nullptr; }

bool TryAsClass(TObject* Obj, TClass Cls, TObject*& Res) {
  // Res is overwritten on a miss too, with nil.
  Res = AsClassOrNil(Obj, Cls);
  return Res != nullptr;
}

// Puts each argument behind its own dots, with texts in quotes: {"CheckNil", "Slf = nil"} becomes
// ... "CheckNil" ... "Slf = nil".
std::string FormatErrorArgs(TConstArray Args) {
  std::string r;
  for (const TVarRec& a : Args) {
    switch (a.VType) {
      case vtInteger:
        r += " ... " + std::to_string(a.VInteger);
        break;
      case vtBoolean:
        r += a.VBoolean ? " .. True" : " .. False";
        break;
      case vtChar:
        r += " ... '";
        r += a.VChar;
        r += "'";
        break;
      case vtExtended:
        r += " ... " + FloatToStr(a.VExtended);
        break;
      case vtString:
      case vtAnsiString:
        r += " ... \"" + (a.VAnsiString ? *a.VAnsiString : std::string()) + "\"";
        break;
      case vtPChar:
        r += " ... \"" + std::string(a.VPChar ? a.VPChar : "") + "\"";
        break;
      case vtPointer:
        // A pointer that is not nil adds nothing to the message.
        if (!a.VPointer) r += " ... nil";
        break;
      case vtObject:
        // An object shows as class and Name. Where there is no readable Name property,
        // GetStrPropByName gives an empty text and the entry ends in the dot.
        if (!a.VObject)
          r += " ... nil";
        else
          r += " ... " + a.VObject->ClassName() + "." + GetStrPropByName("Name", a.VObject);
        break;
      case vtClass:
        r += " ... " + (a.VClass ? a.VClass->ClassName() : std::string("nil"));
        break;
      case vtVariant:
        r += " ... " + (a.VVariant ? VarToStr(*a.VVariant) : std::string());
        break;
      default:
        break;  // wide characters and texts, currency, interfaces, 64-bit integers
    }
  }
  return r;
}

std::string FormatErrorArgs(std::initializer_list<TVarRec> Args) {
  return FormatErrorArgs(TConstArray(Args.begin(), Args.size()));
}

void RaiseSysError(TConstArray Args) { throw TQORError(FormatErrorArgs(Args)); }
void RaiseSysError(std::initializer_list<TVarRec> Args) { throw TQORError(FormatErrorArgs(Args)); }

// ---------------------------------------------------------------------------------------------
// Interface queries.

bool GetIntf(TObject* Obj, const TGUID& IID, void** Intf) {
  // The result is cleared before the search, so a miss leaves nil and not an old pointer. A found
  // interface carries a reference which the caller must release, as ObjSupports does.
  if (!Intf) return false;
  *Intf = nullptr;
  return Obj && Obj->GetInterface(IID, Intf);
}

bool GetIntfEx(TObject* Comp, const TGUID& IID, void** Intf) {
  if (!Intf) return false;
  *Intf = nullptr;
  if (!Comp) return false;
  if (Comp->GetInterface(IID, Intf)) return true;
  // Second chance: a component may stand for a COM object, which is asked only when the component
  // itself lacks the interface.
  auto* c = Cast<TComponent>(Comp);
  if (!c || !c->VCLComObject()) return false;
  // A separate variable, so that *Intf stays nil unless the call both succeeds and delivers a
  // pointer.
  void* p = nullptr;
  if (c->VCLComObject()->QueryInterface(IID, &p) == S_OK && p) {
    *Intf = p;
    return true;
  }
  return false;
}

bool QueryIntf(IInterface* Intf, const TGUID& IID, void** Res) {
  if (!Res) return false;
  *Res = nullptr;
  if (!Intf) return false;
  void* p = nullptr;
  if (Intf->QueryInterface(IID, &p) == S_OK && p) {
    *Res = p;
    return true;
  }
  return false;
}

bool QueryObjIntf(TObject* Obj, const TGUID& IID, void** Res) {
  if (!Res) return false;
  *Res = nullptr;
  // Goes through the object's IInterface, so its QueryInterface decides the answer, where GetIntf
  // asks GetInterface directly. The intermediate reference is released on return.
  IPtr<IInterface> unk;
  if (!Obj || !Obj->GetInterface(unk)) return false;
  return QueryIntf(unk.get(), IID, Res);
}

bool FindIntfInOwners(TComponent* Comp, const TGUID& IID, void** Intf) {
  if (!Intf) return false;
  *Intf = nullptr;
  // The search begins with Comp itself and asks only for interfaces of the components;
  // FindOwnerIntf begins one step higher and also tries their COM objects.
  for (TComponent* c = Comp; c; c = c->Owner())
    if (GetIntf(c, IID, Intf)) return true;
  return false;
}

bool FindIntfInParents(TComponent* Comp, const TGUID& IID, void** Intf) {
  if (!Intf) return false;
  *Intf = nullptr;
  // The same walk along the parent chain, again beginning with Comp itself.
  for (TComponent* c = Comp; c; c = c->GetParentComponent())
    if (GetIntf(c, IID, Intf)) return true;
  return false;
}

bool FindOwnerIntf(TComponent* Comp, const TGUID& IID, void** Intf) {
  if (!Intf) return false;
  *Intf = nullptr;
  // Comp is left out, so a component that has the interface itself still finds the one of an
  // owner.
  for (TComponent* c = Comp ? Comp->Owner() : nullptr; c; c = c->Owner())
    if (GetIntfEx(c, IID, Intf)) return true;
  return false;
}

bool FindParentIntf(TComponent* Comp, const TGUID& IID, void** Intf) {
  if (!Intf) return false;
  *Intf = nullptr;
  for (TComponent* c = Comp ? Comp->GetParentComponent() : nullptr; c; c = c->GetParentComponent())
    if (GetIntfEx(c, IID, Intf)) return true;
  return false;
}

bool FindOwnerOfClass(TComponent* Comp, TClass Cls, TObject*& Obj) {
  for (TComponent* c = Comp ? Comp->Owner() : nullptr; c; c = c->Owner())
    if (IsOfClass(c, Cls)) {
      // Written only on a match; on a miss the caller's variable keeps its value, unlike in
      // TryAsClass.
      Obj = c;
      return true;
    }
  return false;
}

bool FindParentOfClass(TComponent* Comp, TClass Cls, TObject*& Obj) {
  for (TComponent* c = Comp ? Comp->GetParentComponent() : nullptr; c; c = c->GetParentComponent())
    if (IsOfClass(c, Cls)) {
      Obj = c;
      return true;
    }
  return false;
}

namespace {

bool CacheOfClass(TComponent* Comp, TClass Cls, TObject*& Ref, bool (*find)(TComponent*, TClass, TObject*&)) {
  // The chain is walked only while Ref is nil, so a cached reference is not checked again when
  // Comp changes its owner or parent. FreeNotification makes the found component tell Comp of its
  // destruction; Comp must set Ref to nil then, or it would point to a freed object.
  if (!Ref && find(Comp, Cls, Ref)) {
    // Ref is a component: the chains hold nothing else.
    static_cast<TComponent*>(Ref)->FreeNotification(Comp);
  }
  return Ref != nullptr;
}

}  // namespace

bool CacheOwnerOfClass(TComponent* Comp, TClass Cls, TObject*& Ref) {
  return CacheOfClass(Comp, Cls, Ref, FindOwnerOfClass);
}

bool CacheParentOfClass(TComponent* Comp, TClass Cls, TObject*& Ref) {
  return CacheOfClass(Comp, Cls, Ref, FindParentOfClass);
}

// Every interface derives from IInterface alone, so its pointer is also its IInterface pointer.
bool ObjSupports(TObject* Obj, const TGUID& IID) {
  void* p = nullptr;
  if (!GetIntf(Obj, IID, &p)) return false;
  // Only the answer matters here, so the reference gained by the query is given back; otherwise a
  // reference-counted object would never be freed.
  static_cast<IInterface*>(p)->_Release();
  return true;
}

bool IntfSupports(IInterface* Intf, const TGUID& IID) {
  void* p = nullptr;
  if (!QueryIntf(Intf, IID, &p)) return false;
  static_cast<IInterface*>(p)->_Release();
  return true;
}

// ---------------------------------------------------------------------------------------------
// Properties by name.

namespace {

// A nil object and an unknown name both end as nil, so the accessors below need a single test.
const TPropInfo* FindProp(TObject* Obj, std::string_view Name) { return Obj ? GetPropInfo(Obj, Name) : nullptr; }

bool IsOrdKind(TTypeKind k) {
  // tkInt64 is not in this group; the setters test for it separately because its range check
  // differs.
  return k == tkInteger || k == tkChar || k == tkEnumeration || k == tkWChar || k == tkBool;
}

bool IsStrKind(TTypeKind k) {
  return k == tkSString || k == tkLString || k == tkAString || k == tkWString || k == tkUString;
}

bool InRange(const TPropInfo* p, std::int64_t v) {
  // Any value passed in fits a 64-bit property, so its type's bounds are not consulted.
  if (p->Kind() == tkInt64) return true;
  const TTypeInfo* t = p->PropType;
  // An unsigned 32-bit type may carry bounds that form no range, such as 0 and -1. Compared as
  // they stand they would refuse every value, so 0 to 4294967295 applies instead.
  if (t->OrdType == otULong && t->MaxValue <= t->MinValue) return v >= 0 && v <= 0xFFFFFFFFll;
  return v >= t->MinValue && v <= t->MaxValue;
}

bool SetOrdChecked(TObject* Obj, const TPropInfo* p, std::int64_t v) {
  // A value outside the range is refused, not cut: 300 for a property of 0..255 returns false and
  // the old value stays.
  if (!p->CanWrite() || !InRange(p, v)) return false;
  SetOrdProp(Obj, *p, v);
  return true;
}

}  // namespace

std::int64_t GetOrdPropByName(std::string_view Name, TObject* Obj) {
  const TPropInfo* p = FindProp(Obj, Name);
  // 0 is also a regular value, so the caller cannot tell a missing property from one that holds 0.
  if (!p || !p->CanRead()) return 0;
  TTypeKind k = p->Kind();
  if (IsOrdKind(k)) return GetOrdProp(Obj, *p);
  if (k == tkClass) return std::int64_t(reinterpret_cast<std::intptr_t>(GetObjectProp(Obj, *p)));
  // The temporary reference ends with this statement, so the returned number does not keep the
  // object alive.
  if (k == tkInterface) return std::int64_t(reinterpret_cast<std::intptr_t>(GetInterfaceProp(Obj, *p).get()));
  return 0;
}

bool SetOrdPropByName(std::string_view Name, TObject* Obj, std::int64_t Value) {
  const TPropInfo* p = FindProp(Obj, Name);
  // Classes and interfaces are not written from numbers: a number is no reference.
  if (!p || !(IsOrdKind(p->Kind()) || p->Kind() == tkInt64)) return false;
  return SetOrdChecked(Obj, p, Value);
}

std::string GetStrPropByName(std::string_view Name, TObject* Obj) {
  const TPropInfo* p = FindProp(Obj, Name);
  if (!p || !IsStrKind(p->Kind()) || !p->CanRead()) return {};
  return GetStrProp(Obj, *p);
}

bool SetStrPropByName(std::string_view Name, TObject* Obj, const std::string& Value) {
  const TPropInfo* p = FindProp(Obj, Name);
  if (!p || !IsStrKind(p->Kind()) || !p->CanWrite()) return false;
  SetStrProp(Obj, *p, Value);
  return true;
}

bool SetPropFromText(std::string_view Name, TObject* Obj, const std::string& Text) {
  const TPropInfo* p = FindProp(Obj, Name);
  if (!p) return false;
  TTypeKind k = p->Kind();
  // Text that is no number counts as 0 and then meets the range check: "abc" writes 0 into a
  // 0..255 property, but returns false for one of 1..10.
  if (IsOrdKind(k)) return SetOrdChecked(Obj, p, StrToIntDef(Text, 0));
  if (k == tkInt64) return SetOrdChecked(Obj, p, StrToInt64Def(Text, 0));
  if (IsStrKind(k)) {
    if (!p->CanWrite()) return false;
    SetStrProp(Obj, *p, Text);
    return true;
  }
  return false;
}

void GetMethodPropByName(std::string_view Name, TObject* Obj, TMethod& M) {
  // Emptied first, so a missing, unreadable or non-method property gives an empty method.
  M = TMethod{};
  const TPropInfo* p = FindProp(Obj, Name);
  if (p && p->Kind() == tkMethod && p->CanRead()) M = GetMethodProp(Obj, *p);
}

bool SetMethodPropByName(std::string_view Name, TObject* Obj, const TMethod& M) {
  const TPropInfo* p = FindProp(Obj, Name);
  if (!p || p->Kind() != tkMethod || !p->CanWrite()) return false;
  try {
    SetMethodProp(Obj, *p, M);
  } catch (const EInvalidCast&) {
    return false;  // a method of another shape would be called wrongly: refuse it
  }
  return true;
}

bool SetMethodPropByParts(std::string_view Name, TObject* Obj, TObject* Data, void* Code) {
  // The parts change places: the parameters come as Data, Code, while TMethod takes Code first.
  return SetMethodPropByName(Name, Obj, TMethod{Code, Data});
}

TObject* GetObjectPropByName(std::string_view Name, TObject* Obj, TClass Cls) {
  const TPropInfo* p = FindProp(Obj, Name);
  if (!p || p->Kind() != tkClass || !p->CanRead()) return nullptr;
  TClass declared = p->PropType->ClassType;
  // The declared type of the property decides, not the object it holds: a property declared
  // TPersistent that holds a TFont gives nil when TFont is asked for.
  if (!declared || !Cls || !declared->InheritsFrom(Cls)) return nullptr;
  return GetObjectProp(Obj, *p);
}

bool SetObjectPropByName(std::string_view Name, TObject* Obj, TObject* Value) {
  const TPropInfo* p = FindProp(Obj, Name);
  // A nil Value is refused, so this function cannot clear a property.
  if (!p || !Value || p->Kind() != tkClass || !p->CanWrite()) return false;
  TClass declared = p->PropType->ClassType;
  // The reverse direction of the check in GetObjectPropByName: the value must be of the declared
  // class or one derived from it.
  if (!declared || !Value->InheritsFrom(declared)) return false;
  SetObjectProp(Obj, *p, Value);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Component helpers.

std::string DescribeComponent(const std::string& Name, const std::string& Caption, TObject* Obj) {
  if (!Obj) return {};
  std::string r = Obj->ClassName();
  // Given texts win over the object's own properties. Name Button1, class TButton and caption OK
  // give "Button1: TButton // OK"; an empty part is dropped with its separator.
  std::string name = Name.empty() ? GetStrPropByName("Name", Obj) : Name;
  if (!name.empty()) r = name + ": " + r;
  std::string caption = Caption.empty() ? GetStrPropByName("Caption", Obj) : Caption;
  if (!caption.empty()) r += " // " + caption;
  return r;
}

TComponent* FindComponentByPath(TComponent* Root, const std::string& Path) {
  // Only the first dot splits: the part before it names a global component, and Root is then not
  // used. Everything behind it is handed to FindComponent as one name.
  std::size_t dot = Path.find('.');
  if (dot != std::string::npos) {
    TComponent* global = FindGlobalComponent(Path.substr(0, dot));
    return global ? global->FindComponent(Path.substr(dot + 1)) : nullptr;
  }
  return Root ? Root->FindComponent(Path) : nullptr;
}

void ChangeOwner(TComponent* Comp, TComponent* NewOwner) {
  if (!Comp || Comp->Owner() == NewOwner) return;
  // The old owner lets go first, so the component is never in two owners' lists. With a nil
  // NewOwner it ends without an owner, and freeing it falls to the caller.
  if (TComponent* old = Comp->Owner()) old->RemoveComponent(Comp);
  if (NewOwner) NewOwner->InsertComponent(Comp);
}

void FreeIntfComponent(IPtr<IInterface>& Intf) {
  if (!Intf) return;
  IPtr<IInterfaceComponentReference> ref;
  if (!Supports(Intf.get(), ref)) return;
  // The bare pointer is taken while ref still holds the component. Both references are then
  // dropped before Free, because releasing them later would call into a destroyed object. If the
  // interface offers no component, Intf is left as it was.
  TComponent* c = ref->GetComponent();
  ref = nullptr;
  Intf = nullptr;
  Free(c);
}

// ---------------------------------------------------------------------------------------------
// Values as text.

std::string LocalizeDateTimeFormat(const std::string& Fmt) {
  std::string r = Fmt;
  // ":" and "." act as placeholders: with "-" as the date separator "dd.mm.yyyy" becomes
  // "dd-mm-yyyy".
  for (char& c : r) {
    if (c == ':')
      c = FormatSettings.TimeSeparator;
    else if (c == '.')
      c = FormatSettings.DateSeparator;
  }
  return r;
}

std::string FormatDateTimeLocal(const std::string& Fmt, double DT) {
  return FormatDateTime(LocalizeDateTimeFormat(Fmt), DT);
}

std::string VarToDisplayText(const Variant& V, std::string& Plain, const std::string& Quote) {
  // Plain is set only for numbers, without grouping; for all other types the caller's text stays
  // untouched, so it should be cleared beforehand.
  TVarType t = V.VType();
  switch (t) {
    case varEmpty:
    case varNull:
      return " ";
    case varSmallint:
    case varInteger:
    case varInt64:
    case varQWord: {
      // Unsigned values take their own path, since those above the signed 64-bit maximum would
      // come out negative.
      std::string s = t == varQWord ? std::to_string(V.AsQWord()) : std::to_string(V.AsInt64());
      Plain = s;
      return s;
    }
    case varSingle:
      Plain = VarToStr(V);  // the single's own shortest text
      return FormatFloat(",0.000", V.AsDouble());
    case varDouble:
      Plain = FloatToStr(V.AsDouble());
      return FormatFloat(",0.000000", V.AsDouble());
    case varCurrency:
      Plain = CurrToStr(V.AsCurrency());
      return FormatCurr(",0.00", V.AsCurrency());
    case varDate: {
      double d = V.AsDateTime();
      // The whole part counts days and the fraction is the time of day: 0.5 shows only 12:00:00,
      // 45000 only a date, 45000.25 a date with 06:00:00. A plain 0 therefore shows as midnight,
      // not as a date.
      double whole = std::trunc(d);
      if (whole == 0) return FormatDateTimeLocal("hh:nn:ss", d);
      if (d == whole) return FormatDateTimeLocal("dd.mm.yyyy", d);
      return FormatDateTimeLocal("dd.mm.yyyy hh:nn:ss", d);
    }
    case varOleStr:
    case varString:
      // Quotes inside the text are not doubled, so the result is for reading and not for SQL;
      // QuoteSQLValue serves that.
      return Quote + V.StringRef() + Quote;
    case varBoolean:
      return V.AsBoolean() ? "Да!" : "Нет!";
    case varDispatch:
      return "(VDispatch)";
    case varError:
      return "(VError)";
    case varUnknown:
      return "(VUnknown)";
    case varArray:
      return "(VArray)";
    case varByRef:
      return "(VPointer)";
    default:
      return " ";
  }
}

std::string VarToDisplayTextPlain(const Variant& V, const std::string& Quote) {
  std::string plain;
  return VarToDisplayText(V, plain, Quote);
}

std::string FloatToSQLText(const Variant& V) {
  std::string s = VarToStr(V);
  std::string r;
  r.reserve(s.size());
  for (char c : s) {
    // Decimal comma to point, grouping spaces removed: "1 234,5" becomes "1234.5".
    if (c == ',')
      r += '.';
    else if (c != ' ')
      r += c;
  }
  return r;
}

std::string VarToSQLText(const Variant& V) {
  switch (V.VType()) {
    case varDouble:
    case varCurrency:
      return FloatToSQLText(V);
    case varDate:
      return FormatDateTime("yyyy-mm-dd hh:nn:ss", V.AsDateTime());
    case varBoolean:
      return V.AsBoolean() ? "1" : "0";
    case varSingle:
      // The classic conversion of a single writes the settings' separator; SQL needs a point.
      return FloatToSQLText(V);
    default:
      // Strings come back without quotes; putting them into a statement needs QuoteSQLValue as
      // well.
      return VarToStr(V);
  }
}

std::string QuoteText(const std::string& S, char Q, bool FixBackQuotes) {
  std::string r;
  r.reserve(S.size() + 2);
  r += Q;
  for (char c : S) {
    // Replaced before the doubling test, so a back quote that turns into the quote character is
    // doubled too: a`b with Q = ' gives 'a''b'.
    if (FixBackQuotes && c == '`') c = '\'';
    r += c;
    if (c == Q) r += Q;
  }
  r += Q;
  return r;
}

std::string QuoteSQLValue(const std::string& S) {
  // Only a PostgreSQL text with a backslash needs the E'...' form. There the backslash is an
  // escape whatever the server's settings, so both it and the quote are doubled: C:\it's becomes
  // E'C:\\it''s'.
  if (DBConnInfo.Kind != dbkPGS || S.find('\\') == std::string::npos) return QuoteText(S, '\'', false);
  std::string r = "E'";
  r.reserve(S.size() + 4);
  for (char c : S) {
    r += c;
    if (c == '\'' || c == '\\') r += c;
  }
  r += '\'';
  return r;
}

// ---------------------------------------------------------------------------------------------
// Variant comparison.

std::int32_t VarItemCount(const Variant& V) {
  // A plain value counts as one item, which lets VarArraysEqual treat 5 and a one-element array
  // holding 5 alike. For arrays only the first dimension counts.
  if (!V.IsArray()) return 1;
  return VarArrayHighBound(V, 1) - VarArrayLowBound(V, 1) + 1;
}

Variant GetVarItem(const Variant& V, std::int32_t Index) {
  if (!V.IsArray()) {
    // The single item is both the first (0) and the last (-1).
    if (Index == 0 || Index == -1) return V;
    throw EVariantError("Variant index out of bounds (" + std::to_string(Index) + ")");
  }
  std::int32_t low = VarArrayLowBound(V, 1);
  // Indexes are relative to the lower bound, and negative ones count from the end: with bounds
  // 1..5, -1 gives position 4 and so element 5, the last.
  std::int32_t pos = Index < 0 ? VarItemCount(V) + Index : Index;
  if (VarArrayDimCount(V) == 1) return V[low + pos];
  return V.GetElement({low + pos});
}

bool VarArraysEqual(const Variant& A, const Variant& B) {
  std::int32_t n = VarItemCount(A);
  if (n != VarItemCount(B)) return false;
  for (std::int32_t i = 0; i < n; ++i) {
    Variant a = GetVarItem(A, i);
    Variant b = GetVarItem(B, i);
    // Items of different types are compared as text, so the integer 5 equals the string "5". Both
    // sides are converted, or the types would still differ.
    if (a.VType() != b.VType()) {
      try {
        a = Variant(VarToStr(a));
        b = Variant(VarToStr(b));
      } catch (const Exception&) {
        return false;  // a value with no text (an array, an interface) equals nothing of another type
      }
    }
    if (!VarSameValue(a, b)) return false;
  }
  return true;
}

TFieldType VarTypeToDataType(TVarType VarType) {
  switch (VarType) {
    case varSmallint:
    case varShortInt:
    case varByte:
      return ftSmallint;
    case varInteger:
    // An unsigned 16-bit value reaches 65535, above the 32767 of ftSmallint, so it takes the next
    // wider type.
    case varWord:
      return ftInteger;
    case varSingle:
    case varDouble:
    // Unsigned 32-bit values go up to 4294967295 and do not fit ftInteger.
    case varLongWord:
    case varQWord:
      return ftFloat;
    case varCurrency:
      return ftBCD;
    case varDate:
      return ftDateTime;
    case varOleStr:
    case varString:
      return ftString;
    case varBoolean:
      return ftBoolean;
    case varInt64:
      return ftLargeint;
    default:
      return ftUnknown;
  }
}

// ---------------------------------------------------------------------------------------------

std::string ComponentToText(TComponent* Comp) {
  if (!Comp) return {};
  TAutoFree<TMemoryStream> bin(New<TMemoryStream>());
  WriteComponent(bin.get(), Comp);
  // Four bytes are the signature alone: nothing was written.
  if (bin->Size() <= 4) return {};
  TAutoFree<TStringStream> text(New<TStringStream>());
  // Writing left the position at the end; without the rewind the converter would find nothing to
  // read.
  bin->SetPosition(0);
  ObjectBinaryToText(bin.get(), text.get());
  return text->DataString();
}

void ComponentToTextStream(TComponent* Comp, TStream* Stream) {
  if (!Comp || !Stream) return;
  Stream->WriteString(ComponentToText(Comp));
}

void TextToComponent(const std::string& Text, TComponent* Comp) {
  // A nil target raises, whereas ComponentToText answers a nil component with an empty text.
  if (!Comp) throw EInvalidArgument("TextToComponent: no component to read the text into");
  TAutoFree<TStringStream> bin(New<TStringStream>(ObjectTextToBinary(Text)));
  ReadComponent(bin.get(), Comp);
}

// ---------------------------------------------------------------------------------------------

namespace {

// The field as a blob field, nil for anything else.
TBlobField* AsBlob(TField* Field) {
  return Field && Field->IsBlob() ? Cast<TBlobField>(Field) : nullptr;
}

// The binary component stream of a blob field into Stream; the error text, empty on success.
std::string ReadComponentStream(TBlobField* Field, TStream* Stream) {
  std::string error;
  // A memo field holds the component as text, other blob fields hold it in binary. Converting here
  // gives the callers binary in both cases.
  if (Is<TMemoField>(Field)) {
    TAutoFree<TStringStream> text(New<TStringStream>());
    BlobFieldToStream(Field, text.get(), error);
    // An empty memo is a success with nothing written; the text parser never sees it.
    if (!error.empty() || text->Size() == 0) return error;
    try {
      // The conversion finishes before anything is written, so bad text leaves Stream unchanged.
      Stream->WriteString(ObjectTextToBinary(text->DataString()));
    } catch (const std::exception& e) {
      return e.what();
    }
    return {};
  }
  BlobFieldToStream(Field, Stream, error);
  return error;
}

}  // namespace

void SaveComponentToField(TComponent* Comp, TField* Field) {
  TBlobField* blob = AsBlob(Field);
  if (!Comp || !blob) return;
  TAutoFree<TMemoryStream> ms(New<TMemoryStream>());
  if (Is<TMemoField>(blob))
    ComponentToTextStream(Comp, ms.get());
  else
    WriteComponent(ms.get(), Comp);
  // The component is already streamed at this point, so a failure in that step does not leave the
  // dataset in edit mode.
  if (TDataSet* ds = blob->DataSet()) ds->Edit();
  std::string error;
  StreamToBlobField(ms.get(), blob, error);
  // StreamToBlobField reports failures as text; here they become an exception again.
  if (!error.empty()) DatabaseError(error, blob);
}

bool FieldToComponentStream(TField* Field, TStream* Stream) {
  TBlobField* blob = AsBlob(Field);
  if (!blob || !Stream) return false;
  // The error text is dropped and only success is reported; LoadComponentFromField raises with the
  // text instead.
  return ReadComponentStream(blob, Stream).empty();
}

void LoadComponentFromField(TField* Field, TComponent* Comp) {
  TBlobField* blob = AsBlob(Field);
  if (!blob || !Comp) return;
  TAutoFree<TMemoryStream> ms(New<TMemoryStream>());
  std::string error = ReadComponentStream(blob, ms.get());
  if (!error.empty()) throw EReadError("Field " + blob->FieldName() + ": " + error);
  if (ms->Size() == 0) return;  // an empty field holds no component
  ms->SetPosition(0);
  ReadComponent(ms.get(), Comp);
}

void BlobFieldToStream(TField* Field, TStream* Stream, std::string& Error) {
  Error.clear();
  TBlobField* blob = AsBlob(Field);
  // A nil or non-blob field leaves Error empty and Stream untouched, so an empty Error does not
  // prove that data was copied.
  if (!blob) return;
  try {
    blob->SaveToStream(Stream);
  } catch (const std::exception& e) {
    Error = e.what();
  }
}

void StreamToBlobField(TStream* Stream, TField* Field, std::string& Error) {
  Error.clear();
  TBlobField* blob = AsBlob(Field);
  if (!blob) return;
  try {
    blob->LoadFromStream(Stream);
  } catch (const std::exception& e) {
    Error = e.what();
  }
}

// ---------------------------------------------------------------------------------------------

void FindFieldsByNames(TDataSet* DataSet, std::vector<TField*>& Fields, const std::vector<std::string>& Names) {
  // The result has as many entries as Names, with nil for a field that is not found, so positions
  // in both lists correspond.
  Fields.assign(Names.size(), nullptr);
  if (!DataSet) return;
  for (std::size_t i = 0; i < Names.size(); ++i) Fields[i] = DataSet->FindField(Names[i]);
}

void FieldsByNames(TDataSet* DataSet, std::vector<TField*>& Fields, const std::vector<std::string>& Names) {
  if (!DataSet) throw EInvalidArgument("FieldsByNames: no dataset");
  // Collected aside: if FieldByName throws on a missing name, the caller's Fields keep their
  // former content.
  std::vector<TField*> found(Names.size(), nullptr);
  for (std::size_t i = 0; i < Names.size(); ++i) found[i] = DataSet->FieldByName(Names[i]);
  Fields = std::move(found);
}

namespace {
bool NeedsRefill(TDataSet* DataSet, const std::vector<TField*>& Fields) {
  // The cache is filled when it is empty, when its first entry is nil, and at the beginning of the
  // dataset. In a loop from the first record the first row looks the fields up and the later rows
  // reuse them. Only entry 0 is tested, so if that field is missing the lenient variant searches
  // again on each call.
  return Fields.empty() || !Fields[0] || (DataSet && DataSet->Bof());
}
}  // namespace

bool ResolveFieldCache(TDataSet* DataSet, std::vector<TField*>& Fields, const std::vector<std::string>& Names) {
  if (!NeedsRefill(DataSet, Fields)) return false;
  FindFieldsByNames(DataSet, Fields, Names);
  return true;
}

bool ResolveFieldCacheStrict(TDataSet* DataSet, std::vector<TField*>& Fields, const std::vector<std::string>& Names) {
  if (!NeedsRefill(DataSet, Fields)) return false;
  FieldsByNames(DataSet, Fields, Names);
  return true;
}

void FieldIndexesByNames(TDataSet* DataSet, std::vector<int>& Indexes, const std::vector<std::string>& Names) {
  // Names without a field keep -1, as do all of them without a dataset.
  Indexes.assign(Names.size(), -1);
  if (!DataSet) return;
  for (std::size_t i = 0; i < Names.size(); ++i)
    if (TField* f = DataSet->FindField(Names[i])) Indexes[i] = f->Index();
}

void ReaderReadProperty(TReader* Reader, TPersistent* Instance) {
  if (!Reader || !Instance) throw EInvalidArgument("ReaderReadProperty: no reader or no instance");
  Reader->ReadProperty(Instance);
}

void WriterWriteProperties(TWriter* Writer, TPersistent* Instance) {
  if (!Writer || !Instance) throw EInvalidArgument("WriterWriteProperties: no writer or no instance");
  Writer->WriteProperties(Instance);
}

void FilerProcessProperties(TFiler* Filer, TPersistent* Instance) {
  // The filer's class decides the direction; a filer of neither kind, or nil, does nothing.
  if (auto* r = Cast<TReader>(Filer))
    ReaderReadProperty(r, Instance);
  else if (auto* w = Cast<TWriter>(Filer))
    WriterWriteProperties(w, Instance);
}

void RegisterClassOnce(TClass Cls) {
  // The test goes by name, so a different class with a name already registered is left out.
  if (Cls && !GetClass(Cls->ClassName())) RegisterClass(Cls);
}

// ---------------------------------------------------------------------------------------------

void SaveTextToFile(const std::string& FileName, const std::string& Text, std::string& Error) {
  Error.clear();
  try {
    WriteFileText(FileName, Text);
  } catch (const std::exception& e) {
    Error = e.what();
    // An empty Error means success to the caller, so an exception without a message gets a text of
    // its own.
    if (Error.empty()) Error = "Cannot create file " + FileName;
  }
}

void LoadStringsFromFile(TStrings* List, const std::string& FileName, std::string& Error) {
  Error.clear();
  if (!List) {
    Error = "No list to load " + FileName + " into";
    return;
  }
  try {
    List->LoadFromFile(FileName);
  } catch (const std::exception& e) {
    Error = e.what();
    if (Error.empty()) Error = "Cannot open file " + FileName;
  }
}

// ---------------------------------------------------------------------------------------------

std::size_t DateSeparatorPos(const std::string& S) { return Pos(std::string(1, FormatSettings.DateSeparator), S); }
std::size_t TimeSeparatorPos(const std::string& S) { return Pos(std::string(1, FormatSettings.TimeSeparator), S); }

std::string JoinStrings(const TStrings* List, const std::string& Separator, std::int32_t Count) {
  if (!List) return {};
  std::int32_t n = List->Count();
  // Anything below 1 or above the list's size means the whole list: for three strings 0 and 9 both
  // join three, 2 joins the first two.
  if (Count < 1 || Count > n) Count = n;
  std::string r;
  for (std::int32_t i = 0; i < Count; ++i) {
    if (i) r += Separator;
    r += List->Strings(i);
  }
  return r;
}

std::string StripFileExt(const std::string& S) {
  std::string ext = ExtractFileExt(S);
  // The extension includes its dot, so "a/b.txt" loses four characters and gives "a/b".
  return ext.empty() ? S : S.substr(0, S.size() - ext.size());
}

namespace {

std::int32_t ShiftColor(std::int32_t Color, int sign) {
  // A system colour's low byte is its index, not a colour: resolve it first.
  std::uint32_t c = std::uint32_t(ColorToRGB(TColor(Color))) & 0x00FFFFFFu;
  std::uint32_t r = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    int ch = int((c >> shift) & 0xFF);
    int h = ch / 2;
    // Each channel moves by half its value, but by no more than 127 minus that half, which keeps
    // it within 0..255 without clamping. 100 moves by 50 to 150 or 50; 200 moves by only 27 to 227
    // or 173; 0 and 255 stay as they are.
    ch += sign * std::min(h, 127 - h);
    r |= std::uint32_t(ch) << shift;
  }
  return std::int32_t(r);
}

}  // namespace

std::int32_t LighterColor(std::int32_t Color) { return ShiftColor(Color, 1); }
// Not the inverse of LighterColor: a channel of 100 goes up to 150, and from there down by 52 to
// 98.
std::int32_t DarkerColor(std::int32_t Color) { return ShiftColor(Color, -1); }

std::string PtrToStr(const void* P) { return std::to_string(reinterpret_cast<std::uintptr_t>(P)); }
std::string ObjToStr(const TObject* Obj) { return PtrToStr(Obj); }

void* StrToPtr(const std::string& S) {
  // from_chars skips no blanks, so they are removed first.
  std::string t = Trim(S);
  std::uintptr_t v = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // Comparing end with the end of the text refuses "12x", which would otherwise pass as 12; ec
  // catches a text without digits and a number too large for a pointer.
  if (t.empty() || ec != std::errc() || end != t.data() + t.size())
    throw EConvertError("'" + S + "' is not a valid integer value");
  return reinterpret_cast<void*>(v);
}

// The text must come from ObjToStr of an object that still lives, since the number is taken as its
// address without a check.
TObject* StrToObj(const std::string& S) { return static_cast<TObject*>(StrToPtr(S)); }

std::string PCharToText(const char* P) { return P ? std::string(P) : std::string(); }

// ---------------------------------------------------------------------------------------------

TAutoEnableControls::TAutoEnableControls(TDataSet* ADataSet) : FDataSet(ADataSet) {}

TAutoEnableControls::~TAutoEnableControls() {
  // An exception leaving a destructor would end the program, so a failure of EnableControls is
  // swallowed.
  try {
    if (TDataSet* ds = DataSet()) ds->EnableControls();
  } catch (...) {
  }
}

TDataSet* TAutoEnableControls::DataSet() const { return static_cast<TDataSet*>(static_cast<TObject*>(FDataSet.Get())); }

void BeginDisableControls(TDataSet* DataSet, bool Flag, IPtr<IInterface>& Guard) {
  // Releasing the old guard first lets its EnableControls run before the state is tested below,
  // provided this was its last reference.
  Guard = nullptr;
  // If the controls are already disabled, no guard is made: whoever disabled them enables them
  // again, and the inner call must not do so early.
  if (!Flag || !DataSet || DataSet->ControlsDisabled()) return;
  DataSet->DisableControls();
  // From here on releasing Guard enables the controls again, so the caller must keep it as long as
  // they are to stay disabled.
  Guard = New<TAutoEnableControls>(DataSet);
}

void InitQorSysUnit() {
  static bool classesDefined = false;
  if (classesDefined) return;
  classesDefined = true;
  DefineClass<TAutoEnableControls>();
  DefineClass<TDummyReader>();
  DefineClass<TDummyWriter>();
}

}  // namespace qor

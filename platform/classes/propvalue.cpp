// Property access through Variants, and objects carried in Variants.

#include "platform/classes/object.h"
#include "platform/classes/typinfo.h"
#include "platform/rtl/variant.h"

namespace qor {

Variant VarFromObject(const TObject* obj) { return Variant::FromObject(obj); }

Variant VarFromMethod(const TMethod& m) {
  auto* self = static_cast<TObject*>(m.Data);
  // The Variant gets code and object but no separate tag, so the tag travels with the object that
  // TaggedObject returns; VarToMethod reads it back with ObjectTag.
  if (m.Code && self && m.Tag) self = TaggedObject(self, m.Tag);
  // A placeholder's data is a ticket, no object: only a method with code has one.
  return Variant::FromMethod(m.Code, m.Code ? self : nullptr);
}

TMethod VarToMethod(const Variant& v) {
  auto* self = static_cast<TObject*>(v.MethodTarget());
  // When the Variant yields no target, the result is an empty TMethod even if there is code, so
  // callers never get code without an object.
  if (!self) return {};
  return TMethod{v.MethodCode(), self, ObjectTag(self)};
}

TObject* VarToObject(const Variant& v) {
  // Every weak target the class model hands out is a TObject.
  return static_cast<TObject*>(v.AsObjectTarget());
}

// Every check comes before the accessor is used, because the accessor receives obj merely as a
// TObject. Each failure raises EPropertyError with the property's name.
Variant GetVariantProp(TObject* obj, const TPropInfo& p) {
  if (!obj) throw EPropertyError("Property " + p.Name + " of a nil object");
  if (StorageOf(p.Kind()) != TPropStorage::Variant) throw EPropertyError("Invalid property type: " + p.Name);
  // The TPropInfo may come from another class, and its accessor would then not fit obj. An info
  // without an Owner skips this test.
  if (p.Owner && !obj->InheritsFrom(p.Owner))
    throw EPropertyError("Property " + p.Name + " does not belong to a " + obj->ClassName());
  if (!p.CanRead()) throw EPropertyError("Property " + p.Name + " is write-only");
  Variant v;
  p.Access->GetVariant(obj, v);
  return v;
}
Variant GetVariantProp(TObject* obj, std::string_view name) { return GetVariantProp(obj, FindPropInfo(obj, name)); }

void SetVariantProp(TObject* obj, const TPropInfo& p, const Variant& value) {
  if (!obj) throw EPropertyError("Property " + p.Name + " of a nil object");
  if (StorageOf(p.Kind()) != TPropStorage::Variant) throw EPropertyError("Invalid property type: " + p.Name);
  if (p.Owner && !obj->InheritsFrom(p.Owner))
    throw EPropertyError("Property " + p.Name + " does not belong to a " + obj->ClassName());
  if (!p.CanWrite()) throw EPropertyError("Property " + p.Name + " is read-only");
  p.Access->SetVariant(obj, value);
}
void SetVariantProp(TObject* obj, std::string_view name, const Variant& value) {
  SetVariantProp(obj, FindPropInfo(obj, name), value);
}

// The storage class picks the typed getter. Among ordinals, bool and QWord get Variants of their
// own, while an enumeration or a set comes back as its number, not its names.
Variant GetPropValue(TObject* obj, std::string_view name) {
  const TPropInfo& p = FindPropInfo(obj, name);
  switch (StorageOf(p.Kind())) {
    case TPropStorage::Ord:
      if (p.Kind() == tkBool) return Variant(GetOrdProp(obj, p) != 0);
      // Ordinals travel as signed 64-bit values; the cast restores the unsigned one, so a stored
      // -1 reads as 18446744073709551615.
      if (p.Kind() == tkQWord) return Variant(std::uint64_t(GetOrdProp(obj, p)));
      return Variant(GetOrdProp(obj, p));
    case TPropStorage::Float:
      return Variant(GetFloatProp(obj, p));
    case TPropStorage::Str:
      return Variant(GetStrProp(obj, p));
    case TPropStorage::Variant:
      return GetVariantProp(obj, p);
    case TPropStorage::Object:
      return VarFromObject(GetObjectProp(obj, p));
    case TPropStorage::Intf:
      return Variant(GetInterfaceProp(obj, p));
    case TPropStorage::Method:
      return VarFromMethod(GetMethodProp(obj, p));
    default:
      throw EPropertyError("Invalid property type: " + p.Name);
  }
}

void SetPropValue(TObject* obj, std::string_view name, const Variant& value) {
  const TPropInfo& p = FindPropInfo(obj, name);
  switch (StorageOf(p.Kind())) {
    case TPropStorage::Ord:
      // Text is taken as names for enumerations, booleans and sets; for other ordinals it falls
      // through to the numeric conversions below. A negative result of GetEnumValue means that the
      // name is unknown.
      if ((p.Kind() == tkEnumeration || p.Kind() == tkBool) && value.IsString()) {
        std::int64_t v = GetEnumValue(p.PropType, value.AsString());
        if (v < 0) throw EPropertyConvertError("Invalid enumeration name: \"" + value.AsString() + "\"");
        SetOrdProp(obj, p, v);
      } else if (p.Kind() == tkSet && value.IsString()) {
        SetOrdProp(obj, p, StringToSet(p.PropType, value.AsString()));
      } else if (p.Kind() == tkBool) {
        SetOrdProp(obj, p, value.AsBoolean() ? 1 : 0);  // a Variant True is -1 as a number
      } else if (p.Kind() == tkQWord) {
        SetOrdProp(obj, p, std::int64_t(value.AsQWord()));
      } else {
        SetOrdProp(obj, p, value.AsInt64());
      }
      return;
    case TPropStorage::Float:
      SetFloatProp(obj, p, value.AsDouble());
      return;
    case TPropStorage::Str:
      SetStrProp(obj, p, value.AsString());
      return;
    case TPropStorage::Variant:
      SetVariantProp(obj, p, value);
      return;
    case TPropStorage::Object:
      // Empty and Null pass as well as objects; a number or a text raises EInvalidCast before the
      // property is touched.
      if (!value.IsEmpty() && !value.IsNull() && !value.IsObject())
        throw EInvalidCast("Property " + p.Name + " takes an object, not a plain value");
      SetObjectProp(obj, p, VarToObject(value));
      return;
    case TPropStorage::Intf:
      SetInterfaceProp(obj, p, value.AsInterface());
      return;
    case TPropStorage::Method:
      // Empty and Null pass here too; without a target VarToMethod yields an empty TMethod, which
      // clears the handler.
      if (!value.IsEmpty() && !value.IsNull() && !value.IsMethod())
        throw EInvalidCast("Property " + p.Name + " takes a method");
      SetMethodProp(obj, p, VarToMethod(value));
      return;
    default:
      throw EPropertyError("Invalid property type: " + p.Name);
  }
}

}  // namespace qor

#pragma once
// Registration of a class in a few readable lines, inside a unit's init routine:
//
//   DefineClass<TDemo>()
//       .Prop("Count", &TDemo::GetCount, &TDemo::SetCount).Default(0)
//       .Prop("Caption", &TDemo::FCaption, &TDemo::SetCaption)
//       .Prop("OnChange", &TDemo::FOnChange, &TDemo::FOnChange)
//       .WriteOnlyProp<std::string>("Script", &TDemo::SetScript)
//       .Method("Click", &TDemo::Click)
//       .Field("Button1", &TDemo::Button1)
//       .Implements<IDemo>();
//
// Property kinds come from the C++ value type (TypeInfo<V>); .Type() names another type of the
// same storage (TDateTime for a double, TCaption for a string). The factory comes from the
// constructor: T(TComponent*) for components, T(TCollection*) for collection items, T() else.
// Include this header in source files only.

#include <functional>
#include <string>
#include <type_traits>

#include "platform/classes/collections.h"
#include "platform/classes/component.h"
#include "platform/classes/object.h"

namespace qor {

namespace detail {

template <class V>
auto StorageProbe() {
  if constexpr (std::is_same_v<V, bool> || std::is_integral_v<V> || std::is_enum_v<V> || IsTSet<V>::value)
    return std::type_identity<std::int64_t>{};
  else if constexpr (std::is_floating_point_v<V>)
    return std::type_identity<double>{};
  else if constexpr (std::is_same_v<V, std::string>)
    return std::type_identity<std::string>{};
  else if constexpr (std::is_same_v<V, Variant>)
    return std::type_identity<Variant>{};
  else if constexpr (std::is_pointer_v<V> && std::is_base_of_v<TObject, std::remove_pointer_t<V>>)
    return std::type_identity<TObject*>{};
  else if constexpr (IsIPtr<V>::value)
    return std::type_identity<IPtr<IInterface>>{};
  else if constexpr (EventType<V>)
    return std::type_identity<TMethod>{};
  else
    static_assert(sizeof(V) == 0, "this C++ type cannot be a published property");
}
template <class V>
using StorageT = typename decltype(StorageProbe<V>())::type;

template <class V>
StorageT<V> ToStorage(const V& v) {
  if constexpr (std::is_same_v<V, char>) return std::int64_t(static_cast<unsigned char>(v));
  else if constexpr (IsTSet<V>::value) return std::int64_t(v.Bits());
  else if constexpr (std::is_same_v<V, bool> || std::is_integral_v<V> || std::is_enum_v<V>) return std::int64_t(v);
  else if constexpr (std::is_floating_point_v<V>) return double(v);
  else if constexpr (std::is_pointer_v<V>) return static_cast<TObject*>(v);
  else if constexpr (IsIPtr<V>::value) return IPtr<IInterface>(static_cast<IInterface*>(v.get()));
  else if constexpr (EventType<V>) return static_cast<const TMethod&>(v);
  else return v;
}

template <class V>
V FromStorage(const StorageT<V>& s) {
  if constexpr (std::is_same_v<V, char>) return static_cast<char>(static_cast<unsigned char>(s));
  else if constexpr (IsTSet<V>::value) return V::FromBits(std::uint64_t(s));
  else if constexpr (std::is_same_v<V, bool>) return s != 0;
  else if constexpr (std::is_integral_v<V> || std::is_enum_v<V>) return static_cast<V>(s);
  else if constexpr (std::is_floating_point_v<V>) return static_cast<V>(s);
  else if constexpr (std::is_pointer_v<V>) {
    using C = std::remove_pointer_t<V>;
    if (s && !s->InheritsFrom(C::StaticClass())) RaiseInvalidCast(s, C::StaticClass());
    return static_cast<V>(s);
  } else if constexpr (IsIPtr<V>::value) {
    using I = typename IsIPtr<V>::Intf;
    if constexpr (std::is_same_v<I, IInterface>) return s;
    else {
      if (!s) return V();
      void* p = nullptr;
      if (s->QueryInterface(I::IID, &p) != S_OK || !p)
        throw EInvalidCast("Interface not supported: " + InterfaceName<I>());
      return V::Adopt(static_cast<I*>(p));
    }
  } else if constexpr (EventType<V>) {
    V v;
    static_cast<TMethod&>(v) = s;
    return v;
  } else {
    return s;
  }
}

inline void DeleteAccessor(const TPropAccessor* a) { delete a; }

// An ordinal property over a getter and a setter of T (member functions or data members; the
// setter nullptr for a read-only property), called directly: the commonest properties skip the
// function objects of TFuncPropAccessor (two indirect calls a read and write).
template <class T, class V, class G, class S>
class TOrdMemberAccessor final : public TPropAccessor {
 public:
  TOrdMemberAccessor(G getter, S setter) : FGet(getter), FSet(setter) {}
  bool CanRead() const override { return true; }
  bool CanWrite() const override { return !std::is_same_v<S, std::nullptr_t>; }
  std::int64_t GetOrd(TObject* o) const override { return ToStorage<V>(std::invoke(FGet, static_cast<T*>(o))); }
  void SetOrd(TObject* o, std::int64_t v) const override {
    if constexpr (std::is_same_v<S, std::nullptr_t>)
      TPropAccessor::SetOrd(o, v);
    else if constexpr (std::is_member_object_pointer_v<S>)
      std::invoke(FSet, static_cast<T*>(o)) = FromStorage<V>(v);
    else
      std::invoke(FSet, static_cast<T*>(o), FromStorage<V>(v));
  }

 private:
  G FGet;
  S FSet;
};

}  // namespace detail

template <class T>
class TClassBuilder {
 public:
  explicit TClassBuilder(TClassInfo* cls) : FClass(cls) {}
  TClassInfo* Class() const noexcept { return FClass; }

  // getter: a member function V() const, or a data member. setter: a member function taking V
  // (by value or const reference), a data member, or nullptr for a read-only property.
  template <class G, class S>
  TClassBuilder& Prop(std::string name, G getter, S setter) {
    using V = std::remove_cvref_t<std::invoke_result_t<G, T*>>;
    using St = detail::StorageT<V>;
    if constexpr (std::is_same_v<St, std::int64_t>) {
      // One shared deleter for every accessor type: no reference-count block per type.
      const TPropAccessor* made = new detail::TOrdMemberAccessor<T, V, G, S>(getter, setter);
      std::shared_ptr<const TPropAccessor> access(made, &detail::DeleteAccessor);
      FLast = &FClass->AddProp(std::move(name), TypeInfo<V>(), std::move(access));
    } else {
      typename TFuncPropAccessor<St>::TGetter get = [getter](TObject* o) -> St {
        return detail::ToStorage<V>(std::invoke(getter, static_cast<T*>(o)));
      };
      FLast = &FClass->AddProp(std::move(name), TypeInfo<V>(),
                               std::make_shared<TFuncPropAccessor<St>>(std::move(get), MakeSetter<V>(setter)));
    }
    return *this;
  }
  template <class G>
  TClassBuilder& Prop(std::string name, G getter) {
    return Prop(std::move(name), getter, nullptr);
  }

  // A write-only property of value type V: a setter (member function or data member) and no
  // getter. Property lists name it; reading it raises; the form text writer skips it.
  template <class V, class S>
  TClassBuilder& WriteOnlyProp(std::string name, S setter) {
    static_assert(!std::is_same_v<S, std::nullptr_t>, "a write-only property needs a setter");
    using St = detail::StorageT<V>;
    FLast = &FClass->AddProp(std::move(name), TypeInfo<V>(),
                             std::make_shared<TFuncPropAccessor<St>>(nullptr, MakeSetter<V>(setter)));
    return *this;
  }

  // Modifiers of the property added last.
  TClassBuilder& Type(const TTypeInfo* type) {
    if (!type || StorageOf(type->Kind) != StorageOf(Last().PropType->Kind))
      throw EInvalidArgument("Property " + Last().Name + ": the type does not fit its values");
    Last().PropType = type;
    return *this;
  }
  TClassBuilder& Type(std::string_view typeName) {
    const TTypeInfo* t = FindTypeInfo(typeName);
    if (!t) throw EInvalidArgument("Property " + Last().Name + ": unknown type " + std::string(typeName));
    return Type(t);
  }
  TClassBuilder& Default(std::int64_t value) {
    Last().HasDefault = true;
    Last().Default = value;
    return *this;
  }
  TClassBuilder& NoDefault() {
    Last().HasDefault = false;
    return *this;
  }
  TClassBuilder& Stored(bool value) {
    Last().StoredConst = value;
    Last().StoredFunc = nullptr;
    return *this;
  }
  template <class C>
  TClassBuilder& Stored(bool (C::*pm)() const) {
    Last().StoredFunc = [pm](TObject* o) { return (static_cast<T*>(o)->*pm)(); };
    return *this;
  }

  template <class M>
  TClassBuilder& Method(std::string name, M pm) {
    FClass->AddMethod(MakeMethodCode<T>(std::move(name), pm));
    return *this;
  }

  template <class F, class C>
  TClassBuilder& Field(std::string name, F* C::*pf) {
    static_assert(std::is_base_of_v<TObject, F> && std::is_base_of_v<C, T>);
    TFieldInfo f;
    f.Name = std::move(name);
    f.FieldClass = F::StaticClass();
    f.Get = [pf](TObject* o) -> TObject* { return static_cast<T*>(o)->*pf; };
    f.Set = [pf](TObject* o, TObject* v) {
      if (v && !v->InheritsFrom(F::StaticClass())) RaiseInvalidCast(v, F::StaticClass());
      static_cast<T*>(o)->*pf = static_cast<F*>(v);
    };
    FClass->AddField(std::move(f));
    return *this;
  }

  template <class I>
  TClassBuilder& Implements() {
    static_assert(std::is_base_of_v<IInterface, I> && std::is_base_of_v<I, T>);
    TInterfaceEntry e;
    e.IID = I::IID;
    e.Name = InterfaceName<I>();
    e.Get = [](TObject* o, void** out) -> IInterface* {
      I* i = static_cast<I*>(static_cast<T*>(o));
      *out = i;
      return i;
    };
    FClass->AddInterface(std::move(e));
    return *this;
  }

 private:
  // The accessor's setter over a member function taking V, a data member, or none (nullptr).
  template <class V, class S>
  static typename TFuncPropAccessor<detail::StorageT<V>>::TSetter MakeSetter(S setter) {
    using St = detail::StorageT<V>;
    if constexpr (std::is_member_object_pointer_v<S>)
      return [setter](TObject* o, const St& v) { std::invoke(setter, static_cast<T*>(o)) = detail::FromStorage<V>(v); };
    else if constexpr (!std::is_same_v<S, std::nullptr_t>)
      return [setter](TObject* o, const St& v) { std::invoke(setter, static_cast<T*>(o), detail::FromStorage<V>(v)); };
    else
      return {};
  }
  TPropInfo& Last() {
    if (!FLast) throw EInvalidOperation("No property to modify");
    return *FLast;
  }
  TClassInfo* FClass;
  TPropInfo* FLast = nullptr;
};

// The builder of T's record, with its factory set from T's constructors.
template <class T>
TClassBuilder<T> DefineClass() {
  static_assert(std::is_same_v<typename T::TSelf, T>, "the class needs QOR_CLASS");
  TClassInfo* ci = T::StaticClassInfo();
  if constexpr (!std::is_abstract_v<T>) {
    // Forms and data modules: the constructor without a form text.
    if constexpr (std::is_base_of_v<TComponent, T> && std::is_constructible_v<T, TComponent*, int>)
      ci->SetCreateNewFactory([](TObject* a) -> TObject* { return new T(static_cast<TComponent*>(a), 0); });
    if constexpr (std::is_base_of_v<TComponent, T> && std::is_constructible_v<T, TComponent*>)
      ci->SetFactory(TCreateKind::Component, TComponent::StaticClass(),
                     [](TObject* a) -> TObject* { return new T(static_cast<TComponent*>(a)); });
    else if constexpr (std::is_base_of_v<TCollectionItem, T> && std::is_constructible_v<T, TCollection*>)
      ci->SetFactory(TCreateKind::CollectionItem, TCollection::StaticClass(),
                     [](TObject* a) -> TObject* { return new T(static_cast<TCollection*>(a)); });
    else if constexpr (std::is_default_constructible_v<T>)
      ci->SetFactory(TCreateKind::Plain, nullptr, [](TObject*) -> TObject* { return new T(); });
  }
  return TClassBuilder<T>(ci);
}

}  // namespace qor

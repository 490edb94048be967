#pragma once
// The one way the script library binds a native member: a constant table of lines, one per
// registration, walked by RegisterLines into the registration facade; templates that make the
// plain native routine of a line from the C++ member (check the bound object, convert each
// argument by its C++ type, call, pack the result, write var arguments back); and the
// conversions between Variants and native types, one overload per type.
//
//   constexpr TBindLine Lines[] = {
//       Classes<TList, TStrings>(),
//       Func("TLIST.ADD", "0", Method<&ListAdd>),
//       Prop("TLIST.COUNT", Get<&TList::Count>, Set<&TList::SetCount>),
//       IProp("TLIST.Items:TObject", Get<&ListGet>, Set<&ListPut>),
//       Const("ssShift", 0),
//   };
//   RegisterLines(Lines);
//
// The codes of a line are checked against the member at compile time: one code per parameter,
// "1" exactly for reference parameters, "3" for a counted open array, "2" alone for none. A line
// whose routine needs more than the templates give names a plain routine with Entry<&Routine>,
// whose codes are taken as written.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/qorcls.h"
#include "core/qorsys.h"
#include "platform/classes/component.h"
#include "platform/classes/object.h"
#include "platform/rtl/variant.h"

namespace qor {

// A parameter taking the counted open-array value as it comes (code 3).
struct TOpenArrayArg {
  const Variant* Value = nullptr;
};

namespace bind {

// ---------------------------------------------------------------------------------------------
// Conversions. Arg<T>::From reads a script argument into the C++ parameter's stored type;
// ToVariant packs a native result.

template <class T, class = void>
struct Arg;

template <>
struct Arg<bool> {
  static bool From(const Variant& V) { return V.AsBoolean(); }
};
template <>
struct Arg<int> {
  static int From(const Variant& V) { return V.AsInteger(); }
};
template <>
struct Arg<std::int64_t> {
  static std::int64_t From(const Variant& V) { return V.AsInt64(); }
};
template <>
struct Arg<double> {
  static double From(const Variant& V) { return V.AsDouble(); }
};
template <>
struct Arg<std::string> {
  static std::string From(const Variant& V) { return V.AsString(); }
};
template <>
struct Arg<Variant> {
  static const Variant& From(const Variant& V) { return V; }
};
template <>
struct Arg<TOpenArrayArg> {
  static TOpenArrayArg From(const Variant& V) { return TOpenArrayArg{&V}; }
};
// An enumeration travels as its ordinal.
template <class E>
struct Arg<E, std::enable_if_t<std::is_enum_v<E>>> {
  static E From(const Variant& V) { return static_cast<E>(V.AsInteger()); }
};
// An object of a given class: nil passes, another class raises TQORError naming the class
// expected. A reference to a freed object unpacks as nil.
template <class C>
struct Arg<C*, std::enable_if_t<std::is_base_of_v<TObject, C>>> {
  static C* From(const Variant& V) { return CheckClassOrNil<std::remove_const_t<C>>(VariantToObject(V)); }
};
// An untyped item (of a TList): whatever object the Variant holds.
template <>
struct Arg<void*> {
  static void* From(const Variant& V) { return VariantToObject(V); }
};

inline Variant ToVariant(bool V) { return Variant(V); }
inline Variant ToVariant(int V) { return Variant(std::int32_t(V)); }
inline Variant ToVariant(std::int64_t V) { return Variant(V); }
inline Variant ToVariant(double V) { return Variant(V); }
inline Variant ToVariant(const std::string& V) { return Variant(V); }
inline Variant ToVariant(std::string_view V) { return Variant(V); }
inline Variant ToVariant(Variant V) { return V; }
inline Variant ToVariant(TObject* V) {
  Variant r;
  ObjectToVariant(V, r);
  return r;
}
template <class C>
  requires(std::is_base_of_v<TObject, C> && !std::is_same_v<C, TObject>)
Variant ToVariant(C* V) {
  return ToVariant(static_cast<TObject*>(const_cast<std::remove_const_t<C>*>(V)));
}
inline Variant ToVariant(void* V) {
  Variant r;
  PointerToVariant(static_cast<TObject*>(V), r);
  return r;
}
template <class E>
  requires std::is_enum_v<E>
Variant ToVariant(E V) {
  return Variant(std::int32_t(V));
}

// The type an argument is held in during the call: a view is held as a string, a pointer to a
// const object as a pointer to the object.
template <class P>
struct Held {
  using Type = std::remove_cvref_t<P>;
};
template <class P>
  requires std::is_same_v<std::remove_cvref_t<P>, std::string_view>
struct Held<P> {
  using Type = std::string;
};
template <class C>
struct Held<const C*> {
  using Type = C*;
};
template <class P>
using HeldT = typename Held<P>::Type;

template <class P>
constexpr bool IsVarParam = std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>>;

// ---------------------------------------------------------------------------------------------
// The bound object: a member of TObject accepts any object but nil (CheckNil); any other class
// checks it with CheckClass.
template <class C>
C* SelfOf(TObject* Slf) {
  if constexpr (std::is_same_v<std::remove_const_t<C>, TObject>)
    return CheckNil(Slf);
  else
    return CheckClass<std::remove_const_t<C>>(Slf);
}

// The signature of a bindable callable: a member function (any cv/noexcept), a free function
// whose first parameter is the bound object, or a global routine.
template <class F>
struct Sig;
#define QOR_BIND_MEMBER_SIG(CV, NX)                          \
  template <class R, class C, class... Ps>                  \
  struct Sig<R (C::*)(Ps...) CV NX> {                       \
    using Result = R;                                       \
    using Self = C;                                         \
    using Params = std::tuple<Ps...>;                       \
    static constexpr bool Member = true;                    \
  };
QOR_BIND_MEMBER_SIG(, )
QOR_BIND_MEMBER_SIG(const, )
QOR_BIND_MEMBER_SIG(, noexcept)
QOR_BIND_MEMBER_SIG(const, noexcept)
#undef QOR_BIND_MEMBER_SIG
template <class R, class C, class... Ps>
struct Sig<R (*)(C*, Ps...)> {
  using Result = R;
  using Self = C;
  using Params = std::tuple<Ps...>;
  static constexpr bool Member = false;
};
template <class R, class C, class... Ps>
struct Sig<R (*)(C*, Ps...) noexcept> : Sig<R (*)(C*, Ps...)> {};
template <class R, class... Ps>
struct GlobalSig {
  using Result = R;
  using Params = std::tuple<Ps...>;
};
template <class F>
struct GlobalOf;
template <class R, class... Ps>
struct GlobalOf<R (*)(Ps...)> : GlobalSig<R, Ps...> {};
template <class R, class... Ps>
struct GlobalOf<R (*)(Ps...) noexcept> : GlobalSig<R, Ps...> {};

template <class P, class H>
[[gnu::always_inline]] inline void WriteBack(Variant& A, const H& Held) {
  if constexpr (IsVarParam<P>) A = ToVariant(Held);
}

// Converts, calls, packs and writes back. Call(args...) makes the native call.
template <class R, class Params, class CallF, std::size_t... I>
[[gnu::always_inline]] inline void Run(Variant* Args, Variant& Result, CallF&& Call, std::index_sequence<I...>) {
  std::tuple<HeldT<std::tuple_element_t<I, Params>>...> held{
      Arg<HeldT<std::tuple_element_t<I, Params>>>::From(Args[I])...};
  if constexpr (std::is_void_v<R>)
    Call(std::get<I>(held)...);
  else
    Result = ToVariant(Call(std::get<I>(held)...));
  (WriteBack<std::tuple_element_t<I, Params>>(Args[I], std::get<I>(held)), ...);
}

template <auto F>
void MethodEntry(TObject* Slf, Variant* Args, std::int32_t, Variant& Result) {
  using S = Sig<decltype(F)>;
  auto* self = SelfOf<typename S::Self>(Slf);
  Run<typename S::Result, typename S::Params>(
      Args, Result, [self](auto&&... a) -> decltype(auto) { return std::invoke(F, self, a...); },
      std::make_index_sequence<std::tuple_size_v<typename S::Params>>());
}

// A member an ancestor declares, bound on the class the registration names (the bound object
// is checked against Owner, not against the declaring class).
template <class Owner, auto F>
void MethodOnEntry(TObject* Slf, Variant* Args, std::int32_t, Variant& Result) {
  using S = Sig<decltype(F)>;
  static_assert(std::is_base_of_v<std::remove_const_t<typename S::Self>, Owner>);
  auto* self = static_cast<typename S::Self*>(SelfOf<Owner>(Slf));
  Run<typename S::Result, typename S::Params>(
      Args, Result, [self](auto&&... a) -> decltype(auto) { return std::invoke(F, self, a...); },
      std::make_index_sequence<std::tuple_size_v<typename S::Params>>());
}

// The class a constructor binding builds: Self is the script class the script named ("TForm" of
// TForm.Create), whose native class must be Named or a descendant. Nil is refused as CheckClass
// refuses it, and so is a live object: a constructor runs on a class.
TClass ConstructedClass(TObject* Slf, TClass Named, const char* Member);

// CREATE(owner) / CREATENEW(owner) through the class's factories: an instance of the class the
// script named, made with the owner (nil or a component).
template <class C>
void CreateEntry(TObject* Slf, Variant* Args, std::int32_t, Variant& Result) {
  TClass cls = ConstructedClass(Slf, C::StaticClass(), "CREATE");
  TComponent* owner = CheckClassOrNil<TComponent>(VariantToObject(Args[0]));
  ObjectToVariant(cls->Construct(owner), Result);
}
template <class C>
void CreateNewEntry(TObject* Slf, Variant* Args, std::int32_t, Variant& Result) {
  TClass cls = ConstructedClass(Slf, C::StaticClass(), "CREATENEW");
  TComponent* owner = CheckClassOrNil<TComponent>(VariantToObject(Args[0]));
  ObjectToVariant(cls->ConstructNew(owner), Result);
}

template <auto F>
void RoutineEntry(TObject*, Variant* Args, std::int32_t, Variant& Result) {
  using S = GlobalOf<decltype(F)>;
  Run<typename S::Result, typename S::Params>(
      Args, Result, [](auto&&... a) -> decltype(auto) { return F(a...); },
      std::make_index_sequence<std::tuple_size_v<typename S::Params>>());
}

// What a line knows of its routine: the native entry and, when the template saw the signature,
// the parameters' count and which are var parameters and open arrays.
struct TBinder {
  TClsProcEntry Entry = nullptr;
  bool Checked = false;
  int Arity = 0;
  std::uint32_t VarMask = 0;
  std::uint32_t ArrayMask = 0;
  // The class of the objects the member answers, when it names one: the result type a property
  // takes when its name gives none.
  TClass (*ResultClass)() = nullptr;
};

template <class C>
TClass ClassOf() {
  return C::StaticClass();
}

template <class R>
consteval TClass (*ResultClassOf())() {
  using P = std::remove_cvref_t<R>;
  if constexpr (std::is_pointer_v<P>) {
    using C = std::remove_cv_t<std::remove_pointer_t<P>>;
    // Any object at all is what a Variant already carries: only a class says more.
    if constexpr (std::is_base_of_v<TObject, C> && !std::is_same_v<C, TObject>) return &ClassOf<C>;
  }
  return nullptr;
}

template <class Params, class R = void, std::size_t... I>
consteval TBinder Describe(TClsProcEntry E, std::index_sequence<I...>) {
  TBinder b{E, true, int(sizeof...(I)), 0, 0, ResultClassOf<R>()};
  ((b.VarMask |= IsVarParam<std::tuple_element_t<I, Params>> ? 1u << I : 0u), ...);
  ((b.ArrayMask |= std::is_same_v<std::remove_cvref_t<std::tuple_element_t<I, Params>>, TOpenArrayArg> ? 1u << I
                                                                                                        : 0u),
   ...);
  return b;
}

template <class Params, class R = void>
consteval TBinder DescribeAll(TClsProcEntry E) {
  return Describe<Params, R>(E, std::make_index_sequence<std::tuple_size_v<Params>>());
}

// Reached only by a line whose codes do not fit its member: the table does not compile.
inline void ArgumentCodesDoNotMatchTheMember() {}
inline void TooManyArgumentCodes() {}

}  // namespace bind

// A member of the class before the dot (a member function, or a function whose first parameter
// is the bound object).
template <auto F>
inline constexpr bind::TBinder Method =
    bind::DescribeAll<typename bind::Sig<decltype(F)>::Params, typename bind::Sig<decltype(F)>::Result>(
        &bind::MethodEntry<F>);
// Property accessors are members as well: the getter's index and the setter's index and value
// are its arguments.
template <auto F>
inline constexpr bind::TBinder Get = Method<F>;
template <auto F>
inline constexpr bind::TBinder Set = Method<F>;
// A member declared by an ancestor of the class before the dot (Owner).
template <class Owner, auto F>
inline constexpr bind::TBinder On =
    bind::DescribeAll<typename bind::Sig<decltype(F)>::Params, typename bind::Sig<decltype(F)>::Result>(
        &bind::MethodOnEntry<Owner, F>);
// The constructor bindings of a component class: CREATE(owner) and CREATENEW(owner).
template <class C>
inline constexpr bind::TBinder Constructor{&bind::CreateEntry<C>, true, 1, 0, 0};
template <class C>
inline constexpr bind::TBinder NewConstructor{&bind::CreateNewEntry<C>, true, 1, 0, 0};
// A global routine.
template <auto F>
inline constexpr bind::TBinder Routine =
    bind::DescribeAll<typename bind::GlobalOf<decltype(F)>::Params>(&bind::RoutineEntry<F>);
// A plain native routine of the engine's shape, for a binding with a behaviour of its own.
template <TClsProcEntry F>
inline constexpr bind::TBinder Entry{F, false, 0, 0, 0};

enum class TBindKind : std::uint8_t { Classes, Proc, Func, Prop, IProp, Const };

// One registration.
struct TBindLine {
  TBindKind Kind{};
  const char* Name = "";
  std::uint8_t Codes[8]{};
  std::uint8_t CodeCount = 0;
  TClsProcEntry Getter = nullptr;  // the routine of Proc and Func
  TClsProcEntry Setter = nullptr;
  TClass (*ResultClass)() = nullptr;  // of a property's getter, see TBinder
  void (*ClassList)() = nullptr;
  bool FloatConst = false;
  std::int64_t IntValue = 0;
  double FloatValue = 0;
  const char* Help = nullptr;
};

namespace bind {

consteval void ParseCodes(TBindLine& L, const char* Codes, const TBinder& B) {
  for (const char* p = Codes; *p; ++p) {
    if (*p == ' ') continue;
    if (L.CodeCount == sizeof L.Codes) TooManyArgumentCodes();
    L.Codes[L.CodeCount++] = std::uint8_t(*p - '0');
  }
  if (!B.Checked) return;
  if (B.Arity == 0) {
    if (L.CodeCount != 1 || L.Codes[0] != 2) ArgumentCodesDoNotMatchTheMember();
    return;
  }
  if (L.CodeCount != B.Arity) ArgumentCodesDoNotMatchTheMember();
  for (int i = 0; i < B.Arity; ++i) {
    const std::uint8_t c = L.Codes[i];
    const bool var = B.VarMask >> i & 1, array = B.ArrayMask >> i & 1;
    if ((c == 1) != var || (c == 3) != array || (c != 0 && c != 1 && c != 3 && c != 4))
      ArgumentCodesDoNotMatchTheMember();
  }
}

template <class... Cs>
void RegisterClassList() {
  RegisterRootClasses({Cs::StaticClass()...});
}

}  // namespace bind

template <class... Cs>
consteval TBindLine Classes() {
  TBindLine l;
  l.Kind = TBindKind::Classes;
  l.ClassList = &bind::RegisterClassList<Cs...>;
  return l;
}

consteval TBindLine Proc(const char* Name, const char* Codes, bind::TBinder B, const char* Help = nullptr) {
  TBindLine l;
  l.Kind = TBindKind::Proc;
  l.Name = Name;
  bind::ParseCodes(l, Codes, B);
  l.Getter = B.Entry;
  l.Help = Help;
  return l;
}

consteval TBindLine Func(const char* Name, const char* Codes, bind::TBinder B, const char* Help = nullptr) {
  TBindLine l = Proc(Name, Codes, B, Help);
  l.Kind = TBindKind::Func;
  return l;
}

// No setter: read-only.
consteval TBindLine Prop(const char* Name, bind::TBinder Getter, bind::TBinder Setter = {}) {
  TBindLine l;
  l.Kind = TBindKind::Prop;
  l.Name = Name;
  l.Getter = Getter.Entry;
  l.Setter = Setter.Entry;
  l.ResultClass = Getter.ResultClass;
  return l;
}

// One index.
consteval TBindLine IProp(const char* Name, bind::TBinder Getter, bind::TBinder Setter = {}) {
  TBindLine l = Prop(Name, Getter, Setter);
  l.Kind = TBindKind::IProp;
  return l;
}

consteval TBindLine Const(const char* Name, std::int64_t Value) {
  TBindLine l;
  l.Kind = TBindKind::Const;
  l.Name = Name;
  l.IntValue = Value;
  return l;
}

consteval TBindLine Const(const char* Name, double Value) {
  TBindLine l = Const(Name, std::int64_t(0));
  l.FloatConst = true;
  l.FloatValue = Value;
  return l;
}

consteval TBindLine Const(const char* Name, int Value) { return Const(Name, std::int64_t(Value)); }

// Makes the lines' registrations in order. A registration that returns no item (an unknown owner
// class, a name listed already) is lost by the engine: it is told through the debug trace.
void RegisterLines(std::span<const TBindLine> Lines);

}  // namespace qor

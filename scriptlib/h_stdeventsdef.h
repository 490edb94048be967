#pragma once
// What the units of the standard event package share: the conversions of event parameters, the
// one handler template and the line that binds an event type to it. Included by those units only.

#include <array>
#include <string>
#include <type_traits>

#include "platform/classes/classbuilder.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/types.h"
#include "scriptlib/h_stdevents.h"
#include "scriptlib/qorbind.h"

namespace qor {

namespace stdevents {

template <class>
constexpr bool NoConversion = false;

// An event's parameter as the routine receives it: the library's conversions, and those only
// events need. A parameter of another kind stops the build: a new event type is decided when it
// is met.
template <class T>
Variant EventArg(const T& V) {
  if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::string> || std::is_same_v<T, Variant> ||
                std::is_enum_v<T> || std::is_floating_point_v<T>)
    return bind::ToVariant(V);
  else if constexpr (std::is_integral_v<T> && sizeof(T) <= 4)
    return Variant(std::int32_t(V));
  else if constexpr (std::is_integral_v<T>)
    return Variant(std::int64_t(V));
  else if constexpr (std::is_pointer_v<T> && std::is_base_of_v<TObject, std::remove_pointer_t<T>>)
    return bind::ToVariant(static_cast<TObject*>(V));
  else if constexpr (IsTSet<T>::value)  // bit n: the element of ordinal n
    return Variant(std::int32_t(V.Bits()));
  else if constexpr (std::is_same_v<T, TPoint>)
    return VarArrayOf({std::int32_t(V.X), std::int32_t(V.Y)});
  else if constexpr (std::is_same_v<T, TRect>)
    return VarArrayOf({std::int32_t(V.Left), std::int32_t(V.Top), std::int32_t(V.Right), std::int32_t(V.Bottom)});
  else if constexpr (std::is_same_v<T, TWMKey>)
    return Variant(std::int32_t(V.CharCode));
  else if constexpr (std::is_base_of_v<Exception, T>)  // no object of the class library: its text
    return Variant(V.Message());
  else
    static_assert(NoConversion<T>, "an event parameter of this kind has no conversion for scripts");
}

// A by-reference parameter takes back what the routine left in its argument; the key message and
// an exception are only read.
template <class P>
constexpr bool WritesBack = bind::IsVarParam<P> && !std::is_same_v<std::remove_cvref_t<P>, TWMKey> &&
                            !std::is_base_of_v<Exception, std::remove_cvref_t<P>>;

template <class T>
void TakeBack(T& To, const Variant& V);

template <class P, class T>
void HandBack(T&& To, const Variant& V) {
  if constexpr (WritesBack<P>) TakeBack<std::remove_cvref_t<P>>(To, V);
}

template <class T>
void TakeBack(T& To, const Variant& V) {
  if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::string> || std::is_enum_v<T>)
    To = bind::Arg<T>::From(V);
  else if constexpr (std::is_integral_v<T>)
    To = static_cast<T>(V.AsInt64());
  else if constexpr (std::is_floating_point_v<T>)
    To = static_cast<T>(V.AsDouble());
  else if constexpr (std::is_pointer_v<T> && std::is_base_of_v<TObject, std::remove_pointer_t<T>>)
    To = bind::Arg<T>::From(V);
  else
    static_assert(NoConversion<T>, "a by-reference event parameter of this kind has no conversion back");
}

}  // namespace stdevents

// Packs the arguments on this handler's own stack, runs the routine on them, and hands back what
// it left in the by-reference ones. The package is not touched once the routine has returned: the
// routine may have freed the component that owns it (a Close button's Self.Free).
template <class R, class... A>
R TQORStdEventPackage::Handle(A... Args) {
  std::array<Variant, sizeof...(A) + 1> args{stdevents::EventArg<std::remove_cvref_t<A>>(Args)...};
  Variant result;
  InvokeInPlace(args, result);
  [[maybe_unused]] std::size_t i = 0;
  (stdevents::HandBack<A>(Args, args[i++]), ...);
  if constexpr (!std::is_void_v<R>) return bind::Arg<R>::From(result);
}

namespace stdevents {

template <class Sig>
struct THandlerOf;
template <class R, class... A>
struct THandlerOf<R(A...)> {
  static constexpr R (TQORStdEventPackage::*Value)(A...) = &TQORStdEventPackage::template Handle<R, A...>;
};
template <class Ev>
constexpr auto HandlerOf = THandlerOf<typename Ev::Signature>::Value;

// The handler's name: "M" and the type's name as registered (what event properties name; a type
// may be registered under a name of its own, THintRequestEvent as "THintRequest"), without its
// first letter.
template <class Ev>
std::string HandlerName(const char* CppName) {
  const TTypeInfo* t = TypeInfoSlot<Ev>();
  std::string name = t ? t->Name : std::string(CppName);
  return "M" + name.substr(1);
}

}  // namespace stdevents

#define QOR_STD_EVENT(Type) .Method(stdevents::HandlerName<Type>(#Type), stdevents::HandlerOf<Type>)

// The classic data grid's events (a unit of their own: the grid's header and the system's grid
// header cannot be read together).
void DefineStdGridEvents();

}  // namespace qor

/*
 * Turns the constant binding tables into registrations with the script engine and finds the class
 * a scripted constructor builds. RegisterLines walks a table in order and switches on the kind of
 * each line; a refused registration is reported by Lost and the walk goes on. Properties take one
 * more step, TypeProperty, which may give the item a result class. ConstructedClass serves the
 * constructor entries when a script calls them, not during registration.
 */
#include "scriptlib/qorbind.h"

#include "core/qormessages.h"
#include "script/qorcodeh.h"

namespace qor {

namespace {

void Lost(const char* Kind, const char* Name) {
  std::string text = std::string("Script library: the engine refused ") + Kind + " \"" + Name + "\"";
  DebugProc(text.c_str());
}

// One rule for the result type of a property: the name gives it ("TCUSTOMMEMO.LINES:TStrings"), or
// else the class of the object its getter answers does, so that members of the object a property
// gives are reached alike on every class ("d.Files.Count" as "m.Lines.Count").
void TypeProperty(const TBindLine& L, const IPtr<ICompItem>& Item) {
  if (!Item || !L.ResultClass || std::string_view(L.Name).find(':') != std::string_view::npos) return;
  // The cast gives null for an item of another implementation, which is then left untyped.
  if (auto* item = dynamic_cast<TCompItem*>(static_cast<IInterface*>(Item.get())))
    item->SetCls(GetClsForClass(L.ResultClass()));
}

}  // namespace

TClass bind::ConstructedClass(TObject* Slf, TClass Named, const char* Member) {
  auto* cls = Cast<TCls>(Slf);
  if (!cls) {
    // Raises for nil or an unrelated object, so the message below can read Slf->ClassName().
    CheckClass(Slf, Named);
    throw TQORError(Named->ClassName() + "." + Member + ": a constructor is called on a class, not on the object " +
                    Slf->ClassName());
  }
  // A script class with no native class behind it is refused just like one that does not descend
  // from Named.
  TClass native = cls->NativeClass();
  if (!native || !native->InheritsFrom(Named))
    throw TQORError("CheckClass: the class " + cls->Name() + " is not " + Named->ClassName());
  return native;
}

void RegisterLines(std::span<const TBindLine> Lines) {
  for (const TBindLine& l : Lines) {
    std::span<const std::uint8_t> codes(l.Codes, l.CodeCount);
    switch (l.Kind) {
      case TBindKind::Classes:
        l.ClassList();
        break;
      case TBindKind::Proc: {
        IPtr<IEntryItem> item = RegisterScriptProc(l.Name, l.Getter, codes);
        if (!item) Lost("the procedure", l.Name);
        if (l.Help) SetItemCaption(item, l.Help);
        break;
      }
      case TBindKind::Func: {
        IPtr<IEntryItem> item = RegisterScriptFunc(l.Name, l.Getter, codes);
        if (!item) Lost("the function", l.Name);
        if (l.Help) SetItemCaption(item, l.Help);
        break;
      }
      case TBindKind::Prop: {
        IPtr<ICompItem> item = RegisterScriptProperty(l.Name, l.Getter, l.Setter);
        if (!item) Lost("the property", l.Name);
        TypeProperty(l, item);
        break;
      }
      case TBindKind::IProp: {
        // The 1 is the number of indexes.
        IPtr<ICompItem> item = RegisterScriptArrayProperty(l.Name, 1, l.Getter, l.Setter);
        if (!item) Lost("the indexed property", l.Name);
        TypeProperty(l, item);
        break;
      }
      case TBindKind::Const:
        // An integer that survives the round trip through 32 bits is registered as 32-bit: 5 does,
        // while 3000000000 does not and stays 64-bit.
        if (!RegisterScriptConst(l.Name, l.FloatConst                           ? Variant(l.FloatValue)
                                         : l.IntValue == std::int32_t(l.IntValue) ? Variant(std::int32_t(l.IntValue))
                                                                                  : Variant(l.IntValue)))
          Lost("the constant", l.Name);
        break;
    }
  }
}

}  // namespace qor

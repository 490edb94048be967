/*
 * Turns stored script text into live components. Lines fed through ReadLine are sorted by Mode
 * into headers, form text and code, and land in the last item of the current description.
 * CreateComponents then walks the descriptions, and each item resolves or creates its component,
 * runs its named scripts, reads its form stream and binds its code, in that order. Components of
 * main items are collected in a list shared by the whole run, which FinishCreated uses to run,
 * show or free them. The application's watch list tells which of those pointers are still alive,
 * and the global error flag and line carry the position of a failure.
 */
#include "script/qorcodes.h"

#include "core/qorcls.h"
#include "core/qormessages.h"
#include "core/qorsys.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/formtext.h"
#include "platform/classes/lists.h"
#include "platform/classes/registry.h"
#include "platform/classes/strings.h"
#include "platform/classes/typinfo.h"
#include "platform/db/db.h"
#include "platform/rtl/format.h"
#include "platform/rtl/ustrings.h"
#include "platform/widgets/forms.h"
#include "script/qorcodeh.h"
#include "script/qorroutines.h"
#include "script/qorty.h"

namespace qor {

// Once this is set, CreateObjects stops moving ScriptErrorLine, so the position of the failing
// item survives while later items are still processed.
bool ScriptErrorFlag = false;
std::int32_t ScriptErrorLine = 0;
std::int32_t ScriptLineIndex = 0;

namespace {
// The lists hold the components' own pointers (TComponent* to void*).
TComponent* AsComponent(void* p) { return static_cast<TComponent*>(p); }
}  // namespace

// ---------------------------------------------------------------------------------------------
// TQORCustomApp

void TQORCustomApp::BeforeDestruction() {
  if (WatchList) {
    // The notifications are withdrawn while the list still exists, so that a component freed later
    // does not call back into a destroyed object.
    for (int i = WatchList->Count() - 1; i >= 0; --i) AsComponent(WatchList->Items(i))->RemoveFreeNotification(this);
    FreeAndNil(WatchList);
  }
  TComponent::BeforeDestruction();
}

TComponent* TQORCustomApp::DoRunScript(TComponent* Component, const std::string&) { return Component; }

// List keeps the order of first registration, which FinishCreated relies on when it runs the
// components forward and frees them backward. A null list, a null component or a repeat changes
// nothing, so callers may register the same component after every step.
void TQORCustomApp::AddCreated(TList* List, TComponent* Component) {
  if (!List || !Component || List->IndexOf(Component) >= 0) return;
  List->Add(Component);
  if (!WatchList) WatchList = New<TList>();
  if (WatchList->IndexOf(Component) < 0) WatchList->Add(Component);
  Component->FreeNotification(this);
}

bool TQORCustomApp::IsWatched(const void* Component) const {
  return WatchList && WatchList->IndexOf(const_cast<void*>(Component)) >= 0;
}

void TQORCustomApp::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // Only the watch list forgets the component. The list of the run still holds the dead pointer,
  // which is why FinishCreated asks IsWatched before using an entry.
  if (Operation == opRemove && WatchList) WatchList->Remove(AComponent);
}

// ---------------------------------------------------------------------------------------------
// Reading

TMethod TQORReader::FindMethodInstance(TComponent* Root, const std::string& MethodName) {
  // Without an engine root there is nowhere to keep a pending event, so the name is looked up in
  // the ordinary way of the base reader.
  if (!RootEnv || !RootEnv->ClsRoot) return TReader::FindMethodInstance(Root, MethodName);
  auto* h = Cast<TMethodNameHolder>(RootEnv->ClsRoot->AddPendingEvent(Root, MethodName));
  if (!h) return TReader::FindMethodInstance(Root, MethodName);
  return h->Placeholder();
}

TComponent* ReadWithReader(TStream* Stream, TComponent* Root) {
  return ReadComponent(Stream, Root, [](TStream* s) -> TReader* { return New<TQORReader>(s, 4096); });
}

// ---------------------------------------------------------------------------------------------
// TQORScriptItem

TQORScriptItem::TQORScriptItem(TCollection* Collection) : TCollectionItem(Collection) {
  // Items are made while their header line is being read, so the global index at this moment is
  // the item's own position; CreateObjects later reports errors from it.
  LineIndex = ScriptLineIndex;
}

void TQORScriptItem::BeforeDestruction() {
  FreeAndNil(Code);
  FreeAndNil(FormText);
  FreeAndNil(Params);
  FreeAndNil(Stream);
  TCollectionItem::BeforeDestruction();
}

TQORCustomScript* TQORScriptItem::Script() const {
  auto* d = Cast<TQORScriptDesc>(Collection());
  return d ? d->Script : nullptr;
}

namespace {
void AddScriptNames(TQORScriptItem* Item, const std::string& Text) {
  if (!Item->Params) Item->Params = New<TStringList>();
  SplitAddStrings(Text, ':', Item->Params);
}
// A name that is not registered gives null, and SetHeader uses that to tell class names from
// object and script names.
TClass StreamClass(const std::string& Name) { return Name.empty() ? nullptr : GetClass(Name); }
}  // namespace

// The first character is dropped as the marker, and the rest is told apart by which words are
// registered classes. With TForm registered, "!Form1:TForm:Init:Show" gives a main item named
// Form1 of class TForm with the scripts Init and Show. If the second word is no class, everything
// after the object name is taken as script names.
void TQORScriptItem::SetHeader(const std::string& Part) {
  std::string s = Trim(Part);
  if (s.empty()) return;
  IsMain = s[0] == '!';
  s.erase(0, 1);
  std::size_t colon = s.find(':');
  if (colon == std::string::npos) {
    std::string t = Trim(s);
    if (TClass c = StreamClass(t)) ComponentClass = c;
    else ObjectName = t;
    return;
  }
  std::string left = Trim(s.substr(0, colon));
  std::string rest = Trim(s.substr(colon + 1));
  // A class in first place means the object has no name, so all that follows is script names.
  if (TClass c = StreamClass(left)) {
    ComponentClass = c;
    AddScriptNames(this, rest);
    return;
  }
  ObjectName = left;
  std::size_t c2 = rest.find(':');
  if (c2 == std::string::npos) {
    if (TClass c = StreamClass(rest)) ComponentClass = c;
    else AddScriptNames(this, rest);
    return;
  }
  if (TClass c = StreamClass(Trim(rest.substr(0, c2)))) {
    ComponentClass = c;
    AddScriptNames(this, rest.substr(c2 + 1));
  } else {
    AddScriptNames(this, rest);
  }
}

void TQORScriptItem::AddFormLine(const std::string& S) {
  if (!FormText) FormText = New<TStringList>();
  FormText->Add(S);
}

void TQORScriptItem::AddCodeLine(const std::string& S) {
  if (!Code) Code = New<TStringList>();
  Code->Add(S);
}

// The form text is converted once: it is taken out of FormText here, and later calls return the
// stream already made. After a failed conversion both are gone, and the caller gets null just as
// for an item without a form.
TStream* TQORScriptItem::GetFormStream(TComponent* Root) {
  if (!FormText) return Stream;
  FreeAndNil(Stream);
  Stream = New<TQORMemoryStream>();
  TAutoFree<TStringList> lines(std::exchange(FormText, nullptr));
  std::string text;
  auto line = [&text](const std::string& s) {
    text += s;
    text += "\r\n";
  };
  // Raw text brings its own opening and closing lines. Other form text holds only the body of an
  // object, so a heading and END are put around it. For class TForm without a root, the body
  // "Caption = 'A'" becomes "OBJECT TForm", "Caption = 'A'", "END".
  if (IsRawForm) {
    for (int i = 0; i < lines->Count(); ++i) line(lines->Strings(i));
  } else {
    if (Root) line("INHERITED TCOMPONENT");
    else
      line(std::string(ComponentClass && ComponentClass->InheritsFrom(TCustomFrame::StaticClass()) ? "INLINE " : "OBJECT ") +
           (ComponentClass ? ComponentClass->ClassName() : std::string("TComponent")));
    for (int i = 0; i < lines->Count(); ++i) line(lines->Strings(i));
    line("END");
  }
  TAutoFree<TStringStream> input(New<TStringStream>(text));
  try {
    ObjectTextToBinary(input.get(), Stream);
  } catch (const Exception& E) {
    ScriptErrorFlag = true;
    std::size_t p = E.Message().find("line ");
    if (p != std::string::npos) {
      std::size_t i = p + 5, j = i;
      while (j < E.Message().size() && E.Message()[j] >= '0' && E.Message()[j] <= '9') ++j;
      std::int32_t n = j > i ? StrToIntDef(E.Message().substr(i, j - i), 1) : 1;
      ScriptErrorLine += n - 1;
    }
    ShowExceptionWarning("Ошибка загрузки:", &E);
    FreeAndNil(Stream);
  }
  return Stream;
}

void TQORScriptItem::BindCode(TComponent* Root, bool BindNow) {
  // The code leaves the item here and is freed on return, so it can be bound only once, even when
  // there is no engine root to bind it to.
  TAutoFree<TStringList> code(std::exchange(Code, nullptr));
  if (!Root || !RootEnv || !RootEnv->ClsRoot) return;
  std::string msg;
  RootEnv->ClsRoot->BindEvents(code.get(), Root, BindNow, CodeTag, msg);
  if (!msg.empty()) {
    ScriptErrorFlag = true;
    ShowWarning("Компиляция: " + msg);
  }
}

// Reads the form into Root and then binds the code. BindNow is true only after a stream was read,
// because reading is what makes TQORReader leave pending events behind. A read error is reported
// and Root is kept as the result, so its code is still bound.
TComponent* TQORScriptItem::ReadInto(TComponent* Root) {
  TStream* s = GetFormStream(Root);
  if (!s) {
    BindCode(Root, false);
    return Root;
  }
  TComponent* result = Root;
  // Reading can run code that frees the root, so the name is restored through a weak reference and
  // not through Root itself.
  TWeakRef rootRef(Root);
  std::string savedName = Root ? Root->Name() : std::string();
  s->SetPosition(0);
  // The stream renames the root to the stored name: the name given by the header stays.
  auto restore = [&] {
    auto* r = static_cast<TComponent*>(static_cast<TObject*>(rootRef.Get()));
    if (r && r->Name() != savedName) r->SetName(savedName);
  };
  try {
    try {
      result = ReadWithReader(s, Root);
    } catch (const Exception& E) {
      ScriptErrorFlag = true;
      ShowExceptionWarning("Ошибка чтения:", &E);
      result = Root;
    }
    restore();
  } catch (...) {
    restore();
    throw;
  }
  BindCode(result, true);
  return result;
}

// ---------------------------------------------------------------------------------------------
// TQORScriptDesc

TQORScriptDesc::TQORScriptDesc(TQORCustomScript* AScript)
    : TCollection(TQORScriptItem::StaticClass()), Script(AScript) {}

void TQORScriptDesc::SetHeader(const std::string& Header) {
  std::string rest = Header;
  while (!rest.empty()) {
    // The search starts at 1 to step over the marker of the part itself; from 0 it would find that
    // marker, cut nothing off and loop for ever. "!Form1:TForm.Table1:TTable" is cut at 12 into
    // "!Form1:TForm" and ".Table1:TTable".
    std::size_t cut = rest.find('!', 1);
    if (cut == std::string::npos) cut = rest.find('.', 1);
    std::string part = cut == std::string::npos ? rest : rest.substr(0, cut);
    rest = cut == std::string::npos ? std::string() : rest.substr(cut);
    static_cast<TQORScriptItem*>(Add())->SetHeader(part);
  }
}

void CallAfterReadComponent(TComponent* Component, TList* Created) {
  if (!Component) return;
  const TPropInfo* p = Component->ClassType()->FindProp("AfterReadComponent");
  // The property is matched by type name as well as kind, since a method property with other
  // parameters must not be called as a notify event.
  if (!p || p->Kind() != tkMethod || !SameText(p->PropType->Name, "TNotifyEvent")) return;
  TNotifyEvent ev(GetMethodProp(Component, *p));
  if (ev.Assigned()) ev(Created);
}

// Handles the items of one header as a chain: the component an item ends with becomes the owner
// for the next one. When Existing is given, names are not resolved and the first item works on
// Existing. Errors in creating or reading are reported and the loop goes on.
TComponent* TQORScriptDesc::CreateObjects(TList* Created, TComponent* Owner, TComponent* Existing) {
  TComponent* result = Existing;
  TQORCustomApp* app = Script ? Script->App : nullptr;
  auto registerCreated = [&](TQORScriptItem* item, TComponent* c) {
    if (c && item->IsMain && app) app->AddCreated(Created, c);
  };
  for (int i = 0; i < Count(); ++i) {
    TQORScriptItem* item = Item(i);
    if (!ScriptErrorFlag) ScriptErrorLine = item->LineIndex;
    if (!Existing && Script) result = Script->ResolveName(item->ObjectName, item->ComponentClass, Owner);
    if (item->ComponentClass && !result) {
      try {
        TComponent* c = CreateComponent(item->ComponentClass, Owner);
        // The result is stored before the steps that may raise. If the name is refused, the
        // component is still read into and is registered further down.
        result = c;
        if (Is<TCustomFrame>(c)) c->SetInline(true);
        if (RootEnv && RootEnv->ClsRoot) RootEnv->ClsRoot->DeclareComponents(c);
        c->SetName(item->ObjectName);
        if (!c->Owner() && Owner) Owner->InsertComponent(c);
        registerCreated(item, c);
      } catch (const Exception& E) {
        ScriptErrorFlag = true;
        ShowExceptionWarning("Ошибка создания:", &E);
      }
    }
    if (item->Params && result && app) {
      for (int k = 0; k < item->Params->Count(); ++k) {
        // A script may answer another component, which then goes to the next script and receives
        // the form text.
        result = app->DoRunScript(result, item->Params->Strings(k));
        registerCreated(item, result);
      }
    }
    // An item that neither found nor created anything applies its form text and code to the owner.
    result = item->ReadInto(result ? result : Owner);
    registerCreated(item, result);
    CallAfterReadComponent(result, Created);
    Owner = result;
  }
  return result;
}

// ---------------------------------------------------------------------------------------------
// TQORCustomScript

TQORCustomScript::TQORCustomScript(TQORCustomApp* AApp, TObject* Source) : App(AApp), FSource(Source) {}

void TQORCustomScript::AfterConstruction() {
  TObjList::AfterConstruction();
  // The source is needed only for this one reading, so the pointer is dropped and cannot dangle
  // later.
  TObject* source = std::exchange(FSource, nullptr);
  if (!source) return;
  auto* field = Cast<TField>(source);
  // A memo field is a blob as well, so it has to be recognised as text before the blob test below.
  const bool textField = Is<TMemoField>(field) || Is<TStringField>(field);
  if (field && !textField) {
    // A blob holds a binary form; any other field gives an empty container.
    if (field->IsBlob()) LoadBinaryForm(field);
    return;
  }
  TAutoFree<TStringList> lines(New<TStringList>());
  if (field) lines->SetText(field->AsString());
  else if (auto* s = Cast<TStrings>(source)) lines->Assign(s);
  else return;
  Mode = 0;
  AdaptText(lines.get());
}

void TQORCustomScript::AdaptText(TStrings* Lines) {
  // Every line is trimmed first, so the readers can test the first character for a marker whatever
  // the indentation.
  for (int i = 0; i < Lines->Count(); ++i) ReadLine(Trim(Lines->Strings(i)));
}

void TQORCustomScript::ReadLine(const std::string& S) {
  switch (Mode) {
    case 1: ReadCodeLine(S); break;
    case 2: ReadCommentLine(S); break;
    default: ReadTextLine(S); break;
  }
}

void TQORCustomScript::LoadBinaryForm(TField* Field) {
  auto* d = New<TQORScriptDesc>(this);
  Add(d);
  FCurrent = d;
  // A lone "." gives one item that is not main and has no name or class, so the form is read into
  // the owner passed to CreateObjects.
  d->SetHeader(".");
  TQORScriptItem* item = d->LastItem();
  item->Stream = New<TQORMemoryStream>();
  if (auto* b = Cast<TBlobField>(Field)) b->SaveToStream(item->Stream);
  else {
    std::string bytes = Field->AsString();
    item->Stream->Write(bytes.data(), std::int64_t(bytes.size()));
  }
}

void TQORCustomScript::ReadObjectLine(std::string S) {
  if (std::size_t p = S.find("//"); p != std::string::npos) S = Trim(S.substr(0, p));
  if (S.empty()) return;
  if (S[0] == '!' || S[0] == '.') {
    auto* d = New<TQORScriptDesc>(this);
    Add(d);
    FCurrent = d;
    d->SetHeader(S);
    return;
  }
  // Form text ahead of any header gets an item of its own, marked raw because it must carry its
  // own object heading.
  if (!FCurrent) {
    auto* d = New<TQORScriptDesc>(this);
    Add(d);
    FCurrent = d;
    d->SetHeader(".");
    d->LastItem()->IsRawForm = true;
  }
  if (TQORScriptItem* item = FCurrent->LastItem()) item->AddFormLine(S);
}

void TQORCustomScript::ReadTextLine(const std::string& S) {
  // Text on both sides of a comment is kept but becomes separate lines: "Left = 1 {x} Top = 2" is
  // handed on as "Left = 1" and "Top = 2". Without a closing brace, Mode stays 2 and the following
  // lines are skipped up to the brace.
  if (std::size_t p = S.find('{'); p != std::string::npos) {
    Mode = 2;
    ReadObjectLine(Trim(S.substr(0, p)));
    std::string rest = S.substr(p + 1);
    if (std::size_t q = rest.find('}'); q != std::string::npos) {
      Mode = 0;
      ReadObjectLine(Trim(rest.substr(q + 1)));
    }
    return;
  }
  if (!S.empty() && S[0] == ':') {
    Mode = 1;
    // A section before any object has nobody to receive it: its lines are dropped.
    if (TQORScriptItem* item = FCurrent ? FCurrent->LastItem() : nullptr) item->CodeTag = S.substr(1);
    return;
  }
  ReadObjectLine(S);
}

void TQORCustomScript::ReadCodeLine(const std::string& S) {
  TQORScriptItem* item = FCurrent ? FCurrent->LastItem() : nullptr;
  if (!S.empty() && S[0] == ':') {
    // The closing "END." is supplied for sections opened with a bare ":" or with "::"; under any
    // other tag the lines are kept as written.
    if (item && (item->CodeTag.empty() || item->CodeTag[0] == ':')) item->AddCodeLine("END.");
    Mode = 0;
    return;
  }
  if (item) item->AddCodeLine(S);
}

void TQORCustomScript::ReadCommentLine(const std::string& S) {
  std::size_t q = S.find('}');
  if (q == std::string::npos) return;
  Mode = 0;
  ReadObjectLine(Trim(S.substr(q + 1)));
}

// The base knows only the application object and App, and App must match by both class and name.
// Null tells CreateObjects to make the component itself.
TComponent* TQORCustomScript::ResolveName(const std::string& Name, TClass AClass, TComponent*) {
  if ((AClass && AClass->InheritsFrom(TApplication::StaticClass())) || SameText(Name, "Application"))
    return Application;
  if (App && AClass && AClass->InheritsFrom(TQORCustomApp::StaticClass()) && SameText(Name, App->Name())) return App;
  return nullptr;
}

TComponent* TQORCustomScript::CreateComponents(TComponent* AOwner, TComponent* AExisting) {
  TComponent* result = AOwner;
  if (Count() == 0) return result;
  // One list serves all descriptions, so the main objects are finished together after the last one
  // has been read. FinishCreated takes over the list and frees it, on the failure path as well.
  TList* created = New<TList>();
  try {
    for (int i = 0; i < Count(); ++i) result = Desc(i)->CreateObjects(created, AOwner, AExisting);
  } catch (...) {
    FinishCreated(created);
    throw;
  }
  FinishCreated(created);
  return result;
}

// Goes through the main objects in creation order. A form that is an MDI child or has the tag
// -999, or a component with the client form interface, lives on after the run: the loop stops
// there and nothing is freed. Other forms are shown modally, and the loop goes on when they close.
void TQORCustomScript::FinishCreated(TList* Created) {
  TAutoFree<TList> hold(Created);
  bool stopped = false;
  for (int i = 0; i < Created->Count() && !stopped; ++i) {
    // Components freed meanwhile left the watch list: ask before touching one.
    void* raw = Created->Items(i);
    if (!App || !App->IsWatched(raw)) continue;
    TComponent* c = AsComponent(raw);
    if (auto* y = Cast<TY>(c)) {
      auto* args = New<TYA>(nullptr);
      args->Add(New<tyrObject>(this));
      y->RunAndFreeArgs(args);
      continue;
    }
    if (auto* f = Cast<TCustomForm>(c)) {
      if (f->FormStyle() == fsMDIChild) {
        stopped = true;
      } else if (f->Tag() == -999) {
        f->Show();
        stopped = true;
      } else {
        ShowModalForm(f);
      }
      continue;
    }
    IPtr<IXQORClientForm> client;
    if (GetIntfEx(c, client)) stopped = true;
  }
  if (stopped) return;
  // Everything made for the run goes with it, the last made first.
  for (int i = Created->Count() - 1; i >= 0; --i) {
    void* raw = Created->Items(i);
    // Freeing one component can free others that it owns, so the watch list is asked again for
    // each entry.
    if (App && App->IsWatched(raw)) AsComponent(raw)->Free();
  }
}

// ---------------------------------------------------------------------------------------------
// TScriptDataSet

void TScriptDataSet::BeforeDestruction() {
  FreeAndNil(Texts);
  // The dataset is owned and goes with this object. The pointer is cleared first, so the removal
  // notice finds nothing to match.
  if (TDataSet* ds = std::exchange(FDataSet, nullptr)) ds->Free();
  TCoObject::BeforeDestruction();
}

void TScriptDataSet::SetDataSet(TDataSet* DS) {
  if (DS == FDataSet) return;
  FDataSet = DS;
  if (DS) FreeNotifyObjectComponent(this, DS);
}

void TScriptDataSet::Notification(TComponent* AComponent, TOperation Operation) {
  TCoObject::Notification(AComponent, Operation);
  // A dataset freed elsewhere must be forgotten here, or BeforeDestruction would free it a second
  // time.
  if (Operation == opRemove && AComponent == FDataSet) FDataSet = nullptr;
}

// An open dataset counts as already read, so closing it is what makes the next call read the texts
// afresh. Without a dataset, texts loaded earlier stay in use. If either field is missing, the
// list stays empty and the dataset stays open.
void TScriptDataSet::Load() {
  if (!FDataSet) return;
  if (!Texts) {
    Texts = New<TObjectStringList>(true);
  }
  if (FDataSet->Active()) return;
  Texts->Clear();
  FDataSet->Open();
  TField* key = FDataSet->FindField("ROOTID");
  TField* script = FDataSet->FindField("SCRIPT");
  if (!key || !script) return;
  for (FDataSet->First(); !FDataSet->Eof(); FDataSet->Next()) {
    auto* lines = New<TStringList>();
    lines->SetText(script->AsString());
    // A second script under a key already read is freed by the list; the first stays.
    Texts->AddObject(key->AsString(), lines);
  }
}

TStrings* TScriptDataSet::FindScript(const std::string& Key) {
  Load();
  if (!Texts) return nullptr;
  return Cast<TStrings>(Texts->FindObject(Key));
}

void TScriptDataSet::GetScriptText(const std::string& Key, std::string& Text) {
  TStrings* s = FindScript(Key);
  // An absent key and an empty script both give an empty text; FindScript tells them apart.
  Text = s ? s->Text() : std::string();
}

// ---------------------------------------------------------------------------------------------

void InitQorCodesUnit() {
  static bool classesDefined = false;
  if (classesDefined) return;
  classesDefined = true;
  DefineClass<TQORCustomApp>();
  DefineClass<TQORMemoryStream>();
  DefineClass<TQORScriptItem>();
  DefineClass<TScriptDataSet>();
}

}  // namespace qor

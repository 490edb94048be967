/*
 * Supplies the components that streaming code is exercised on, along with the type and class
 * descriptions that reading and writing them rely on. Controls keep two relations apart: the owner
 * given to the constructor, and a parent link mirrored in the parent's child list. Each
 * GetChildren override decides which of the two streaming walks. Counters and flags on the objects
 * record what happened during a load. InitStreamingFixtures has to run before these classes are
 * streamed by name.
 */
#include "tests/classes/streaming_fixtures.h"

#include <algorithm>

#include "platform/classes/classbuilder.h"
#include "platform/classes/filer.h"
#include "platform/classes/registry.h"
#include "platform/classes/streams.h"
#include "platform/rtl/ustrings.h"

namespace qor::test {

// Leaves the parent's list first, then orphans the children without freeing them. FParent is
// cleared directly because SetParent(nullptr) on a child would erase from Children while this loop
// iterates over it.
void TTestControl::BeforeDestruction() {
  SetParent(nullptr);
  for (TTestControl* c : Children) c->FParent = nullptr;
  Children.clear();
  TComponent::BeforeDestruction();
}

// Keeps both sides in step: a control is in the Children of its FParent and in no other list. The
// early return stops a repeated call from adding it twice or changing its position.
void TTestControl::SetParent(TTestControl* Value) {
  if (FParent == Value) return;
  if (FParent) std::erase(FParent->Children, this);
  FParent = Value;
  if (FParent) FParent->Children.push_back(this);
}

void TTestControl::GetChildren(const TGetChildProc& Proc, TComponent*) {
  for (TTestControl* c : Children) Proc(c);
}

// Drops the link when its target is removed, so Link does not dangle. This depends on SetLink
// having asked the target for a free notification.
void TTestControl::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == Link) Link = nullptr;
}

void TTestControl::Loaded() {
  ++LoadedCount;
  TComponent::Loaded();
}

void TTestControl::SetLink(TComponent* Value) {
  Link = Value;
  if (Value) Value->FreeNotification(this);
}

// The flag is set only if the reader assigns through this setter while csLoading is on, and it is
// never reset here.
void TTestControl::SetCaption(const std::string& v) {
  Caption = v;
  if (ComponentState().Contains(csLoading)) CaptionSetWhileLoading = true;
}

TTestForm::TTestForm(TComponent* AOwner)
    : TTestControl(AOwner),
      Font(New<TTestFont>()),
      Lines(New<TStringList>()),
      Items(New<TOwnedCollection>(this, TTestItem::StaticClass())) {}

// None of the three is a component, so the form's owned-component list does not cover them and
// they are freed by hand.
TTestForm::~TTestForm() {
  Font->Free();
  Lines->Free();
  Items->Free();
}

// HasParent is true for plain test controls, so the first pass skips them and the base call
// reports those in Children. Without that test, a control both owned by and placed on the form
// would be visited twice.
void TTestForm::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  // Non-visual components first, then the controls placed on the form.
  for (TComponent* c : ComponentList())
    if (!c->HasParent()) Proc(c);
  TTestControl::GetChildren(Proc, Root);
}

void TTestForm::DefineProperties(TFiler* Filer) {
  TTestControl::DefineProperties(Filer);
  // The last argument keeps an empty Data out of the written stream.
  Filer->DefineBinaryProperty(
      "Data",
      [this](TStream* s) { Data = s->ReadString(s->Size()); },
      [this](TStream* s) { s->WriteString(Data); }, !Data.empty());
}

// The button exists before any stream is read, with the frame as both owner and parent.
TTestFrame::TTestFrame(TComponent* AOwner) : TTestControl(AOwner) {
  Button1 = New<TTestControl>(this);
  Button1->SetName("Button1");
  Button1->SetParent(this);
}

void TTestFrame::GetChildren(const TGetChildProc& Proc, TComponent* Root) { TTestControl::GetChildren(Proc, Root); }

TTestDataModule::TTestDataModule(TComponent* AOwner) : TComponent(AOwner) {
  ObjTable = New<TTestTable>(this);
  ObjTable->SetName("ObjTable");
}

// Goes by ownership alone, so ObjTable is reported although it has no visual parent.
void TTestDataModule::GetChildren(const TGetChildProc& Proc, TComponent*) {
  for (TComponent* c : ComponentList()) Proc(c);
}

// A writer fails the cast, so Inner's properties are only ever read, never written.
void TTestDelegating::DefineProperties(TFiler* Filer) {
  TComponent::DefineProperties(Filer);
  if (auto* r = Cast<TReader>(Filer)) {
    std::string name = r->PropName();
    if (const TPropInfo* p = GetPropInfo(Inner, name)) {
      r->ReadPropValue(Inner, p);
      r->DefineBinaryProperty(name, EmptyReadProc, EmptyWriteProc, false);
    }
  }
}

void InitStreamingFixtures() {
  RegisterEnumType<TTestAlign>("TTestAlign", {"alNone", "alTop", "alBottom", "alClient"});
  RegisterEnumType<TTestAnchor>("TTestAnchor", {"akLeft", "akTop", "akRight", "akBottom"});
  RegisterSetType<TTestAnchors>("TTestAnchors");
  RegisterEnumType<TTestFontStyle>("TTestFontStyle", {"fsBold", "fsItalic", "fsUnderline"});
  RegisterSetType<TTestFontStyles>("TTestFontStyles");

  // Colours: an integer type whose values have names.
  auto color = std::make_unique<TTypeInfo>(*FindTypeInfo("Integer"));
  // Renaming a copy leaves the plain Integer type without named values.
  color->Name = "TTestColor";
  const TTypeInfo* colorType = RegisterTypeInfo(std::move(color));
  // Static storage lets both captureless lambdas use the table after this function returns.
  // Reading "clRed" yields 255, and writing 255 yields "clRed"; a value such as 5 matches no entry
  // and returns false.
  static const std::pair<const char*, std::int64_t> colors[] = {{"clBlack", 0}, {"clRed", 0xFF}, {"clBtnFace", -16777201}};
  RegisterIntegerConsts(
      colorType,
      [](std::string_view ident, std::int64_t& v) {
        for (auto& c : colors)
          if (SameText(ident, c.first)) return v = c.second, true;
        return false;
      },
      [](std::int64_t v, std::string& ident) {
        for (auto& c : colors)
          if (v == c.second) return ident = c.first, true;
        return false;
      });

  // Defaults here repeat the field initialisers, such as 8 for Size. A value equal to its default
  // is left out of the stream, so a mismatch would change it on reading back.
  DefineClass<TTestFont>()
      .Prop("Name", &TTestFont::Name, &TTestFont::Name)
      .Prop("Size", &TTestFont::Size, &TTestFont::Size).Default(8)
      .Prop("Style", &TTestFont::Style, &TTestFont::Style).Default(0);
  DefineClass<TTestControl>()
      .Prop("Caption", &TTestControl::Caption, &TTestControl::SetCaption)
      .Prop("Left", &TTestControl::Left, &TTestControl::Left).Default(0)
      .Prop("Top", &TTestControl::Top, &TTestControl::Top).Default(0)
      .Prop("Visible", &TTestControl::Visible, &TTestControl::Visible).Default(1)
      .Prop("Align", &TTestControl::Align, &TTestControl::Align).Default(alNone)
      .Prop("Anchors", &TTestControl::Anchors, &TTestControl::Anchors).Default(TTestAnchors{akLeft, akTop}.Bits())
      .Prop("Link", &TTestControl::GetLink, &TTestControl::SetLink)
      .Prop("OnClick", &TTestControl::OnClick, &TTestControl::OnClick);
  DefineClass<TTestItem>()
      .Prop("Title", &TTestItem::Title, &TTestItem::Title)
      .Prop("Width", &TTestItem::Width, &TTestItem::Width).Default(64);
  // Font, Lines and Items have no setter: the reader fills the objects the constructor made.
  // Amount and Stamp are plain doubles in C++, so Type is what tells them apart from Ratio.
  DefineClass<TTestForm>()
      .Prop("Color", &TTestForm::Color, &TTestForm::Color).Type(colorType).Default(0)
      .Prop("Font", &TTestForm::Font)
      .Prop("Lines", &TTestForm::Lines)
      .Prop("Items", &TTestForm::Items)
      .Prop("Ratio", &TTestForm::Ratio, &TTestForm::Ratio)
      .Prop("Amount", &TTestForm::Amount, &TTestForm::Amount).Type("Currency")
      .Prop("Stamp", &TTestForm::Stamp, &TTestForm::Stamp).Type("TDateTime")
      .Prop("Scale", &TTestForm::Scale, &TTestForm::Scale)
      .Prop("Big", &TTestForm::Big, &TTestForm::Big).Default(0)
      .Prop("Huge", &TTestForm::Huge, &TTestForm::Huge).Default(0)
      .Prop("Value", &TTestForm::Value, &TTestForm::Value)
      .Prop("Letter", &TTestForm::Letter, &TTestForm::Letter).Default(0)
      .Prop("OnCreate", &TTestForm::OnCreate, &TTestForm::OnCreate)
      .Method("ButtonClick", &TTestForm::ButtonClick)
      .Method("FormCreate", &TTestForm::FormCreate);
  DefineClass<TTestFrame>();
  DefineClass<TTestTable>()
      .Prop("ListID", &TTestTable::ListID, &TTestTable::ListID)
      .Prop("Active", &TTestTable::Active, &TTestTable::Active).Default(0);
  DefineClass<TTestDataModule>();
  DefineClass<TTestDelegating>();
  // TTestFont and TTestItem are absent because the form creates its font itself and hands the item
  // class to its collection.
  RegisterClasses({TTestControl::StaticClass(), TTestForm::StaticClass(), TTestFrame::StaticClass(),
                   TTestTable::StaticClass(), TTestDataModule::StaticClass(), TTestDelegating::StaticClass()});
}

}  // namespace qor::test

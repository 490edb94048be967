/*
 * Ties the fields of a list to records holding their place, visibility and width in the list's
 * views, and adds title groups, captions and cell descriptions. A record sits in two lists, its
 * field's and its view's, and registers itself with both on construction; its position among the
 * field's records picks the view. GetField and GetFieldView make records on demand, with record 0
 * as the model for later ones. Either list can free a record, so the one that does first detaches
 * it from the other. Grids read captions and styles through cell objects inside the displayed
 * field, and InitQorListDescUnit registers the classes and interfaces.
 */
#include "data/qorlistdesc.h"

#include <cctype>

#include "platform/classes/classbuilder.h"
#include "platform/rtl/ustrings.h"
#include "script/qorroutines.h"

namespace qor {

// ---------------------------------------------------------------------------------------------
// Records

TFieldView::TFieldView(TViewedFieldDesc* AFieldDesc) : FFieldDesc(AFieldDesc) {
  if (!FFieldDesc || !FFieldDesc->FieldViews()) return;
  // The position in the field's list doubles as the view number: a field's third record gets p = 2
  // and joins view 2. Creation order therefore matters.
  std::int32_t p = FFieldDesc->FieldViews()->Add(this);
  TViewedListDesc* list = FFieldDesc->ViewedList();
  // Without a list or its views the record belongs to its field alone and stays unindexed;
  // TDefaultFieldView::SetIndex can still find the view later.
  if (list && list->Views()) {
    // GetView adds the missing views, so the result can be used without a null check for this
    // non-negative p.
    FViewFields = list->Views()->GetView(p)->ViewFields();
    if (FViewFields) {
      FIndex = FViewFields->Add(this);
      FIndexed = true;
    }
  }
}

// Leaves both lists so that neither keeps a dangling pointer. The Clear methods null the links
// they have already handled, and those are skipped here.
TFieldView::~TFieldView() {
  if (FFieldDesc && FFieldDesc->FieldViews()) FFieldDesc->FieldViews()->Remove(this);
  if (FViewFields) FViewFields->Remove(this);
}

std::int32_t TFieldView::GetIndex() const { return FViewFields ? FViewFields->IndexOf(this) : -1; }

// Here Value is a real position in the view, not a stored key; one outside the list is ignored.
void TFieldView::SetIndex(std::int32_t Value) {
  if (!FViewFields) return;
  std::int32_t from = FViewFields->IndexOf(this);
  if (from >= 0 && Value >= 0 && Value < FViewFields->Count()) FViewFields->Move(from, Value);
}

// Goes through the virtual setters, so a default record reports the changes. The position is not
// copied.
void TFieldView::CopyFrom(TFieldView* Source) {
  if (!Source) return;
  SetVisible(Source->Visible());
  SetPropertyVisible(Source->PropertyVisible());
  SetDisplayWidth(Source->DisplayWidth());
}

// Like the two setters below, calls Changed only when the value really differs, so assigning the
// same value again causes no notification.
void TDefaultFieldView::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  Changed();
}

void TDefaultFieldView::SetPropertyVisible(bool Value) {
  if (Value == FPropertyVisible) return;
  FPropertyVisible = Value;
  Changed();
}

void TDefaultFieldView::SetDisplayWidth(std::int32_t Value) {
  if (Value == FDisplayWidth) return;
  FDisplayWidth = Value;
  Changed();
}

// Once indexed, answers the stored key, which may differ from the actual position: records with
// keys 0, 5 and 9 stand at 0, 1 and 2.
std::int32_t TDefaultFieldView::GetIndex() const { return FIndexed ? FIndex : TFieldView::GetIndex(); }

void TDefaultFieldView::SetIndex(std::int32_t Value) {
  if (FFieldDesc && FFieldDesc->FieldViews()) {
    const std::string& name = FFieldDesc->TNamedCollectionItem::GetName();
    // A nameless field has no second sort key, so the call ends here and FIndex keeps its old
    // value too.
    if (name.empty() || !FFieldDesc->Collection()) return;
    // The record may have been made before the list had views; its place among the field's records
    // still tells which view it belongs to.
    if (!FViewFields) {
      std::int32_t p = FFieldDesc->FieldViews()->IndexOf(this);
      TViewedListDesc* list = FFieldDesc->ViewedList();
      if (p >= 0 && list && list->Views()) FViewFields = list->Views()->GetView(p)->ViewFields();
    }
    if (FViewFields) {
      if (!FIndexed) {
        std::int32_t at = FViewFields->IndexOf(this);
        if (at < 0) {
          FViewFields->Insert(std::min(FViewFields->IndexedCount, FViewFields->Count()), this);
        } else {
          // Move rejects a target equal to Count, so the limit is one lower than for Insert above.
          FViewFields->Move(at, std::min(FViewFields->IndexedCount, FViewFields->Count() - 1));
        }
        ++FViewFields->IndexedCount;
        FIndexed = true;
      } else {
        // The record leaves the list before the search, so it cannot meet itself and be taken for
        // a duplicate.
        FViewFields->Remove(this);
        std::int32_t low = 0, high = FViewFields->Count() - 1;
        // Binary search by key, then by field name. With A, B, C, D at keys 0 to 3 and A set to 2,
        // the rest is B, C, D: C has the same key but a later name, B has a lower key, so low ends
        // at 1 and the order becomes B, A, C, D.
        while (low <= high) {
          std::int32_t mid = (low + high) / 2;
          TFieldView* met = FViewFields->GetView(mid);
          // The search is meaningful only among records that have a key, so meeting one without it
          // is an error.
          if (!met->Indexed()) throw Exception("Представление должно быть проиндексировано");
          int c = met->IndexKey() < Value ? -1 : met->IndexKey() > Value ? 1 : 0;
          if (c == 0 && met->FieldDesc())
            c = AnsiCompareText(met->FieldDesc()->TNamedCollectionItem::GetName(), name);
          // Equal key and equal name leave no defined order. The exception comes before FIndex is
          // assigned, so the old key remains.
          if (c == 0) throw Exception("Дублирование представления поля");
          if (c < 0) low = mid + 1;
          else high = mid - 1;
        }
        FViewFields->Insert(low, this);
      }
    }
  }
  // Reached after the record has been placed, and also when there is no field or no view; in the
  // latter cases the key is merely stored.
  if (FIndex != Value) {
    FIndex = Value;
    Changed();
  }
}

// ---------------------------------------------------------------------------------------------
// Record lists

std::int32_t TFieldViewList::Add(TFieldView* View) {
  FItems.push_back(View);
  return Count() - 1;
}

// -1 gives the last record; an index still out of range after the shift gives nullptr.
TFieldView* TFieldViewList::GetView(std::int32_t Index) const {
  if (Index < 0) Index += Count();
  return Index >= 0 && Index < Count() ? FItems[std::size_t(Index)] : nullptr;
}

std::int32_t TFieldViewList::IndexOf(const TFieldView* View) const {
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i] == View) return std::int32_t(i);
  return -1;
}

std::int32_t TFieldViewList::Remove(const TFieldView* View) {
  std::int32_t i = IndexOf(View);
  if (i >= 0) FItems.erase(FItems.begin() + i);
  return i;
}

// To is the final position, since the item is erased before it is inserted: moving 0 to 2 in A, B,
// C, D gives B, C, A, D. Positions out of range change nothing.
void TFieldViewList::Move(std::int32_t From, std::int32_t To) {
  if (From == To || From < 0 || To < 0 || From >= Count() || To >= Count()) return;
  TFieldView* v = FItems[std::size_t(From)];
  FItems.erase(FItems.begin() + From);
  FItems.insert(FItems.begin() + To, v);
}

// Frees the records. Each is popped and its field link nulled before Free, so its destructor does
// not touch this list but still removes it from its view.
void TFieldViews::Clear() {
  while (!FItems.empty()) {
    TFieldView* v = FItems.back();
    FItems.pop_back();
    v->FFieldDesc = nullptr;
    v->Free();
  }
}

// The counterpart for a view: the record is taken out of its field's list as well, so the field
// cannot free it a second time.
void TViewFields::Clear() {
  while (!FItems.empty()) {
    TFieldView* v = FItems.back();
    FItems.pop_back();
    v->FViewFields = nullptr;
    if (v->FFieldDesc && v->FFieldDesc->FieldViews()) v->FFieldDesc->FieldViews()->Remove(v);
    v->FFieldDesc = nullptr;
    v->Free();
  }
  IndexedCount = 0;
}

// ---------------------------------------------------------------------------------------------
// Views

TListDescView::~TListDescView() { delete FViewFields; }

// Null when the view does not belong to a TListDescViews collection.
TViewedListDesc* TListDescView::GetListDesc() const {
  auto* views = Cast<TListDescViews>(Collection());
  return views ? views->ListDesc() : nullptr;
}

// Looking up can create: GetFieldView makes the record for this view if the field lacks it, hence
// the const_cast.
TFieldView* TListDescView::GetPropView(const std::string& Name) const {
  TViewedListDesc* list = GetListDesc();
  TViewedFieldDesc* f = list ? list->Props()->Find(Name) : nullptr;
  return f ? f->GetFieldView(const_cast<TListDescView*>(this)) : nullptr;
}

void TListDescView::DuplicateFieldViews() {
  // The records are gathered first because each New below registers a record with a view, and the
  // loop must not depend on a list that may grow.
  std::vector<TFieldView*> records;
  for (std::int32_t i = 0; i < FViewFields->Count(); ++i) records.push_back(FViewFields->GetView(i));
  // The copy goes to the end of its field's records, so its view follows from their count: a field
  // with records 0 and 1 gets its copy in view 2. The constructor registers it, so the pointer is
  // not kept.
  for (TFieldView* r : records) New<TFieldView>(r->FieldDesc())->CopyFrom(r);
}

TPersistent* TListDescViews::GetOwner() const { return FListDesc; }

TListDescView* TListDescViews::GetView(std::int32_t Index) {
  if (Index < 0) return nullptr;
  while (Count() <= Index) Add();
  return Items(Index);
}

// ---------------------------------------------------------------------------------------------
// Title groups

void TTitleGroup::Add(TViewedFieldDesc* Field) {
  // The group and the member's FGroupField point at each other; both are set here and must be
  // undone together.
  FItems.push_back(Field);
  Field->FGroupField = FOwner;
}

// Drops the list entry alone; the caller resets the field's FGroupField, as BeforeDestruction
// does.
void TTitleGroup::Remove(TViewedFieldDesc* Field) { std::erase(FItems, Field); }

void TTitleGroup::Clear() {
  for (TViewedFieldDesc* f : FItems) f->FGroupField = nullptr;
  FItems.clear();
}

// ---------------------------------------------------------------------------------------------
// TViewedFieldDesc

TViewedFieldDesc::~TViewedFieldDesc() {
  delete FTitleGroup;
  delete FFieldViews;
}

// Breaks the links in both directions while the lists still exist: this field leaves its title's
// group, and its own members forget it as their title.
void TViewedFieldDesc::BeforeDestruction() {
  if (FGroupField && FGroupField->FTitleGroup) FGroupField->FTitleGroup->Remove(this);
  FGroupField = nullptr;
  if (FTitleGroup) FTitleGroup->Clear();
  FFieldViews->Clear();
  TLinkedPropDesc::BeforeDestruction();
}

TViewedListDesc* TViewedFieldDesc::ViewedList() const { return Cast<TViewedListDesc>(GetListDesc()); }

TFieldView* TViewedFieldDesc::GetField() {
  if (!FFieldViews) return nullptr;
  // The new record adds itself to FFieldViews in its constructor, which is why the result of New
  // is not used.
  if (FFieldViews->Count() == 0) New<TDefaultFieldView>(this);
  return FFieldViews->GetView(0);
}

TFieldView* TViewedFieldDesc::GetFieldView(TListDescView* AView) {
  TFieldView* first = GetField();
  if (!first) return nullptr;
  // A missing view, or one without a place in a collection, is answered with record 0.
  if (!AView || AView->StoredIndex() < 0) return first;
  // Fills the gap in order, because record n must be view n's. For view 2 and a field with one
  // record, records 1 and 2 are made, both copies of record 0.
  while (FFieldViews->Count() <= AView->StoredIndex()) {
    std::int32_t before = FFieldViews->Count();
    New<TFieldView>(this)->CopyFrom(first);
    // If the record did not register itself the loop could not end, so give up.
    if (FFieldViews->Count() == before) return nullptr;
  }
  return FFieldViews->GetView(AView->StoredIndex());
}

std::string TViewedFieldDesc::GroupFieldNames() const {
  std::string r;
  if (!FTitleGroup) return r;
  // Names follow the order in which members were added, and SetName adds them walking backwards,
  // so the nearest member comes first.
  for (std::size_t i = 0; i < FTitleGroup->Items().size(); ++i)
    r += (i ? ";" : "") + FTitleGroup->Items()[i]->TNamedCollectionItem::GetName();
  return r;
}

// The title markup is read only if the name starts with '-' and the field is the last of at least
// two in its list. Renaming a field that is no longer last leaves its title settings as they were.
void TViewedFieldDesc::SetName(const std::string& NewName) {
  TLinkedPropDesc::SetName(NewName);
  auto* list = Cast<TViewedFieldDescList>(Collection());
  if (NewName.empty() || NewName[0] != '-' || !list || list->Count() < 2 || list->Items(list->Count() - 1) != this)
    return;
  if (!FTitleGroup) FTitleGroup = new TTitleGroup(this);
  // The end of the name: size digits, style letters, alignment letter.
  std::size_t i = NewName.size();
  std::size_t digitsEnd = i;
  while (i > 0 && std::isdigit(static_cast<unsigned char>(NewName[i - 1]))) --i;
  // At most nine digits are converted, which keeps the number within 32 bits; a tenth and later
  // ones are dropped. No digits give 0.
  FFontSize = i < digitsEnd ? std::int32_t(std::stol(NewName.substr(i, std::min<std::size_t>(digitsEnd - i, 9)))) : 0;
  FFontStyle = 0;
  // Reads backwards until a letter that is not a style. "-XCBU10" gives size 10, then underline
  // and bold, and stops at C, which centres the title. Ordinary text counts too: the ending of
  // "-Sub" is read as three styles.
  for (; i > 0; --i) {
    char c = char(std::toupper(static_cast<unsigned char>(NewName[i - 1])));
    if (c == 'B') FFontStyle |= tfsBold;
    else if (c == 'I') FFontStyle |= tfsItalic;
    else if (c == 'S') FFontStyle |= tfsStrikeOut;
    else if (c == 'U') FFontStyle |= tfsUnderline;
    else break;
  }
  char a = i > 0 ? char(std::toupper(static_cast<unsigned char>(NewName[i - 1]))) : '\0';
  FAlignment = a == 'C' ? taCenter : a == 'R' ? taRightJustify : taLeftJustify;
  int self = list->Count() - 1;
  auto isTitle = [](TViewedFieldDesc* f) { return f && !f->GetName().empty() && f->GetName()[0] == '-'; };
  // A title straight after another title is a higher level: it collects every earlier title not
  // yet in a group, passing over the ordinary fields between them.
  if (isTitle(list->Items(self - 1))) {
    for (int k = self - 1; k >= 0; --k) {
      TViewedFieldDesc* f = list->Items(k);
      if (isTitle(f) && !f->FGroupField) FTitleGroup->Add(f);
    }
  } else {
    for (int k = self - 1; k >= 0; --k) {
      TViewedFieldDesc* f = list->Items(k);
      if (!f || !f->FGroupField) break;
      FTitleGroup->Add(f);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// TViewedListDesc

void TViewedListDesc::AfterConstruction() {
  FViews = CreateViews();
  // Asking for view 1 creates views 0 and 1, so both exist from the start.
  FViews->GetView(1);
  TLinkedListDesc::AfterConstruction();
}

void TViewedListDesc::BeforeDestruction() {
  // The fields' records go first: a record that was refused its place in a view still points at
  // that view's list, and would reach it freed.
  if (Props())
    for (int i = 0; i < Props()->Count(); ++i)
      if (auto* f = Cast<TViewedFieldDesc>(Props()->Items(i)); f && f->FieldViews()) f->FieldViews()->Clear();
  // FViews becomes null, and code that tests Views() then treats the list as having none.
  FreeAndNil(FViews);
  TLinkedListDesc::BeforeDestruction();
}

// Props() casts the result statically, so an override must return a TViewedFieldDescList or a
// descendant.
TFieldDescList* TViewedListDesc::CreateProps() {
  return New<TViewedFieldDescList>(this, TViewedFieldDesc::StaticClass());
}

TListDescViews* TViewedListDesc::CreateViews() { return New<TListDescViews>(this, TListDescView::StaticClass()); }

// ---------------------------------------------------------------------------------------------
// TDisplayedFieldDesc

std::string TDisplayedFieldDesc::DisplayLabel() const { return FDisplayLabel.empty() ? GetDisplayName() : FDisplayLabel; }

void TDisplayedFieldDesc::SetDisplayLabel(const std::string& Value) {
  // Empty text is ignored, so a label once stored cannot be cleared through this setter. The hint
  // below behaves the same.
  if (Value.empty() || Value == FDisplayLabel) return;
  FDisplayLabel = Value;
  Changed(false);
}

// A label equal to the caption need not be stored, since DisplayLabel falls back to the caption
// anyway.
bool TDisplayedFieldDesc::IsDisplayLabelStored() const { return !FDisplayLabel.empty() && FDisplayLabel != GetDisplayName(); }

std::string TDisplayedFieldDesc::FieldHint() const { return FFieldHint.empty() ? GetDisplayName() : FFieldHint; }

void TDisplayedFieldDesc::SetFieldHint(const std::string& Value) {
  if (Value.empty() || Value == FFieldHint) return;
  FFieldHint = Value;
  Changed(false);
}

bool TDisplayedFieldDesc::IsFieldHintStored() const { return !FFieldHint.empty() && FFieldHint != GetDisplayName(); }

void TDisplayedFieldDesc::SetCaptions(const std::string& ACaption, const std::string& ADisplayLabel,
                                      const std::string& AHint) {
  // The caption goes first, because SetDisplayName rewrites a label or hint equal to the old
  // caption. Changing "Sum" to "Amount" with the label "Sum" would otherwise turn that label into
  // "Amount".
  SetDisplayName(ACaption);
  SetDisplayLabel(ADisplayLabel);
  SetFieldHint(AHint);
}

void TDisplayedFieldDesc::CopyCaptions(TDisplayedFieldDesc* Source) {
  SetDisplayName(Source->GetDisplayName());
  SetDisplayLabel(Source->DisplayLabel());
  // The raw hint is passed, not the fallback: an empty one leaves this field's hint alone, whereas
  // the label above arrives with the caption as its fallback.
  SetFieldHint(Source->FFieldHint);
}

void TDisplayedFieldDesc::SetDisplayName(const std::string& Value) {
  // Must be read before the inherited call replaces it. Texts equal to the old caption follow the
  // new one: with label "Sum" and hint "Total", renaming "Sum" to "Amount" changes the label and
  // keeps the hint.
  std::string caption = GetDisplayName();
  if (FDisplayLabel == caption) FDisplayLabel = Value;
  if (FFieldHint == caption) FFieldHint = Value;
  TViewedFieldDesc::SetDisplayName(Value);
}

// The object contains IrCellDesc twice, once through each base, so the cast has to name the
// branch. The standard kind uses the flipped one.
IrCellDesc* TFieldCellDesc::AsCellDesc() {
  if (FKind == ckSearch) return static_cast<IrSearchCellDesc*>(this);
  return static_cast<IrFlippedCellDesc*>(this);
}

HRESULT TFieldCellDesc::QueryInterface(const TGUID& iid, void** obj) {
  // A cell answers for the interface of its own kind alone. Asking a flipped cell for IrCellDesc
  // goes to the descriptor, like any other interface.
  const TGUID& own = FKind == ckFlipped ? IrFlippedCellDesc::IID : FKind == ckSearch ? IrSearchCellDesc::IID : IrCellDesc::IID;
  if (iid == own) {
    *obj = AsCellDesc();
    // No reference is counted: the cell is a member of the descriptor and lives exactly as long as
    // it does.
    return S_OK;
  }
  return FOwner->QueryInterface(iid, obj);
}

std::string TFieldCellDesc::GetName() { return FOwner->TNamedCollectionItem::GetName(); }
std::string TFieldCellDesc::GetCaption() { return FOwner->CellCaption(FKind); }
std::string TFieldCellDesc::GetCellStyle(std::int32_t StyleIndex) { return FOwner->CellStyle(FKind, StyleIndex); }

std::string TDisplayedFieldDesc::CellStyle(TCellKind Kind, std::int32_t StyleIndex) const {
  // The style name holds one word per grid, separated by semicolons, and the kind's number picks
  // it: from "A;B;C" the ordinary grid, kind 2, gets "B".
  return GetWord(StyleName(StyleIndex), ";", std::int32_t(Kind));
}

void InitQorListDescUnit() {
  static bool done = false;
  if (done) return;
  // Set before the work starts, so a repeated or nested call returns at once.
  done = true;
  InitQorLinkDescUnit();
  DefineClass<TFieldView>();
  // The record a dictionary row fills, as a stored form gives it.
  DefineClass<TDefaultFieldView>()
      .Prop("Index", &TDefaultFieldView::GetIndex, &TDefaultFieldView::SetIndex).Stored(false)
      .Prop("Visible", &TDefaultFieldView::Visible, &TDefaultFieldView::SetVisible).Default(1)
      .Prop("PropertyVisible", &TDefaultFieldView::PropertyVisible, &TDefaultFieldView::SetPropertyVisible).Default(1)
      .Prop("DisplayWidth", &TDefaultFieldView::DisplayWidth, &TDefaultFieldView::SetDisplayWidth).Default(0);
  DefineClass<TListDescView>();
  DefineClass<TListDescViews>();
  DefineClass<TViewedFieldDesc>()
      .Prop("Field", &TViewedFieldDesc::GetField)
      .Prop("GroupFieldNames", &TViewedFieldDesc::GroupFieldNames);
  DefineClass<TViewedFieldDescList>();
  DefineClass<TViewedListDesc>().Prop("Views", &TViewedListDesc::Views);
  DefineClass<TDisplayedFieldDesc>().Implements<IrDisplayedFieldDesc>();
  // The cells answer for the descriptor, one object a grid.
  TClassInfo* displayed = TDisplayedFieldDesc::StaticClassInfo();
  // Each of the three interfaces is answered by its own cell inside the descriptor, so nothing is
  // allocated and the pointer is valid while the descriptor exists.
  displayed->AddInterface({IrCellDesc::IID, "IrCellDesc", [](TObject* o, void** out) -> IInterface* {
                             IrCellDesc* c = static_cast<TDisplayedFieldDesc*>(o)->CellDesc(ckStandard);
                             *out = c;
                             return c;
                           }});
  displayed->AddInterface({IrFlippedCellDesc::IID, "IrFlippedCellDesc", [](TObject* o, void** out) -> IInterface* {
                             IrCellDesc* c = static_cast<TDisplayedFieldDesc*>(o)->CellDesc(ckFlipped);
                             *out = c;
                             return c;
                           }});
  displayed->AddInterface({IrSearchCellDesc::IID, "IrSearchCellDesc", [](TObject* o, void** out) -> IInterface* {
                             IrCellDesc* c = static_cast<TDisplayedFieldDesc*>(o)->CellDesc(ckSearch);
                             *out = c;
                             return c;
                           }});
  DefineClass<TDisplayedFieldDesc>()
      .Prop("Color", &TDisplayedFieldDesc::Color, &TDisplayedFieldDesc::SetColor).Default(0)
      .Prop("DisplayFormat", &TDisplayedFieldDesc::DisplayFormat, &TDisplayedFieldDesc::SetDisplayFormat)
      .Prop("DisplayLabel", &TDisplayedFieldDesc::DisplayLabel, &TDisplayedFieldDesc::SetDisplayLabel)
      .Stored(&TDisplayedFieldDesc::IsDisplayLabelStored)
      .Prop("FieldHint", &TDisplayedFieldDesc::FieldHint, &TDisplayedFieldDesc::SetFieldHint)
      .Stored(&TDisplayedFieldDesc::IsFieldHintStored)
      .Prop("ImageDisplay", &TDisplayedFieldDesc::ImageDisplay, &TDisplayedFieldDesc::SetImageDisplay).Default(0)
      .Prop("TitleColor", &TDisplayedFieldDesc::TitleColor, &TDisplayedFieldDesc::SetTitleColor).Default(0);
  // The four style names, by index.
  const char* styles[4] = {"TitleStyleName", "StandardStyleName", "SelectedRowStyleName", "SelectedCellStyleName"};
  // The lambdas capture i by value, so each property keeps its own style index after the loop
  // ends.
  for (int i = 0; i < 4; ++i)
    TClassBuilder<TDisplayedFieldDesc>(displayed)
        .Prop(styles[i], [i](TDisplayedFieldDesc* d) { return d->StyleName(i); },
              [i](TDisplayedFieldDesc* d, const std::string& v) { d->SetStyleName(i, v); });
}

}  // namespace qor

/*
 * Builds and serves a process-wide dictionary of lists and their fields, and ties datasets to it.
 * GetDescList creates the dictionary and fills in the alias and procedure lists. LoadListsFrom and
 * LoadPropsFrom then read lists and fields from views, lists first, because a field row whose list
 * is unknown is skipped. UpdateLinks joins the link fields into chains, and each load marks that
 * work as due again. On the dataset side a list control holds the current list and binds one field
 * control per dataset field to its descriptor. Numbered events tell it to reapply settings or to
 * switch to another list when the record or link changes.
 */
#include "data/qordblists.h"

#include <algorithm>
#include <set>
#include <vector>

#include "core/qorcls.h"
#include "core/qordbvalues.h"
#include "data/qorzeos.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/format.h"
#include "script/qorroutines.h"
#include "data/qordb.h"
#include "data/qordbdesc.h"
#include "data/qortextconv.h"
#include "data/qorappserverintf.h"
#include "data/qordocblobs.h"
#include "data/qordsroutines.h"
#include "data/qorprgs.h"
#include "core/qordummy.h"
#include "core/qormessages.h"
#include "platform/rtl/files.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/filer.h"
#include "platform/classes/typinfo.h"
#include "platform/db/db.h"
#include "platform/rtl/ustrings.h"

namespace qor {

namespace {

// The process-wide dictionary. GetDescList sets it on first use, and it goes back to null when
// that same dictionary is destroyed, so a later GetDescList builds a new one.
TQORDescList* GDescList = nullptr;

// These three readers treat a missing column (null pointer) like a null value and give the
// default. The loaders rely on this when they pass on optional columns found with FindField.
std::string TextOf(TField* F) { return F && !F->IsNull() ? F->AsString() : std::string(); }
bool BoolOf(TField* F, bool Default = false) { return F && !F->IsNull() ? F->AsBoolean() : Default; }
std::int32_t IntOf(TField* F, std::int32_t Default = 0) { return F && !F->IsNull() ? F->AsInteger() : Default; }

// The first of the columns the view has.
TField* FirstOf(TDataSet* DS, std::initializer_list<const char*> Names) {
  // The choice is made once for the whole dataset by which column exists, not by its value. With
  // both KEY and SCRIPTID present, KEY is used even in rows where it is null.
  for (const char* n : Names)
    if (TField* f = DS->FindField(n)) return f;
  return nullptr;
}

// The two characters ~' stand for a line break in captions. They become a carriage return, the
// character EqualizeTitleLines counts as one extra line.
std::string LineBreaks(const std::string& S) { return StringReplace(S, "~'", "\r", rfReplaceAll); }

void Trace(const std::string& Text) { DebugProc(Text.c_str()); }

// The progress of a load, shown by whoever watches the innermost progress item: one " ." for
// every new first letter of the identifiers (letter case aside).
class TLoadProgress {
 public:
  explicit TLoadProgress(const char* Caption) : FCaption(Caption) {}
  // The identifiers "Apple", "avocado" and "Banana" give two dots: "A" and "B" are new, while "a"
  // is already in the set once upper-cased. The comparison with FLast skips the set lookup for
  // runs of rows that begin with the same character.
  void Row(const std::string& ID) {
    std::string first = ID.substr(0, FirstCharSize(ID));
    if (first == FLast) return;
    FLast = first;
    if (!FSeen.insert(UpperCase(first)).second) return;
    FText += " .";
    Show(FCaption + FText);
  }
  // Without a progress item nobody is watching and the call does nothing, so a load needs no
  // progress display to run.
  static void Show(const std::string& Text) {
    TCollection* items = ProgressItems();
    if (items->Count() > 0) static_cast<TProgressItem*>(items->Items(items->Count() - 1))->Caption = Text;
  }

 private:
  // Takes the length of a UTF-8 character from its lead byte, so that a Cyrillic letter is
  // compared as its two bytes and not cut in half. The final min keeps a string that ends inside a
  // character from being overrun.
  static std::size_t FirstCharSize(const std::string& S) {
    if (S.empty()) return 0;
    auto c = static_cast<unsigned char>(S[0]);
    std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    return std::min(n, S.size());
  }
  std::string FCaption, FText, FLast;
  std::set<std::string> FSeen;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Fields and lists

TClass TPropDesc::ItemComponentClass() const { return TQORPropDesc::StaticClass(); }

// The value ";;" is no format but the mark of a read-only field. Any other value, the empty one
// included, lifts the flag again, so a read-only state set before this call is lost and has to be
// set after it.
void TPropDesc::SetEditFormat(const std::string& Value) {
  if (Value == ";;") {
    FEditFormat.clear();
    FReadOnly = true;
  } else {
    FEditFormat = Value;
    FReadOnly = false;
  }
}

TListDesc* TPropDesc::GetListDesc() const { return Cast<TListDesc>(TDBPropDesc::GetListDesc()); }

// The collection is told of the field named -LISTID- at the moment of naming, which spares it a
// search later. A field renamed through this method is therefore registered too.
void TPropDesc::SetName(const std::string& NewName) {
  TDisplayedFieldDesc::SetName(NewName);
  if (SameText(NewName, "-LISTID-"))
    if (auto* list = Cast<TPropDescList>(Collection())) list->SetListIDProp(this);
}

// Field row components are to be owned by the row component of their list. The answer is null
// while the list is missing or has no row component.
TComponent* TPropDescList::GetItemComponentOwner() const {
  TDataSetDesc* list = Owner();
  return list ? list->ItemComponent() : nullptr;
}

TMovesListDesc::TMovesListDesc(TCollection* Collection)
    : TViewedListDesc(Collection), FPropDescGroups(New<TPropDescGroups>()), FStrings(New<TStringList>()) {}

TMovesListDesc::~TMovesListDesc() {
  FreeAndNil(FStrings);
  FreeAndNil(FPropDescGroups);
}

TListDesc::TListDesc(TCollection* Collection)
    : TMovesListDesc(Collection), FEntryDesc(New<TQOREntryDesc>()), FUserSetupObjects(New<TQORUserSetupObjects>(this)) {}

// The user setup objects were constructed with a pointer to this list, so they go first, while the
// setup object, setup data and entry description still exist.
TListDesc::~TListDesc() {
  FreeAndNil(FUserSetupObjects);
  FreeAndNil(FSetupObject);
  FreeAndNil(FSetupData);
  FreeAndNil(FEntryDesc);
}

// The list owns the setup object and frees the one it replaces. The comparison at the top matters:
// setting the same pointer again would otherwise free the object and then keep it.
void TListDesc::SetSetupObject(TObject* Value) {
  if (Value == FSetupObject) return;
  FreeAndNil(FSetupObject);
  FSetupObject = Value;
}

// Ownership works as in SetSetupObject: the old data is freed, and setting the pointer already
// held changes nothing.
void TListDesc::SetSetupData(TObject* Value) {
  if (Value == FSetupData) return;
  FreeAndNil(FSetupData);
  FSetupData = Value;
}

TListDescViews* TListDesc::CreateViews() { return New<TGridSetups>(this); }

// Every field has a link; only one into a list names looked-up fields.
std::string TPropDesc::GetLinkFieldName() {
  return LinkDesc() && !LinkDesc()->ListID().empty() ? LinkDesc()->LookupKeyFields() : std::string();
}

std::string TListDesc::GetKey() { return FEntryDesc ? FEntryDesc->Key() : std::string(); }

std::int32_t TListDesc::GetPropCount() { return Props() ? Props()->Count() : 0; }

IPtr<IrPropDesc> TListDesc::GetProp(std::int32_t Index) {
  // A list without fields or an index outside 0..Count-1 gives an empty pointer and no error, so
  // callers may probe.
  TPropDesc* p = Props() && Index >= 0 && Index < Props()->Count() ? Props()->Items(Index) : nullptr;
  return IPtr<IrPropDesc>(static_cast<IrPropDesc*>(p));
}

TClass TListDesc::ItemComponentClass() const { return TQORListDesc::StaticClass(); }

// Pads labels with trailing carriage returns so that neighbouring headings get the same number of
// lines. With title cells in the list the padding works group by group, a group being the fields
// before a title. Without them, the fields are all brought to the height of the tallest.
void TListDesc::EqualizeTitleLines() {
  TPropDescList* props = Props();
  const int n = props->Count();
  std::vector<int> lines(std::size_t(n), 0);
  int longest = 0, run = 0, maxLines = 0;
  for (int i = 0; i < n; ++i) {
    TPropDesc* p = props->Items(i);
    std::string label = p->DisplayLabel();
    lines[std::size_t(i)] = int(std::count(label.begin(), label.end(), '\r'));
    // A run of titles is measured when a plain field follows it. The value of longest decides
    // below between grouped padding and padding of the whole list.
    if (p->IsTitle()) {
      ++run;
    } else {
      longest = std::max(longest, run);
      run = 0;
      maxLines = std::max(maxLines, lines[std::size_t(i)]);
    }
  }
  // Label and counter change together, since later steps read the heights from lines and not from
  // the labels. A zero or negative difference leaves a label that is tall enough as it is.
  auto extend = [&](int j, int by) {
    if (by <= 0) return;
    TPropDesc* p = props->Items(j);
    p->SetDisplayLabel(p->DisplayLabel() + std::string(std::size_t(by), '\r'));
    lines[std::size_t(j)] += by;
  };
  if (longest > 0) {
    for (int k = 0; k < longest; ++k) {
      int c = 0, start = -1, most = 0;
      for (int i = 0; i < n; ++i) {
        bool title = props->Items(i)->IsTitle();
        if (!title) c = 0;
        // At level 0 the first field after a title opens a group, and most collects the greatest
        // line count in it.
        if (c == k) {
          if (start < 0) start = i;
          if (!title) most = std::max(most, lines[std::size_t(i)]);
        }
        if (!title) continue;
        // The title closes the group. For fields A with two breaks and B with none followed by
        // title T, most is 2: A stays as it is, B gets two carriage returns, and T's own counter
        // is raised by 2 below.
        if (c == k && start >= 0) {
          int cc = 0;
          for (int j = start; j < i; ++j) {
            bool t = props->Items(j)->IsTitle();
            if (!t) cc = 0;
            if (cc == k) extend(j, most - lines[std::size_t(j)]);
            if (t) ++cc;
          }
        }
        lines[std::size_t(i)] += most;
        start = -1;
        ++c;
        most = 0;
      }
    }
  } else if (maxLines > 0) {
    // No title run was found, so there are no groups. With line counts 0, 2 and 1 the labels get
    // 2, 0 and 1 more breaks.
    for (int i = 0; i < n; ++i) extend(i, maxLines - lines[std::size_t(i)]);
  }
}

TFieldDescList* TListDesc::CreateProps() { return New<TPropDescList>(this, TPropDesc::StaticClass()); }

TObjectControls* TListDesc::CreateObjectControls() { return New<TListControls>(this, TListControl::StaticClass()); }

void TListDesc::MarkField(TObject* AObject) {
  if (TPropDesc* p = GetControlPropDesc(AObject)) p->SetMarked(true);
}

TComponent* TDescList::GetItemComponentOwner() const { return FOwner; }
TPersistent* TDescList::GetOwner() const { return FOwner; }

// ---------------------------------------------------------------------------------------------
// Row components

namespace {
// A dictionary owns every list row component.
TComponent* DictionaryOwner(TComponent* AOwner) { return Cast<TQORDescList>(AOwner) ? AOwner : GetDescList(); }
}  // namespace

// An owner that is not a dictionary is replaced by the process-wide one. GetDescList creates that
// on demand, so making a row component can be what brings the dictionary into being.
TQORDataListDesc::TQORDataListDesc(TComponent* AOwner) : TCoItemComponent(DictionaryOwner(AOwner)) {}

// Reports the row components of the list's fields as children, in the order of the field
// collection. Fields that have no row component are passed over.
void TQORDataListDesc::GetChildren(const TGetChildProc& Proc, TComponent*) {
  TListDesc* list = ListDesc();
  for (int i = 0; list && i < list->Props()->Count(); ++i)
    if (TComponent* c = list->Props()->Items(i)->ItemComponent()) Proc(c);
}

// A streamed list may bring new fields and links, so the dictionary is told that its link chains
// are out of date. The next UpdateLinks rebuilds them.
void TQORDataListDesc::Loaded() {
  TCoItemComponent::Loaded();
  if (auto* dict = Cast<TQORDescList>(Owner())) dict->SetLinksUpdated(false);
}

void TQORListDesc::DefineProperties(TFiler* Filer) {
  TQORDBListDesc::DefineProperties(Filer);
  TListDesc* list = ListDesc();
  // The stream may name properties that belong to the list descriptor or to its entry description
  // and not to this component. The descriptor is asked first, and the entry description gets only
  // what the descriptor did not take.
  if (list && !ReadDelegatedProperty(Filer, list)) ReadDelegatedProperty(Filer, list->EntryDesc());
}

std::string TQORListDesc::ListName() const {
  TListDesc* list = ListDesc();
  return list ? list->GetName() : std::string();
}

void TQORListDesc::SetListName(const std::string& Value) {
  if (TListDesc* list = ListDesc()) list->SetName(Value);
}

void TQORListDesc::Loaded() {
  TQORDBListDesc::Loaded();
  // A list streamed without a name of its own takes the component's name. This waits for the end
  // of loading because the stream may still set ListName until then.
  if (TListDesc* list = ListDesc(); list && list->GetName().empty()) list->SetName(TComponent::Name());
}

// Only the component's own owner (or a first one) is its parent: the insert broadcast of an owner
// reaches every row component below it, and a sibling list must not take a field over.
TCoCollection* TQORDataListDesc::GetParentCollection(TComponent* Parent) {
  if (Owner() && Parent != Owner()) return nullptr;
  auto* lists = Cast<TQORDescList>(Parent);
  return lists ? lists->Lists() : nullptr;
}

void TQORDataListDesc::Notification(TComponent* AComponent, TOperation Operation) {
  // A row that already has an owner and an item must not react to other components being inserted
  // beside it. Removals still go through, so that the base class can drop its references.
  if (Operation == opInsert && Owner() && Item()) return;
  TCoItemComponent::Notification(AComponent, Operation);
}

// Finding comes first, so a second load of the same view updates the existing descriptors and adds
// no duplicates. The result is null only when the row has no list.
TPropDesc* TQORDataListDesc::FindOrAddProp(const std::string& Name) {
  TListDesc* list = ListDesc();
  if (!list) return nullptr;
  if (TPropDesc* p = list->Props()->Find(Name)) return p;
  auto* p = Cast<TPropDesc>(list->Props()->Add());
  p->Rename(Name);
  return p;
}

void TQORDataListDesc::DoCalcFields(TDataSet* DataSet) {
  if (OnCalcFields.Assigned()) OnCalcFields(DataSet);
}

void TQORDataListDesc::DoLoadMasterKeys(TObject* Sender, TStrings* Keys) {
  if (OnLoadMasterKeys.Assigned()) OnLoadMasterKeys(Sender, Keys);
}

namespace {

// An "INC" field of a record being copied counts one up.
void IncCopiedCounter(TField* Field, TPropDesc* Desc) {
  TDataSet* ds = Field->DataSet();
  // The field must be marked INC in its descriptor, and the dataset must publish a
  // CopyDataInProgress property that is true at this moment. The property is checked for first,
  // because datasets without it use this path too.
  if (!Desc || !SameText(Desc->ParamName(), "INC") || !IsPublishedProp(ds, "CopyDataInProgress") ||
      !GetPropValue(ds, "CopyDataInProgress").AsBoolean())
    return;
  switch (Field->DataType()) {
    case ftString: case ftFixedChar: case ftWideString: {
      std::string s = Field->AsString();
      // A text counter is raised only when it consists of digits alone: "0099" qualifies, while
      // "A-12" and an empty string stay as copied.
      if (!s.empty() && s.find_first_not_of("0123456789") == std::string::npos) SetFieldString(Field, IncNumStr(s));
      break;
    }
    case ftSmallint: case ftInteger: case ftWord: case ftBCD: case ftLargeint:
      SetFieldLargeInt(Field, Field->AsLargeInt() + 1);
      break;
    default: break;
  }
}

// A FILEPATH... text field stores the file it names into the field its control names as parent
// (an empty path clears it); then the dependent controls' fields take the value.
void FollowFieldChange(TField* Field, TPropControl* Control) {
  // A calculated or lookup field that is null brings nothing worth passing on. A null data field
  // does go on, so that clearing it reaches the dependent fields as well.
  if (Field->FieldKind() != fkData && Field->IsNull()) return;
  if (!Control) return;
  TDataSet* ds = Field->DataSet();
  const std::string parent = Control->GetParentFieldName();
  if (Cast<TStringField>(Field) && !parent.empty() && StartsText("FILEPATH", Field->FieldName())) {
    if (TField* body = ds->FindField(parent)) {
      std::string path = Field->AsString();
      if (path.empty())
        SetFieldVariant(body, Null());
      else if (FileExists(path))
        LoadBlobFromFile(path, body, -1);
    }
  }
  // HasDependents is asked first because Dependents creates the list when there is none, and that
  // would give a list to controls that need none. The test against Field keeps a field from being
  // copied onto itself.
  if (TItemList* deps = Control->HasDependents() ? Control->Dependents() : nullptr)
    for (int i = 0; i < deps->Count(); ++i)
      if (TField* d = static_cast<TPropControl*>(deps->GetItem(i))->GetField(); d && d != Field) CopyFieldValue(d, Field);
}

}  // namespace

// The steps build on one another: the counter is raised first, so the dependent fields receive the
// new value, and the OnFieldChange handler runs last and sees the finished state. The handler is
// called even without a field or dataset.
void TQORDataListDesc::DoFieldChange(TField* Field) {
  TDataSet* ds = Field ? Field->DataSet() : nullptr;
  if (ds) {
    TPropControl* control = GetPropControl(Field);
    TPropDesc* desc = control ? control->PropDesc() : nullptr;
    // A field without a control, or with a control that has no descriptor, is still looked up by
    // name in this list, so the INC rule works for it too.
    if (!desc && ListDesc()) desc = ListDesc()->Props()->Find(Field->FieldName());
    IncCopiedCounter(Field, desc);
    FollowFieldChange(Field, control);
  }
  if (OnFieldChange.Assigned()) OnFieldChange(Field);
}

TCoCollection* TQORPropDesc::GetParentCollection(TComponent* Parent) {
  // A parent the stream names explicitly counts too.
  if (Owner() && Parent != Owner() && !FParentGiven) return nullptr;
  auto* row = Cast<TQORDataListDesc>(Parent);
  return row && row->ListDesc() ? row->ListDesc()->Props() : nullptr;
}

void TQORPropDesc::Notification(TComponent* AComponent, TOperation Operation) {
  // As with list rows, a field that already has its owner and item ignores insertions and lets
  // removals through.
  if (Operation == opInsert && Owner() && Item()) return;
  TCoItemComponent::Notification(AComponent, Operation);
}

// An index of 0 is taken to mean that no place has been chosen yet. When a fifth field arrives
// with index 0 it moves to index 4, while the single field of a new list stays at 0. Fields with
// another index are left where they are.
void TQORPropDesc::PlaceLast() {
  TPropDesc* p = ObjectDesc();
  TListDesc* list = p ? p->GetListDesc() : nullptr;
  if (list && p->DefaultView()->GetIndex() == 0 && list->Props()->Count() > 0)
    p->DefaultView()->SetIndex(list->Props()->Count() - 1);
}

void TQORPropDesc::SetName(const std::string& NewName) {
  TCoItemComponent::SetName(NewName);
  TPropDesc* p = ObjectDesc();
  // The row component and the descriptor carry the same name. When the descriptor already has it,
  // nothing is renamed and the field keeps its place.
  if (!p || p->GetName() == NewName) return;
  p->Rename(NewName);
  PlaceLast();
}

void TQORPropDesc::SetParentComponent(TComponent* Value) {
  // The flag lets GetParentCollection accept a parent that is not the owner, which happens when a
  // stream names the parent explicitly. It holds for this call alone, and the local guard lowers
  // it on an exception too, so that later broadcasts are judged by owner again.
  FParentGiven = Cast<TQORDataListDesc>(Value) != nullptr;
  struct TReset {
    bool& Flag;
    ~TReset() { Flag = false; }
  } reset{FParentGiven};
  TCoItemComponent::SetParentComponent(Value);
  auto* row = Cast<TQORDataListDesc>(Value);
  TPropDesc* p = ObjectDesc();
  if (!row || !p || !row->ListDesc()) return;
  // The field becomes custom when its new list names it among the custom fields. A flag that was
  // already set stays set, so moving a field to another list does not clear it.
  p->SetCustomField(p->CustomField() || CheckNameList(p->GetName(), row->ListDesc()->CustomFields()));
  PlaceLast();
}

void TQORPropDesc::DefineProperties(TFiler* Filer) {
  TCoItemComponent::DefineProperties(Filer);
  // A field's stream mixes properties of three objects. The descriptor is tried first, then its
  // link, then its default view, and the first one that takes the property ends the search.
  TPropDesc* p = ObjectDesc();
  if (p && !ReadDelegatedProperty(Filer, p) && !ReadDelegatedProperty(Filer, p->LinkDesc()))
    ReadDelegatedProperty(Filer, p->DefaultView());
}

// Goes from the field through its list and the list's row to the owning dictionary and marks the
// link chains there as out of date. If a step of the way is missing, there is nothing to mark.
void TQORPropDesc::Loaded() {
  TCoItemComponent::Loaded();
  TPropDesc* p = ObjectDesc();
  TListDesc* list = p ? p->GetListDesc() : nullptr;
  if (auto* dict = list && list->ItemComponent() ? Cast<TQORDescList>(list->ItemComponent()->Owner()) : nullptr)
    dict->SetLinksUpdated(false);
}

// The accessors from here to SetSelfFieldName hold no values themselves but read and write the
// descriptor, its link or its default view. Without a descriptor the setters do nothing, both
// visibility getters answer true, and the others give an empty, zero, false or null value. SetLink
// assigns into the existing link and does not replace it.
TLinkDesc* TQORPropDesc::Link() const { return ObjectDesc() ? ObjectDesc()->LinkDesc() : nullptr; }
void TQORPropDesc::SetLink(TLinkDesc* Value) {
  if (TLinkDesc* l = Link(); l && Value) l->Assign(Value);
}
std::int32_t TQORPropDesc::DisplayWidth() const { return ObjectDesc() ? ObjectDesc()->DefaultView()->DisplayWidth() : 0; }
void TQORPropDesc::SetDisplayWidth(std::int32_t Value) {
  if (TPropDesc* p = ObjectDesc()) p->DefaultView()->SetDisplayWidth(Value);
}
bool TQORPropDesc::Visible() const { return !ObjectDesc() || ObjectDesc()->DefaultView()->Visible(); }
void TQORPropDesc::SetVisible(bool Value) {
  if (TPropDesc* p = ObjectDesc()) p->DefaultView()->SetVisible(Value);
}
bool TQORPropDesc::PropertyVisible() const { return !ObjectDesc() || ObjectDesc()->DefaultView()->PropertyVisible(); }
void TQORPropDesc::SetPropertyVisible(bool Value) {
  if (TPropDesc* p = ObjectDesc()) p->DefaultView()->SetPropertyVisible(Value);
}
std::string TQORPropDesc::FieldCaption() const { return ObjectDesc() ? ObjectDesc()->Caption() : std::string(); }
void TQORPropDesc::SetFieldCaption(const std::string& Value) {
  if (TPropDesc* p = ObjectDesc()) p->SetCaption(Value);
}
std::string TQORPropDesc::DisplayLabel() const { return ObjectDesc() ? ObjectDesc()->DisplayLabel() : std::string(); }
void TQORPropDesc::SetDisplayLabel(const std::string& Value) {
  if (TPropDesc* p = ObjectDesc()) p->SetDisplayLabel(Value);
}
std::string TQORPropDesc::DisplayFormat() const { return ObjectDesc() ? ObjectDesc()->DisplayFormat() : std::string(); }
void TQORPropDesc::SetDisplayFormat(const std::string& Value) {
  if (TPropDesc* p = ObjectDesc()) p->SetDisplayFormat(Value);
}
std::string TQORPropDesc::EditFormat() const { return ObjectDesc() ? ObjectDesc()->EditFormat() : std::string(); }
void TQORPropDesc::SetEditFormat(const std::string& Value) {
  if (TPropDesc* p = ObjectDesc()) p->SetEditFormat(Value);
}
bool TQORPropDesc::CustomField() const { return ObjectDesc() && ObjectDesc()->CustomField(); }
void TQORPropDesc::SetCustomField(bool Value) {
  if (TPropDesc* p = ObjectDesc()) p->SetCustomField(Value);
}
std::string TQORPropDesc::SelfFieldName() const { return ObjectDesc() ? ObjectDesc()->SelfFieldName() : std::string(); }
void TQORPropDesc::SetSelfFieldName(const std::string& Value) {
  if (TPropDesc* p = ObjectDesc()) p->SetSelfFieldName(Value);
}

// ---------------------------------------------------------------------------------------------
// TQORDescList

TQORDescList::TQORDescList(TComponent* AOwner) : TComponent(AOwner), FLists(New<TDescList>(this)) {}

TQORDescList::~TQORDescList() {
  // The pointer is compared with this because GDescList may by now refer to a newer dictionary,
  // which has to stay.
  if (GDescList == this) GDescList = nullptr;
}

// The global references go before the lists are freed, so nobody can reach a half-dismantled
// dictionary through them. From here on a GetDescList call starts a new one.
void TQORDescList::BeforeDestruction() {
  if (GDescList == this) GDescList = nullptr;
  if (RootEnv && RootEnv->Lists.get() == static_cast<IrLists*>(this)) RootEnv->Lists = nullptr;
  FreeAndNil(FLists);
  TComponent::BeforeDestruction();
}

TListDesc* TQORDescList::FindListDesc(const std::string& Name) const { return FLists->Find(Name); }

// Adds a list only if the name is new, so loading twice refreshes the lists in place and pointers
// to them stay valid. The flag for grid setups is raised when a list of that one name is added,
// letter case aside.
TListDesc* TQORDescList::AddListDesc(const std::string& Name) {
  const bool trace = IsDebugOn();
  if (trace) Trace("TQORDescList.AddListDesc('" + Name + "').1");
  if (TListDesc* l = FindListDesc(Name)) return l;
  auto* l = Cast<TListDesc>(FLists->Add());
  l->SetName(Name);
  if (AnsiCompareText(Name, "фп_гриднастройки") == 0) FHasGridSetups = true;
  if (trace) Trace("TQORDescList.AddListDesc('" + Name + "').2");
  return l;
}

// Fills a list from plain values and may be run again on the same list. The view loader and the
// built-in lists of GetDescList both come through here, so a rule added here holds for both.
void TQORDescList::InitList(TListDesc* List, const std::string& ComponentName, const std::string& ClsName,
                            const std::string& ClsParentName, const std::string& Caption, const std::string& Key,
                            const std::string& CustomFields, std::int32_t ParentID, const std::string& AliasID,
                            const std::string& TableText, const std::string& Options,
                            const std::string& PrimaryFields, const std::string& InsertSQL,
                            const std::string& ModifySQL, const std::string& DeleteSQL) {
  std::string comp = Trim(ComponentName);
  // A leading space in the component name marks a template: " Goods" gives the component name
  // Goods and IsTemplate true. The flag is raised here and not lowered, so a later pass without
  // the space leaves it set.
  if (!ComponentName.empty() && ComponentName[0] == ' ') List->SetIsTemplate(true);
  // Without a component name one is derived from the list's name. The hash consists of hex digits,
  // so the result suits a component name whatever characters the list's name holds, and the same
  // list gets the same name at each load.
  if (comp.empty()) comp = "MD5_" + StrToMD5Hex(List->GetName());
  if (List->ItemComponent() && List->ItemComponent()->TComponent::Name() != comp) List->ItemComponent()->ChangeName(comp);
  // Both class names have to be in place before DeclareCls, which reads them back from the list. A
  // list without a parent class descends from TDataSet.
  List->SetClsParentName(ClsParentName.empty() ? "TDataSet" : ClsParentName);
  List->SetClsName(ClsName);
  List->DeclareCls(List->ClsParentName(), List->ClsName());
  List->UpdateCaption(Caption);
  List->EntryDesc()->SetKey(Key);
  List->SetCustomFields(CustomFields);
  List->SetParentID(ParentID);
  List->SetAliasID(AliasID);
  List->SetListSQL(TableText, InsertSQL, ModifySQL, DeleteSQL, Options);
  List->SetPrimaryFields(PrimaryFields);
}

// ROOTID is the one required column, and a view without it fails before a list is touched. The
// others may be missing and then read as empty or 0. Lists already known under an ID are
// overwritten with the row's values.
void TQORDescList::LoadListsFrom(TDataSet* DS) {
  TField* rootId = DS->FieldByName("ROOTID");
  TField* name = DS->FindField("NAME");
  TField* compName = DS->FindField("COMPONENTNAME");
  TField* clsName = DS->FindField("CLSNAME");
  TField* clsParent = DS->FindField("CLSPARENTNAME");
  TField* key = FirstOf(DS, {"KEY", "SCRIPTID"});
  TField* custom = DS->FindField("CUSTOMFIELDS");
  TField* parentId = DS->FindField("PARENTID");
  TField* alias = FirstOf(DS, {"MOVESALIAS", "ALIASID"});
  TField* table = FirstOf(DS, {"OBJECTNAME", "TABLE", "TABLENAME", "MOVESTABLE"});
  TField* options = DS->FindField("TTLALIASES");
  TField* primary = DS->FindField("PRIMARYFIELDS");
  TField* ins = DS->FindField("INSERTSQL");
  TField* mod = DS->FindField("MODIFYSQL");
  TField* del = DS->FindField("DELETESQL");
  TLoadProgress progress("Загружаются списки");
  for (DS->First(); !DS->Eof(); DS->Next()) {
    std::string id = TextOf(rootId);
    progress.Row(id);
    TListDesc* l = AddListDesc(id);
    InitList(l, TextOf(compName), TextOf(clsName), TextOf(clsParent), TextOf(name), TextOf(key), TextOf(custom),
             IntOf(parentId), TextOf(alias), TextOf(table), TextOf(options), TextOf(primary), TextOf(ins),
             TextOf(mod), TextOf(del));
  }
  TLoadProgress::Show("Списки загружены");
  // New lists can be targets of links that were looked up before, so the chains have to be built
  // again.
  FLinksUpdated = false;
}

namespace {

// The columns of the view of list fields, found once per load.
struct TPropColumns {
  // These point to fields of the open dataset and are valid only while it keeps them. An optional
  // column that the view lacks is null, which TextOf, BoolOf, IntOf and FirstInt accept.
  TField *RootID, *FieldName, *LinkListID, *LookupKeys, *KeyFields, *ListIDFieldName, *NextFieldName, *LinkID,
      *Search, *DisplayFormat, *EditFormat, *Visible, *PropertyVisible, *Index, *AIndex, *FieldIndex, *Tag,
      *ATag, *DisplayWidth, *Name, *DisplayLabel, *Hint, *SelfFieldName, *ParentFieldName, *ParamName,
      *DefaultValue, *CustomField, *PropertyName, *Required, *ImageDisplay, *Styles[4], *Role;
  explicit TPropColumns(TDataSet* DS) {
    // Required columns first: a view without one fails before anything is read.
    RootID = DS->FieldByName("ROOTID");
    FieldName = DS->FieldByName("FIELDNAME");
    LinkListID = DS->FieldByName("LINKLISTID");
    LinkID = DS->FieldByName("LINKID");
    Search = DS->FieldByName("SEARCH");
    DisplayFormat = DS->FieldByName("DISPLAYFORMAT");
    EditFormat = DS->FieldByName("EDITFORMAT");
    Visible = DS->FieldByName("VISIBLE");
    PropertyVisible = DS->FieldByName("PROPERTYVISIBLE");
    DisplayWidth = DS->FieldByName("DISPLAYWIDTH");
    Name = DS->FieldByName("NAME");
    DisplayLabel = DS->FieldByName("DISPLAYLABEL");
    Hint = DS->FieldByName("HINT");
    SelfFieldName = DS->FieldByName("SELFFIELDNAME");
    ParentFieldName = DS->FieldByName("PARENTFIELDNAME");
    ParamName = DS->FieldByName("PARAMNAME");
    DefaultValue = DS->FieldByName("DEFAULTVALUE");
    LookupKeys = FirstOf(DS, {"LISTFIELDNAME", "LOOKUPKEYFIELDS"});
    KeyFields = DS->FindField("KEYFIELDS");
    ListIDFieldName = DS->FindField("LISTIDFIELDNAME");
    NextFieldName = DS->FindField("NEXTFIELDNAME");
    Index = DS->FindField("INDEX");
    AIndex = DS->FindField("AINDEX");
    FieldIndex = DS->FindField("FIELDINDEX");
    Tag = DS->FindField("TAG");
    ATag = DS->FindField("ATAG");
    CustomField = DS->FindField("CUSTOMFIELD");
    PropertyName = DS->FindField("PROPERTYNAME");
    Required = DS->FindField("REQUIRED");
    ImageDisplay = FirstOf(DS, {"ISIMAGEINDEX", "IMAGEDISPLAY"});
    const char* styles[4] = {"TITLESTYLE", "STANDARDSTYLE", "SELECTEDROWSTYLE", "SELECTEDCELLSTYLE"};
    for (int i = 0; i < 4; ++i) Styles[i] = DS->FindField(styles[i]);
    Role = DS->FindField("ROLE");
  }
};

// Set by LoadPropsFrom for the length of a load, so that ReadPropRow does not look up the columns
// again for each row. Outside a load it is null and ReadPropRow finds the columns itself. Being
// thread-local, it does not leak into a load on another thread.
thread_local TPropColumns* CurrentColumns = nullptr;

// Chooses by value and row by row, unlike FirstOf, which chooses by column: a null INDEX falls
// through to AINDEX and then to FIELDINDEX. With no value at all the result is 0.
std::int32_t FirstInt(std::initializer_list<TField*> Fields) {
  for (TField* f : Fields)
    if (f && !f->IsNull()) return f->AsInteger();
  return 0;
}

}  // namespace

std::string DictionaryFieldName(const std::string& FieldName, bool Oracle) {
  std::string name = UpperCase(FieldName);
  // Outside Oracle one trailing underscore is dropped, provided it is the first underscore in the
  // name: "Price_" becomes PRICE, while "A_B_" becomes A_B_ and keeps both. The test for empty
  // comes first because size() - 1 would wrap around there and match a failed search.
  if (!Oracle && !name.empty() && name.find('_') == name.size() - 1) name.pop_back();
  return name;
}

// A value such as "-2ID" is shorthand for dropping two characters from the field's name and
// appending ID: GOODSNO gives GOODSID. If the count exceeds the name's length, only the appended
// part remains. A value without the minus, without digits, with a zero count or with nothing after
// the digits is returned as it is, so "-LISTID-" passes unchanged.
std::string ResolveSelfFieldName(const std::string& Value, const std::string& FieldName) {
  if (Value.size() < 2 || Value[0] != '-') return Value;
  std::size_t i = 1;
  // The bound on n stops the reading of digits long before the number could overflow. Digits left
  // over then count as part of the appended text.
  std::int64_t n = 0;
  while (i < Value.size() && Value[i] >= '0' && Value[i] <= '9' && n < 1000000) n = n * 10 + (Value[i++] - '0');
  std::string rest = Value.substr(i);
  if (i == 1 || n <= 0 || rest.empty()) return Value;
  std::size_t keep = FieldName.size() > std::size_t(n) ? FieldName.size() - std::size_t(n) : 0;
  return FieldName.substr(0, keep) + rest;
}

// Copies one row of the field view into a descriptor. The order of steps matters, because later
// values fall back on earlier ones: the property name on the field name, the link ID on the
// property name, and the own field name is resolved against the field's name.
void TQORDescList::ReadPropRow(TListDesc* List, TPropDesc* Prop, TDataSet* DS) {
  std::unique_ptr<TPropColumns> own;
  TPropColumns* c = CurrentColumns;
  if (!c) {
    own = std::make_unique<TPropColumns>(DS);
    c = own.get();
  }
  // 1-2. Name and link.
  std::string name = DictionaryFieldName(TextOf(c->FieldName), IsOracle());
  if (Prop->GetName() != name) Prop->Rename(name);
  TLinkDesc* link = Prop->LinkDesc();
  link->SetLink(TextOf(c->LinkListID), TextOf(c->LookupKeys), TextOf(c->KeyFields), TextOf(c->ListIDFieldName),
                TextOf(c->NextFieldName), TextOf(c->LinkID));
  // 3. Search, formats, visibility.
  Prop->SetSearch(BoolOf(c->Search));
  Prop->SetDisplayFormat(TextOf(c->DisplayFormat));
  Prop->SetEditFormat(TextOf(c->EditFormat));
  TDefaultFieldView* view = Prop->DefaultView();
  view->SetVisible(BoolOf(c->Visible));
  Prop->SetChanged(false);
  // A null PROPERTYVISIBLE takes over the value of VISIBLE, which is why SetVisible has to come
  // first.
  view->SetPropertyVisible(BoolOf(c->PropertyVisible, view->Visible()));
  // 4. Position and parameter number.
  std::int32_t index = FirstInt({c->Index, c->AIndex, c->FieldIndex});
  TComponent* row = Prop->ItemComponent();
  // The row's tag carries the index only while SetIndex runs. It is then overwritten with the
  // parameter number from TAG or ATAG, the value ApplyFieldSettings later copies to the dataset
  // field.
  if (row) row->SetTag(index);
  view->SetIndex(index);
  if (row) row->SetTag(FirstInt({c->Tag, c->ATag}));
  view->SetDisplayWidth(IntOf(c->DisplayWidth));
  // 5-6. Captions and the own field.
  Prop->SetCaptions(LineBreaks(TextOf(c->Name)), LineBreaks(TextOf(c->DisplayLabel)), TextOf(c->Hint));
  Prop->SetSelfFieldName(ResolveSelfFieldName(TextOf(c->SelfFieldName), Prop->GetName()));
  // 7-8.
  Prop->SetParentFieldName(TextOf(c->ParentFieldName));
  Prop->SetParamName(TextOf(c->ParamName));
  Prop->SetDefaultValue(TextOf(c->DefaultValue));
  // When the view has no value in CUSTOMFIELD, the fields ROOTID and ID count as custom.
  // IsCopyableField then keeps them out of record copies.
  bool keyName = SameText(Prop->GetName(), "ROOTID") || SameText(Prop->GetName(), "ID");
  Prop->SetCustomField(BoolOf(c->CustomField, keyName));
  std::string propName = TextOf(c->PropertyName);
  if (propName.empty()) propName = Prop->GetName();
  Prop->SetPropertyName(propName);
  // A link without an ID takes the property name, so UpdateLinks has a part to put into the chain.
  if (link->LinkID().empty()) link->SetLinkID(propName);
  Prop->SetRequired(BoolOf(c->Required));
  Prop->SetImageDisplay(BoolOf(c->ImageDisplay));
  for (int i = 0; i < 4; ++i)
    if (c->Styles[i]) Prop->SetStyleName(i, TextOf(c->Styles[i]));
  Prop->SetRole(std::uint16_t(IntOf(c->Role)));
  Prop->SetPropertyName(propName);
  Prop->SetSelfFieldName(UpperCase(Prop->SelfFieldName()));
  // 9. Sum titles: every field gets a centred title cell right after it.
  if (List->HasSumTitle()) {
    // Doubling the index leaves a free place after the field: a field at 3 moves to 6, and its
    // title cell "-6C" goes to 7. Names that begin with a minus get no title cell of their own.
    // The cell is found by name first, so another load reuses it.
    std::int32_t i = view->GetIndex();
    view->SetIndex(2 * i);
    if (Prop->GetName().empty() || Prop->GetName()[0] != '-') {
      auto* rowList = Cast<TQORDataListDesc>(List->ItemComponent());
      TPropDesc* title = rowList ? rowList->FindOrAddProp("-" + std::to_string(2 * i) + "C") : nullptr;
      if (title) {
        title->CopyCaptions(Prop);
        title->DefaultView()->SetIndex(2 * i + 1);
      }
    }
  }
}

void TQORDescList::LoadPropsFrom(TDataSet* DS) {
  const bool trace = IsDebugOn();
  if (trace) Trace("TQORDescList.LoadPropsFrom.1");
  // The view's required columns are checked here, before a descriptor is changed.
  TPropColumns columns(DS);
  CurrentColumns = &columns;
  // Declared after columns and so destroyed before it: the shared pointer is cleared while its
  // target still exists, on an exception as well as at the normal end.
  struct TReset {
    ~TReset() { CurrentColumns = nullptr; }
  } reset;
  std::string lastId;
  TListDesc* list = nullptr;
  bool first = true;
  TLoadProgress progress("Загружаются поля");
  for (DS->First(); !DS->Eof(); DS->Next()) {
    std::string id = TextOf(columns.RootID);
    progress.Row(id);
    // The list is looked up once for a run of rows with the same ROOTID. Sorted rows save lookups
    // but are not required. The flag first is needed because an empty ID in the first row would
    // otherwise equal the initial lastId.
    if (first || id != lastId) {
      list = FindListDesc(id);
      lastId = id;
      first = false;
    }
    // Rows whose list is not in the dictionary are passed over without an error. This is why the
    // lists have to be loaded before the fields.
    if (!list) continue;
    auto* row = Cast<TQORDataListDesc>(list->ItemComponent());
    if (!row) continue;
    std::string fieldName = TextOf(columns.FieldName);
    if (trace) Trace("TQORDescList.LoadPropsFrom.2 ... '" + id + "', '" + fieldName + "'");
    // The field's own name, as the row is read (a name ending in "_" is the field without it).
    TPropDesc* p = row->FindOrAddProp(DictionaryFieldName(fieldName, IsOracle()));
    ReadPropRow(list, p, DS);
  }
  if (trace) Trace("TQORDescList.LoadPropsFrom.3 ... complete");
  TLoadProgress::Show("Поля загружены");
  FLinksUpdated = false;
}

// Does its work once and then returns at once until a load clears the flag. The flag goes up
// before the work starts, so a call made from inside the work comes straight back.
void TQORDescList::UpdateLinks() {
  if (FLinksUpdated) return;
  FLinksUpdated = true;
  for (int l = 0; l < FLists->Count(); ++l) {
    TListDesc* list = FLists->Items(l);
    TPropDescList* props = list->Props();
    int n = props->Count();
    // Order pass, kept as it has always been: a field standing after a greater index is moved
    // to the index of the place before it. It is not a sort.
    for (int i = 0; i <= n - 2; ++i)
      for (int j = 0; j <= n - 2 - i; ++j)
        if (props->Items(j)->DefaultView()->GetIndex() > props->Items(j + 1)->DefaultView()->GetIndex())
          props->Items(j + 1)->DefaultView()->SetIndex(j);
    for (int i = 0; i < n; ++i) {
      TPropDesc* p = props->Items(i);
      TLinkDesc* link = p->LinkDesc();
      // Fields that do not link into a list have no chain. A field whose next field is already
      // known was handled in an earlier pass and keeps its chain.
      if (!link || link->ListID().empty() || link->NextPropDesc()) continue;
      std::string chain;
      std::set<TPropDesc*> seen;
      // The chain collects the link IDs from this field along NextFieldName. If KIND with ID "K"
      // names ITEM with ID "I" as next, KIND gets "K;I" and ITEM, when it has a link of its own,
      // gets "I". Empty IDs add nothing, not even a semicolon, and the set of visited fields ends
      // a loop of fields that name each other.
      for (TPropDesc* f = p; f && seen.insert(f).second; f = props->Find(f->LinkDesc()->NextFieldName())) {
        const std::string& id = f->LinkDesc()->LinkID();
        if (!id.empty()) chain += (chain.empty() ? "" : ";") + id;
        if (f->LinkDesc()->NextFieldName().empty()) break;
      }
      link->SetLinkIDChain(chain);
      link->SetNextPropDesc(link->NextFieldName().empty() ? nullptr : props->Find(link->NextFieldName()));
    }
  }
}

// ---------------------------------------------------------------------------------------------

namespace {
// The application object's component: the process-wide dictionary belongs to it.
TComponent* AppComponent() {
  // Null while there is no application object or while it does not expose a component. GetDescList
  // can then still make a dictionary and hand it over to the application later.
  IPtr<IInterfaceComponentReference> ref;
  return RootEnv && RootEnv->App && QueryIntf(RootEnv->App.get(), ref) && ref ? ref->GetComponent() : nullptr;
}
}  // namespace

// Creates the dictionary on the first call and returns the same one afterwards. A dictionary made
// before the application object existed is given to that object by a later call, once there is
// one.
TQORDescList* GetDescList() {
  TComponent* app = AppComponent();
  // An application object made while a dictionary existed already belongs to that dictionary:
  // then the dictionary stays without an owner rather than owning its owner.
  auto ownedBy = [](TComponent* c, TComponent* owner) {
    for (; c; c = c->Owner())
      if (c == owner) return true;
    return false;
  };
  if (GDescList) {
    if (!GDescList->Owner() && app && !ownedBy(app, GDescList)) app->InsertComponent(GDescList);
    return GDescList;
  }
  auto* d = New<TQORDescList>(app);
  d->SetName("Lists");
  // The pointer is published before the lists below are added, so a GetDescList call made on the
  // way returns this dictionary and does not start another.
  GDescList = d;
  if (RootEnv) RootEnv->Lists = IPtr<IrLists>(static_cast<IrLists*>(d));
  // One list is added for each alias, with the alias's name as the list name and its display name
  // as the caption, so an alias can be looked up like any other list.
  TQORAliasList* aliases = GetAliasList(nullptr);
  for (int i = 0; aliases && i < aliases->Count(); ++i) {
    TAliasDesc* a = aliases->Items(i);
    TListDesc* l = d->AddListDesc(a->GetName());
    d->InitList(l, "", "", "", a->GetDisplayName(), "", "", 0, a->GetName(), "", "", "", "", "", "");
  }
  struct TProc { const char *Name, *Caption, *Options; };
  for (const TProc& p : {TProc{"SP_USER", "Аутентификация пользователя", "ORAPROC=(UACCESS.XP_USER/LOGIN)"},
                         TProc{"XP_USER", "Аутентификация пользователя", "ORAPROC=(UACCESS.XP_USER/LOGIN)"},
                         TProc{"DP_USERMENU", "Пользовательское меню", "ORAPROC=(USERS.MENU)"},
                         TProc{"SP_CHANGEPASSWORD", "Смена пароля", "ORAPROC=(UACCESS.SP_CHANGEPASSWORD)"}}) {
    TListDesc* l = d->AddListDesc(p.Name);
    d->InitList(l, "", "", "", p.Caption, "", "", 0, MainAliasName, p.Name, p.Options, "", "", "", "");
  }
  return d;
}

IPtr<IrListDesc> TQORDescList::GetList(const std::string& Name) {
  return IPtr<IrListDesc>(static_cast<IrListDesc*>(FindListDesc(Name)));
}

// An object that cannot name a dictionary is served by the process-wide one. That one is created
// when needed, so callers such as SetProcQueryText use the result without a test.
IPtr<IDescListRef> GetDescListRef(TObject* AObject) {
  IPtr<IDescListRef> ref;
  if (AObject && GetIntfEx(AObject, ref) && ref) return ref;
  return IPtr<IDescListRef>(static_cast<IDescListRef*>(GetDescList()));
}

TPropControl* GetPropControl(TObject* AObject) {
  IPtr<IPropControl> c;
  return AObject && GetIntfEx(AObject, c) && c ? Cast<TPropControl>(c->GetPropControl()) : nullptr;
}

TPropDesc* GetControlPropDesc(TObject* AObject) {
  TPropControl* c = GetPropControl(AObject);
  return c ? c->PropDesc() : nullptr;
}

TListDesc* GetListDescOf(TObject* AObject) {
  // For a list control this is more than a read: ListDescObject may choose a list and bind it when
  // the control has none yet.
  if (auto* c = Cast<TListControl>(AObject)) return c->ListDescObject();
  IPtr<IListDesc> l;
  return AObject && GetIntfEx(AObject, l) && l ? l->GetListDesc() : nullptr;
}

// Through the component's chain of controls, not by interface: an object answering only the
// IrListControl part of the shared table must not be read as a whole list control.
TListControl* ListControlOf(TObject* AObject) {
  if (auto* c = Cast<TListControl>(AObject)) return c;
  auto* comp = Cast<TComponent>(AObject);
  // Each control names the one that was attached before it, so the walk starts at the latest and
  // goes back. It ends at the first object that is not an object control, since there is no link
  // to follow from there.
  for (IInterface* cur = comp ? comp->VCLComObject() : nullptr; cur;) {
    if (auto* c = dynamic_cast<TListControl*>(cur)) return c;
    auto* ctl = dynamic_cast<TObjectControl*>(cur);
    if (!ctl) break;
    cur = ctl->PrevComObject();
  }
  return nullptr;
}

// Works only in application server mode, where a procedure is sent as query text. For procedure P
// with parameters 1,2 on Oracle the text is "SELECT * FROM TABLE(P(1,2))", and a dictionary list
// named P puts its table name in place of P. Other databases get "EXEC " and the procedure text.
void SetProcQueryText(TDataSet* DataSet) {
  if (!DataSet || !IsAppServerMode()) return;
  if (!IsOracle()) return SetQuerySQL(DataSet, "EXEC " + GetProcText(DataSet));
  std::string proc = GetProcName(DataSet);
  TListDesc* list = GetDescListRef(DataSet)->GetDescList()->FindListDesc(proc);
  SetQuerySQL(DataSet, "SELECT * FROM TABLE(" + (list ? list->TableName() : proc) + "(" + GetProcParams(DataSet) + "))");
}

void FreeDescList() {
  // Owned by the application object or not, the process-wide dictionary goes: a dictionary left
  // with its owner would keep the name "Lists" from the next one.
  if (TQORDescList* d = GDescList) d->Free();
  GDescList = nullptr;
}

// Null values are not copied, so the new record keeps its own defaults there. Custom fields of the
// list are left out as well, while a field unknown to the list follows the base class's answer.
bool TListControl::IsCopyableField(TField* Field) {
  if (!Field || Field->IsNull() || !TDBListControl::IsCopyableField(Field)) return false;
  TPropDesc* desc = ListDesc() ? ListDesc()->Props()->Find(Field->FieldName()) : nullptr;
  return !(desc && desc->CustomField());
}

// Appends or inserts a record and carries the values of the current one over to it. The values are
// saved before the new record is made, because the dataset then no longer stands on the old one,
// and restored right after it.
void TListControl::CopyBracket(bool Append) {
  TDataSet* ds = GetDataSet();
  if (!ds) return;
  bool ownRecordCopy = false;
  if (CopyRecord()) {
    TFields* fields = ds->Fields();
    // One non-null field is enough here, so the scan ends at the first. With CopyRecord on and
    // such a field present, this method saves and restores nothing itself.
    for (int i = 0; i < fields->Count() && !ownRecordCopy; ++i) ownRecordCopy = !fields->Fields(i)->IsNull();
  }
  // FCopying keeps a nested call from overwriting the saved values of the outer one: the inner
  // call only appends or inserts. Without a list there is no saving either.
  const bool open = ListDescObject() && !FCopying && !ownRecordCopy;
  if (open) {
    FCopying = true;
    SaveRecordCopy(FCopyList);
  }
  // The bracket closes on every exit; a failing Append / Insert loses the saved values only.
  struct TClose {
    TListControl* Self;
    bool Open;
    ~TClose() {
      if (!Open) return;
      FreeRecordCopy(Self->FCopyList);
      Self->FCopying = false;
    }
  } close{this, open};
  if (Append)
    ds->Append();
  else
    ds->Insert();
  if (open) RestoreRecordCopy(FCopyList);
}

void InitQorDBListsUnit() {
  static bool done = false;
  if (done) return;
  // Raised before the definitions start, so a repeated or nested call returns without defining the
  // classes twice.
  done = true;
  InitQorListDescUnit();
  DefineClass<TPropDesc>()
      .Prop("CustomField", &TPropDesc::CustomField, &TPropDesc::SetCustomField).Default(1)
      .Prop("EditFormat", &TPropDesc::EditFormat, &TPropDesc::SetEditFormat)
      .Prop("Required", &TPropDesc::Required, &TPropDesc::SetRequired).Default(0)
      .Prop("ReadOnly", &TPropDesc::ReadOnly, &TPropDesc::SetReadOnly).Default(0)
      .Prop("Owner", [](TPropDesc* p) { return Cast<TQORPropDesc>(p->ItemComponent()); })
      .Method("DefaultValueGetText", &TPropDesc::DefaultValueGetText)
      .Implements<IrPropDesc>();
  DefineClass<TPropDescList>();
  DefineClass<TMovesListDesc>()
      .Prop("PricePropDesc", &TMovesListDesc::PricePropDesc)
      .Prop("PricePrefix", &TMovesListDesc::PricePrefix, &TMovesListDesc::SetPricePrefix)
      .Prop("PriceSuffix", &TMovesListDesc::PriceSuffix, &TMovesListDesc::SetPriceSuffix)
      .Prop("VCSDSTFieldNames", &TMovesListDesc::VCSDSTFieldNames, &TMovesListDesc::SetVCSDSTFieldNames)
      .Prop("VCSGRPFieldNames", &TMovesListDesc::VCSGRPFieldNames, &TMovesListDesc::SetVCSGRPFieldNames)
      .Prop("VCSSRCFieldNames", &TMovesListDesc::VCSSRCFieldNames, &TMovesListDesc::SetVCSSRCFieldNames)
      .Prop("VCSSUMFieldNames", &TMovesListDesc::VCSSUMFieldNames, &TMovesListDesc::SetVCSSUMFieldNames);
  DefineClass<TListDesc>()
      .Prop("CustomFields", &TListDesc::CustomFields, &TListDesc::SetCustomFields)
      .Prop("IsTemplate", &TListDesc::IsTemplate)
      .Prop("ParentID", &TListDesc::ParentID, &TListDesc::SetParentID)
      .Prop("HasSumTitle", &TListDesc::HasSumTitle)
      .Prop("RootPropDesc", &TListDesc::RootPropDesc)
      .Implements<IrListDesc>()
      .Implements<IListDesc>();
  DefineClass<TDescList>();
  RegisterMethodType<TLoadMasterKeysEvent>("TLoadMasterKeysEvent", mkProcedure,
                                           {{0, "Sender", "TObject"}, {0, "Keys", "TStrings"}});
  DefineClass<TQORDataListDesc>()
      .Prop("OnCalcFields", &TQORDataListDesc::OnCalcFields, &TQORDataListDesc::OnCalcFields)
      .Prop("OnFieldChange", &TQORDataListDesc::OnFieldChange, &TQORDataListDesc::OnFieldChange)
      .Prop("OnLoadMasterKeys", &TQORDataListDesc::OnLoadMasterKeys, &TQORDataListDesc::OnLoadMasterKeys);
  DefineClass<TQORDBListDesc>();
  DefineClass<TQORListDesc>().Prop("ListName", &TQORListDesc::ListName, &TQORListDesc::SetListName);
  // The forwarding properties are declared as not stored, since their values live in the
  // descriptor, its link and its default view and not in the row component.
  DefineClass<TQORPropDesc>()
      .Prop("ObjectDesc", &TQORPropDesc::ObjectDesc)
      .Prop("Link", &TQORPropDesc::Link, &TQORPropDesc::SetLink)
      .Prop("DisplayWidth", &TQORPropDesc::DisplayWidth, &TQORPropDesc::SetDisplayWidth).Stored(false)
      .Prop("Visible", &TQORPropDesc::Visible, &TQORPropDesc::SetVisible).Stored(false)
      .Prop("PropertyVisible", &TQORPropDesc::PropertyVisible, &TQORPropDesc::SetPropertyVisible).Stored(false)
      .Prop("FieldCaption", &TQORPropDesc::FieldCaption, &TQORPropDesc::SetFieldCaption).Stored(false)
      .Prop("DisplayLabel", &TQORPropDesc::DisplayLabel, &TQORPropDesc::SetDisplayLabel).Stored(false)
      .Prop("DisplayFormat", &TQORPropDesc::DisplayFormat, &TQORPropDesc::SetDisplayFormat).Stored(false)
      .Prop("EditFormat", &TQORPropDesc::EditFormat, &TQORPropDesc::SetEditFormat).Stored(false)
      .Prop("CustomField", &TQORPropDesc::CustomField, &TQORPropDesc::SetCustomField).Stored(false)
      .Prop("SelfFieldName", &TQORPropDesc::SelfFieldName, &TQORPropDesc::SetSelfFieldName).Stored(false);
  RegisterClassOnce(TQORListDesc::StaticClass());
  RegisterClassOnce(TQORPropDesc::StaticClass());
  DefineClass<TQORDescList>().Implements<IrLists>().Implements<IDescListRef>();
  DefineClass<TPropControl>().Implements<IrPropControl>().Implements<IPropControl>();
  DefineClass<TClsListControl>()
      .Prop("AssignTitles", &TClsListControl::AssignTitles, &TClsListControl::SetAssignTitles)
      .Prop("SubList", &TClsListControl::SubList, &TClsListControl::SetSubList)
      .Prop("ListID", &TClsListControl::ListID)
      .Prop("ListKey", &TClsListControl::ListKey)
      .Prop("ListName", &TClsListControl::ListName)
      .Prop("SubListField", &TClsListControl::GetSubListField)
      .Implements<IDescListRef>();
  RegisterEnumType<TQORLinkBase>("TQORLinkBase", {"lbNone", "lbCustom", "lbField", "lbSource", "lbMaster", "lbLinkID", "lbLink"});
  DefineClass<TDBListControl>()
      .Prop("LinkBase", &TDBListControl::LinkBase, &TDBListControl::SetLinkBase)
      .Prop("LinkID", &TDBListControl::LinkID, &TDBListControl::SetLinkID)
      .Prop("LinkIDTail", &TDBListControl::LinkIDTail, &TDBListControl::SetLinkIDTail).Stored(false)
      .Prop("OnGetLinkBase", &TDBListControl::OnGetLinkBase, &TDBListControl::OnGetLinkBase);
  DefineClass<TListControl>().Implements<IListControl>().Implements<ISearchDataSet>().Implements<IrRunner>();
  DefineClass<TListControls>();
}

}  // namespace qor

// ---------------------------------------------------------------------------------------------
// List controls

namespace qor {

// The dictionary is taken from the nearest source: one set on the control, then one offered by the
// dataset's owner, then the process-wide one.
TQORDescList* TClsListControl::DescList() const {
  if (FDescList) return FDescList;
  TDataSet* ds = GetDataSet();
  if (TComponent* owner = ds ? ds->Owner() : nullptr) {
    IPtr<IDescListRef> ref;
    // The owner may answer with this very control, which offers the same interface. Asking it
    // would lead back here without end, so that answer is passed over.
    if (GetIntfEx(owner, ref) && ref && ref.get() != static_cast<const IDescListRef*>(this)) return ref->GetDescList();
  }
  return qor::GetDescList();
}

// ---------------------------------------------------------------------------------------------
// TPropControl

void TPropControl::BeforeDestruction() {
  // Letting go of the target first takes this control off the target's list of dependents.
  // Otherwise FollowFieldChange could reach it there after it is gone.
  SetSourceControl(nullptr);
  SetTargetControl(nullptr);
  FreeAndNil(FDependents);
  TFieldControl::BeforeDestruction();
}

TItemList* TPropControl::Dependents() {
  // The list is created on first use. Code that just wants to know whether there are dependents
  // asks HasDependents instead.
  if (!FDependents) FDependents = New<TItemList>();
  return FDependents;
}

void TPropControl::SetSourceControl(TPropControl* C) {
  if (C == FSourceControl) return;
  FSourceControl = C;
  if (C) FreeNotifyObjects(this, C);
}

// Keeps both sides in step: the control leaves the old target's dependents and joins the new
// one's. From then on a change of the target's field is copied into this control's field. The free
// notification lets Notification clear the pointer when the target goes first.
void TPropControl::SetTargetControl(TPropControl* C) {
  if (C == FTargetControl) return;
  if (FTargetControl && FTargetControl->FDependents) FTargetControl->FDependents->Remove(this);
  FTargetControl = C;
  if (!C) return;
  FreeNotifyObjects(this, C);
  C->Dependents()->Add(this);
}

void TPropControl::Notification(TComponent* AComponent, TOperation Operation) {
  TFieldControl::Notification(AComponent, Operation);
  if (Operation != opRemove || !AComponent) return;
  // The other control is heard of through its item component.
  if (FSourceControl && ComponentIsObject(AComponent, FSourceControl)) FSourceControl = nullptr;
  // The pointer is simply cleared, without SetTargetControl, because the target and its list of
  // dependents are already on their way out.
  if (FTargetControl && ComponentIsObject(AComponent, FTargetControl)) FTargetControl = nullptr;
}

// Gives the descriptor only if it has a row component that is owned by something. The interface
// getters below use this stricter form, while captions, widths and visibility read any descriptor.
TPropDesc* TPropControl::StoredDesc() const {
  TPropDesc* p = PropDesc();
  return p && p->ItemComponent() && p->ItemComponent()->Owner() ? p : nullptr;
}

std::string TPropControl::GetCaption() {
  if (TPropDesc* p = PropDesc()) return p->Caption();
  TField* f = GetField();
  return f ? f->DisplayName() : std::string("(Field = nil)");
}

std::string TPropControl::GetParentFieldName() {
  TPropDesc* p = PropDesc();
  return p ? p->ParentFieldName() : std::string();
}

IPtr<IrPropDesc> TPropControl::GetPropDesc() {
  TPropDesc* p = StoredDesc();
  return p ? IPtr<IrPropDesc>(static_cast<IrPropDesc*>(p)) : IPtr<IrPropDesc>();
}

bool TPropControl::GetSearch() {
  TPropDesc* p = PropDesc();
  return p && p->GetSearch();
}

IPtr<IrFieldDesc> TPropControl::GetFieldDesc() {
  TPropDesc* p = StoredDesc();
  return IPtr<IrFieldDesc>(p ? static_cast<IrDisplayedFieldDesc*>(p) : nullptr);
}

bool TPropControl::HasStoredDesc() { return StoredDesc() != nullptr; }

std::int32_t TPropControl::DisplayWidth(TGridSetup* AView) {
  TField* f = GetField();
  std::int32_t fieldWidth = f ? f->DisplayWidth() : 0;
  TPropDesc* p = PropDesc();
  TFieldView* v = p ? p->GetFieldView(AView) : nullptr;
  // A view width of 0 means that none was set, as after a row with a null DISPLAYWIDTH, and the
  // dataset field's own width is used instead.
  return v && v->DisplayWidth() > 0 ? v->DisplayWidth() : fieldWidth;
}

// With a view the answer is its PropertyVisible and not its Visible. Only a field without a view
// is judged by the dataset field itself.
bool TPropControl::Visible(TGridSetup* AView) {
  TPropDesc* p = PropDesc();
  if (TFieldView* v = p ? p->GetFieldView(AView) : nullptr) return v->PropertyVisible();
  TField* f = GetField();
  return f && f->Visible();
}

bool TPropControl::FieldReadOnly(TGridSetup* AView) {
  // The table answers the record's Visible here (kept as written).
  TPropDesc* p = PropDesc();
  if (TFieldView* v = p ? p->GetFieldView(AView) : nullptr) return v->Visible();
  TField* f = GetField();
  return f && f->Visible();
}

namespace {
// A Key.Result descriptor: a lookup field over the lookup dataset of Key's link, typed like its
// Result field.
bool AddLinkLookupField(TDataSet* ds, TPropDescList* props, TPropDesc* p) {
  // An own field name such as "GOODS.NAME" splits at the first dot: GOODS is the key field of this
  // dataset and NAME the result field in the dataset its link looks up. If the key field, its
  // descriptor, the lookup dataset or the result field is missing, nothing is created and the
  // answer is false.
  const std::string& self = p->SelfFieldName();
  std::size_t dot = self.find('.');
  if (dot == std::string::npos) return false;
  std::string key = self.substr(0, dot), result = self.substr(dot + 1);
  TPropDesc* kp = props->Find(key);
  if (!ds->FindField(key) || !kp || !kp->LinkDesc()) return false;
  TDataSet* lookup = kp->LinkDesc()->LookupDataSet();
  if (!lookup) return false;
  // The result field supplies the type and size below, and a closed dataset may not have its
  // fields yet, so it is opened first and stays open.
  if (!lookup->Active()) lookup->Open();
  TField* rf = lookup->FindField(result);
  if (!rf) return false;
  const std::string& name = p->TNamedCollectionItem::GetName();
  TFieldDefs* defs = ds->FieldDefs();
  // A definition left from an earlier pass is reused, since adding the name again would make a
  // duplicate.
  int d = defs->IndexOf(name);
  TFieldDef* def = d >= 0 ? defs->Items(d) : defs->Add(name, rf->DataType(), rf->Size());
  TField* f = def->CreateField(ds);
  f->SetFieldKind(fkLookup);
  f->SetKeyFields(key);
  f->SetLookupDataSet(lookup);
  f->SetLookupKeyFields(kp->LinkDesc()->LookupKeyFields());
  f->SetLookupResultField(result);
  f->SetRequired(rf->Required());
  return true;
}
}  // namespace

// Adds dataset fields for descriptors that the dataset does not answer and returns how many were
// added. Fields that exist already are kept and at most made required. Hidden datasets get none.
int TClsListControl::CreateDescFields() {
  TDataSet* ds = GetDataSet();
  TListDesc* list = ListDesc();
  if (!ds || !list) return 0;
  IPtr<IHidenDataSet> hidden;
  if (GetIntfEx(ds, hidden) && hidden) return 0;
  // Holds the dataset's controls disabled for as long as it lives, that is until the method
  // returns, so they do not react to each single field.
  IPtr<IInterface> guard;
  BeginDisableControls(ds, true, guard);
  int added = 0;
  TPropDescList* props = list->Props();
  for (int i = 0; i < props->Count(); ++i) {
    TPropDesc* p = props->Items(i);
    const std::string& name = p->TNamedCollectionItem::GetName();
    if (TField* f = ds->FindField(name)) {
      if (p->Required()) f->SetRequired(true);
      continue;
    }
    // Without a known type no calculated field can be defined. The descriptor may still describe a
    // lookup through another field's link, and that is tried before it is skipped.
    if (p->FieldType() == ftUnknown) {
      if (AddLinkLookupField(ds, props, p)) ++added;
      continue;
    }
    TFieldDefs* defs = ds->FieldDefs();
    int d = defs->IndexOf(name);
    TFieldDef* def = d >= 0 ? defs->Items(d) : defs->Add(name, p->FieldType(), p->DataSize());
    TField* f = def->CreateField(ds);
    // A field known to the dictionary but not to the dataset becomes a calculated one. If it has a
    // default value, the descriptor supplies the displayed text.
    f->SetFieldKind(fkCalculated);
    if (!p->DefaultValue().empty()) f->OnGetText = MethodOf(p, "DefaultValueGetText");
    ++added;
  }
  return added;
}

// Without a list the ID and the name are a single space, not an empty string, and the key is 0. A
// caller that tests for an empty ID will not notice a missing list.
std::string TClsListControl::ListID() const { return ListDesc() ? ListDesc()->GetName() : std::string(" "); }
std::int32_t TClsListControl::ListKey() const { return ListDesc() ? ListDesc()->ListKey() : 0; }
std::string TClsListControl::ListName() const { return ListDesc() ? ListDesc()->Caption() : std::string(" "); }

// The first list with the key wins, and an unknown key leaves the control without a list.
void TClsListControl::SetObjectDescID(std::int32_t ID) {
  TDescList* lists = DescList()->Lists();
  for (int i = 0; i < lists->Count(); ++i)
    if (lists->Items(i)->ListKey() == ID) return SetObjectDesc(lists->Items(i));
  SetObjectDesc(nullptr);
}

void TClsListControl::SetObjectDescName(const std::string& Name) { SetObjectDesc(DescList()->FindListDesc(Name)); }

// Accepts a list, a list row or a field. A text field is read as a list name with surrounding
// spaces removed, and an integer field as a list key. Any other source, null included, takes the
// current list away.
void TClsListControl::SetObjectDescSource(TObject* Source) {
  if (auto* l = Cast<TListDesc>(Source)) return SetObjectDesc(l);
  if (auto* row = Cast<TQORDataListDesc>(Source)) return SetObjectDesc(row->ListDesc());
  if (auto* f = Cast<TField>(Source)) {
    if (Cast<TStringField>(f)) return SetObjectDescName(Trim(f->AsString()));
    if (Cast<TIntegerField>(f)) return SetObjectDescID(f->AsInteger());
  }
  SetObjectDesc(nullptr);
}

TPropControl* TClsListControl::BindPropControl(TField* Field) {
  auto* pc = Cast<TPropControl>(FindFieldControl(Field->FieldName()));
  // A dataset may have recreated its fields under the same names. A control still tied to the old
  // field object is not reused, and a new one is made for the current field.
  if (pc && pc->GetField() != Field) pc = nullptr;
  if (!pc) pc = TFieldControl::CreateFieldControl<TPropControl>(this, Field);
  TListDesc* list = ListDesc();
  // Looked up again on every call, because the list may have changed since the control was made. A
  // field the new list does not know loses its descriptor.
  pc->SetObjectDesc(list ? list->Props()->Find(Field->FieldName()) : nullptr);
  return pc;
}

void TClsListControl::BeforeDestruction() {
  TFastStringList* controls = FieldControls();
  for (int i = controls ? controls->Count() - 1 : -1; i >= 0; --i) {
    // Freeing one control can take others off the list too, so the position is checked against the
    // current count before it is read.
    if (i >= controls->Count()) continue;
    if (auto* pc = Cast<TPropControl>(controls->Objects(i))) pc->Free();  // leaves the list itself
  }
  TQORLocationControl::BeforeDestruction();
}

void TClsListControl::Notification(TComponent* AComponent, TOperation Operation) {
  TQORLocationControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FSubListField) FSubListField = nullptr;
}

// Event 8 stands for a change of list or dataset properties and leads to new field settings, event
// 9 for a new set of fields and leads to new control links. Both end by sending event 4 on.
void TClsListControl::ListEvent(std::int32_t Event, std::intptr_t Info) {
  TQORLocationControl::ListEvent(Event, Info);
  TDataSet* ds = GetDataSet();
  if (!ds) return;
  // Event 8 counts here when it carries the dataset or the current list. SetLinkID sends it with
  // the control itself, and that case belongs to TListControl. FInEvent stops the round that would
  // start if applying the settings raised the event again.
  if (Event == 8 && !FInEvent &&
      (Info == reinterpret_cast<std::intptr_t>(ds) || (ListDesc() && Info == reinterpret_cast<std::intptr_t>(ListDesc())))) {
    FInEvent = true;
    struct TReset {
      bool& Flag;
      ~TReset() { Flag = false; }
    } reset{FInEvent};
    if (ds->Active() && ListDesc()) {
      IPtr<IInterface> guard;
      BeginDisableControls(ds, true, guard);
      ApplyFieldSettings();
    }
    ListEvent(4, 0);
  } else if (Event == 9) {
    LinkPropControls();
    ListEvent(4, 0);
  }
}

void TClsListControl::LinkPropControls() {
  TDataSet* ds = GetDataSet();
  for (int i = 0; i < ds->FieldCount(); ++i) {
    TField* f = ds->Fields()->Fields(i);
    if (f->FieldName().empty()) continue;
    TPropControl* pc = BindPropControl(f);
    TPropDesc* p = pc->PropDesc();
    if (!p) continue;
    // The first field of this name becomes the one that tells which list a record belongs to.
    // ReevaluateList reads it, and SetDefaults fills it.
    if (!FSubListField && SameText(f->FieldName(), "-LISTID-")) {
      FSubListField = f;
      FreeNotifyObjectComponent(this, f);
    }
    const std::string& self = p->SelfFieldName();
    // An own name with a dot marks a looked-up value that feeds its parent field. The parent's
    // control becomes a dependent of this one, so a change here is copied into the parent field.
    if (self.find('.') != std::string::npos && !p->ParentFieldName().empty()) {
      // The parent's value comes from this field.
      TField* pf = ds->FindField(p->ParentFieldName());
      if (pf && pf != f) {
        TPropControl* parent = BindPropControl(pf);
        if (!pc->SourceControl()) pc->SetSourceControl(parent);
        parent->SetTargetControl(pc);
      }
    } else if (!self.empty() && !pc->TargetControl()) {
      // A change of the own field is copied into this one.
      TField* sf = ds->FindField(self);
      if (sf && sf != f) pc->SetTargetControl(BindPropControl(sf));
    }
  }
}

// The caller makes sure that dataset and list exist. The first loop goes by descriptors and may
// move dataset fields. The second goes by field position and so has to wait until the order is
// settled.
void TClsListControl::ApplyFieldSettings() {
  TDataSet* ds = GetDataSet();
  TListDesc* list = ListDesc();
  TPropDescList* props = list->Props();
  // Field order: the descriptors' parameter numbers and default-view places.
  for (int i = 0; i < props->Count(); ++i) {
    TPropDesc* p = props->Items(i);
    TField* f = ds->FindField(p->GetName());
    if (!f) continue;
    if (p->ItemComponent()) f->SetTag(p->ItemComponent()->Tag());
    if (FAssignTitles) SetFieldIndex(f, p->DefaultView()->GetIndex());
  }
  // Field settings.
  for (int i = 0; i < ds->FieldCount(); ++i) {
    TField* f = ds->Fields()->Fields(i);
    TPropDesc* p = BindPropControl(f)->PropDesc();
    if (p) {
      // The comparison with a space leaves out empty formats and a lone space. Field classes
      // without a DisplayFormat property get the text as DisplayValues, and EditMask stands in for
      // EditFormat in the same way.
      if (p->DisplayFormat() > " ") SetPropValue(f, IsPublishedProp(f, "DisplayFormat") ? "DisplayFormat" : "DisplayValues", p->DisplayFormat());
      // Fields shown as dd.mm.yyyy keep their present edit format, whatever the descriptor says.
      if (p->EditFormat() > " " && p->DisplayFormat() != "dd.mm.yyyy")
        SetPropValue(f, IsPublishedProp(f, "EditFormat") ? "EditFormat" : "EditMask", p->EditFormat());
      if (p->Required()) f->SetRequired(true);
    }
    if (FAssignTitles) {
      // A dataset field that the list does not describe is hidden when titles are assigned.
      f->SetVisible(p && p->DefaultView()->Visible());
      if (p) {
        f->SetDisplayWidth(p->DefaultView()->DisplayWidth());
        f->SetDisplayLabel(p->DisplayLabel());
      }
    }
  }
}

// "*" fills the empty fields only, and a -LISTID- field first receives the ID of the current list.
// A list of names applies the defaults to just those fields, even where they already hold a value.
void TDBListControl::SetDefaults(const std::string& FieldNames) {
  TDataSet* ds = GetDataSet();
  TListDesc* list = ListDesc();
  if (!ds || !list) return;
  bool all = FieldNames == "*";
  if (all && GetSubListField()) SetFieldString(GetSubListField(), ListID());
  TPropDescList* props = list->Props();
  for (int i = 0; i < props->Count(); ++i) {
    TPropDesc* p = props->Items(i);
    TField* f = ds->FindField(p->GetName());
    // A calculated or lookup field holds no value of its own to default.
    if (!f || f->FieldKind() != fkData) continue;
    if (all ? f->IsNull() : CheckNameList(p->GetName(), FieldNames)) ApplyDefault(f, p);
  }
}

void TDBListControl::ApplyDefault(TField* Field, TPropDesc* PropDesc) {
  const std::string& param = PropDesc->ParamName();
  // The sources are tried in a fixed order: a field of a master dataset, a stored value, a macro,
  // the plain default, then the fixed cases by field name. Naming a parent field settles the
  // matter: if no master has it, the field stays as it is and the other sources are not tried.
  if (!PropDesc->ParentFieldName().empty()) {
    if (TField* m = FindFieldInMasters(Field->DataSet(), PropDesc->ParentFieldName(), PropDesc->ParentFieldLevel()))
      CopyFieldValue(Field, m);
  } else if (!param.empty() && param[0] == '@') {
    // The values dataset of the opened object the dataset belongs to, then the shared ones.
    IPtr<IrAppRoot> root;
    // Goes up the chain of owners and stops at the first one that answers as an application root.
    // Without one, the values dataset passed on below is null.
    for (TComponent* o = Field->DataSet() ? Field->DataSet()->Owner() : nullptr; o && !root; o = o->Owner())
      GetIntfEx(o, root);
    TDataSet* values = root ? root->GetValuesDataSet() : nullptr;
    SetFieldString(Field, GetDBValueText(values, param.substr(1, 98), PropDesc->DefaultValue()));
  } else if (!param.empty()) {
    // A default value given beside a macro is written after it and so replaces the macro's result.
    ApplyMacro(Field, param);
    if (!PropDesc->DefaultValue().empty()) SetFieldString(Field, PropDesc->DefaultValue());
  } else if (!PropDesc->DefaultValue().empty() && !Field->ReadOnly()) {
    SetFieldString(Field, PropDesc->DefaultValue());
  } else if (SameText(PropDesc->GetName(), "DATE") || SameText(PropDesc->GetName(), "ADATE")) {
    SetFieldDateTime(Field, QORDefaultDate());
  } else if (SameText(PropDesc->GetName(), "PRICEMUL") || SameText(PropDesc->GetName(), "PRICEDIV")) {
    SetFieldFloat(Field, 1.0);
  }
}

void TDBListControl::ApplyMacro(TField* Field, const std::string& Macro) {
  // Macro names are compared in upper case. The original spelling is still needed at the end,
  // where the parameter name after the colon is passed on as written. A text that matches no macro
  // changes nothing.
  std::string m = UpperCase(Macro);
  TFieldType t = Field->DataType();
  bool date = t == ftDate || t == ftDateTime, time = t == ftTime || t == ftDateTime;
  std::string key;
  if (m.rfind("COUNTER", 0) == 0) {
    // The digits after the word are the counter's number: COUNTER12 uses 12 and plain COUNTER uses
    // 0. A field that already has a value keeps it, so no number is spent on it.
    std::int32_t id = m.size() > 7 ? StrToInt(m.substr(7, 10)) : 0;
    if (SharedCounter && Field->IsNull()) SharedCounter->SetFieldValue(id, Field);
  } else if (m == "CLEAR") {
    if (!Field->IsNull() && !Field->Required()) SetFieldVariant(Field, Null());
  } else if (m == "SPACE") {
    SetFieldString(Field, "");
  } else if (m == "DATE") {
    if (date) SetFieldDateTime(Field, QORDefaultDate());
  } else if (m == "TIME") {
    if (time) SetFieldDateTime(Field, Time());
  } else if (m == "NOW") {
    // A field that holds date and time gets the current moment. Any other type gets a text key
    // built from the time.
    if (t == ftDateTime) {
      SetFieldDateTime(Field, Now());
    } else {
      TimeStampKey(0, key);
      SetFieldString(Field, key);
    }
  } else if (m == "NOW0" || m == "NOW16" || m == "NOW41") {
    // The digits after NOW select the form of the key, so NOW16 passes 16.
    TimeStampKey(StrToInt(m.substr(3)), key);
    SetFieldString(Field, key);
  } else if (m == "PARENTDATE") {
    if (!date) return;
    TDataSet* master = Field->DataSet() && Field->DataSet()->DataSource() ? Field->DataSet()->DataSource()->DataSet() : nullptr;
    TField* src = nullptr;
    if (master)
      for (const char* n : {"DATE", "ADATE", "DOCDATE"})
        if ((src = master->FindField(n))) break;
    SetFieldDateTime(Field, src && !src->IsNull() ? src->AsDateTime() : QORDefaultDate());
  } else if (!m.empty() && m[0] == ':') {
    AssignParamToField(Field, Field->DataSet(), Macro.substr(1, 98));
  }
}

// ---------------------------------------------------------------------------------------------
// List switching

namespace {

TDataSet* MasterOf(TDataSet* DataSet) {
  return DataSet && DataSet->DataSource() ? DataSet->DataSource()->DataSet() : nullptr;
}

std::string JoinChain(const std::string& A, const std::string& B) { return JoinBySemicolon(A, B); }

}  // namespace

// The handler runs at each read and may change the answer in between. Methods that need the value
// more than once therefore read it into a local first.
TQORLinkBase TDBListControl::LinkBase() {
  if (OnGetLinkBase.Assigned()) OnGetLinkBase(this);
  return FLinkBase;
}

void TDBListControl::SetLinkID(const std::string& Value) {
  std::string v = Trim(Value);
  if (v == FLinkID) return;
  FLinkID = v;
  // The event carries this control, cast to TObject. TListControl::ListEvent compares against the
  // same cast, and another base's pointer could hold a different address and fail to match.
  ListEvent(8, reinterpret_cast<std::intptr_t>(static_cast<TObject*>(this)));
}

void TDBListControl::SetLinkIDTail(const std::string& Value) {
  std::string v = Trim(Value);
  if (v == FLinkIDTail) return;
  FLinkIDTail = v;
  ListEvent(8, reinterpret_cast<std::intptr_t>(static_cast<TObject*>(this)));
}

// With lbLink the master is the list of the master dataset's control. With lbLinkID the current
// record names it, in the field that the link calls its list ID field. Other link bases have no
// master list.
TListDesc* TDBListControl::FindMasterList() {
  TDataSet* ds = GetDataSet();
  TListDesc* found = nullptr;
  const TQORLinkBase base = LinkBase();
  if (base == lbLink) {
    TListControl* mc = ListControlOf(MasterOf(ds));
    found = mc ? mc->ListDesc() : nullptr;
  } else if (base == lbLinkID && ds && ds->Active() && !ds->IsEmpty() && ListDesc()) {
    TLinkedPropDesc* p = ListDesc()->FindLinkedProp(FLinkID);
    TField* f = p ? ds->FindField(p->LinkDesc()->ListIDFieldName()) : nullptr;
    if (f) {
      std::string name = f->AsString();
      // The last list found is kept, so moving through records of the same list needs no search in
      // the dictionary.
      found = FMasterList && FMasterList->GetName() == name ? FMasterList : DescList()->FindListDesc(name);
    }
  }
  FMasterList = found;
  return found;
}

TPropDesc* TDBListControl::FindLink(const std::string& Tail) {
  TDataSet* ds = GetDataSet();
  // A dataset with this link ID and no master finds its link by value: it is the ROOTID field of
  // the first list that links to the list named in the record's ROOTLISTID. If none matches, the
  // usual way through the master list follows.
  if (FLinkID == "Источник" && ds && !MasterOf(ds) && ds->Active() && !ds->IsEmpty() && ListDesc()) {
    auto* self = Cast<TListControl>(this);
    std::string v = self ? self->FieldByName("ROOTLISTID")->AsString() : std::string();
    TDescList* lists = DescList()->Lists();
    for (int i = 0; i < lists->Count(); ++i) {
      TPropDesc* root = lists->Items(i)->Props()->Find("ROOTID");
      if (root && root->LinkDesc()->ListID() == v) return root;
    }
  }
  TListDesc* master = FindMasterList();
  return master ? Cast<TPropDesc>(master->Links()->FindLinkSource(JoinChain(FLinkID, Tail), 0)) : nullptr;
}

// The link is looked for with the tail first. If that fails, the tail is given up for good and the
// link ID alone is tried, so later calls do not repeat the failed search.
TPropDesc* TDBListControl::ListLink() {
  const TQORLinkBase base = LinkBase();
  if (base != lbLinkID && base != lbLink) return nullptr;
  TPropDesc* r = FindLink(FLinkIDTail);
  if (!r && !FLinkIDTail.empty()) {
    r = FindLink("");
    FLinkIDTail.clear();
  }
  return r;
}

// With lbLink a link is good only if it leads to the list the master control shows now. For other
// link bases any link found will do.
bool TDBListControl::Acceptable(TPropDesc* R) {
  if (!R) return false;
  if (LinkBase() != lbLink) return true;
  TListControl* mc = ListControlOf(MasterOf(GetDataSet()));
  return mc && R->LinkDesc()->ListDesc() == mc->ListDesc();
}

// Works out which list the current record calls for and switches to it, returning true only if the
// list really changed. The -LISTID- field decides when it holds a value, otherwise the link from
// the master list does.
bool TDBListControl::ReevaluateList() {
  TDataSet* ds = GetDataSet();
  TListDesc* taken = ListDesc();
  std::string tail;
  TField* sub = GetSubListField();
  std::string v = sub ? sub->AsString() : std::string();
  if (!v.empty()) {
    if (v == ListID()) return false;
    TListDesc* named = DescList()->FindListDesc(v);
    if (!named) {
      // A record that names an unknown list leaves the control without one, not with the list of
      // the record before.
      taken = nullptr;
    } else if (FLinkID.empty()) {
      taken = named;
    } else {
      // The named list is searched for the control's link ID, then for an empty one. If neither
      // link is acceptable, the present list stays.
      TPropDesc* r = Cast<TPropDesc>(named->FindLinkedProp(FLinkID));
      if (!r) r = Cast<TPropDesc>(named->FindLinkedProp(""));
      if (Acceptable(r)) {
        taken = named;
        TLinkedPropDesc* next = r->LinkDesc()->NextPropDesc();
        tail = next ? next->LinkDesc()->LinkID() : std::string();
      }
    }
  } else {
    TListDesc* master = FindMasterList();
    TPropDesc* r = nullptr;
    if (master) {
      // The link is refined by the record's own values. With link ID "GOODS", a next field KIND
      // and the value "FOOD" in the record, the tail is FOOD and the second search uses both
      // parts. Empty values are left out, and the set ends a ring of next fields.
      auto* l = Cast<TPropDesc>(master->Links()->FindLinkSource(FLinkID, 0));
      std::set<TLinkedPropDesc*> seen;
      for (TLinkedPropDesc* f = l ? l->LinkDesc()->NextPropDesc() : nullptr; f && seen.insert(f).second;
           f = f->LinkDesc()->NextPropDesc()) {
        TField* df = ds ? ds->FindField(f->GetName()) : nullptr;
        if (df && !df->AsString().empty()) tail = JoinChain(tail, df->AsString());
      }
      r = Cast<TPropDesc>(master->Links()->FindLinkSource(JoinChain(FLinkID, tail), 0));
    }
    if (Acceptable(r)) taken = r->GetListDesc();
  }
  if (taken == ListDesc()) return false;
  SetObjectDesc(taken);
  // Written straight to the field, because SetLinkIDTail would send event 8 for the control and
  // start another switch from inside this one.
  FLinkIDTail = tail;
  return true;
}

void TDBListControl::ListEvent(std::int32_t Event, std::intptr_t Info) {
  TClsListControl::ListEvent(Event, Info);
  TDataSet* ds = GetDataSet();
  if (Event == 3) FEventInfo = reinterpret_cast<TObject*>(Info);
  // The list is worked out again after events 1 to 3, but not while the dataset's controls are
  // disabled, when records may be passing by in bulk. FEvaluating keeps the switch itself, which
  // raises events, from starting another round.
  if (Event >= 1 && Event <= 3 && ds && ds->Active() && !FEvaluating && !ds->ControlsDisabled()) {
    FEvaluating = true;
    struct TReset {
      bool& Flag;
      ~TReset() { Flag = false; }
    } reset{FEvaluating};
    // The location datasets pass the dataset's property change back here; called directly.
    if (ReevaluateList()) ListEvent(8, reinterpret_cast<std::intptr_t>(ds));
  }
}

void TListControl::ListEvent(std::int32_t Event, std::intptr_t Info) {
  TDBListControl::ListEvent(Event, Info);
  // Only a change of the control's own link settings is handled here, as sent by SetLinkID and
  // SetLinkIDTail.
  if (Event != 8 || Info != reinterpret_cast<std::intptr_t>(static_cast<TObject*>(this))) return;
  TPropDesc* link = ListLink();
  TListDesc* owner = link ? link->GetListDesc() : nullptr;
  if (!owner || owner->GetName().empty() || owner == ListDesc()) return;
  TDataSet* ds = GetDataSet();
  // Noted before the switch, because the new binding should be open only if the old one was.
  const bool open = (ds && ds->Active()) || ActiveList();
  SetObjectDescName(owner->GetName());
  BindDataSet(open);
}

void TDBListControl::Assign(TPersistent* Source) {
  if (auto* c = Cast<TDBListControl>(Source)) return SetAssignTitles(c->AssignTitles());
  TClsListControl::Assign(Source);
}

// The field of the field control registered under the name; a dataset whose fields have not
// been announced yet (no field-list event) answers with its own field.
TField* TListControl::FindField(const std::string& Name) {
  if (TFieldControl* fc = FindFieldControl(Name))
    if (TField* f = fc->GetField()) return f;
  TDataSet* ds = GetDataSet();
  return ds ? ds->FindField(Name) : nullptr;
}

// Finds the list that should stand in for the one asked for. A link decides if there is one.
// Otherwise the opened object may name a list for the dataset, but only while the dataset is still
// loading. Root is filled for the caller as a side result, and an empty string means no
// replacement.
std::string TListControl::ReplacementName(IPtr<IrAppRoot>& Root) {
  TDataSet* ds = GetDataSet();
  if (RootEnv && RootEnv->App && ds) Root = RootEnv->App->GetRootFor(ds);
  IPtr<IrAppRoot>& root = Root;
  std::string n;
  if (TPropDesc* link = ListLink()) {
    if (TListDesc* owner = link->GetListDesc()) n = owner->GetName();
  } else if (root && ds && ds->ComponentState().Contains(csLoading) && ds->Tag() >= 0 && !ds->Name().empty()) {
    const std::string& d = ds->Name();
    std::string t = d;
    // With the suffix "Q" a dataset GoodsQ is also tried as Goods. A name that consists of the
    // suffix alone is not shortened, since nothing would be left.
    if (d.size() > FNameSuffix.size() && d.ends_with(FNameSuffix)) t = d.substr(0, d.size() - FNameSuffix.size());
    std::string master = root->GetMasterInfo(3);
    if (SameText(d, master) || SameText(t, master)) {
      n = root->GetMasterInfo(2);
    } else if (TStrings* lists = root->GetMasterLists()) {
      n = lists->Values(d);
      if (n.empty()) n = lists->Values(t);
    }
  }
  return n;
}

// Without a replacement the list asked for is opened. With one, the replacement is opened if the
// object's master list is active. If not, the dataset is closed and the answer is false.
bool TListControl::OpenList(const std::string& Name) {
  TDataSet* ds = GetDataSet();
  IPtr<IrAppRoot> root;
  std::string n = ReplacementName(root);
  if (n.empty() || !root) return TDBListControl::OpenList(Name);
  if (root->GetMasterListActive()) return TDBListControl::OpenList(n);
  if (ds) ds->Close();
  return false;
}

TField* TListControl::FieldByName(const std::string& Name) {
  if (TField* f = FindField(Name)) return f;
  throw Exception("Поле/свойство '" + Name + "' не найдено");
}

// Returns the current list and, if there is none, tries to find and bind one. Calling it can
// therefore change the control's state. Without an application root nothing is tried, because the
// name would have no context.
TListDesc* TListControl::ListDescObject() {
  if (TListDesc* l = ListDesc()) return l;
  IPtr<IrAppRoot> root;
  std::string n = ReplacementName(root);
  if (n.empty()) n = ListID();
  if (root && !n.empty()) {
    SetObjectDescName(n);
    RefreshBinding();
  }
  return ListDesc();
}

IPtr<IrListDesc> TListControl::GetListDesc() {
  TListDesc* l = ListDescObject();
  return IPtr<IrListDesc>(l ? static_cast<IrListDesc*>(l) : nullptr);
}

bool TListControl::HasListDesc() {
  TListDesc* l = ListDescObject();
  return l && l->ItemComponent();
}

void TListControl::SetDefaults(const std::string& FieldNames) {
  // Called for its effect: it may bind a list, and the base method returns without doing anything
  // when there is none.
  ListDescObject();
  TDBListControl::SetDefaults(FieldNames);
}

// The free notification belongs with the stored pointer: Notification clears it when the component
// is removed.
void TListControl::SetLinkedComponent(TComponent* Component) {
  FLinkedComponent = Component;
  if (Component) FreeNotifyObjectComponent(this, Component);
}

void TListControl::Notification(TComponent* AComponent, TOperation Operation) {
  TDBListControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FLinkedComponent) FLinkedComponent = nullptr;
}

void TListControl::FieldChanged(TField* Field) {
  SetLinkedComponent(Field);
  if (TListDesc* l = ListDescObject()) l->MarkField(Field);
}

void TListControl::CalcFields() {
  TDataSet* ds = GetDataSet();
  // While the dataset computes its internal fields, and for one-way datasets, nothing is written.
  // Otherwise each calculated field that has a descriptor is given the descriptor's default value.
  if (!ds || ds->State() == dsInternalCalc || ds->IsUniDirectional()) return;
  for (int i = 0; i < ds->FieldCount(); ++i) {
    TField* f = ds->Fields()->Fields(i);
    if (f->FieldKind() != fkCalculated) continue;
    if (TPropDesc* p = GetControlPropDesc(f)) SetFieldString(f, p->DefaultValue());
  }
}

void TListControl::ClearLookupCache() {
  TListDesc* l = ListDescObject();
  if (l && l->ItemComponent() && l->LookupList()) l->LookupList()->Clear();
}

std::string TListControl::ApplyCurrentSearch() {
  TListDesc* l = ListDescObject();
  if (!l) return {};
  TQORSearchObjects* s = l->SearchObjects();
  // Without a predefined search or a fixed filter there is nothing to apply. The early returns
  // also leave FFilterText as it was, so it changes only together with a filter.
  if (s->HasPredefined() <= 0 && !s->FixFilter()) return {};
  TQORSearchObject* cur = s->GetCurrent();
  if (!cur) return {};
  FFilterText = cur->Caption();
  return cur->Filter();
}

// The primary fields of the list come first. Without them the longest lookup key text among the
// list's links is used, so "ID;KIND" beats "ID" and the first of equal length stays.
std::string TListControl::GetKeyFieldNames(const std::string& Name) {
  if (TListDesc* l = ListDescObject()) {
    if (!l->PrimaryFields().empty()) return l->PrimaryFields();
    std::string best;
    for (int i = 0; i < l->Links()->Count(); ++i)
      if (l->Links()->Items(i)->LookupKeyFields().size() > best.size()) best = l->Links()->Items(i)->LookupKeyFields();
    if (!best.empty()) return best;
  }
  TDataSet* ds = GetDataSet();
  // When the open dataset lacks the named field, its first field serves as the key. A closed
  // dataset cannot be checked, so the name is returned as given.
  if (ds && ds->Active() && !ds->FindField(Name) && ds->FieldCount() > 0) return ds->Fields()->Fields(0)->FieldName();
  return Name;
}

}  // namespace qor

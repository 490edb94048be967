/*
 * Drives a grid frame: binds it to a data source after loading, turns a dropped tree node into a
 * record, passes clipboard and key commands to the grid, and fits the context menu to the cell
 * under the mouse. DBGridPopupMenuPopup hands the point to PrepareMenuAt, which stores the column
 * in FMenuColumn; the rounding handler reads it later, so the menu has to be prepared first. The
 * title captions and the menu of hidden columns share one convention of the list's descriptors: an
 * entry whose name begins with "-" is a title standing after the columns it covers.
 * InitQorGridFrUnit makes the class, its handlers and its form text known by name.
 */
#include "shell/qorgridfr.h"

#include <vector>

#include "controls/qordbgrids.h"
#include "controls/qordbnodeobject.h"
#include "controls/qordbtreeview.h"
#include "controls/qorgroupbox.h"
#include "controls/qorrefs.h"
#include "core/qorcls.h"
#include "core/qorsys.h"
#include "data/qordb.h"
#include "data/qordblists.h"
#include "data/qordsroutines.h"
#include "data/qorlistdesc.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/registry.h"
#include "platform/db/db.h"
#include "platform/rtl/ustrings.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/menus.h"
#include "platform/widgets/shortcuts.h"
#include "script/qorlib99.h"
#include "shell/formtexts.h"

namespace qor {

namespace {

// Null when there is no environment, application or last root, or when that root is not backed by
// a component; the lookups below start from this result.
TComponent* LastRootComponent() {
  if (!RootEnv || !RootEnv->App) return nullptr;
  IPtr<IrAppRoot> root = RootEnv->App->GetLastRoot();
  IPtr<IInterfaceComponentReference> ref;
  return root && QueryIntf(root.get(), ref) ? ref->GetComponent() : nullptr;
}

// Every window opens objects of its own: a module of that name in the running root (or a root it
// runs in) comes before a namesake another window made first, which the screen's lookup finds.
// Form texts ("TreeDM.ObjDS") and frames ("ObjDM.ObjDS") find their module through it.
TComponent* FindRunningRootMember(const std::string& Name) {
  // The walk goes from the last root up through its owners, so the innermost root that has a
  // member of that name wins. Owners that are not a TQORRoot are stepped over.
  for (TComponent* c = LastRootComponent(); c; c = c->Owner())
    if (auto* root = Cast<TQORRoot>(c))
      if (TComponent* m = root->FindMember(Name)) return m;
  return nullptr;
}

}  // namespace

TComponent* FindFromLastRoot(const std::string& Path) { return FindComponentByPath(LastRootComponent(), Path); }

void FillParamsFromMasterFields(TDataSet* List) {
  TParams* params = List ? List->GetParams() : nullptr;
  TDataSet* master = List && List->DataSource() ? List->DataSource()->DataSet() : nullptr;
  // A closed master has no current record to copy from, so the parameters keep the values they
  // had.
  if (!params || !master || !master->Active()) return;
  // Matching is by name alone: a parameter without a namesake field in the master is left as it
  // is.
  for (int i = 0; i < params->Count(); ++i)
    if (TField* f = master->FindField(params->Items(i)->Name())) AssignFieldValueToParam(params->Items(i), f);
}

// One zero is added per factor of ten. Tag 100 passes the loop with n = 100 and n = 10 and gives
// "0.00"; a Tag of 1, 0 or below gives "0" with no decimal point.
std::string RoundingFormat(int Tag) {
  if (Tag <= 1) return "0";
  std::string f = "0.";
  for (int n = Tag; n >= 10; n /= 10) f += '0';
  return f;
}

std::string MenuLineCaption(const std::string& Caption) {
  std::string out;
  for (char c : Caption) {
    // A CR LF pair becomes one blank, not two, because the line feed is dropped: "Net\r\nweight"
    // gives "Net weight".
    if (c == '\r') out += ' ';
    else if (c != '\n') out += c;
  }
  return out;
}

// A list named "Clients" with the id "12" reads "Перейти на Clients(12)"; when both are the same
// text it is written once.
std::string GoToListCaption(const std::string& ListName, const std::string& ListID) {
  if (ListID == ListName) return "Перейти на " + ListID;
  return "Перейти на " + ListName + "(" + ListID + ")";
}

namespace {

// Null for a missing dataset and for one that offers no IListDesc, so callers have to test the
// result before walking the descriptors.
TPropDescList* PropsOf(TDataSet* DataSet) {
  IPtr<IListDesc> list;
  if (!DataSet || !GetIntfEx(DataSet, list)) return nullptr;
  return list->GetProps();
}

bool IsGroupMarker(const std::string& Name) { return !Name.empty() && Name[0] == '-'; }

// The object identifier of the client window above the frame, or empty.
std::string ClientObjectIdent(TComponent* Frame) {
  IPtr<IXQORClientForm> client;
  if (!FindIntfInOwners(Frame, client)) return {};
  return client->GetObjectIdent();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
TQORDBGridOptions TGridFrame::Options() const { return DBGrid ? DBGrid->Options() : TQORDBGridOptions{}; }

// Without a grid the value is dropped, not kept for later; Options() then answers an empty set.
void TGridFrame::SetOptions(TQORDBGridOptions Value) {
  if (DBGrid) DBGrid->SetOptions(Value);
}

bool TGridFrame::ReadOnly() const { return DBGrid && DBGrid->GetReadOnly(); }

void TGridFrame::SetReadOnly(bool Value) {
  if (DBGrid) DBGrid->SetReadOnly(Value);
}

// Both halves have to move together: setting the source on DBGrid alone would leave the group box
// on the former dataset.
void TGridFrame::SetDataSource(TDataSource* Value) {
  TDBGroupBoxFrame::SetDataSource(Value);
  if (DBGrid) DBGrid->SetDataSource(Value);
}

// The test runs after the inherited Loaded, so a source already set on the grid is kept. If the
// path leads to nothing, or to something other than a data source, the frame stays unbound.
void TGridFrame::Loaded() {
  TDBGroupBoxFrame::Loaded();
  if (DBGrid && !DBGrid->DataSource())
    if (auto* source = Cast<TDataSource>(FindFromLastRoot(ObjDataSourcePath))) SetDataSource(source);
}

void TGridFrame::Notification(TComponent* AComponent, TOperation Operation) {
  TDBGroupBoxFrame::Notification(AComponent, Operation);
  // The grid can be freed before the frame; clearing the pointer here is what makes the null tests
  // in the handlers meaningful.
  if (Operation == opRemove && AComponent == DBGrid) DBGrid = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Dropping a tree node: the node's identifier becomes a new record's DropFieldName.

TTreeNode* TGridFrame::DropCandidate(TObject* Sender, TObject* Source) {
  // An empty DropFieldName turns dropping off altogether. With a proper tree as source the result
  // can still be null, when no node is selected.
  if (DropFieldName.empty() || !Cast<TQORDBGrid>(Sender)) return nullptr;
  auto* tree = Cast<TDBTreeView>(Source);
  return tree ? tree->Selected() : nullptr;
}

void TGridFrame::DBGridDragOver(TObject* Sender, TObject* Source, int, int, TDragState, bool& Accept) {
  Accept = false;
  if (DropFieldName.empty() || !Cast<TQORDBGrid>(Sender) || !Cast<TDBTreeView>(Source)) return;
  // Stored while the drag is still moving, so DropNode() already answers the node under way before
  // anything is dropped.
  FDropNode = DropCandidate(Sender, Source);
  Accept = FDropNode != nullptr;
}

void TGridFrame::DBGridDragDrop(TObject* Sender, TObject* Source, int, int) {
  // The candidate is worked out again instead of taken from FDropNode, so the drop depends on the
  // tree's selection at this moment and passes the same checks as the drag.
  TTreeNode* node = DropCandidate(Sender, Source);
  if (!node) return;
  FDropNode = node;
  TDataSet* ds = Cast<TQORDBGrid>(Sender)->DataSource() ? Cast<TQORDBGrid>(Sender)->DataSource()->DataSet() : nullptr;
  if (!ds) return;
  // Read once before the dataset changes, since the same value fills the new record and finds it
  // again after the reopening.
  const Variant id = NodeID(node);
  ds->Append();
  ds->FieldByName(DropFieldName)->SetValue(id);
  ds->Post();
  // Closing and opening fetches the rows anew, which loses the cursor position; Locate then brings
  // the cursor back to a record with the dropped identifier.
  ds->Close();
  ds->Open();
  ds->Locate(DropFieldName, id, {});
}

// The item named after F9 does what the key does.
void TGridFrame::RefreshGridMIClick(TObject*) {
  if (DBGrid) DBGrid->Reread(false);
}

// ---------------------------------------------------------------------------------------------
// Clipboard: the number mode is "." and the selected-rows restriction is off.

void TGridFrame::CopyCellMIClick(TObject*) {
  // The copy handlers differ in the first two flags only: neither for the cell, the first for
  // CopyGridMI, both for CopyTGridMI.
  if (DBGrid) DBGrid->CopyToClipboard(false, false, false, '.');
}
void TGridFrame::CopyGridMIClick(TObject*) {
  if (DBGrid) DBGrid->CopyToClipboard(true, false, false, '.');
}
void TGridFrame::CopyTGridMIClick(TObject*) {
  if (DBGrid) DBGrid->CopyToClipboard(true, true, false, '.');
}
void TGridFrame::PasteMIClick(TObject*) {
  if (DBGrid) DBGrid->PasteFromClipboard({});
}
// Alt+Ctrl: into every row.
void TGridFrame::PasteAllMIClick(TObject*) {
  if (DBGrid) DBGrid->PasteFromClipboard({ssAlt, ssCtrl});
}

// The key to press is the item's Tag, sent together with Ctrl. An item can therefore share this
// handler and choose its action by its Tag alone.
void TGridFrame::MIMSAllClick(TObject* Sender) {
  auto* item = Cast<TMenuItem>(Sender);
  if (DBGrid && item) DBGrid->PressKey(std::uint16_t(item->Tag()), {ssCtrl});
}

// Without a main-form interface (the program installs none) the go-to entries do nothing; the
// settings panel is asked for, and its operations belong to the panel's own unit.
void TGridFrame::GoSetupClick(TObject*) {
  if (!RootEnv || !RootEnv->MainF) return;
  RootEnv->MainF->RequireSetupPanel();
}

void TGridFrame::GoScriptClick(TObject*) {
  if (!RootEnv || !RootEnv->MainF) return;
  RootEnv->MainF->RequireSetupPanel();
}

// ---------------------------------------------------------------------------------------------
void TGridFrame::OkruglDataMI1Click(TObject* Sender) {
  auto* item = Cast<TMenuItem>(Sender);
  // FMenuColumn dates from the last PrepareMenuAt that hit a data column; the columns may have
  // changed since, so its range is tested again before use.
  if (!item || !DBGrid || FMenuColumn < 0 || FMenuColumn >= DBGrid->Columns()->Count()) return;
  TField* field = DBGrid->Columns()->Items(FMenuColumn)->Field();
  auto* numeric = Cast<TNumericField>(field);
  if (!numeric) return;
  const std::string format = RoundingFormat(int(item->Tag()));
  // The comma in the mask asks for thousands separators. For Tag 100 the display mask is ",0.00",
  // while the edit format below stays "0.00" so that the text being edited carries no separators.
  numeric->SetDisplayFormat("," + format);
  // The list's descriptor gets the same formats as the live field, so that the two agree. A
  // dataset without descriptors still has its field changed.
  if (TPropDescList* props = PropsOf(field->DataSet()))
    for (int i = 0; i < props->Count(); ++i)
      if (TPropDesc* p = props->Items(i); p->GetName() == field->FieldName()) {
        p->SetEditFormat(format);
        p->SetDisplayFormat("," + format);
        break;
      }
  DBGrid->Invalidate();
}

// ---------------------------------------------------------------------------------------------
void TGridFrame::DBGridPopupMenuPopup(TObject*) {
  if (!DBGrid) return;
  // The mouse position comes in screen coordinates, while the cell lookup in PrepareMenuAt expects
  // the grid's own.
  const TPoint p = DBGrid->ScreenToClient(Mouse->CursorPos());
  PrepareMenuAt(p.X, p.Y);
}

void TGridFrame::PrepareMenuAt(int X, int Y) {
  if (!DBGrid) return;
  // 1. The go-to entries, for the built-in administrator over a dataset.
  TDataSet* ds = DBGrid->DataSource() ? DBGrid->DataSource()->DataSet() : nullptr;
  if (IsBuiltInUser && ds) {
    GoSetup->SetVisible(true);
    // The list as users know it: its caption from the dictionary, not its identifier again.
    std::string listName = GetDataSetListName(ds);
    IPtr<IListDesc> desc;
    // The name from GetDataSetListName stands unless the dictionary has a caption that is not
    // empty.
    if (GetIntfEx(ds, desc) && desc && desc->GetListDesc() && !desc->GetListDesc()->Caption().empty())
      listName = desc->GetListDesc()->Caption();
    GoSetup->SetCaption(GoToListCaption(listName, GetDataSetListID(ds)));
    const std::string ident = ClientObjectIdent(this);
    // The settings entry needs a dataset only; the script entry also needs a client window above
    // the frame that answers an identifier.
    GoScript->SetVisible(!ident.empty());
    if (!ident.empty()) GoScript->SetCaption("Перейти на " + ident);
  } else {
    GoSetup->SetVisible(false);
    GoScript->SetVisible(false);
  }
  // 2. The cell under the point.
  int col = -1, row = -1;
  DBGrid->MouseToCell(X, Y, col, row);
  // Grid column 0 lies before the data columns, so the index shifts by one: grid column 3 is
  // Columns item 2, and both column 0 and a miss give -1.
  const int column = col < 0 ? -1 : col - 1;
  FMenuRow = row;
  // 3. Rounding and hiding apply to a data column.
  OkruglDataMI->SetVisible(false);
  if (DBGrid->ColCount() > 1 && column >= 0 && column < DBGrid->Columns()->Count()) {
    TQORDBVector* v = DBGrid->Columns()->Items(column);
    TField* field = v->Field();
    OkruglDataMI->SetVisible(field && field->DataType() == ftFloat);
    // Hands the column over to OkruglDataMI1Click, which runs after the menu has closed and no
    // longer knows the point.
    FMenuColumn = column;
    std::string caption = v->Title() ? v->Title()->Caption() : v->FieldName();
    caption = GroupCaption(column, row, caption);
    // Titles may hold line breaks, which a menu item has to show as one line.
    HideGridColumnMI->SetCaption("Скрыть \"" + MenuLineCaption(caption) + "\"");
    HideGridColumnMI->SetEnabled(true);
  } else {
    HideGridColumnMI->SetCaption("Скрыть");
    HideGridColumnMI->SetEnabled(false);
  }
  // 5. The settings entries.
  SaveSetupMI->SetCaption(IsBuiltInUser ? "Редактировать настройки" : "Сохранить настройки");
  RestoreDefaultSetupMI->SetVisible(!IsBuiltInUser);
}

// 4. The titles over a column: the dictionary's "-" markers after the column's descriptor stand
// over it, one level per marker run.
std::string TGridFrame::GroupCaption(int Column, int ClickedRow, const std::string& ColumnCaption) {
  const int fixed = DBGrid->FixedRecordCount();
  // With a single title row there are no group titles to add.
  if (fixed <= 1) return ColumnCaption;
  TField* field = DBGrid->Columns()->Items(Column)->Field();
  TPropDescList* props = PropsOf(DBGrid->DataSource() ? DBGrid->DataSource()->DataSet() : nullptr);
  if (!field || !props) return ColumnCaption;
  int at = -1;
  for (int i = 0; i < props->Count(); ++i)
    if (SameText(props->Items(i)->GetName(), field->FieldName())) {
      at = i;
      break;
    }
  if (at < 0) return ColumnCaption;
  std::string fallback = ColumnCaption;
  std::string caption = ColumnCaption;
  // Rows count from the top. With 3 title rows, row 2 gives 1, row 1 gives 2 and row 0 gives 3; a
  // data row gives 0 or less and so collects the same titles as the bottom title row.
  const int above = fixed - ClickedRow;  // 1: the bottom title row
  // A click above the bottom title row is about the group, so the column's own caption is left
  // out.
  if (above > 1) caption.clear();
  // rows: the title rows up to the highest title met; a title takes one more row per line break.
  int level = 1, highest = 1, rows = 1;
  bool inGroup = false;
  // Take 3 title rows and a column "Sum" followed by one-line titles "Sales" and "Year". The
  // bottom row gives "Year / Sales / Sum", the middle row "Year / Sales", the top row "Year",
  // because "Sales" reaches only row 2 from below.
  for (int i = at + 1; i < props->Count() && rows < fixed; ++i) {
    TPropDesc* p = props->Items(i);
    const std::string name = p->GetName();
    if (!IsGroupMarker(name)) {
      // The first field after a run of markers closes one level, however long the run was; further
      // fields change nothing until the next marker.
      if (inGroup) {
        --level;
        inGroup = false;
      }
      continue;
    }
    inGroup = true;
    ++level;
    // A marker that does not rise above the highest level met belongs to a neighbouring group.
    // After "-A", a field, "-B" and "-T", the levels are 2, 2 and 3: "-B" is passed over and "-T"
    // still counts as a title of the column.
    if (level <= highest) continue;
    highest = level;
    const std::string marker = p->GetCaption();
    rows += CaptionLineCount(marker);
    if (!IsGroupMarker(marker)) fallback = marker;
    if (above <= rows) caption = caption.empty() ? marker : marker + " / " + caption;
  }
  // The caption is empty when the clicked row lies above the titles found; the last title met
  // whose text is not itself a marker then stands in, or else the column's caption.
  return caption.empty() ? fallback : caption;
}

// ---------------------------------------------------------------------------------------------
// The hidden columns, grouped under the dictionary's title markers.

namespace {

// Owner frees the item in the end. The Tag is the descriptor's index for a column, and -1 for a
// group or the placeholder.
TMenuItem* NewItem(TComponent* Owner, const std::string& Caption, std::intptr_t Tag) {
  auto* item = New<TMenuItem>(Owner);
  item->SetCaption(Caption);
  item->SetTag(Tag);
  return item;
}

// The sub-menu of Parent with that caption, made (at First) when missing.
TMenuItem* SubMenu(TComponent* Owner, TMenuItem* Parent, int First, const std::string& Caption) {
  // The Count test keeps a plain column item of the same caption from being taken for a group. A
  // new group is empty only until the caller inserts into it, so the next search finds it.
  for (int i = 0; i < Parent->Count(); ++i)
    if (Parent->Items(i)->Caption() == Caption && Parent->Items(i)->Count() > 0) return Parent->Items(i);
  TMenuItem* sub = NewItem(Owner, Caption, -1);
  Parent->Insert(First, sub);
  return sub;
}

// Every sub-menu of more than one item gets "Показать все" and a separator first.
void AddShowAll(TComponent* Owner, TMenuItem* Menu) {
  // The inner menus are done first, so the items added below are not walked themselves.
  for (int i = 0; i < Menu->Count(); ++i)
    if (Menu->Items(i)->Count() > 0) AddShowAll(Owner, Menu->Items(i));
  if (Menu->Count() <= 1) return;
  // Carries the Tag of the menu it stands in, which is -1 for the groups and for the top menu.
  TMenuItem* all = NewItem(Owner, "Показать все", Menu->Tag());
  all->SetDefault(true);
  Menu->Insert(0, all);
  Menu->Insert(1, NewItem(Owner, "-", 0));
}

}  // namespace

void TGridFrame::ShowGridColumnsMIClick(TObject*) {
  TMenuItem* menu = ShowGridColumnsMI;
  if (!menu || !DBGrid) return;
  menu->SetTag(-1);
  // The placeholder goes in before the old items leave, so the menu is at no moment empty and
  // position 1 stays valid for the inserts that follow.
  TMenuItem* placeholder = NewItem(this, "", -1);
  menu->Insert(0, placeholder);
  while (menu->Count() > 1) {
    TMenuItem* old = menu->Items(1);
    // Taken out of the menu before it is freed, so Count falls and the loop ends with the
    // placeholder alone.
    menu->Remove(old);
    old->Free();
  }
  bool added = false;
  TDataSet* ds = DBGrid->DataSource() ? DBGrid->DataSource()->DataSet() : nullptr;
  // With "*" as the visible fields, or without descriptors, no columns are listed and the menu
  // ends as the single "Отменить" item.
  TPropDescList* props = DBGrid->VisibleFields() != "*" ? PropsOf(ds) : nullptr;
  if (props) {
    // The title levels shown: the longest run of markers (a title's continuation rows are no
    // levels of their own).
    std::size_t depth = 0;
    // With one title row depth stays 0, the markers are skipped and the hidden columns form a flat
    // list.
    if (DBGrid->FixedRecordCount() > 1)
      for (std::size_t i = 0, run = 0; i < std::size_t(props->Count()); ++i) {
        // For the names a, -G, b, -H, -T the run goes 0, 1, 0, 1, 2, so depth becomes 2.
        run = IsGroupMarker(props->Items(int(i))->GetName()) ? run + 1 : 0;
        depth = std::max(depth, run);
      }
    std::vector<TPropDesc*> stack;  // outermost first
    bool lastWasField = false;
    // Walking backwards meets the titles before the columns they cover, and inserting at the front
    // restores the dictionary's order. For a, -G, b, -H, -T the stack is T, H when b comes and T,
    // G when a comes: the menu shows T holding G with a, then H with b.
    for (int i = props->Count() - 1; i >= 0; --i) {
      TPropDesc* p = props->Items(i);
      const std::string name = p->GetName();
      if (IsGroupMarker(name)) {
        if (depth == 0) continue;
        // After fields a marker opens a sibling group: below a full stack it takes the deepest
        // place (shifting the stack up would put it under its sibling); under consecutive markers
        // the outermost gives way.
        if (lastWasField && stack.size() < depth) stack.clear();
        // Depth is at least 1 here, so a full stack is never empty. If two markers follow a field
        // at depth 2, the first replaces the inner title and the second pushes out the outer one,
        // so the new run takes both levels.
        if (stack.size() >= depth) {
          if (lastWasField) stack.pop_back();
          else stack.erase(stack.begin());
        }
        stack.push_back(p);
        lastWasField = false;
        continue;
      }
      // Set before the tests below, since a column that is not listed still ends a run of markers.
      lastWasField = true;
      TField* field = ds->FindField(name);
      // Left out are descriptors without a field in the dataset, columns the grid already shows,
      // fields marked invisible, and descriptors that report Changed.
      if (!field || DBGrid->Columns()->ShowsField(field) || !p->GetField() || !p->GetField()->Visible() || p->Changed()) continue;
      // Items go first in their group; on the menu itself after the placeholder.
      TMenuItem* parent = menu;
      for (TPropDesc* marker : stack) {
        const std::string caption = marker->GetCaption();
        // A marker whose caption begins with "-" as well gets no sub-menu; the column goes into
        // the group reached so far.
        if (IsGroupMarker(caption)) continue;
        parent = SubMenu(this, parent, parent == menu ? 1 : 0, MenuLineCaption(caption));
      }
      // The Tag is the descriptor's own index, which identifies the column without comparing
      // captions.
      TMenuItem* item = NewItem(this, MenuLineCaption(p->GetCaption()), p->Index());
      parent->Insert(parent == menu ? 1 : 0, item);
      added = true;
    }
  }
  if (added) {
    // Has to go before AddShowAll, which would otherwise count the placeholder as one more item.
    menu->Remove(placeholder);
    placeholder->Free();
    AddShowAll(this, menu);
  } else {
    // Nothing is hidden, so the blank placeholder becomes a visible entry.
    placeholder->SetCaption("Отменить");
    placeholder->SetDefault(true);
  }
}

// ---------------------------------------------------------------------------------------------
void InitQorGridFrUnit() {
  // Later calls return at once, so the lookup procedure and the class are registered a single
  // time.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterFindGlobalComponentProc(FindRunningRootMember, true);
  auto b = DefineClass<TGridFrame>();
  // The names tie the components in the form text to these members, so renaming one means renaming
  // it in both places.
  b.Field("DBGrid", &TGridFrame::DBGrid).Field("DBGridPopupMenu", &TGridFrame::DBGridPopupMenu);
  const std::pair<const char*, TMenuItem* TGridFrame::*> items[] = {
      {"CancelN1", &TGridFrame::CancelN1},
      {"GridCreateItemMI", &TGridFrame::GridCreateItemMI},
      {"RefreshGridMI", &TGridFrame::RefreshGridMI},
      {"CopyCellMI", &TGridFrame::CopyCellMI},
      {"CopyTGridMI", &TGridFrame::CopyTGridMI},
      {"CopyGridMI", &TGridFrame::CopyGridMI},
      {"PasteMI", &TGridFrame::PasteMI},
      {"PasteAllMI", &TGridFrame::PasteAllMI},
      {"HideGridColumnMI", &TGridFrame::HideGridColumnMI},
      {"ShowGridColumnsMI", &TGridFrame::ShowGridColumnsMI},
      {"SaveSetupMI", &TGridFrame::SaveSetupMI},
      {"RestoreDefaultSetupMI", &TGridFrame::RestoreDefaultSetupMI},
      {"SumColumnMI", &TGridFrame::SumColumnMI},
      {"OkruglDataMI", &TGridFrame::OkruglDataMI},
      {"MIMSAll", &TGridFrame::MIMSAll},
      {"MIMSClear", &TGridFrame::MIMSClear},
      {"MIMSInv", &TGridFrame::MIMSInv},
      {"GoSetup", &TGridFrame::GoSetup},
      {"GoScript", &TGridFrame::GoScript},
      {"ActionsGridMI", &TGridFrame::ActionsGridMI},
  };
  for (const auto& [name, field] : items) b.Field(name, field);
  // Handlers are bound by name too: an event in the form text finds its method through the Method
  // entries here.
  b.Prop("DropFieldName", &TGridFrame::DropFieldName, &TGridFrame::DropFieldName)
      .Prop("ActionsScript", &TGridFrame::ActionsScript, &TGridFrame::ActionsScript)
      .Prop("MemoryDataSource", &TGridFrame::MemoryDataSource, &TGridFrame::SetMemoryDataSource)
      .Prop("Options", &TGridFrame::Options, &TGridFrame::SetOptions).Default(DefaultQORDBGridOptions.Bits())
      .Prop("ReadOnly", &TGridFrame::ReadOnly, &TGridFrame::SetReadOnly).Default(0)
      .Method("DBGridDblClick", &TGridFrame::DBGridDblClick)
      .Method("DBGridDragOver", &TGridFrame::DBGridDragOver)
      .Method("DBGridDragDrop", &TGridFrame::DBGridDragDrop)
      .Method("CopyCellMIClick", &TGridFrame::CopyCellMIClick)
      .Method("CopyGridMIClick", &TGridFrame::CopyGridMIClick)
      .Method("CopyTGridMIClick", &TGridFrame::CopyTGridMIClick)
      .Method("PasteMIClick", &TGridFrame::PasteMIClick)
      .Method("PasteAllMIClick", &TGridFrame::PasteAllMIClick)
      .Method("MIMSAllClick", &TGridFrame::MIMSAllClick)
      .Method("GridCreateItemMIClick", &TGridFrame::GridCreateItemMIClick)
      .Method("RefreshGridMIClick", &TGridFrame::RefreshGridMIClick)
      .Method("HideGridColumnMIClick", &TGridFrame::HideGridColumnMIClick)
      .Method("SaveSetupMIClick", &TGridFrame::SaveSetupMIClick)
      .Method("RestoreDefaultSetupMIClick", &TGridFrame::RestoreDefaultSetupMIClick)
      .Method("GoSetupClick", &TGridFrame::GoSetupClick)
      .Method("GoScriptClick", &TGridFrame::GoScriptClick)
      .Method("OkruglDataMI1Click", &TGridFrame::OkruglDataMI1Click)
      .Method("ShowGridColumnsMIClick", &TGridFrame::ShowGridColumnsMIClick)
      .Method("DBGridPopupMenuPopup", &TGridFrame::DBGridPopupMenuPopup);
  // Comes after the class definition above, whose fields, properties and methods the form text
  // refers to.
  RegisterFormText(TGridFrame::StaticClass(), shellres::qorgridfr);
  RegisterRootClasses({TGridFrame::StaticClass()});
}

}  // namespace qor

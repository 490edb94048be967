#pragma once
// Components the streaming tests read and write: a form with every kind of property, panels that
// nest by parent, an inline frame that makes its own child, a data module with an inherited table.

#include <string>
#include <vector>

#include "platform/classes/collections.h"
#include "platform/classes/component.h"
#include "platform/classes/strings.h"
#include "platform/rtl/variant.h"

namespace qor::test {

enum TTestAlign { alNone, alTop, alBottom, alClient };
enum TTestAnchor { akLeft, akTop, akRight, akBottom };
using TTestAnchors = TSet<TTestAnchor>;
enum TTestFontStyle { fsBold, fsItalic, fsUnderline };
using TTestFontStyles = TSet<TTestFontStyle>;

class TTestFont : public TPersistent {
  QOR_CLASS(TTestFont, TPersistent)
  TTestFont() = default;
  std::string Name = "Tahoma";
  int Size = 8;
  TTestFontStyles Style;
};

class TTestControl : public TComponent {
  QOR_CLASS(TTestControl, TComponent)
  explicit TTestControl(TComponent* AOwner) : TComponent(AOwner) {}
  void BeforeDestruction() override;
  bool HasParent() const override { return true; }
  TComponent* GetParentComponent() const override { return FParent; }
  void SetParentComponent(TComponent* Value) override { SetParent(Cast<TTestControl>(Value)); }
  void SetParent(TTestControl* Value);
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Loaded() override;
  void SetLink(TComponent* Value);
  TComponent* GetLink() const { return Link; }
  void SetCaption(const std::string& v);

  TTestControl* FParent = nullptr;
  std::vector<TTestControl*> Children;
  std::string Caption;
  int Left = 0;
  int Top = 0;
  bool Visible = true;
  TTestAlign Align = alNone;
  TTestAnchors Anchors{akLeft, akTop};
  TComponent* Link = nullptr;
  TNotifyEvent OnClick;
  int LoadedCount = 0;
  bool CaptionSetWhileLoading = false;
};

class TTestItem : public TCollectionItem {
  QOR_CLASS(TTestItem, TCollectionItem)
  explicit TTestItem(TCollection* Collection) : TCollectionItem(Collection) {}
  std::string Title;
  int Width = 64;
};

class TTestForm : public TTestControl {
  QOR_CLASS(TTestForm, TTestControl)
  explicit TTestForm(TComponent* AOwner);
  ~TTestForm() override;
  bool HasParent() const override { return false; }
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
  void ButtonClick(TObject* Sender) { Clicks.push_back(Sender ? static_cast<TComponent*>(Sender)->Name() : "nil"); }
  void FormCreate(TObject*) {}

  std::int32_t Color = 0;
  TTestFont* Font;
  TStringList* Lines;
  TOwnedCollection* Items;
  double Ratio = 0;
  double Amount = 0;  // Currency
  double Stamp = 0;   // TDateTime
  float Scale = 0;
  std::int64_t Big = 0;
  std::uint64_t Huge = 0;
  Variant Value;
  char16_t Letter = 0;
  std::string Data;  // stored as binary "Data"
  TNotifyEvent OnCreate;
  std::vector<std::string> Clicks;

 protected:
  void DefineProperties(TFiler* Filer) override;
};

// An inline frame: it makes its own Button1, owned by itself.
class TTestFrame : public TTestControl {
  QOR_CLASS(TTestFrame, TTestControl)
  explicit TTestFrame(TComponent* AOwner);
  TComponent* GetChildOwner() const override { return const_cast<TTestFrame*>(this); }
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
  TTestControl* Button1;
};

// A non-visual component and a data module that makes one in its constructor.
class TTestTable : public TComponent {
  QOR_CLASS(TTestTable, TComponent)
  explicit TTestTable(TComponent* AOwner) : TComponent(AOwner) {}
  std::string ListID;
  bool Active = false;
};

class TTestDataModule : public TComponent {
  QOR_CLASS(TTestDataModule, TComponent)
  explicit TTestDataModule(TComponent* AOwner);
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
  TTestTable* ObjTable;
};

// Keeps the properties of an inner font that it does not publish: its DefineProperties hands
// them to the reader's own property reading.
class TTestDelegating : public TComponent {
  QOR_CLASS(TTestDelegating, TComponent)
  explicit TTestDelegating(TComponent* AOwner) : TComponent(AOwner), Inner(New<TTestFont>()) {}
  ~TTestDelegating() override { Inner->Free(); }
  TTestFont* Inner;

 protected:
  void DefineProperties(TFiler* Filer) override;
};

void InitStreamingFixtures();

}  // namespace qor::test

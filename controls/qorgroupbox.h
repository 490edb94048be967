#pragma once
// Group boxes and splitters that frames, forms and stored panels arrange their content with: the
// system's group box, the group box that describes a dataset in its caption, the panel that keeps
// a splitter beside itself, and the splitter that collapses its neighbour on a click near an end.

#include <string>

#include "controls/qorpanels.h"
#include "platform/db/db.h"
#include "platform/widgets/extctrls.h"

namespace qor {

class TQORGroupBox : public TGroupBox {
  QOR_CLASS(TQORGroupBox, TGroupBox)
  explicit TQORGroupBox(TComponent* AOwner) : TGroupBox(AOwner) {}
  // Kept; it changes nothing.
  int BorderWidth() const noexcept { return FBorderWidth; }
  void SetBorderWidth(int v) { FBorderWidth = v; }

 private:
  int FBorderWidth = 1;
};

class TQORFilterGroupBox;

class TFilterGroupBoxDataLink : public TDataLink {
  QOR_CLASS(TFilterGroupBoxDataLink, TDataLink)
  explicit TFilterGroupBoxDataLink(TQORFilterGroupBox* Box) : FBox(Box) {}

 protected:
  void ActiveChanged() override;
  void DataSetChanged() override;

 private:
  TQORFilterGroupBox* FBox;
};

// Shows "<caption> [<record count>]  <search text>"; the caption refreshes when the dataset
// changes or opens, not when it closes.
class TQORFilterGroupBox : public TQORGroupBox {
  QOR_CLASS(TQORFilterGroupBox, TQORGroupBox)
  explicit TQORFilterGroupBox(TComponent* AOwner);
  ~TQORFilterGroupBox() override;
  void BeforeDestruction() override;

  TDataSource* DataSource() const;
  void SetDataSource(TDataSource* v);
  bool FilterVisible() const noexcept { return FFilterVisible; }
  void SetFilterVisible(bool v) { FFilterVisible = v; }
  bool RecCountVisible() const noexcept { return FRecCountVisible; }
  void SetRecCountVisible(bool v) { FRecCountVisible = v; }
  // The base caption; the control's text is the shown one.
  const std::string& Caption() const noexcept { return FCaption; }
  void SetCaption(const std::string& v);
  void RefreshCaption();

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TFilterGroupBoxDataLink* FDataLink = nullptr;
  std::string FCaption;
  bool FFilterVisible = true;
  bool FRecCountVisible = true;
};

// Once aligned to a side it keeps a splitter beside itself; hidden, it shrinks to one pixel.
class TSplitterPanel : public TQORPanel {
  QOR_CLASS(TSplitterPanel, TQORPanel)
  explicit TSplitterPanel(TComponent* AOwner);
  TSplitter* Splitter() const noexcept { return FSplitter; }
  void SetAlign(TAlign v) override;
  void SetVisible(bool v) override;
  void Loaded() override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void UpdateSplitter();
  bool Sized() const { return Width() > 1 && Height() > 1; }
  TSplitter* FSplitter = nullptr;
  int FSavedWidth = 0;
  int FSavedHeight = 0;
};

// Draws a chevron near each end; a click near an end moves it to that edge and back.
class TQORSplitter : public TSplitter {
  QOR_CLASS(TQORSplitter, TSplitter)
  explicit TQORSplitter(TComponent* AOwner);
  void Paint() override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  int SavedPosition() const noexcept { return FSaved; }

 private:
  void MoveBy(int Delta);
  int FSaved = 0;
  TWeakRef FSnapped;  // the neighbour the last move collapsed out of sight
  bool FMoving = false;
};

void InitQorGroupBoxUnit();

}  // namespace qor

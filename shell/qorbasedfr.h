#pragma once
// The references frame: the items that refer to the opened object, opened in the current
// window's tree or in a new browser window.

#include "shell/qorgridfr.h"

namespace qor {

// Makes a browser window go to a node (the identifier in the first parameter).
inline constexpr std::uint32_t WM_GOTONODE = 22371;

class TBasedFrame : public TGridFrame {
  QOR_CLASS(TBasedFrame, TGridFrame)
  using TGridFrame::TGridFrame;
  void AfterConstruction() override;

  TDataSource* BasedDS = nullptr;
  TAction* ViewRefsAction = nullptr;
  TMenuItem *OpenItemMi = nullptr, *OpenParentItemMi = nullptr, *OpenItemWinMi = nullptr,
            *OpenParentItemWinMi = nullptr;

  TDataSet* BasedTable() const;
  // The menu state of the current row.
  void BasedTableADOAfterScroll(TDataSet* DataSet);
  void DBGridDblClick(TObject* Sender);
  void OpenItemMiClick(TObject* Sender);
  void OpenParentItemMiClick(TObject* Sender);
  void OpenItemWinMiClick(TObject* Sender);
  void OpenParentItemWinMiClick(TObject* Sender);
  void ViewRefsActionExecute(TObject* Sender);

 private:
  // The current window's tree goes to the node (through the client window above the frame).
  void OpenInPlace(const Variant& ID);
  // A new browser window on the pair of keys.
  void OpenInWindow(const Variant& Key1, const Variant& Key2);
};

void InitQorBasedFrUnit();

}  // namespace qor

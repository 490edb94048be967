#pragma once
// The tree data module: the data side of the tree browser. Besides the object of the selected node
// it holds the three lists the data-aware tree reads (the children of a node, the path from a root
// to a node, the roots) and knows which root the tree shows.

#include <cstdint>

#include "shell/qorobjdm.h"

namespace qor {

class TTreeDM : public TObjDM {
  QOR_CLASS(TTreeDM, TObjDM)
  explicit TTreeDM(TComponent* AOwner);
  ~TTreeDM() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  TQORDataSource* RootDS = nullptr;
  TQORDataSource* PathDS = nullptr;
  TQORDataSource* NodesDS = nullptr;
  TDataSet* NodesQ() const;
  TDataSet* PathQ() const;
  TDataSet* RootQ() const;

  // Makes the object dataset show the object Ident (one value or an array of the first
  // parameters); the same identifier re-opens nothing unless the change came from code.
  virtual void GoToIdent(const Variant& Ident, bool FromCode);
  // The root the tree shows (the roots list's ":Root"), 0 when none.
  std::int32_t RootIdent();
  void SetRootIdent(std::int32_t Value);

  // Alt+Y: hiding the view beside the tree frees it as another node would, so what is edited there
  // is asked about first, and Cancel keeps it shown.
  void ViewClientActionExecute(TObject* Sender);
  void RootQBeforeScroll(TDataSet* DataSet);
  void RootQAfterScroll(TDataSet* DataSet);
  void RefreshDataSetControls(TDataSet* DataSet) override;

 private:
  std::int32_t FScrollRoot = 0;
};

// The tree data module in use: the newest made; when that one goes, the newest still alive.
extern TTreeDM* TreeDM;

void InitQorTreeDMUnit();

}  // namespace qor

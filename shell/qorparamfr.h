#pragma once
// The parameter frame: the default parameters of the current tree node, made the values of the
// running script root, so the stored-value routines read the node's parameters.

#include "shell/qorgridfr.h"

namespace qor {

class TQORDataSource;

class TParamFrame : public TGridFrame {
  QOR_CLASS(TParamFrame, TGridFrame)
  using TGridFrame::TGridFrame;
  void AfterConstruction() override;

  TQORDataSource* ParamDS = nullptr;
  TAction *ParamDA = nullptr, *ParamEA = nullptr, *ParamIA = nullptr, *ViewParamAction = nullptr;

  TDataSet* ParamTable() const;
  void ViewParamActionExecute(TObject* Sender);
  // They only say what the grid may do.
  void ParamDAExecute(TObject*) {}
  void ParamEAExecute(TObject*) {}
  void ParamIAExecute(TObject*) {}
};

void InitQorParamFrUnit();

}  // namespace qor

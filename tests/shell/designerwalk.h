// What the shell's inspector tests read of an inspector: a row by its property's name, and every
// text shown while a part of its tree is opened and chosen node by node.
#pragma once

#include <functional>
#include <string>

#include "platform/widgets/grids.h"
#include "platform/widgets/stdctrls.h"
#include "platform/widgets/treeview.h"
#include "shell/qorsysdesignf.h"

namespace qor::test {

inline int RowOf(TStringGrid* Grid, const std::string& Name) {
  for (int r = 1; r < Grid->RowCount(); ++r)
    if (Grid->Cells(0, r) == Name) return r;
  return -1;
}

// The value a row shows; "-" without the row.
inline std::string Cell(TStringGrid* Grid, const std::string& Name) {
  const int r = RowOf(Grid, Name);
  return r > 0 ? Grid->Cells(1, r) : "-";
}

// Opens and chooses every node under Start (Start included; nil: the first node and all after
// it), calling Seen with each text shown: node texts, the path, every cell and the editor's
// starting text of every editable row.
inline void WalkInspector(TQORSysDesignerForm* F, TTreeNode* Start,
                          const std::function<void(const std::string& Where, const std::string& Text)>& Seen) {
  TTreeNode* first = Start ? Start : F->QORAppTreeView->Items()->GetFirstNode();
  for (TTreeNode* n = first; n && (!Start || n == Start || n->HasAsParent(Start)); n = n->GetNext()) {
    const std::string node = n->Text();
    Seen("node", node);
    if (!n->Expanded() && n->HasChildren()) n->Expand(false);
    F->QORAppTreeView->SetSelected(n);
    Seen("path of " + node, F->QORAppPath->Caption());
    for (TStringGrid* g : {F->PropGrid, F->MethodGrid, F->UnknownGrid})
      for (int r = 0; r < g->RowCount(); ++r)
        for (int c = 0; c < 2; ++c) Seen(node + " / " + g->Cells(0, r), g->Cells(c, r));
    for (int r = 1; r < F->PropGrid->RowCount(); ++r) {
      std::string e;
      F->PropGridGetEditText(F->PropGrid, 1, r, e);
      Seen(node + " / edit " + F->PropGrid->Cells(0, r), e);
    }
  }
}

}  // namespace qor::test

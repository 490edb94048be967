#pragma once
// The passes that turn a described report part into output: prepare, preview and build, with
// the run form's build steps and the writers of heads, tails, rows and files.

#include <cstdint>
#include <memory>
#include <string>

#include "reports/language/qordalvo_main.h"
#include "reports/output/qordalvo_docwriter.h"

namespace qor {

// The report builder the run form's driver calls (installed by InitReportUnits).
class TDalvoBuilder : public TReportBuilder {
 public:
  // Called when a build ends by an error: every spool of the run is deleted.
  static void AbandonOutput(TRF* rf);
  void PrepareReport(TRF* rf, TReportPart* part) override;
  void RunPreviewPass(TRF* rf, TReportPart* part) override;
  void BuildPart(TRF* rf, TReportPart* part, bool readFirst) override;

 private:
  static void Prepare(TRF* rf, TReportPart* part);
};

TDalvoBuilder* DalvoBuilder();

// The row count of the current group of a level by kind (0 all rows, 1 existing, 2 visible): the
// counts loaded with the saved totals while a head or tail shows them, else the level's PP,
// ExistPP or VisiblePP. 0 without a part or for a level it does not have.
int PartRowNumber(TReportPart* part, int level, int kind);

}  // namespace qor

#pragma once
// Fixtures of the report run tests: a run form on the headless host, a launcher that records, a
// clock that never sleeps, a builder that records the build passes.

#include <string>
#include <vector>

#include "platform/rtl/clock.h"
#include "tests/rtl/recordinglauncher.h"
#include "reports/language/qordalvo_defs.h"
#include "reports/language/qordalvo_main.h"
#include "reports/language/qordalvo_run.h"

namespace qor::test {

// A run form with the headless host; scripts are UTF-8 as the tests write them.
struct TRunFixture {
  TRF* RF;
  TRunFixture();
  ~TRunFixture();
  TRunFixture(const TRunFixture&) = delete;
  TRunFixture& operator=(const TRunFixture&) = delete;
  void Run(const std::string& script);
  std::string Log() const { return RF->HeadlessHost()->Text(); }
  std::string Var(const char* name) const { return FromDStr(RF->Pars->Defs->GetValue(name)); }
  // The messages of the script's error list, in order.
  std::vector<std::string> Errors() const;
};

struct TFakeClock : TClock {
  std::uint64_t Now = 1000;
  std::vector<std::uint32_t> Sleeps;
  TFakeClock() { SetClock(this); }
  ~TFakeClock() override { SetClock(nullptr); }
  std::uint64_t Ticks() override { return Now; }
  void Sleep(std::uint32_t ms) override {
    Sleeps.push_back(ms);
    Now += ms;
  }
};

struct TRecordingBuilder : TReportBuilder {
  std::vector<std::string> Calls;
  TReportBuilder* Previous = ReportBuilder();
  TRecordingBuilder() { SetReportBuilder(this); }
  ~TRecordingBuilder() override { SetReportBuilder(Previous); }
  void PrepareReport(TRF*, TReportPart* p) override { Calls.push_back("prepare " + std::to_string(p->Index())); }
  void RunPreviewPass(TRF*, TReportPart* p) override { Calls.push_back("preview " + std::to_string(p->Index())); }
  void BuildPart(TRF*, TReportPart* p, bool first) override {
    Calls.push_back("build " + std::to_string(p->Index()) + (first ? " first" : ""));
    p->FinishState = fsCompletelyFinish;
  }
};

// Row-height rules, as ROWHEIGHT would leave them, given to the run form once the settings
// reset of its run has passed (the rules go with every reset).
struct TRowHeightRulesBuilder : TReportBuilder {
  TReportBuilder* Previous = ReportBuilder();
  std::vector<TRF::TRowHeightRule> Rules;
  TRowHeightRulesBuilder() { SetReportBuilder(this); }
  ~TRowHeightRulesBuilder() override { SetReportBuilder(Previous); }
  void PrepareReport(TRF* rf, TReportPart* p) override {
    rf->RowHeightRules = Rules;
    Previous->PrepareReport(rf, p);
  }
  void RunPreviewPass(TRF* rf, TReportPart* p) override { Previous->RunPreviewPass(rf, p); }
  void BuildPart(TRF* rf, TReportPart* p, bool first) override { Previous->BuildPart(rf, p, first); }
};

// A folder of its own under the temporary folder, removed with what it holds.
struct TTempDir {
  std::string Path;
  TTempDir();
  ~TTempDir();
  std::string operator/(const std::string& name) const { return Path + "/" + name; }
};

// A run whose temporary folder (and so its spools) is a folder of the test's own.
struct TSpoolRunFixture {
  TTempDir Dir;
  std::string OldTemp;
  bool HadTemp = false;
  TRunFixture F;
  TSpoolRunFixture();
  ~TSpoolRunFixture();
  // Spool files left in the run's temporary folder.
  int SpoolsLeft() const;
};

// A file's bytes; a report file (Windows-1251) read back as UTF-8.
std::string ReadBytes(const std::string& name);
std::string ReadUtf8(const std::string& name);
// A report's text (UTF-8) against the golden file of that name under tests/reports/golden/build
// (QOR_UPDATE_GOLDEN=1 rewrites it: read the diff).
void ExpectGoldenFile(const std::string& name, const std::string& utf8);

}  // namespace qor::test

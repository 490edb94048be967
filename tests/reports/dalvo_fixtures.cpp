#include "tests/reports/dalvo_fixtures.h"

#include <cstdlib>

#include "platform/rtl/files.h"
#include "reports/language/qordalvo_keys.h"
#include "reports/language/qordalvo_libfile.h"

namespace qor::test {

TRunFixture::TRunFixture() : RF(New<TRF>(nullptr)) {
  RF->Pars = New<TDalvoPars>();
  CurrentRF = RF;
}

TRunFixture::~TRunFixture() {
  RF->Free();
  CurrentRF = nullptr;
}

void TRunFixture::Run(const std::string& script) {
  RF->ScriptText = ToDStr(script);
  RunReportScript(RF, "", true);
}

std::vector<std::string> TRunFixture::Errors() const {
  std::vector<std::string> out;
  for (int i = 0; i < RF->Pars->Errs->Count(); ++i) out.push_back(RF->Pars->Errs->GetItem(i)->Message);
  return out;
}

TTempDir::TTempDir() {
  std::string tmpl = IncludeTrailingPathDelimiter(GetTempDir()) + "dalvo-test-XXXXXX";
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  Path = tmpl;
}

TTempDir::~TTempDir() { DeleteTree(Path, "*", "*", true); }

}  // namespace qor::test

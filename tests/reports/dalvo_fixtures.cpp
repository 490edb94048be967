/*
 * Runs report scripts for tests and reads back what they wrote. A run fixture makes its form the
 * current one and clears that on destruction instead of restoring an earlier form, so two should
 * not overlap. The spool variant points TEMP at a private folder, and the file readers serve
 * comparisons with expected text.
 */
#include "tests/reports/dalvo_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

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
  // mkdtemp replaces the six X's in place, so tmpl itself then holds the folder's real name.
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  Path = tmpl;
}

TTempDir::~TTempDir() { DeleteTree(Path, "*", "*", true); }

TSpoolRunFixture::TSpoolRunFixture() {
  if (const char* t = std::getenv("TEMP")) {
    HadTemp = true;
    // Copied, because the setenv below may invalidate the pointer getenv returned.
    OldTemp = t;
  }
  ::setenv("TEMP", Dir.Path.c_str(), 1);
}

TSpoolRunFixture::~TSpoolRunFixture() {
  // TEMP is put back first; the members then go in reverse order, the run form before the folder.
  if (HadTemp) ::setenv("TEMP", OldTemp.c_str(), 1);
  else ::unsetenv("TEMP");
}

int TSpoolRunFixture::SpoolsLeft() const {
  int n = 0;
  std::error_code ec;
  for (const auto& e : std::filesystem::recursive_directory_iterator(Dir.Path, ec))
    if (e.path().filename().string().rfind("spool", 0) == 0) ++n;
  return n;
}

std::string ReadBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string ReadUtf8(const std::string& name) {
  const std::string bytes = ReadBytes(name);
  return FromDStr(DStr(bytes.data(), bytes.size()));
}

// In update mode the file is written and nothing is compared, so such a run proves nothing.
void ExpectGoldenFile(const std::string& name, const std::string& utf8) {
  const auto path = std::filesystem::path(QOR_SOURCE_DIR) / "tests/reports/golden/build" / (name + ".txt");
  if (const char* u = std::getenv("QOR_UPDATE_GOLDEN"); u && std::string(u) == "1") {
    std::ofstream(path, std::ios::binary) << utf8;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << "missing golden file " << path;
  std::stringstream want;
  want << in.rdbuf();
  EXPECT_EQ(utf8, want.str()) << "golden file " << path;
}

}  // namespace qor::test

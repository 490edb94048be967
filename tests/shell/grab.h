#pragma once
// Small helpers the shell's suites share: a form grabbed into grabs/, a box answered.

#include <filesystem>
#include <string>

#include "platform/widgets/forms.h"
#include "platform/widgets/qt/testing.h"

namespace qor::test {

// The form painted into grabs/NAME (a folder of the test's working directory).
inline bool Grab(TCustomForm* Form, const std::string& Name) {
  std::filesystem::create_directories("grabs");
  return qor::testing::SaveFormImage(Form, "grabs/" + Name);
}

// The next modal box answered with RESULT; its texts kept in TEXT when given.
inline void AnswerBox(int Result, std::string* Text = nullptr) {
  qor::testing::AnswerModal([Result, Text](TCustomForm* f) {
    if (Text) *Text = qor::testing::DescribeForm(f);
    f->SetModalResult(Result);
  });
}

}  // namespace qor::test

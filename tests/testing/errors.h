#pragma once
// ErrorOf<E>(f): the message of the E that f raises, or a text saying what happened instead, so a
// table of cases can compare messages in one EXPECT_EQ.

#include <exception>
#include <string>

namespace qor::test {

template <class E, class F>
std::string ErrorOf(F&& f) {
  try {
    f();
  } catch (const E& e) {
    return e.Message();
  } catch (const std::exception& e) {
    return std::string("wrong exception: ") + e.what();
  }
  return "no exception";
}

}  // namespace qor::test

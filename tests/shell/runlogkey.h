// A failed report run waits for a key in its run log window before it ends: this test clock is
// the user who reads the log and presses one, keeping what the log showed.
#pragma once

#include <cstdint>
#include <string>

#include "platform/widgets/clock.h"
#include "platform/widgets/shortcuts.h"
#include "platform/widgets/qt/testing.h"
#include "platform/widgets/richmemo.h"
#include "reports/language/qordalvo_main.h"
#include "reports/language/qordalvo_rfform.h"

namespace qor::test {

struct TRunLogKeyClock : TTestClock {
  int Keys = 0;
  std::string LogText;  // the run log when the key was pressed
  TRunLogKeyClock() : TTestClock(qor::testing::TestClock().Ticks()) { SetClock(this); }
  ~TRunLogKeyClock() override { SetClock(&qor::testing::TestClock()); }
  TRunLogKeyClock(const TRunLogKeyClock&) = delete;
  TRunLogKeyClock& operator=(const TRunLogKeyClock&) = delete;
  void Sleep(std::uint32_t ms) override {
    TTestClock::Sleep(ms);
    auto* host = CurrentRF ? dynamic_cast<TRFWindowHost*>(CurrentRF->Host()) : nullptr;
    TRFForm* f = host ? host->Form() : nullptr;
    if (!f || !f->Visible()) return;
    ++Keys;
    LogText = f->reMes->GetText();
    qor::testing::PressKey(f, VK_SPACE, {}, std::string(" "));
  }
};

}  // namespace qor::test

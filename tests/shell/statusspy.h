#pragma once
// A stand-in receiver of the status line's texts for the shell's tests.

#include <functional>
#include <string>

#include "core/qorcls.h"

namespace qor::test {

// Stands in as the receiver of status texts while it lives: each text goes on to the window it
// replaced (when asked) and then to Step.
struct TStatusSpy : IrStatusPanel {
  explicit TStatusSpy(bool Forward) : Window(StatusTextReceiver), Forward(Forward) { StatusTextReceiver = this; }
  ~TStatusSpy() { StatusTextReceiver = Window; }
  IrStatusPanel* Window;
  bool Forward;
  std::function<void(const std::string&)> Step;
  std::int32_t GetPanelCount() override { return Forward ? Window->GetPanelCount() : 0; }
  std::string GetPanelText(std::int32_t I) override { return Forward ? Window->GetPanelText(I) : std::string(); }
  void SetPanelText(std::int32_t I, const std::string& T) override {
    if (Forward) Window->SetPanelText(I, T);
  }
  std::string GetText() override { return Forward ? Window->GetText() : std::string(); }
  void SetText(const std::string& T) override {
    if (Forward) Window->SetText(T);
    // A copy runs: a step may clear or replace Step.
    if (auto step = Step) step(T);
  }
  HRESULT QueryInterface(const TGUID&, void**) override { return E_NOINTERFACE; }
  std::int32_t _AddRef() override { return -1; }
  std::int32_t _Release() override { return -1; }
};

}  // namespace qor::test

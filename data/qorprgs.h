#pragma once
// The progress of long operations: a process-wide stack of progress items (the last one is the
// innermost operation) and the flag the user clears to break the operations off. Showing the
// progress is left to whoever watches the stack.

#include <cstdint>
#include <string>

#include "platform/classes/collections.h"

namespace qor {

class TProgressItem : public TCollectionItem {
  QOR_CLASS(TProgressItem, TCollectionItem)
  explicit TProgressItem(TCollection* Collection) : TCollectionItem(Collection) {}

  // Every step adds one, whatever the increment: the system only ever steps by one.
  virtual void StepIt(std::int32_t Increment);
  // CurValue 0; the first item of the stack switches ProgressEnabled on.
  virtual void StartProgress(const std::string& ACaption, std::int32_t AMaxValue);
  void IncProgress() { StepIt(1); }
  // The user's request to stop.
  void breakProgress();

  std::string Caption;
  std::int32_t CurValue = 0;
  std::int32_t MaxValue = 0;
  std::int32_t Step = 0;
  bool GetProgressEnabled() const;
};

// The stack (made on first use when missing).
TCollection* ProgressItems();
TProgressItem* NewProgress(const std::string& Caption, std::int32_t MaxValue);
// Frees the last item; nothing on an empty stack.
void FreeProgress();
void IncLastProgress();
void ClearProgress();
// A moment's item: the lasting effect is the flag switched on when no other item exists.
void PulseProgress(const std::string& Caption);
bool IsProgressEnabled();

// Unit start-up (the class, the stack) and close. Scripts reach the stack through the bindings of
// the script library (RegisterProgressBindings).
void InitQorPrgsUnit();
void DoneQorPrgsUnit();

}  // namespace qor

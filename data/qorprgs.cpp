/*
 * Tracks nested operations as items of one collection and shares a single run flag among them.
 * NewProgress adds an item at the end, IncLastProgress steps it and FreeProgress removes it, so
 * calls must be paired in nesting order. A break clears the flag and nothing more; running code
 * has to ask for it and stop itself.
 */
#include "data/qorprgs.h"

#include "platform/classes/classbuilder.h"

namespace qor {

namespace {

TCollection* Items = nullptr;
bool Enabled = false;

}  // namespace

// CurValue is not capped at MaxValue.
void TProgressItem::StepIt(std::int32_t) { ++CurValue; }

void TProgressItem::StartProgress(const std::string& ACaption, std::int32_t AMaxValue) {
  CurValue = 0;
  MaxValue = AMaxValue;
  Caption = ACaption;
  // A nested item leaves the flag alone, so a break made earlier still holds when an inner
  // operation starts at index 1.
  if (Index() == 0) Enabled = true;
}

void TProgressItem::breakProgress() { Enabled = false; }

bool TProgressItem::GetProgressEnabled() const { return Enabled; }

TCollection* ProgressItems() {
  if (!Items) Items = New<TCollection>(TProgressItem::StaticClass());
  return Items;
}

TProgressItem* NewProgress(const std::string& Caption, std::int32_t MaxValue) {
  auto* item = static_cast<TProgressItem*>(ProgressItems()->Add());
  item->StartProgress(Caption, MaxValue);
  item->Step = 1;
  return item;
}

void FreeProgress() {
  if (Items && Items->Count() > 0) Items->Items(Items->Count() - 1)->Free();
}

void IncLastProgress() {
  if (Items && Items->Count() > 0) static_cast<TProgressItem*>(Items->Items(Items->Count() - 1))->IncProgress();
}

void ClearProgress() {
  // The run flag keeps its value.
  if (Items) Items->Clear();
}

void PulseProgress(const std::string& Caption) { NewProgress(Caption, 1)->Free(); }

bool IsProgressEnabled() { return Enabled; }

void InitQorPrgsUnit() {
  static bool done = false;
  if (!done) {
    done = true;
    DefineClass<TProgressItem>()
        .Prop("Caption", &TProgressItem::Caption, &TProgressItem::Caption)
        .Prop("CurValue", &TProgressItem::CurValue, &TProgressItem::CurValue)
        .Prop("MaxValue", &TProgressItem::MaxValue, &TProgressItem::MaxValue)
        .Prop("Step", &TProgressItem::Step, &TProgressItem::Step)
        .Prop("ProgressEnabled", &TProgressItem::GetProgressEnabled)
        .Method("IncProgress", &TProgressItem::IncProgress)
        .Method("breakProgress", &TProgressItem::breakProgress);
  }
  // Outside the guard, so a start after DoneQorPrgsUnit makes the stack again.
  ProgressItems();
}

void DoneQorPrgsUnit() {
  FreeAndNil(Items);
  Enabled = false;
}

}  // namespace qor

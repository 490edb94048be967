#pragma once
// Script variables: named texts set by the variable keys, by dialogs and by the engine itself,
// substituted into words that contain "%".

#include <cstdint>

#include "platform/classes/collections.h"
#include "reports/language/dalvostr.h"

namespace qor {

enum TVarKind : std::uint8_t { vkSystem, vkUser, vkSynonym };

class TDefs;

class TDef : public TCollectionItem {
  QOR_CLASS(TDef, TCollectionItem)
  explicit TDef(TCollection* Collection) : TCollectionItem(Collection) {}
  void BeforeDestruction() override;
  void Assign(TPersistent* Source) override;
  std::string GetDisplayName() const override { return FromDStr(DefName); }

  DStr DefName;  // in the letters the caller used
  DStr DefValue;
  TVarKind DefKind = vkUser;
};

// Kept longest name first, equal lengths by name ascending without case (UpperTable), so that the
// plain "%Name" form finds the longest variable that fits.
class TDefs : public TCollection {
  QOR_CLASS(TDefs, TCollection)
  TDefs() : TCollection(TDef::StaticClass()) {}

  TDef* GetItem(int index) const { return static_cast<TDef*>(Items(index)); }
  // Inserts in order, or at an existing name (any case) replaces the value when replace is set
  // (the stored letters and the kind stay); returns the entry.
  TDef* SetDef(DView name, DView value, bool replace, TVarKind kind);
  TDef* FindDef(DView name) const;
  DStr GetValue(DView name) const;  // empty when the variable does not exist
  // Replaces "%Name" and "[%Name]" references by the values, scanning from the end backwards so
  // that an inserted value is not looked at again by itself.
  void Substitute(DStr& text) const;

  // The variable a dialog field changed last; cleared when that variable is freed.
  TDef* ChangedDef = nullptr;

 private:
  // Bisection over the list order for exactly this name; nullptr when absent.
  TDef* FindExact(DView name) const;
};

void InitDalvoDefsUnit();

}  // namespace qor

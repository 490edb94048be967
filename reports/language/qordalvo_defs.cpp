#include "reports/language/qordalvo_defs.h"

#include "platform/classes/classbuilder.h"
#include "reports/language/qordalvo_lib.h"

namespace qor {

namespace {

// The list order: longer names first, then by upper-case name.
int CompareDefNames(DView a, DView b) {
  if (a.size() != b.size()) return a.size() > b.size() ? -1 : 1;
  return DCompareText(a, b);
}

}  // namespace

void TDef::BeforeDestruction() {
  if (auto* defs = Cast<TDefs>(Collection()); defs && defs->ChangedDef == this) defs->ChangedDef = nullptr;
  TCollectionItem::BeforeDestruction();
}

void TDef::Assign(TPersistent* Source) {
  if (auto* src = Cast<TDef>(Source)) {
    DefName = src->DefName;
    DefValue = src->DefValue;
    DefKind = src->DefKind;
    return;
  }
  TCollectionItem::Assign(Source);
}

TDef* TDefs::SetDef(DView name, DView value, bool replace, TVarKind kind) {
  int n = Count();
  int at = n;
  for (int i = 0; i < n; ++i) {
    TDef* d = GetItem(i);
    int c = CompareDefNames(d->DefName, name);
    if (c == 0) {
      if (replace) d->DefValue = DStr(value);
      return d;
    }
    if (c > 0) {
      at = i;
      break;
    }
  }
  auto* d = static_cast<TDef*>(Insert(at));
  d->DefName = DStr(name);
  d->DefValue = DStr(value);
  d->DefKind = kind;
  return d;
}

TDef* TDefs::FindDef(DView name) const {
  for (int i = 0, n = Count(); i < n; ++i) {
    TDef* d = GetItem(i);
    if (d->DefName.size() < name.size()) break;
    if (d->DefName.size() == name.size() && EqualText(d->DefName, name)) return d;
  }
  return nullptr;
}

DStr TDefs::GetValue(DView name) const {
  TDef* d = FindDef(name);
  return d ? d->DefValue : DStr();
}

TDef* TDefs::FindExact(DView name) const {
  int lo = 0, hi = Count() - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    TDef* d = GetItem(mid);
    int c = CompareDefNames(d->DefName, name);
    if (c == 0) return d;
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return nullptr;
}

void TDefs::Substitute(DStr& text) const {
  if (Count() == 0) return;
  // Positions are 0-based here; a "%" that ends the text is never a reference.
  for (int i = static_cast<int>(text.size()) - 2; i >= 0; --i) {
    if (text[i] != '%') continue;
    if (i > 0 && text[i - 1] == '[') {
      int limit = std::min<int>(static_cast<int>(text.size()) - 1, i + 100);
      int j = i + 1;
      while (j <= limit && text[j] != ']') ++j;
      if (j > limit) continue;
      DView name(text.data() + i + 1, j - i - 1);
      // A nameless variable (a -Def without a comma) is no reference target: "[%]" stays text.
      if (name.empty()) continue;
      if (TDef* d = FindExact(name)) {
        text.replace(i - 1, j - i + 2, d->DefValue);
        --i;  // the value starts at the "["; go on to its left
      }
      continue;
    }
    DView rest(text.data() + i + 1, text.size() - i - 1);
    for (int k = 0, n = Count(); k < n; ++k) {
      TDef* d = GetItem(k);
      // A nameless variable would stand after every "%"; it is reached by no reference.
      if (d->DefName.empty() || d->DefName.size() > rest.size()) continue;
      if (EqualText(rest.substr(0, d->DefName.size()), d->DefName)) {
        text.replace(i, d->DefName.size() + 1, d->DefValue);
        break;
      }
    }
  }
}

void InitDalvoDefsUnit() {
  DefineClass<TDef>();
  DefineClass<TDefs>();
}

}  // namespace qor

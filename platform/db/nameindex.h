#pragma once
// Items by name, letter case folded as everywhere, the first of equal names found: the one index
// of parameter names, for a statement or a list whose every name is looked up. A few are compared
// in turn; more are hashed once, so thousands of names cost a look-up each, not a walk.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/rtl/ustrings.h"

namespace qor {

template <class T>
class TNameIndex {
 public:
  using TNameOf = std::string_view (*)(const T&);
  explicit TNameIndex(TNameOf nameOf) : FNameOf(nameOf) {}

  void Add(T* item) {
    if (FByName.empty()) {
      if (FFew.size() < kFew) {
        FFew.push_back(item);
        return;
      }
      FByName.reserve(kFew * 4);
      for (T* few : FFew) FByName.emplace(FNameOf(*few), few);
      FFew.clear();
    }
    FByName.emplace(FNameOf(*item), item);
  }
  T* Find(std::string_view name) const {
    for (T* few : FFew)
      if (SameText(FNameOf(*few), name)) return few;
    if (FByName.empty()) return nullptr;
    const auto it = FByName.find(name);
    return it == FByName.end() ? nullptr : it->second;
  }

 private:
  static constexpr std::size_t kFew = 16;
  TNameOf FNameOf;
  std::vector<T*> FFew;
  // Names copied: a list may respell a parameter (AssignValues takes its source's spelling).
  std::unordered_map<std::string, T*, TextHash, TextEqual> FByName;
};

}  // namespace qor

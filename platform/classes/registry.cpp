/*
 * Keeps two process-wide tables, one from class names to classes and one an ordered list of
 * callbacks that resolve component names. Class registration ends in AddName, which settles name
 * clashes, so class names and aliases share one map and lookups treat them alike. Component lookup
 * walks the callbacks until one returns a non-null pointer.
 */
#include "platform/classes/registry.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "platform/classes/object.h"
#include "platform/rtl/ustrings.h"

namespace qor {

namespace {

// Every component of a stored form names its class: hashed, and looked up without a copy.
using TClassMap = std::unordered_map<std::string, TClass, TextHash, TextEqual>;

TClassMap& Classes() {
  // Built on first use and not destroyed, so static initialisers elsewhere can register classes in
  // whatever order they run.
  static auto* m = new TClassMap;
  return *m;
}

struct TFinder {
  int Handle;
  TFindGlobalComponent Proc;
};

std::vector<TFinder>& Finders() {
  static auto* v = new std::vector<TFinder>;
  return *v;
}

void AddName(TClass cls, const std::string& name) {
  auto& m = Classes();
  auto it = m.find(name);
  if (it != m.end()) {
    if (it->second == cls) return;
    throw EFilerError("A class named " + name + " already exists");
  }
  m.emplace(name, cls);
}

}  // namespace

void RegisterClass(TClass cls) {
  if (!cls) throw EInvalidArgument("RegisterClass: nil class");
  AddName(cls, cls->ClassName());
}

std::vector<TClass> RegisteredClasses() {
  std::vector<TClass> r;
  for (const auto& [name, cls] : Classes())
    if (std::find(r.begin(), r.end(), cls) == r.end()) r.push_back(cls);
  return r;
}

void RegisterClasses(std::initializer_list<TClass> classes) {
  for (TClass c : classes) RegisterClass(c);
}

void RegisterClassAlias(TClass cls, std::string_view alias) {
  if (!cls) throw EInvalidArgument("RegisterClassAlias: nil class");
  AddName(cls, std::string(alias));
}

void UnRegisterClass(TClass cls) {
  auto& m = Classes();
  // Aliases are separate entries, so the whole map is scanned; erase returns the next valid
  // iterator, which must not be advanced again.
  for (auto it = m.begin(); it != m.end();)
    it = it->second == cls ? m.erase(it) : std::next(it);
}

TClass GetClass(std::string_view name) {
  auto& m = Classes();
  auto it = m.find(name);
  return it == m.end() ? nullptr : it->second;
}

TClass FindClass(std::string_view name) {
  TClass c = GetClass(name);
  if (!c) throw EClassNotFound("Class " + std::string(name) + " not found");
  return c;
}

int RegisterFindGlobalComponentProc(TFindGlobalComponent proc, bool First) {
  static int next = 0;
  auto& v = Finders();
  // Handles count up from 1 and do not show the order: add A and B, then C with First, and C has
  // handle 3 but is asked before A and B.
  v.insert(First ? v.begin() : v.end(), TFinder{++next, std::move(proc)});
  return next;
}

void UnregisterFindGlobalComponentProc(int handle) {
  auto& v = Finders();
  std::erase_if(v, [handle](const TFinder& f) { return f.Handle == handle; });
}

TComponent* FindGlobalComponent(const std::string& name) {
  // A copy: a finder may register or unregister others while it runs.
  std::vector<TFinder> finders = Finders();
  for (auto& f : finders)
    if (f.Proc)
      if (TComponent* c = f.Proc(name)) return c;
  return nullptr;
}

}  // namespace qor

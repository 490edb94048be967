#pragma once
// The registry of streamable classes by name (letter case ignored) and the finders of global
// components (forms and data modules named in other forms).

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/classes/typinfo.h"

namespace qor {

class TComponent;

// Registering the same class again does nothing; another class under a taken name raises EFilerError.
void RegisterClass(TClass cls);
void RegisterClasses(std::initializer_list<TClass> classes);
void RegisterClassAlias(TClass cls, std::string_view alias);
void UnRegisterClass(TClass cls);  // removes the class and its aliases
// The class registered under the name: FindClass raises EClassNotFound, GetClass answers nil.
TClass FindClass(std::string_view name);
TClass GetClass(std::string_view name);
// Every registered class once (an alias adds none), in no fixed order.
std::vector<TClass> RegisteredClasses();

using TFindGlobalComponent = std::function<TComponent*(const std::string& Name)>;
// Returns a handle for unregistering. A finder registered First is asked before those registered
// earlier (a narrower scope before the screen's).
int RegisterFindGlobalComponentProc(TFindGlobalComponent proc, bool First = false);
void UnregisterFindGlobalComponentProc(int handle);
// Asks the finders in registration order; nil when none answers.
TComponent* FindGlobalComponent(const std::string& name);

}  // namespace qor

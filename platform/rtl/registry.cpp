/*
 * Keeps settings in one XML file, where nested "key" elements under a "registry" element hold
 * "value" elements with text. No document outlives a call: the methods that touch the store load
 * the file through LoadDoc, walk to the key with FindKey and, after a change, write the whole file
 * back with SaveDoc. Between calls an object remembers its root, the path of the current key and
 * whether a key is open. OpenKey must succeed before WriteString, while reads with no key open
 * look in the root key itself.
 */
#include "platform/rtl/registry.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>

#include "platform/rtl/files.h"
#include "platform/rtl/ustrings.h"

namespace qor {

namespace {

std::string FileNameOverride;

const char* RootName(THKey root) { return root == HKEY_LOCAL_MACHINE ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER"; }

const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

std::string Prop(xmlNodePtr n, const char* name) {
  xmlChar* v = xmlGetProp(n, X(name));
  std::string r = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return r;
}

// The saved file is indented, so after loading there are text nodes between the elements; the type
// test passes over them.
bool IsElement(xmlNodePtr n, const char* tag) {
  return n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, X(tag)) == 0;
}

// A null parent gives null, so the result of FindKey can be passed in unchecked.
xmlNodePtr FindChild(xmlNodePtr parent, const char* tag, std::string_view name) {
  for (xmlNodePtr c = parent ? parent->children : nullptr; c; c = c->next)
    if (IsElement(c, tag) && SameText(Prop(c, "name"), name)) return c;
  return nullptr;
}

// Values go into the file as text. Characters XML cannot carry or would change (control
// characters, CR, "%" itself) are written %XX in a value marked esc="1".
bool NeedsEscape(std::string_view v) {
  if (!IsValidUtf8(v)) return true;
  for (char c : v)
    if (static_cast<unsigned char>(c) < 0x20) return true;
  return false;
}

// Works byte by byte and leaves pure ASCII: "5%" followed by a line feed becomes "5%25%0A". The
// "%" is escaped too, or UnescapeValue would turn a literal "%41" into "A".
std::string EscapeValue(std::string_view v) {
  static const char hex[] = "0123456789ABCDEF";
  std::string r;
  for (char c : v) {
    unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x20 || b >= 0x80 || c == '%') {
      r += '%';
      r += hex[b >> 4];
      r += hex[b & 15];
    } else {
      r += c;
    }
  }
  return r;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string UnescapeValue(std::string_view v) {
  std::string r;
  for (std::size_t i = 0; i < v.size(); ++i) {
    int h = 0, l = 0;
    // The second digit's index, i + 2, must lie inside the text: "%25" at i = 0 passes with size 3
    // and gives 2 * 16 + 5 = 37, the "%" sign. A "%" without two hex digits after it is copied
    // unchanged.
    if (v[i] == '%' && i + 2 < v.size() + 0 && (h = HexDigit(v[i + 1])) >= 0 && (l = HexDigit(v[i + 2])) >= 0) {
      r += static_cast<char>(h * 16 + l);
      i += 2;
    } else {
      r += v[i];
    }
  }
  return r;
}

// Frees the document together with its nodes, so an xmlNodePtr is good only while its TDoc lives.
struct TDocFree {
  void operator()(xmlDocPtr d) const { xmlFreeDoc(d); }
};
using TDoc = std::unique_ptr<xmlDoc, TDocFree>;

// The store's document: read from the file, or a new empty one when there is no file yet.
TDoc LoadDoc() {
  const std::string file = RegistryFileName();
  if (FileExists(file)) {
    std::string text = ReadFileText(file);
    TDoc doc(xmlReadMemory(text.data(), static_cast<int>(text.size()), file.c_str(), "UTF-8",
                           XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    xmlNodePtr root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    // A file that cannot be parsed raises an error rather than counting as empty, since the next
    // save would then replace its contents.
    if (!root || !IsElement(root, "registry"))
      throw ERegistryException("The settings file \"" + file + "\" is not a settings store");
    return doc;
  }
  TDoc doc(xmlNewDoc(X("1.0")));
  xmlDocSetRootElement(doc.get(), xmlNewNode(nullptr, X("registry")));
  return doc;
}

void SaveDoc(xmlDocPtr doc) {
  const std::string file = RegistryFileName();
  xmlChar* mem = nullptr;
  int size = 0;
  xmlDocDumpFormatMemoryEnc(doc, &mem, &size, "UTF-8", 1);
  if (!mem) throw ERegistryException("Cannot write the settings file \"" + file + "\"");
  std::string text(reinterpret_cast<const char*>(mem), static_cast<std::size_t>(size));
  xmlFree(mem);
  const std::string dir = ExtractFileDir(file);
  if (!dir.empty() && !DirectoryExists(dir) && !ForceDirectories(dir))
    throw ERegistryException("Cannot create the folder of the settings file \"" + file + "\"");
  try {
    WriteFileText(file, text);
  } catch (const Exception& e) {
    throw ERegistryException(e.Message());
  }
}

// The key element of a path under the root; with create, missing keys are made.
xmlNodePtr FindKey(xmlDocPtr doc, THKey root, const std::vector<std::string>& path, bool create) {
  xmlNodePtr node = xmlDocGetRootElement(doc);
  auto step = [&](std::string_view name) {
    xmlNodePtr c = FindChild(node, "key", name);
    if (!c && create) {
      c = xmlNewChild(node, nullptr, X("key"), nullptr);
      xmlSetProp(c, X("name"), X(std::string(name).c_str()));
    }
    node = c;
  };
  // The root is itself a "key" element, so the path {"Software", "App"} lies three steps down.
  // Without create, the first missing step leaves node null and ends the walk.
  step(RootName(root));
  for (const std::string& part : path) {
    if (!node) break;
    step(part);
  }
  return node;
}

}  // namespace

std::string RegistryFileName() {
  if (!FileNameOverride.empty()) return FileNameOverride;
  std::string base = GetEnvironmentVariable("XDG_CONFIG_HOME");
  if (base.empty()) {
    std::string home = GetEnvironmentVariable("HOME");
    // With HOME set to /home/user and no XDG_CONFIG_HOME, the file is
    // /home/user/.config/qor/reg.xml.
    base = (home.empty() ? GetTempDir() : IncludeTrailingPathDelimiter(home)) + ".config";
  }
  return IncludeTrailingPathDelimiter(base) + "qor/reg.xml";
}

void SetRegistryFileName(std::string_view fileName) { FileNameOverride = std::string(fileName); }

TRegistry::TRegistry(THKey root) : FRoot(root) {}

void TRegistry::SetRootKey(THKey root) {
  CloseKey();
  FRoot = root;
}

// A leading backslash starts at the root, anything else at the current key. With FPath
// {"Software"}, "App\Forms" gives {"Software", "App", "Forms"} and "\App" gives {"App"}. Empty
// parts are skipped, so doubled or trailing backslashes do no harm and an empty key means the
// current one.
std::vector<std::string> TRegistry::Resolve(std::string_view key) const {
  std::vector<std::string> path;
  if (key.empty() || key[0] != '\\') path = FPath;
  std::size_t i = 0;
  while (i <= key.size()) {
    std::size_t e = key.find('\\', i);
    if (e == std::string_view::npos) e = key.size();
    if (e > i) path.emplace_back(key.substr(i, e - i));
    i = e + 1;
  }
  return path;
}

bool TRegistry::OpenKey(std::string_view key, bool canCreate) {
  std::vector<std::string> path = Resolve(key);
  TDoc doc = LoadDoc();
  xmlNodePtr node = FindKey(doc.get(), FRoot, path, false);
  if (!node) {
    if (!canCreate) return false;
    FindKey(doc.get(), FRoot, path, true);
    SaveDoc(doc.get());
  }
  // The object changes only here, after the search and any save have succeeded, so a failed call
  // leaves the former key open.
  FPath = std::move(path);
  FOpen = true;
  return true;
}

void TRegistry::CloseKey() {
  FOpen = false;
  FPath.clear();
}

std::string TRegistry::CurrentPath() const {
  std::string r;
  for (const std::string& p : FPath) {
    if (!r.empty()) r += '\\';
    r += p;
  }
  return r;
}

bool TRegistry::KeyExists(std::string_view key) const {
  TDoc doc = LoadDoc();
  return FindKey(doc.get(), FRoot, Resolve(key), false) != nullptr;
}

bool TRegistry::ValueExists(std::string_view name) const {
  TDoc doc = LoadDoc();
  return FindChild(FindKey(doc.get(), FRoot, FPath, false), "value", name) != nullptr;
}

std::string TRegistry::ReadString(std::string_view name) const {
  TDoc doc = LoadDoc();
  xmlNodePtr v = FindChild(FindKey(doc.get(), FRoot, FPath, false), "value", name);
  // A missing value reads the same as an empty one; ValueExists tells them apart.
  if (!v) return std::string();
  xmlChar* content = xmlNodeGetContent(v);
  std::string r = content ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  return Prop(v, "esc") == "1" ? UnescapeValue(r) : r;
}

void TRegistry::WriteString(std::string_view name, std::string_view value) {
  if (!FOpen) throw ERegistryException("No settings key is open to write \"" + std::string(name) + "\"");
  TDoc doc = LoadDoc();
  // Makes the key again if it was removed from the file after OpenKey.
  xmlNodePtr key = FindKey(doc.get(), FRoot, FPath, true);
  xmlNodePtr v = FindChild(key, "value", name);
  if (v) {
    // xmlFreeNode does not detach the node, so it is unlinked first, or the key would keep a
    // dangling pointer. Replacing the whole element also drops an old esc mark, and moves the
    // value to the end of the key.
    xmlUnlinkNode(v);
    xmlFreeNode(v);
  }
  const bool esc = NeedsEscape(value);
  const std::string text = esc ? EscapeValue(value) : std::string(value);
  // xmlNewTextChild escapes "<", "&" and the like in the text.
  v = xmlNewTextChild(key, nullptr, X("value"), X(text.c_str()));
  xmlSetProp(v, X("name"), X(std::string(name).c_str()));
  if (esc) xmlSetProp(v, X("esc"), X("1"));
  SaveDoc(doc.get());
}

bool TRegistry::DeleteValue(std::string_view name) {
  TDoc doc = LoadDoc();
  xmlNodePtr v = FindChild(FindKey(doc.get(), FRoot, FPath, false), "value", name);
  if (!v) return false;
  xmlUnlinkNode(v);
  xmlFreeNode(v);
  SaveDoc(doc.get());
  return true;
}

bool TRegistry::DeleteKey(std::string_view key) {
  std::vector<std::string> path = Resolve(key);
  // An empty path is the root key itself, which is not deleted.
  if (path.empty()) return false;
  TDoc doc = LoadDoc();
  xmlNodePtr node = FindKey(doc.get(), FRoot, path, false);
  if (!node) return false;
  xmlUnlinkNode(node);
  xmlFreeNode(node);
  SaveDoc(doc.get());
  // The current key may have gone with the tree.
  if (FOpen && FPath.size() >= path.size()) {
    bool inside = true;
    for (std::size_t i = 0; i < path.size() && inside; ++i) inside = SameText(FPath[i], path[i]);
    if (inside) CloseKey();
  }
  return true;
}

void TRegistry::GetValueNames(std::vector<std::string>& names) const {
  names.clear();
  TDoc doc = LoadDoc();
  xmlNodePtr key = FindKey(doc.get(), FRoot, FPath, false);
  // Lists direct children only; a key that does not exist gives an empty list.
  for (xmlNodePtr c = key ? key->children : nullptr; c; c = c->next)
    if (IsElement(c, "value")) names.push_back(Prop(c, "name"));
}

void TRegistry::GetKeyNames(std::vector<std::string>& names) const {
  names.clear();
  TDoc doc = LoadDoc();
  xmlNodePtr key = FindKey(doc.get(), FRoot, FPath, false);
  for (xmlNodePtr c = key ? key->children : nullptr; c; c = c->next)
    if (IsElement(c, "key")) names.push_back(Prop(c, "name"));
}

}  // namespace qor

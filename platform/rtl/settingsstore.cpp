#include "platform/rtl/settingsstore.h"

#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/rtl/files.h"
#include "platform/rtl/ustrings.h"

namespace qor {

namespace {

std::string FileNameOverride;

const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

std::string Prop(xmlNodePtr n, const char* name) {
  xmlChar* v = xmlGetProp(n, X(name));
  std::string r = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return r;
}

bool IsElement(xmlNodePtr n, const char* tag) {
  return n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, X(tag)) == 0;
}

xmlNodePtr FindChild(xmlNodePtr parent, const char* tag, std::string_view name) {
  for (xmlNodePtr c = parent ? parent->children : nullptr; c; c = c->next)
    if (IsElement(c, tag) && SameText(Prop(c, "name"), name)) return c;
  return nullptr;
}

// U+FFFE and U+FFFF are valid UTF-8 but no XML 1.0 character.
bool HasXmlNonCharacter(std::string_view v) {
  for (std::size_t i = 0; i + 2 < v.size(); ++i)
    if (static_cast<unsigned char>(v[i]) == 0xEF && static_cast<unsigned char>(v[i + 1]) == 0xBF &&
        (static_cast<unsigned char>(v[i + 2]) & 0xFE) == 0xBE)
      return true;
  return false;
}

// Values go into the file as text. Characters XML cannot carry or would change (control
// characters, CR, "%" itself) are written %XX in a value marked esc="1".
bool NeedsEscape(std::string_view v) {
  if (!IsValidUtf8(v) || HasXmlNonCharacter(v)) return true;
  for (char c : v)
    if (static_cast<unsigned char>(c) < 0x20) return true;
  return false;
}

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
    if (v[i] == '%' && i + 2 < v.size() && (h = HexDigit(v[i + 1])) >= 0 && (l = HexDigit(v[i + 2])) >= 0) {
      r += static_cast<char>(h * 16 + l);
      i += 2;
    } else {
      r += v[i];
    }
  }
  return r;
}

// Names are attributes of the file: a control character or a broken UTF-8 sequence there would
// make the file unreadable, so such a name is refused before anything is written.
void CheckName(std::string_view what, std::string_view name) {
  bool bad = !IsValidUtf8(name) || HasXmlNonCharacter(name);
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) bad = true;
  if (bad)
    throw ESettingsStoreError("The settings " + std::string(what) + " name \"" + EscapeValue(name) +
                              "\" holds a control character or invalid UTF-8");
}

struct TDocFree {
  void operator()(xmlDocPtr d) const { xmlFreeDoc(d); }
};
using TDoc = std::unique_ptr<xmlDoc, TDocFree>;

// The store's document: read from the file, or a new empty one when there is no file yet (or an
// empty one, as a crash right after creating it leaves).
TDoc LoadDoc() {
  const std::string file = SettingsFileName();
  if (FileExists(file)) {
    std::string text = ReadFileText(file);
    if (!text.empty()) {
      TDoc doc(xmlReadMemory(text.data(), static_cast<int>(text.size()), file.c_str(), "UTF-8",
                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
      xmlNodePtr root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
      if (!root || !IsElement(root, "settings"))
        throw ESettingsStoreError("The settings file \"" + file + "\" is not a settings store");
      return doc;
    }
  }
  TDoc doc(xmlNewDoc(X("1.0")));
  xmlDocSetRootElement(doc.get(), xmlNewNode(nullptr, X("settings")));
  return doc;
}

std::string ErrnoText() { return std::strerror(errno); }

// Makes a folder of this user's owner-only; another's folder, or a link, is left as it is.
void CloseOwnFolder(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0) (void)::fchmod(fd, 0700);
  ::close(fd);
}

// The exclusive lock of one change: held from the read of the file to the rename of the new one.
class TStoreLock {
 public:
  TStoreLock() {
    const std::string file = SettingsFileName();
    const std::string dir = ExtractFileDir(file);
    // The program's own folder (and any missing folder above it) is this user's alone: made
    // owner-only, and one an earlier version made open to others is closed.
    if (!dir.empty() && !DirectoryExists(dir) && !ForceDirectories(dir, 0700))
      throw ESettingsStoreError("Cannot create the folder of the settings file \"" + file + "\": " + ErrnoText());
    if (FileNameOverride.empty()) CloseOwnFolder(dir);
    const std::string lockName = file + ".lock";
    FFd = ::open(lockName.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (FFd < 0) throw ESettingsStoreError("Cannot open the lock file \"" + lockName + "\": " + ErrnoText());
    while (::flock(FFd, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      const std::string err = ErrnoText();
      ::close(FFd);
      throw ESettingsStoreError("Cannot lock the settings file \"" + file + "\": " + err);
    }
  }
  ~TStoreLock() { ::close(FFd); }  // closing releases the lock
  TStoreLock(const TStoreLock&) = delete;
  TStoreLock& operator=(const TStoreLock&) = delete;

 private:
  int FFd = -1;
};

void SaveDoc(xmlDocPtr doc) {
  const std::string file = SettingsFileName();
  xmlChar* mem = nullptr;
  int size = 0;
  xmlDocDumpFormatMemoryEnc(doc, &mem, &size, "UTF-8", 1);
  if (!mem) throw ESettingsStoreError("Cannot write the settings file \"" + file + "\"");
  std::string text(reinterpret_cast<const char*>(mem), static_cast<std::size_t>(size));
  xmlFree(mem);
  // The writer keeps the mode of the file it replaces: a new store starts as an empty owner-only
  // file, and one left readable by others is narrowed first.
  struct stat st;
  if (::lstat(file.c_str(), &st) != 0) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw ESettingsStoreError("Cannot create the settings file \"" + file + "\": " + ErrnoText());
    ::close(fd);
  } else if (S_ISREG(st.st_mode) && (st.st_mode & 077) != 0) {
    (void)::chmod(file.c_str(), st.st_mode & 0700);
  }
  try {
    WriteFileText(file, text);
  } catch (const Exception& e) {
    throw ESettingsStoreError(e.Message());
  }
}

// The key element of a path; with create, missing keys are made.
xmlNodePtr FindKey(xmlDocPtr doc, const std::vector<std::string>& path, bool create) {
  xmlNodePtr node = xmlDocGetRootElement(doc);
  for (const std::string& part : path) {
    xmlNodePtr c = FindChild(node, "key", part);
    if (!c && create) {
      c = xmlNewChild(node, nullptr, X("key"), nullptr);
      xmlSetProp(c, X("name"), X(part.c_str()));
    }
    node = c;
    if (!node) break;
  }
  return node;
}

std::string HomeFolder() {
  std::string home = GetEnvironmentVariable("HOME");
  if (!home.empty()) return home;
  struct passwd pw, *found = nullptr;
  char buf[16384];
  if (::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir && *found->pw_dir)
    return found->pw_dir;
  throw ESettingsStoreError("No home folder for the settings file: HOME is not set and the user has none");
}

}  // namespace

std::string SettingsFileName() {
  if (!FileNameOverride.empty()) return FileNameOverride;
  std::string base = GetEnvironmentVariable("XDG_CONFIG_HOME");
  if (base.empty()) base = IncludeTrailingPathDelimiter(HomeFolder()) + ".config";
  return IncludeTrailingPathDelimiter(base) + "qor/reg.xml";
}

void SetSettingsFileName(std::string_view fileName) { FileNameOverride = std::string(fileName); }

std::vector<std::string> TSettingsStore::Resolve(std::string_view key) const {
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

bool TSettingsStore::OpenKey(std::string_view key, bool canCreate) {
  std::vector<std::string> path = Resolve(key);
  bool found;
  {
    TDoc doc = LoadDoc();
    found = FindKey(doc.get(), path, false) != nullptr;
  }
  if (!found) {
    if (!canCreate) return false;
    for (const std::string& part : path) CheckName("key", part);
    TStoreLock lock;
    TDoc doc = LoadDoc();
    FindKey(doc.get(), path, true);
    SaveDoc(doc.get());
  }
  FPath = std::move(path);
  FOpen = true;
  return true;
}

void TSettingsStore::CloseKey() {
  FOpen = false;
  FPath.clear();
}

std::string TSettingsStore::CurrentPath() const {
  std::string r;
  for (const std::string& p : FPath) {
    if (!r.empty()) r += '\\';
    r += p;
  }
  return r;
}

bool TSettingsStore::KeyExists(std::string_view key) const {
  TDoc doc = LoadDoc();
  return FindKey(doc.get(), Resolve(key), false) != nullptr;
}

bool TSettingsStore::ValueExists(std::string_view name) const {
  TDoc doc = LoadDoc();
  return FindChild(FindKey(doc.get(), FPath, false), "value", name) != nullptr;
}

std::string TSettingsStore::ReadString(std::string_view name) const {
  TDoc doc = LoadDoc();
  xmlNodePtr v = FindChild(FindKey(doc.get(), FPath, false), "value", name);
  if (!v) return std::string();
  xmlChar* content = xmlNodeGetContent(v);
  std::string r = content ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  return Prop(v, "esc") == "1" ? UnescapeValue(r) : r;
}

void TSettingsStore::WriteString(std::string_view name, std::string_view value) {
  if (!FOpen) throw ESettingsStoreError("No settings key is open to write \"" + EscapeValue(name) + "\"");
  CheckName("value", name);
  TStoreLock lock;
  TDoc doc = LoadDoc();
  xmlNodePtr key = FindKey(doc.get(), FPath, true);
  xmlNodePtr v = FindChild(key, "value", name);
  if (v) {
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

bool TSettingsStore::DeleteValue(std::string_view name) {
  TStoreLock lock;
  TDoc doc = LoadDoc();
  xmlNodePtr v = FindChild(FindKey(doc.get(), FPath, false), "value", name);
  if (!v) return false;
  xmlUnlinkNode(v);
  xmlFreeNode(v);
  SaveDoc(doc.get());
  return true;
}

bool TSettingsStore::DeleteKey(std::string_view key) {
  std::vector<std::string> path = Resolve(key);
  if (path.empty()) return false;
  {
    TStoreLock lock;
    TDoc doc = LoadDoc();
    xmlNodePtr node = FindKey(doc.get(), path, false);
    if (!node) return false;
    xmlUnlinkNode(node);
    xmlFreeNode(node);
    SaveDoc(doc.get());
  }
  // The current key may have gone with the tree.
  if (FOpen && FPath.size() >= path.size()) {
    bool inside = true;
    for (std::size_t i = 0; i < path.size() && inside; ++i) inside = SameText(FPath[i], path[i]);
    if (inside) CloseKey();
  }
  return true;
}

void TSettingsStore::GetValueNames(std::vector<std::string>& names) const {
  names.clear();
  TDoc doc = LoadDoc();
  xmlNodePtr key = FindKey(doc.get(), FPath, false);
  for (xmlNodePtr c = key ? key->children : nullptr; c; c = c->next)
    if (IsElement(c, "value")) names.push_back(Prop(c, "name"));
}

void TSettingsStore::GetKeyNames(std::vector<std::string>& names) const {
  names.clear();
  TDoc doc = LoadDoc();
  xmlNodePtr key = FindKey(doc.get(), FPath, false);
  for (xmlNodePtr c = key ? key->children : nullptr; c; c = c->next)
    if (IsElement(c, "key")) names.push_back(Prop(c, "name"));
}

}  // namespace qor

#include "reports/language/qordalvo_libfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <vector>

#include "platform/classes/strings.h"
#include "platform/rtl/files.h"
#include "platform/rtl/format.h"
#include "reports/language/qordalvo_lib.h"

namespace qor {

namespace {

// A file name on its way to the disk.
std::string OsName(std::string_view d) { return FromDStr(d); }

std::string ErrnoText() { return std::strerror(errno); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Files and folders

void JoinPath(std::string_view dir, std::string_view sub, DStr& result) {
  result = DStr(dir);
  if (sub.empty()) return;
  if (!result.empty() && result.back() != '/') result.push_back('/');
  result.append(sub);
  if (result.back() != '/') result.push_back('/');
}

DStr JoinPath(std::string_view dir, std::string_view sub) {
  DStr r;
  JoinPath(dir, sub, r);
  return r;
}

void TempFolderPath(DStr& result) { result = ToDStr(GetTempDir()); }

void MakeTempFile(std::string_view dir, std::string_view sub, std::string_view prefix, DStr& result,
                  std::string_view ext) {
  const DStr folder = JoinPath(dir, sub);
  if (!folder.empty() && !DirectoryExists(OsName(folder)) && !ForceDirectories(OsName(folder)))
    throw EFCreateError("Cannot create folder \"" + OsName(folder) + "\": " + ErrnoText());
  static std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<std::int32_t> pick(0, 2147483646);
  for (;;) {
    DStr name = folder + DStr(prefix) + IntToHex(pick(random), 1) + DStr(ext);
    // O_EXCL: the name is ours only if nobody made it first, even between the test and the open.
    int fd = ::open(OsName(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      result = name;
      return;
    }
    if (errno != EEXIST) throw EFCreateError("Cannot create file \"" + OsName(name) + "\": " + ErrnoText());
  }
}

void ExpandEnvVars(DStr& s) {
  std::size_t p = s.find('%');
  while (p != DStr::npos) {
    std::size_t q = s.find('%', p + 1);
    if (q == DStr::npos) break;
    const std::string value = GetEnvironmentVariable(OsName(std::string_view(s).substr(p + 1, q - p - 1)));
    std::size_t from;
    if (!value.empty()) {
      const DStr v = ToDStr(value);
      s.replace(p, q - p + 1, v);
      from = p + v.size();
    } else {
      from = q + 1;
    }
    p = s.find('%', from);
  }
}

int FirstBlankOutsideQuotes(std::string_view s) {
  bool inside = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '"') inside = !inside;
    else if (s[i] == ' ' && !inside) return static_cast<int>(i) + 1;
  }
  return static_cast<int>(s.size()) + 1;
}

bool FileAccessible(std::string_view fileName, int mode) {
  if (!FileExists(OsName(fileName))) return false;
  int flags;
  switch (mode) {
    case 0:
    case 1: flags = O_RDONLY; break;
    case 2: flags = O_WRONLY; break;
    case 3: flags = O_RDWR; break;
    default: return false;
  }
  int fd = ::open(OsName(fileName).c_str(), flags | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool ReadFileToStr(DStr& s, std::string_view fileName) {
  if (fileName.empty()) return false;
  const std::string name = OsName(fileName);
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return false;
  }
  std::string content;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      std::string err = ErrnoText();
      ::close(fd);
      throw EInOutError("Cannot read file \"" + name + "\": " + err);
    }
    content.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  s = std::move(content);
  return true;
}

bool WriteStrToFile(std::string_view fileName, std::string_view s) {
  WriteFileText(OsName(fileName), s);
  return true;
}

namespace {

bool MaskMatches(const std::string& mask, const char* name) {
  if (mask == "*" || mask == "*.*") return true;  // the classic "every entry"
  return ::fnmatch(mask.c_str(), name, 0) == 0;
}

bool DeleteTreeOs(const std::string& dir, const std::string& fileMask, const std::string& dirMask, bool removeSelf) {
  struct stat st;
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;  // a link is not walked
  bool result = true;
  const std::string path = IncludeTrailingPathDelimiter(dir);
  std::vector<std::string> files, dirs;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const char* n = e->d_name;
      if (std::strcmp(n, ".") == 0 || std::strcmp(n, "..") == 0) continue;
      struct stat es;
      if (::lstat((path + n).c_str(), &es) != 0) continue;
      if (S_ISDIR(es.st_mode)) {
        if (!dirMask.empty() && MaskMatches(dirMask, n)) dirs.push_back(path + n);
      } else if (!fileMask.empty() && MaskMatches(fileMask, n)) {
        files.push_back(path + n);  // files and links alike: a link goes, its target stays
      }
    }
    ::closedir(d);
  } else {
    return false;
  }
  for (const std::string& f : files)
    if (::unlink(f.c_str()) != 0) result = false;
  for (const std::string& sub : dirs)
    if (!DeleteTreeOs(sub, fileMask, dirMask, true)) result = false;
  if (removeSelf && ::rmdir(dir.c_str()) != 0) result = false;
  return result;
}

}  // namespace

bool DeleteTree(std::string_view dir, std::string_view fileMask, std::string_view dirMask, bool removeSelf) {
  std::string d = OsName(dir);
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  if (d.empty() || d == "/") return false;  // never the whole file system
  return DeleteTreeOs(d, OsName(fileMask), OsName(dirMask), removeSelf);
}

// ---------------------------------------------------------------------------------------------
// Value histories

DStr TextBefore(std::string_view s, std::string_view sep) {
  if (sep.empty()) return DStr(s);
  std::size_t p = s.find(sep);
  return DStr(p == std::string_view::npos ? s : s.substr(0, p));
}

namespace {

std::string ValueName(std::string_view prefix, std::size_t i) { return OsName(prefix) + IntToStr(static_cast<std::int64_t>(i)); }

}  // namespace

void AddToRegHistory(THKey root, std::string_view key, std::string_view prefix, int readCount,
                     bool caseSensitive, std::string_view value, std::string_view separator, bool del) {
  TRegistry reg(root);
  if (!reg.OpenKey(OsName(key), true)) return;
  std::vector<DStr> list;
  for (int i = 1; i <= readCount; ++i) {
    DStr v = ToDStr(reg.ReadString(ValueName(prefix, static_cast<std::size_t>(i))));
    if (!v.empty()) list.push_back(std::move(v));
  }
  auto keyPart = [&](std::string_view s) {
    DStr k = TextBefore(s, separator);
    return caseSensitive ? k : UpperStr(k);
  };
  const DStr wanted = keyPart(value);
  std::size_t match = list.size();
  for (std::size_t i = 0; i < list.size(); ++i)
    if (keyPart(list[i]) == wanted) {
      match = i;
      break;
    }
  if (match < list.size()) {
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(match));
    if (!del) list.insert(list.begin(), DStr(value));
  } else {
    if (del) return;
    list.insert(list.begin(), DStr(value));
  }
  for (std::size_t i = 0; i < list.size(); ++i) reg.WriteString(ValueName(prefix, i + 1), FromDStr(list[i]));
  if (del) reg.DeleteValue(ValueName(prefix, list.size() + 1));
}

TStringList* LoadRegHistory(THKey root, std::string_view key, std::string_view prefix, int count) {
  TStringList* list = New<TStringList>();
  try {
    TRegistry reg(root);
    if (reg.OpenKey(OsName(key), true))
      for (int i = 1; i <= count; ++i) {
        DStr v = ToDStr(reg.ReadString(ValueName(prefix, static_cast<std::size_t>(i))));
        if (!v.empty()) list->Add(v);
      }
  } catch (const Exception&) {
    list->Clear();  // a store that cannot be read gives no history
  }
  return list;
}

bool DeleteRegKey(THKey root, std::string_view key) {
  try {
    TRegistry reg(root);
    return reg.DeleteKey(OsName(key));
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace qor

#include "reports/language/qordalvo_libfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "platform/classes/strings.h"
#include "platform/rtl/files.h"
#include "platform/rtl/format.h"
#include "platform/rtl/ustrings.h"

namespace qor {

namespace {

std::string ErrnoText() { return std::strerror(errno); }

// Closes a descriptor on every way out.
struct TFd {
  int fd = -1;
  explicit TFd(int f) : fd(f) {}
  ~TFd() {
    if (fd >= 0) ::close(fd);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Files and folders

void JoinPath(std::string_view dir, std::string_view sub, std::string& result) {
  result = std::string(dir);
  if (sub.empty()) return;
  if (!result.empty() && result.back() != '/') result.push_back('/');
  result.append(sub);
  if (result.back() != '/') result.push_back('/');
}

std::string JoinPath(std::string_view dir, std::string_view sub) {
  std::string r;
  JoinPath(dir, sub, r);
  return r;
}

void TempFolderPath(std::string& result) { result = GetTempDir(); }

namespace {

// The folder made for Sub, opened without following a link and checked on the descriptor: a real
// folder of this user that nobody else can enter. It may sit in the shared temporary folder, where
// another user could have made it first or planted a link under its name.
int OpenOwnFolder(const std::string& folder) {
  const std::string path = ExcludeTrailingPathDelimiter(folder);
  const std::string parent = ExtractFileDir(path);
  if (!parent.empty() && !DirectoryExists(parent) && !ForceDirectories(parent))
    throw EFCreateError("Cannot create folder \"" + parent + "\": " + ErrnoText());
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
    throw EFCreateError("Cannot create folder \"" + path + "\": " + ErrnoText());
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) throw EFCreateError("Cannot open folder \"" + path + "\": " + ErrnoText());
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
    ::close(fd);
    throw EFCreateError("The folder \"" + path + "\" is not a folder of this user");
  }
  if ((st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0) {
    const std::string err = ErrnoText();
    ::close(fd);
    throw EFCreateError("Cannot make folder \"" + path + "\" private: " + err);
  }
  return fd;
}

}  // namespace

void MakeTempFile(std::string_view dir, std::string_view sub, std::string_view prefix, std::string& result,
                  std::string_view ext) {
  const std::string folder = JoinPath(dir, sub);
  int dirFd = AT_FDCWD;
  if (!sub.empty()) {
    dirFd = OpenOwnFolder(folder);
  } else if (!folder.empty() && !DirectoryExists(folder) && !ForceDirectories(folder)) {
    throw EFCreateError("Cannot create folder \"" + folder + "\": " + ErrnoText());
  }
  TFd guard(dirFd == AT_FDCWD ? -1 : dirFd);
  const std::string base = sub.empty() ? folder : std::string();
  static std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<std::int32_t> pick(0, 2147483646);
  for (;;) {
    const std::string name = std::string(prefix) + IntToHex(pick(random), 1) + std::string(ext);
    // O_EXCL: the name is ours only if nobody made it first, even between the test and the open.
    int fd = ::openat(dirFd, (base + name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      result = folder + name;
      return;
    }
    if (errno != EEXIST) throw EFCreateError("Cannot create file \"" + folder + name + "\": " + ErrnoText());
  }
}

void ExpandEnvVars(std::string& s) {
  std::size_t p = s.find('%');
  while (p != std::string::npos) {
    std::size_t q = s.find('%', p + 1);
    if (q == std::string::npos) break;
    const std::string value = GetEnvironmentVariable(std::string_view(s).substr(p + 1, q - p - 1));
    std::size_t from;
    if (!value.empty()) {
      s.replace(p, q - p + 1, value);
      from = p + value.size();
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

void AppendStrToFile(std::string_view fileName, std::string_view s) {
  const std::string name(fileName);
  int fd = OpenOwnFile(name, O_WRONLY | O_APPEND);
  if (fd < 0) {
    const std::string why = errno == EPERM || errno == ELOOP ? "not a regular file of this user" : ErrnoText();
    throw EFOpenError("Cannot open file \"" + name + "\": " + why);
  }
  TFd guard(fd);
  std::size_t done = 0;
  while (done < s.size()) {
    ssize_t n = ::write(fd, s.data() + done, s.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw EInOutError("Cannot write file \"" + name + "\": " + ErrnoText());
    done += std::size_t(n);
  }
}

void WriteOwnStrToFile(std::string_view fileName, std::string_view s) {
  TWriteFileOptions options;
  options.FollowLink = false;
  options.OwnFileOnly = true;
  // Reports, saved texts and statements hold the company's data: for this user only.
  options.CreateMode = 0600;
  WriteFileText(fileName, s, options);
}

bool FileAccessible(std::string_view fileName, int mode) {
  const std::string name(fileName);
  if (!FileExists(name)) return false;
  int flags;
  switch (mode) {
    case 0:
    case 1: flags = O_RDONLY; break;
    case 2: flags = O_WRONLY; break;
    case 3: flags = O_RDWR; break;
    default: return false;
  }
  // O_NONBLOCK: a pipe without a writer must not stop the run.
  int fd = ::open(name.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool ReadFileToStr(std::string& s, std::string_view fileName) {
  if (fileName.empty()) return false;
  const std::string name(fileName);
  // O_NONBLOCK: opening a pipe without a writer would wait for ever; it is refused below anyway.
  TFd fd(::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.fd < 0) return false;
  struct stat st;
  if (::fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;  // pipes and devices never end
  std::string content;
  // Room for the whole file at once: growing by doubling would copy it and, at the last step, hold
  // it nearly twice. The size is only a hint; a file that grows meanwhile is read to its end.
  if (st.st_size > 0) content.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd.fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EInOutError("Cannot read file \"" + name + "\": " + ErrnoText());
    }
    content.append(buf, static_cast<std::size_t>(n));
  }
  s = std::move(content);
  return true;
}

bool WriteStrToFile(std::string_view fileName, std::string_view s) {
  WriteFileText(fileName, s);
  return true;
}

namespace {

bool MaskMatches(const std::string& mask, const char* name) {
  if (mask == "*" || mask == "*.*") return true;  // the classic "every entry"
  return ::fnmatch(mask.c_str(), name, 0) == 0;
}

// The folder open as dirFd, walked by descriptors: every entry is reached relative to its
// folder's descriptor and every folder opened with O_NOFOLLOW, so a folder swapped for a link
// after it was listed fails to open instead of leading elsewhere.
bool DeleteTreeAt(int dirFd, const std::string& fileMask, const std::string& dirMask) {
  const int listFd = ::dup(dirFd);
  if (listFd < 0) return false;
  DIR* d = ::fdopendir(listFd);
  if (!d) {
    ::close(listFd);
    return false;
  }
  std::vector<std::string> files, dirs;
  while (dirent* e = ::readdir(d)) {
    const char* n = e->d_name;
    if (std::strcmp(n, ".") == 0 || std::strcmp(n, "..") == 0) continue;
    struct stat es;
    if (::fstatat(dirFd, n, &es, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(es.st_mode)) {
      if (!dirMask.empty() && MaskMatches(dirMask, n)) dirs.emplace_back(n);
    } else if (!fileMask.empty() && MaskMatches(fileMask, n)) {
      files.emplace_back(n);  // files and links alike: a link goes, its target stays
    }
  }
  ::closedir(d);
  bool result = true;
  for (const std::string& f : files)
    if (::unlinkat(dirFd, f.c_str(), 0) != 0) result = false;
  for (const std::string& sub : dirs) {
    TFd subFd(::openat(dirFd, sub.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (subFd.fd < 0 || !DeleteTreeAt(subFd.fd, fileMask, dirMask)) result = false;
    if (subFd.fd >= 0 && ::unlinkat(dirFd, sub.c_str(), AT_REMOVEDIR) != 0) result = false;
  }
  return result;
}

std::string UserHome() {
  std::string home = GetEnvironmentVariable("HOME");
  if (home.empty()) {
    struct passwd pw, *found = nullptr;
    char buf[16384];
    if (::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir) home = found->pw_dir;
  }
  if (home.empty()) return home;
  char* real = ::realpath(home.c_str(), nullptr);
  if (!real) return home;
  std::string r = real;
  std::free(real);
  return r;
}

}  // namespace

bool DeleteTree(std::string_view dir, std::string_view fileMask, std::string_view dirMask, bool removeSelf) {
  std::string d(dir);
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  if (d.empty()) return false;
  struct stat st;
  if (::lstat(d.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;  // a link is not walked
  // "/.", "/tmp/.." and a home spelt another way are the same folders: compare resolved names.
  char* resolved = ::realpath(d.c_str(), nullptr);
  if (!resolved) return false;
  const std::string real = resolved;
  std::free(resolved);
  if (real == "/" || real == UserHome()) return false;
  TFd fd(::open(real.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.fd < 0) return false;
  bool result = DeleteTreeAt(fd.fd, std::string(fileMask), std::string(dirMask));
  if (removeSelf && ::rmdir(real.c_str()) != 0) result = false;
  return result;
}

// ---------------------------------------------------------------------------------------------
// Value histories

std::string DTextBefore(std::string_view s, std::string_view sep) {
  if (sep.empty()) return std::string(s);
  std::size_t p = s.find(sep);
  return std::string(p == std::string_view::npos ? s : s.substr(0, p));
}

namespace {

std::string ValueName(std::string_view prefix, std::size_t i) {
  return std::string(prefix) + IntToStr(static_cast<std::int64_t>(i));
}

}  // namespace

void AddToRegHistory(std::string_view key, std::string_view prefix, int readCount, bool caseSensitive,
                     std::string_view value, std::string_view separator, bool del) {
  TSettingsStore reg;
  if (!reg.OpenKey(key, true)) return;
  std::vector<std::string> list;
  for (int i = 1; i <= readCount; ++i) {
    std::string v = reg.ReadString(ValueName(prefix, static_cast<std::size_t>(i)));
    if (!v.empty()) list.push_back(std::move(v));
  }
  auto keyPart = [&](std::string_view s) {
    std::string k = DTextBefore(s, separator);
    return caseSensitive ? k : UpperCase(k);
  };
  const std::string wanted = keyPart(value);
  std::size_t match = list.size();
  for (std::size_t i = 0; i < list.size(); ++i)
    if (keyPart(list[i]) == wanted) {
      match = i;
      break;
    }
  if (match < list.size()) {
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(match));
    if (!del) list.insert(list.begin(), std::string(value));
  } else {
    if (del) return;
    list.insert(list.begin(), std::string(value));
  }
  for (std::size_t i = 0; i < list.size(); ++i) reg.WriteString(ValueName(prefix, i + 1), list[i]);
  if (del) reg.DeleteValue(ValueName(prefix, list.size() + 1));
}

TStringList* LoadRegHistory(std::string_view key, std::string_view prefix, int count) {
  TStringList* list = New<TStringList>();
  try {
    TSettingsStore reg;
    if (reg.OpenKey(key, true))
      for (int i = 1; i <= count; ++i) {
        std::string v = reg.ReadString(ValueName(prefix, static_cast<std::size_t>(i)));
        if (!v.empty()) list->Add(v);
      }
  } catch (const Exception&) {
    list->Clear();  // a store that cannot be read gives no history
  }
  return list;
}

bool DeleteRegKey(std::string_view key) {
  try {
    TSettingsStore reg;
    return reg.DeleteKey(key);
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace qor

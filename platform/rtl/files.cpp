#include "platform/rtl/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/ustrings.h"

namespace qor {

namespace {

inline bool IsDelim(char ch) { return ch == '/' || ch == '\\'; }

// Index just past the last delimiter (0 when there is none).
std::size_t NameStart(std::string_view s) {
  for (std::size_t i = s.size(); i > 0; --i)
    if (IsDelim(s[i - 1])) return i;
  return 0;
}

// Index of the extension's dot, npos when the name part has none.
std::size_t ExtStart(std::string_view s) {
  const std::size_t start = NameStart(s);
  const std::size_t dot = s.rfind('.');
  return dot == std::string_view::npos || dot < start ? std::string_view::npos : dot;
}

std::string Str(std::string_view s) { return std::string(s); }

std::string ErrorText() { return std::strerror(errno); }

struct CommandLine {
  std::mutex lock;
  std::vector<std::string> args;
  bool loaded = false;

  void LoadFromProc() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t i = 0;
    while (i < all.size()) {
      const std::size_t z = all.find('\0', i);
      const std::size_t end = z == std::string::npos ? all.size() : z;
      args.emplace_back(all, i, end - i);
      i = end + 1;
    }
    loaded = true;
  }
};

CommandLine& TheCommandLine() {
  static CommandLine c;
  return c;
}

std::vector<std::string> Arguments() {
  CommandLine& c = TheCommandLine();
  std::lock_guard<std::mutex> g(c.lock);
  if (!c.loaded) c.LoadFromProc();
  return c.args;
}

}  // namespace

bool IsPathDelimiter(std::string_view s, std::size_t index0) { return index0 < s.size() && IsDelim(s[index0]); }

std::string ExtractFileName(std::string_view fileName) { return Str(fileName.substr(NameStart(fileName))); }

std::string ExtractFilePath(std::string_view fileName) { return Str(fileName.substr(0, NameStart(fileName))); }

std::string ExtractFileDir(std::string_view fileName) {
  std::size_t n = NameStart(fileName);
  if (n > 1) --n;  // the delimiter goes, unless it is the root itself
  return Str(fileName.substr(0, n));
}

std::string ExtractFileExt(std::string_view fileName) {
  const std::size_t dot = ExtStart(fileName);
  return dot == std::string_view::npos ? std::string() : Str(fileName.substr(dot));
}

std::string ChangeFileExt(std::string_view fileName, std::string_view extension) {
  const std::size_t dot = ExtStart(fileName);
  std::string out = Str(fileName.substr(0, dot == std::string_view::npos ? fileName.size() : dot));
  out.append(extension);
  return out;
}

std::string IncludeTrailingPathDelimiter(std::string_view path) {
  std::string out = Str(path);
  if (out.empty() || !IsDelim(out.back())) out.push_back(PathDelim);
  return out;
}

std::string ExcludeTrailingPathDelimiter(std::string_view path) {
  std::string out = Str(path);
  // The root stays the root: an empty name would mean the current folder instead.
  if (out.size() > 1 && IsDelim(out.back())) out.pop_back();
  return out;
}

std::string GetCurrentDir() {
  std::string buf(4096, '\0');
  while (!::getcwd(buf.data(), buf.size())) {
    if (errno != ERANGE) return {};
    buf.resize(buf.size() * 2);
  }
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}

bool SetCurrentDir(std::string_view dir) { return ::chdir(Str(dir).c_str()) == 0; }

std::string ExpandFileName(std::string_view fileName) {
  std::string name = Str(fileName);
  for (char& ch : name)
    if (ch == '\\') ch = '/';
  if (!name.empty() && name[0] == '~' && (name.size() == 1 || name[1] == '/')) {
    const std::string home = GetEnvironmentVariable("HOME");
    if (!home.empty()) name = home + name.substr(1);
  }
  const bool trailing = !name.empty() && name.back() == '/';
  if (name.empty() || name[0] != '/') name = IncludeTrailingPathDelimiter(GetCurrentDir()) + name;

  std::vector<std::string_view> parts;
  std::string_view rest(name);
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string out;
  for (auto p : parts) out.append("/").append(p);
  if (out.empty() || trailing) out.push_back('/');
  return out;
}

bool FileExists(std::string_view fileName) {
  struct stat st;
  return !fileName.empty() && ::stat(Str(fileName).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(std::string_view dir) {
  struct stat st;
  return !dir.empty() && ::stat(Str(dir).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateDir(std::string_view dir) { return !dir.empty() && ::mkdir(Str(dir).c_str(), 0777) == 0; }

bool RemoveDir(std::string_view dir) { return !dir.empty() && ::rmdir(Str(dir).c_str()) == 0; }

bool ForceDirectories(std::string_view dir, unsigned Mode) {
  const std::string path = ExcludeTrailingPathDelimiter(dir);
  if (path.empty()) return false;
  for (std::size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    const std::string step = path.substr(0, i);
    if (DirectoryExists(step)) continue;
    if (::mkdir(step.c_str(), mode_t(Mode)) != 0 && !(errno == EEXIST && DirectoryExists(step))) return false;
  }
  return true;
}

bool DeleteFile(std::string_view fileName) {
  // A folder is not a file: unlink would refuse it anyway, but say so plainly.
  return FileExists(fileName) && ::unlink(Str(fileName).c_str()) == 0;
}

bool RenameFile(std::string_view oldName, std::string_view newName) {
  return !oldName.empty() && !newName.empty() && ::rename(Str(oldName).c_str(), Str(newName).c_str()) == 0;
}

bool FileAge(std::string_view fileName, TDateTime& age) {
  struct stat st;
  if (fileName.empty() || ::stat(Str(fileName).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  std::tm local{};
  const std::time_t t = st.st_mtim.tv_sec;
  if (!::localtime_r(&t, &local)) return false;
  // Seconds of local time since 01.01.1970 (day 25569 of TDateTime), to the millisecond.
  const double secs = double(t) + double(local.tm_gmtoff) + double(st.st_mtim.tv_nsec / 1000000) / 1000.0;
  age = 25569.0 + secs / 86400.0;
  return true;
}

TDateTime FileAge(std::string_view fileName) {
  TDateTime age = -1;
  return FileAge(fileName, age) ? age : -1;
}

std::string FindFileNoCase(std::string_view dir, std::string_view name) {
  if (name.empty() || name.find('/') != std::string_view::npos) return {};
  const std::string folder = IncludeTrailingPathDelimiter(dir.empty() ? std::string_view(".") : dir);
  const std::string exact = folder + Str(name);
  if (FileExists(exact)) return exact;
  DIR* d = ::opendir(folder.c_str());
  if (!d) return {};
  // Of several spellings the first in byte order, so the answer does not hang on the folder's order.
  std::string best;
  while (const dirent* e = ::readdir(d)) {
    if (SameText(e->d_name, name) && FileExists(folder + e->d_name) && (best.empty() || e->d_name < best))
      best = e->d_name;
  }
  ::closedir(d);
  return best.empty() ? std::string() : folder + best;
}

long long FileSize(std::string_view fileName) {
  struct stat st;
  if (fileName.empty() || ::stat(Str(fileName).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  return static_cast<long long>(st.st_size);
}

namespace {

std::string ReadAll(int fd, const std::string& name) {
  std::string out;
  char buf[65536];
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const std::string err = ErrorText();
      ::close(fd);
      throw EReadError("Cannot read file \"" + name + "\": " + err);
    }
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

// Six letters or digits from the kernel's random source (the clock and the process id mixed in
// when it fails), so another user cannot tell the name in advance.
std::string RandomSuffix() {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[6] = {};
  if (::getentropy(bytes, sizeof bytes) != 0) {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    unsigned long long v = static_cast<unsigned long long>(ts.tv_nsec) * 2654435761ULL ^
                           static_cast<unsigned long long>(::getpid()) << 20 ^ static_cast<unsigned long long>(ts.tv_sec);
    for (unsigned char& b : bytes) {
      b = static_cast<unsigned char>(v);
      v = v * 6364136223846793005ULL + 1442695040888963407ULL;
    }
  }
  std::string s;
  for (unsigned char b : bytes) s += kChars[b % (sizeof kChars - 1)];
  return s;
}

}  // namespace

std::string ReadFileText(std::string_view fileName) {
  const std::string name = Str(fileName);
  // Without blocking, so a pipe or a device at the name is refused instead of hanging or growing
  // without end; a regular file is then read with ordinary blocking reads.
  const int fd = name.empty() ? -1 : ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw EFOpenError("Cannot open file \"" + name + "\": " + ErrorText());
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw EFOpenError("Cannot open file \"" + name + "\": not a regular file");
  }
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
    const std::string err = ErrorText();
    ::close(fd);
    throw EFOpenError("Cannot open file \"" + name + "\": " + err);
  }
  return ReadAll(fd, name);
}

int OpenOwnFile(std::string_view fileName, int flags, unsigned mode) {
  const std::string name = Str(fileName);
  if (name.empty()) {
    errno = ENOENT;
    return -1;
  }
  const int fd = ::open(name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    ::close(fd);
    errno = EPERM;
    return -1;
  }
  // Ordinary blocking reads and writes from here on.
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
    const int err = errno;
    ::close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

std::string ReadOwnFileText(std::string_view fileName) {
  const std::string name = Str(fileName);
  const int fd = OpenOwnFile(name, O_RDONLY);
  if (fd < 0) {
    const std::string why = errno == EPERM || errno == ELOOP ? "not a regular file of this user" : ErrorText();
    throw EFOpenError("Cannot open file \"" + name + "\": " + why);
  }
  return ReadAll(fd, name);
}

void WriteFileText(std::string_view fileName, std::string_view content, const TWriteFileOptions& options) {
  std::string target = Str(fileName);
  if (target.empty()) throw EFCreateError("Cannot create file \"\": empty file name");
  struct stat st;
  if (::lstat(target.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode) && options.FollowLink) {
      // Through a link, the file it points at is replaced, not the link.
      if (char* real = ::realpath(target.c_str(), nullptr)) {
        target = real;
        std::free(real);
      }
    } else if (options.OwnFileOnly && (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid())) {
      throw EFCreateError("Cannot create file \"" + target + "\": not a regular file of this user");
    }
  }
  // The mode to keep is the one of the file that gets replaced (a link not followed keeps none).
  const bool existed =
      (options.FollowLink ? ::stat(target.c_str(), &st) : ::lstat(target.c_str(), &st)) == 0 && S_ISREG(st.st_mode);
  // The temporary file is made exclusively under a name nobody can foresee: a link or a file
  // planted at a predictable name is never opened.
  std::string tmp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    tmp = target + ".~" + RandomSuffix() + "~";
    // A new file gets its mode less the umask from open itself; a replaced one its old mode below.
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                existed ? mode_t(0600) : static_cast<mode_t>(options.CreateMode & 07777));
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) throw EFCreateError("Cannot create file \"" + target + "\": " + ErrorText());
  auto fail = [&](const std::string& err) {
    ::close(fd);
    ::unlink(tmp.c_str());
    throw EWriteError("Cannot write file \"" + target + "\": " + err);
  };
  if (existed && ::fchmod(fd, st.st_mode & 07777) != 0) fail(ErrorText());
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(ErrorText());
    }
    done += static_cast<std::size_t>(n);
  }
  // On disk before the name moves, so a crash leaves the old file or the new one, whole.
  if (::fsync(fd) != 0) fail(ErrorText());
  if (::close(fd) != 0 || ::rename(tmp.c_str(), target.c_str()) != 0) {
    const std::string err = ErrorText();
    ::unlink(tmp.c_str());
    throw EWriteError("Cannot write file \"" + target + "\": " + err);
  }
}

std::string GetTempDir() {
  for (const char* var : {"TEMP", "TMP", "TMPDIR"}) {
    const std::string dir = GetEnvironmentVariable(var);
    if (!dir.empty()) return IncludeTrailingPathDelimiter(dir);
  }
  return "/tmp/";
}

namespace {

// A folder at path, not reached through a link, of this user and closed to everyone else; with
// tighten, a looser mode of our own folder is narrowed first.
bool IsOwnPrivateFolder(const std::string& path, bool tighten) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
  if (ok && (st.st_mode & 077) != 0) ok = tighten && ::fchmod(fd, 0700) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

std::string UserTempDir() {
  const std::string runtime = GetEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.empty() && runtime[0] == '/' && IsOwnPrivateFolder(runtime, false))
    return IncludeTrailingPathDelimiter(runtime);
  const std::string base = GetTempDir();
  const std::string own = base + "qor-" + std::to_string(::geteuid());
  if ((::mkdir(own.c_str(), 0700) == 0 || errno == EEXIST) && IsOwnPrivateFolder(own, true)) return own + "/";
  // Another user, a link or a file holds the name: a folder of a name nobody can foresee, made
  // once a process for each temporary folder.
  static std::mutex lock;
  static std::vector<std::pair<std::string, std::string>> made;
  std::lock_guard<std::mutex> g(lock);
  for (const auto& [b, dir] : made)
    if (b == base && IsOwnPrivateFolder(dir, false)) return dir + "/";
  std::string dir = own + "-XXXXXX";
  if (!::mkdtemp(dir.data())) return {};
  made.emplace_back(base, dir);
  return dir + "/";
}

int GetProcessID() { return static_cast<int>(::getpid()); }

std::string GetEnvironmentVariable(std::string_view name) {
  if (name.empty() || name.find('=') != std::string_view::npos) return {};
  const char* v = std::getenv(Str(name).c_str());
  return v ? std::string(v) : std::string();
}

void SetCommandLine(int argc, char** argv) {
  CommandLine& c = TheCommandLine();
  std::lock_guard<std::mutex> g(c.lock);
  c.args.clear();
  for (int i = 0; i < argc && argv; ++i) c.args.emplace_back(argv[i] ? argv[i] : "");
  c.loaded = true;
}

int ParamCount() {
  const auto args = Arguments();
  return args.empty() ? 0 : static_cast<int>(args.size()) - 1;
}

std::string ParamStr(int index) {
  if (index == 0) {
    std::string buf(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n > 0 && static_cast<std::size_t>(n) < buf.size()) return buf.substr(0, static_cast<std::size_t>(n));
    const auto args = Arguments();
    return args.empty() ? std::string() : ExpandFileName(args[0]);
  }
  const auto args = Arguments();
  if (index < 0 || static_cast<std::size_t>(index) >= args.size()) return {};
  return args[static_cast<std::size_t>(index)];
}

std::string CmdLineArgs() {
  const auto args = Arguments();
  std::string out;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (i > 1) out.push_back(' ');
    out.append(args[i]);
  }
  return out;
}

std::string ProgramDir() { return ExtractFilePath(ParamStr(0)); }

}  // namespace qor

#include "reports/output/qordalvo_docwriter.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "reports/language/qordalvo_libfile.h"

namespace qor {

namespace {

// The error's number and the platform's reason: "13 (Permission denied)".
std::string ErrorText(int code, const char* reason) { return std::to_string(code) + " (" + reason + ")"; }
constexpr std::size_t SpoolBlock = 1 << 16;
const char* const LineEnd = "\n";  // after a piece; the lines inside one are joined by CR LF
}  // namespace

TDocWriter::~TDocWriter() { Abandon(); }

void TDocWriter::Open() {
  Abandon();
  std::string dir;
  // "QORDalvo" in a folder of this user's own: in the shared one another user could make it first.
  dir = UserTempDir();
  if (dir.empty()) throw EFCreateError("Cannot create a folder of this user in \"" + GetTempDir() + "\"");
  MakeTempFile(dir, "QORDalvo", "spool", Spool, ".tmp");
  // Read and write: the finished spool is copied out through the same descriptor.
  Fd = ::open(Spool.c_str(), O_RDWR | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
  if (Fd < 0) {
    const std::string reason = std::strerror(errno);
    ::unlink(Spool.c_str());
    Spool.clear();
    throw EFCreateError("Cannot open the spool file: " + reason);
  }
  Written = 0;
}

namespace {

// The UTF-8 bytes of every Windows-1251 byte (none for the controls XML forbids), made once.
struct TUtf8Table {
  std::array<std::array<char, 4>, 256> Bytes{};
  std::array<unsigned char, 256> Len{};
  TUtf8Table() {
    for (int b = 0; b < 256; ++b) {
      if (b < 0x20 && b != '\t' && b != '\r' && b != '\n') continue;
      const char c = static_cast<char>(b);
      const std::string u = FromDStr(DView(&c, 1));
      Len[static_cast<std::size_t>(b)] = static_cast<unsigned char>(std::min<std::size_t>(u.size(), 4));
      for (std::size_t i = 0; i < Len[static_cast<std::size_t>(b)]; ++i) Bytes[static_cast<std::size_t>(b)][i] = u[i];
    }
  }
};

const TUtf8Table& Utf8Table() {
  static const TUtf8Table t;
  return t;
}

}  // namespace

void AppendUtf8ForXml(DStr& out, DView cp1251) {
  const TUtf8Table& t = Utf8Table();
  const char* p = cp1251.data();
  const char* const end = p + cp1251.size();
  while (p < end) {
    // Runs of printable ASCII, most of the markup, go over in one piece.
    const char* run = p;
    while (p < end && static_cast<unsigned char>(*p) - 0x20u < 0x60u) ++p;
    if (p > run) out.append(run, static_cast<std::size_t>(p - run));
    if (p == end) break;
    const auto b = static_cast<unsigned char>(*p++);
    out.append(t.Bytes[b].data(), t.Len[b]);
  }
}

void TDocWriter::Put(DView bytes) {
  const std::size_t before = Buffer.size();
  if (Utf8) AppendUtf8ForXml(Buffer, bytes);
  else Buffer.append(bytes.data(), bytes.size());
  Written += Buffer.size() - before;
  if (Buffer.size() >= SpoolBlock) Flush();
}

namespace {

bool WriteAll(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (w == 0) errno = EIO;
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// Copies the first size bytes of the spool behind in to out's position, in the kernel where it
// can (a report is written once, not read back through the process); false with errno set.
bool CopySpool(int in, std::uint64_t size, int out) {
  loff_t from = 0;
  bool kernel = true;
  while (static_cast<std::uint64_t>(from) < size) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size - from, 1u << 30));
    if (kernel) {
      const ssize_t n = ::copy_file_range(in, &from, out, nullptr, want, 0);
      if (n > 0) continue;
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP && errno != EBADF)
        return false;
      kernel = false;  // another file system, or none that copies: through a buffer
      continue;
    }
    std::string block(SpoolBlock, '\0');
    const ssize_t r = ::pread(in, block.data(), std::min(block.size(), want), from);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      if (r == 0) errno = EIO;  // the spool is shorter than what was written to it
      return false;
    }
    if (!WriteAll(out, block.data(), static_cast<std::size_t>(r))) return false;
    from += r;
  }
  return true;
}

}  // namespace

void TDocWriter::Flush() {
  if (Fd >= 0 && !Buffer.empty() && !WriteAll(Fd, Buffer.data(), Buffer.size()))
    throw EInOutError(std::string("Cannot write the spool file: ") + std::strerror(errno));
  Buffer.clear();
}

void TDocWriter::PutLast() {
  if (!HasLast) return;
  Put(Last);
  if (LastLineEnd) Put(LineEnd);
  HasLast = false;
}

void TDocWriter::WritePiece(DView piece, bool lineEnd) {
  PutLast();
  Last.assign(piece.data(), piece.size());
  HasLast = true;
  LastLineEnd = lineEnd;
}

void TDocWriter::AppendFrom(TDocWriter& other) {
  other.PutLast();
  other.Flush();
  PutLast();
  Flush();
  if (other.Fd >= 0 && other.Written > 0) {
    if (Fd < 0 || !CopySpool(other.Fd, other.Written, Fd))
      throw EInOutError(std::string("Cannot copy the spool file: ") + std::strerror(Fd < 0 ? EBADF : errno));
    Written += other.Written;
  }
  other.Abandon();
}

namespace {

// Whether a file made in the folder of path gets what a renamed one keeps: a folder that hands
// its group (set-group-ID) or its default access list to new files gets a file created in it.
bool PlainFolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || (st.st_mode & S_ISGID) != 0) return false;
  return ::getxattr(folder.c_str(), "system.posix_acl_default", nullptr, 0) < 0 && errno == ENODATA;
}

}  // namespace

bool TDocWriter::TakeSpoolAs(const std::string& fileName) {
  // RENAME_NOREPLACE: only a free name is taken, whatever (a link, a pipe, another's file) may
  // appear at it meanwhile; another file system, or none that renames so, leaves the spool.
  if (Fd < 0 || Spool.empty() || !PlainFolderOf(fileName) ||
      ::renameat2(AT_FDCWD, Spool.c_str(), AT_FDCWD, fileName.c_str(), RENAME_NOREPLACE) != 0)
    return false;
  Spool.clear();  // the report file now; Abandon closes it without deleting anything
  return true;
}

bool TDocWriter::FinishInto(const std::string& fileName, DView head, bool append, std::string& error) {
  PutLast();
  Flush();
  // Nothing goes before the spool: it becomes the report file, unless the name is taken, without
  // being written a second time.
  if (!append && head.empty() && TakeSpoolAs(fileName)) {
    const bool closed = ::close(Fd) == 0;
    if (!closed) error = ErrorText(errno, std::strerror(errno));
    Fd = -1;
    Abandon();
    return closed;
  }
  // A report file may lie in a folder other users write to: no link is followed, a pipe at the
  // name does not block, and only a regular file of this user is truncated or appended to.
  const int out = OpenOwnFile(fileName, O_WRONLY | O_CREAT, 0600);
  bool ok = out >= 0;
  if (ok) ok = append ? ::lseek(out, 0, SEEK_END) >= 0 : ::ftruncate(out, 0) == 0;
  DStr converted;
  if (Utf8) AppendUtf8ForXml(converted, head);
  const DView written = Utf8 ? DView(converted) : head;
  if (ok) ok = WriteAll(out, written.data(), written.size());
  if (ok && Fd >= 0 && Written > 0) ok = CopySpool(Fd, Written, out);
  // ENXIO: a pipe nobody reads (the open does not wait for one).
  if (!ok) error = ErrorText(errno, errno == EPERM || errno == ELOOP || errno == ENXIO ? "not a regular file of this user" : std::strerror(errno));
  if (out >= 0 && ::close(out) != 0 && ok) {
    ok = false;
    error = ErrorText(errno, std::strerror(errno));
  }
  Abandon();
  return ok;
}

void TDocWriter::Abandon() {
  if (Fd >= 0) ::close(Fd);
  Fd = -1;
  if (!Spool.empty()) ::unlink(Spool.c_str());
  Spool.clear();
  Buffer.clear();
  Last.clear();
  HasLast = false;
  LastLineEnd = true;
}

}  // namespace qor

#include "reports/output/qordalvo_docwriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/rtl/exceptions.h"
#include "reports/language/qordalvo_libfile.h"

namespace qor {

namespace {
constexpr std::size_t SpoolBlock = 1 << 16;
const char* const LineEnd = "\r\n";
}  // namespace

TDocWriter::~TDocWriter() { Abandon(); }

void TDocWriter::Open() {
  Abandon();
  std::string dir;
  TempFolderPath(dir);
  MakeTempFile(dir, "QORDalvo", "spool", Spool, ".tmp");
  Fd = ::open(Spool.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
  if (Fd < 0) {
    const std::string reason = std::strerror(errno);
    ::unlink(Spool.c_str());
    Spool.clear();
    throw EFCreateError("Cannot open the spool file: " + reason);
  }
  Written = 0;
}

void TDocWriter::Put(DView bytes) {
  Buffer.append(bytes.data(), bytes.size());
  Written += bytes.size();
  if (Buffer.size() >= SpoolBlock) Flush(false);
}

void TDocWriter::Flush(bool all) {
  (void)all;
  std::size_t done = 0;
  while (Fd >= 0 && done < Buffer.size()) {
    const ssize_t n = ::write(Fd, Buffer.data() + done, Buffer.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EInOutError(std::string("Cannot write the spool file: ") + std::strerror(errno));
    }
    done += static_cast<std::size_t>(n);
  }
  Buffer.clear();
}

void TDocWriter::WritePiece(DView piece, bool lineEnd) {
  if (HasLast) {
    Put(Last);
    if (LastLineEnd) Put(LineEnd);
  }
  Last.assign(piece.data(), piece.size());
  HasLast = true;
  LastLineEnd = lineEnd;
}

void TDocWriter::AppendFrom(TDocWriter& other) {
  if (other.HasLast) {
    other.Put(other.Last);
    if (other.LastLineEnd) other.Put(LineEnd);
    other.HasLast = false;
  }
  other.Flush(true);
  if (HasLast) {
    Put(Last);
    if (LastLineEnd) Put(LineEnd);
    HasLast = false;
  }
  if (other.Fd >= 0) {
    const int in = ::open(other.Spool.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) throw EInOutError(std::string("Cannot read the spool file: ") + std::strerror(errno));
    std::string block(SpoolBlock, '\0');
    for (;;) {
      const ssize_t r = ::read(in, block.data(), block.size());
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      Put(DView(block.data(), static_cast<std::size_t>(r)));
    }
    ::close(in);
  }
  other.Abandon();
}

bool TDocWriter::FinishInto(const std::string& fileName, DView head, bool append, std::string& error) {
  if (HasLast) {
    Put(Last);
    if (LastLineEnd) Put(LineEnd);
    HasLast = false;
  }
  Flush(true);
  const int out = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0644);
  bool ok = out >= 0;
  auto writeAll = [&](const char* p, std::size_t n) {
    while (ok && n > 0) {
      const ssize_t w = ::write(out, p, n);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        ok = false;
        break;
      }
      p += w;
      n -= static_cast<std::size_t>(w);
    }
  };
  if (ok) writeAll(head.data(), head.size());
  if (ok && Fd >= 0) {
    const int in = ::open(Spool.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    ok = in >= 0;
    std::string block(SpoolBlock, '\0');
    while (ok) {
      const ssize_t r = ::read(in, block.data(), block.size());
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) ok = false;
      if (r <= 0) break;
      writeAll(block.data(), static_cast<std::size_t>(r));
    }
    if (in >= 0) ::close(in);
  }
  if (!ok) error = std::strerror(errno);
  if (out >= 0 && ::close(out) != 0 && ok) {
    ok = false;
    error = std::strerror(errno);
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

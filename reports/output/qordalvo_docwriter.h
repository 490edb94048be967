#pragma once
// The document writer's output of one horizontal page: pieces stream to a spool file in the
// run's temporary output folder, and the finished file is the head followed by the spools.

#include <cstdint>
#include <string>

#include "reports/language/dalvostr.h"

namespace qor {

// cp1251 appended to out as UTF-8 for an XML document, without the controls XML 1.0 forbids.
void AppendUtf8ForXml(DStr& out, DView cp1251);

// The output of one report file: pieces go to a spool file in the run's temporary output folder
// (only the last piece stays in memory); the head, known at the end, is written first into the
// report file and the spool copied after it. A spool never outlives its writer.
class TDocWriter {
 public:
  TDocWriter() = default;
  ~TDocWriter();
  TDocWriter(const TDocWriter&) = delete;
  TDocWriter& operator=(const TDocWriter&) = delete;

  // Opens a new spool; EFCreateError when the temporary folder or file cannot be made.
  void Open();
  bool IsOpen() const { return Fd >= 0; }
  // A document in UTF-8 (flat ODS): every byte written, the head too, is turned from
  // Windows-1251 into UTF-8 on its way to the spool, and the bytes XML 1.0 does not allow
  // (controls other than tab, CR and LF) are dropped. The engine's texts thus cross into UTF-8
  // once, whichever path brought them.
  void SetUtf8(bool on) { Utf8 = on; }
  // One piece of output, followed by a line feed when lineEnd is set.
  void WritePiece(DView piece, bool lineEnd = true);
  // The last piece loses its line end (a sticking tail joins it).
  void DropLastLineEnd() { LastLineEnd = false; }
  // Moves everything written to other after this writer's output; other is left closed.
  void AppendFrom(TDocWriter& other);
  // Writes head + spool into fileName (appending when append is set) and deletes the spool.
  // Without a head, a free name in a folder that gives new files nothing of its own is given to
  // the spool itself (renamed, not copied). False with the error's number and the platform's
  // reason ("13 (Permission denied)") when the report file cannot be written.
  bool FinishInto(const std::string& fileName, DView head, bool append, std::string& error);
  // Drops the spool without writing anything (a run ended by an error).
  void Abandon();
  const std::string& SpoolName() const { return Spool; }
  std::uint64_t Bytes() const { return Written; }

 private:
  void Flush();
  void Put(DView bytes);
  void PutLast();
  bool TakeSpoolAs(const std::string& fileName);
  int Fd = -1;
  std::string Spool;
  DStr Buffer;   // bytes waiting for the spool (written in large blocks)
  DStr Last;     // the last piece, kept back for a sticking tail
  bool HasLast = false, LastLineEnd = true;
  bool Utf8 = false;
  std::uint64_t Written = 0;
};

}  // namespace qor

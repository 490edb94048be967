/*
 * Checks the creation and destruction counts kept per class in a binary protocol file, the text
 * report made from them, and the refusal of names that are not regular files. ProtocolStart
 * chooses the file, ProtocolCreate and ProtocolDestroy update the counts, and ProtocolReport turns
 * a protocol file into a table. ProtocolFileName is global and outlives a test, so the second test
 * puts its old value back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/qormessages.h"
#include "core/qorprotocol.h"
#include "platform/rtl/files.h"
#include "platform/rtl/ustrings.h"
#include "platform/widgets/qt/testing.h"
#include "platform/widgets/stdctrls.h"
#include "tests/core/fixtures.h"
#include "tests/testing/errors.h"

namespace qor::test {
namespace {

TEST(Protocol, CountsPerClassInSortedRecordsAndReports) {
  char pattern[] = "/tmp/qorprotXXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  std::string dir = pattern;
  testing::ResetApplication();
  std::vector<std::string> shown;

  ProtocolStart(true, dtDefault, dir + "/prot.prt");
  EXPECT_EQ(ProtocolFileName, dir + "/prot.prt");
  TPlainObj plain;
  auto* host = New<TPropHost>(nullptr);
  // TPropHost ends with two creations and two destructions, TPlainObj with one creation and none
  // destroyed. The mixed order shows that counts are gathered by class, not by sequence.
  ProtocolCreate(host);
  ProtocolCreate(&plain);
  ProtocolCreate(host);
  ProtocolDestroy(host);
  ProtocolDestroy(host);
  EXPECT_EQ(testing::TakeFailures().size(), 0u);  // no box so far
  auto* comp = New<TIntfComp>(nullptr);
  // The answer is queued before the call that opens the box, because a modal box holds up its
  // caller until it is closed.
  testing::AnswerModal([&](TCustomForm* f) {
    shown.push_back(Cast<TLabel>(testing::FindControl(f, "Message"))->Caption());
    testing::Click(testing::FindControl(f, "OK"));
  });
  ProtocolDestroy(comp);  // never created
  EXPECT_EQ(testing::PendingAnswers(), 0);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "Уничтожение объекта без его Create. Тип: TIntfComp");
  // A null object is counted too, under a class name of length 0, which sorts before the others.
  ProtocolCreate(nullptr);

  std::string data = ReadFileText(ProtocolFileName);
  // A record takes 68 bytes: a length byte and the class name from offset 0, creations at 60,
  // destructions at 64. Record 3 therefore starts at 204 and its counts lie at 264 and 268.
  ASSERT_EQ(data.size(), 4 * 68u);
  // Sorted: "", TIntfComp, TPlainObj, TPropHost.
  EXPECT_EQ(data[0], '\0');
  EXPECT_EQ(data.substr(68, 10), std::string("\x09TIntfComp"));
  EXPECT_EQ(data.substr(3 * 68, 10), std::string("\x09TPropHost"));
  EXPECT_EQ(data[3 * 68 + 60], 2);  // creations
  EXPECT_EQ(data[3 * 68 + 64], 2);  // destructions

  ProtocolReport(ProtocolFileName, dir + "/report.txt");
  // Three classes differ: the nameless one and TPlainObj by 1 to 0, TIntfComp by 0 to 1. Their
  // rows carry a star, the matching row only the bar.
  const std::string head = "Всего классов: 4. Из них не совпададает Create/Destroy: 3";
  const std::string dashes(Length(head), '-');  // as long as the line in characters
  EXPECT_EQ(dashes.size(), 57u);
  const std::string expected = head + "\n" + dashes + "\n" +
                               "*|1      0      \n"
                               "*|0      1      TIntfComp\n"
                               "*|1      0      TPlainObj\n"
                               " |2      2      TPropHost\n";
  EXPECT_EQ(ReadFileText(dir + "/report.txt"), expected);

  // Every count agreeing: no bars; a cut tail is no record.
  ProtocolStart(true, dtDefault, "");
  ProtocolCreate(host);
  ProtocolDestroy(host);
  // One whole record and 10 stray bytes make 78, of which the report reads the first 68.
  WriteFileText(dir + "/cut.prt", ReadFileText(ProtocolFileName) + std::string(10, 'x'));
  ProtocolReport(dir + "/cut.prt", dir + "/report.txt");
  EXPECT_EQ(ReadFileText(dir + "/report.txt"),
            "Всего классов: 1. Из них не совпададает Create/Destroy: 0\n" + dashes +
                "\n  1      1      TPropHost\n");
  EXPECT_EQ(ErrorOf<Exception>([&] { ProtocolReport(dir + "/missing.prt", dir + "/r.txt"); }),
            "Cannot open file \"" + dir + "/missing.prt\": No such file or directory");

  ProtocolStart(false, dtTemp, "");
  EXPECT_EQ(ProtocolFileName, IncludeTrailingPathDelimiter(GetTempDir()) + "prot.prt");
  // This file lies outside dir, so the removal of dir below would not take it along.
  DeleteFile(ProtocolFileName);
  host->Free();
  comp->Free();
  EXPECT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
}

// The protocol file may sit in the shared temporary folder: a link or a pipe planted at its name
// is refused with a clear error, and what the link points at stays as it was.
TEST(Protocol, APlantedLinkOrPipeAtTheNameIsRefused) {
  char pattern[] = "/tmp/qorprotXXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  const std::string saved = ProtocolFileName;
  const std::string victim = dir + "/victim";
  WriteFileText(victim, "keep");
  const std::string link = dir + "/link.prt";
  const std::string fifo = dir + "/fifo.prt";
  ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
  // A plain open of a pipe for reading waits for a writer, so the kind of file has to be settled
  // without such a wait.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& name : {link, fifo}) {
    SCOPED_TRACE(name);
    // With reset the file is made at once and ProtocolStart raises. Without it the start passes,
    // and the first count raises.
    for (bool reset : {true, false}) {
      try {
        ProtocolStart(reset, dtDefault, name);
        if (reset) ADD_FAILURE() << "started";
        else ProtocolCreate(nullptr);  // the first count reads the file
        if (!reset) ADD_FAILURE() << "counted";
      } catch (const Exception& e) {
        const std::string why = reset ? "Cannot create file \"" : "Cannot open file \"";
        EXPECT_EQ(e.Message(), why + name + "\": not a regular file of this user");
      }
    }
  }
  EXPECT_EQ(ReadFileText(victim), "keep");
  // A fresh file is the user's alone.
  ProtocolStart(true, dtDefault, dir + "/own.prt");
  struct stat st;
  ASSERT_EQ(::stat((dir + "/own.prt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ProtocolFileName = saved;
  EXPECT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
}

}  // namespace
}  // namespace qor::test

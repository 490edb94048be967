// Documents in blob fields: compressed on the way in, inflated on the way out, with the size check
// and the question before an existing file is replaced.

#include <gtest/gtest.h>

#include <unistd.h>

#include <deque>

#include "core/qormessages.h"
#include "data/qordocblobs.h"
#include "platform/classes/streams.h"
#include "platform/db/params.h"
#include "platform/rtl/files.h"
#include "platform/widgets/msgboxflags.h"
#include "tests/data/fixtures.h"
#include "tests/data/tempdir.h"
#include "tests/testing/errors.h"

namespace qor::test {
namespace {

// Exercises the routines that move documents between files, streams, blob fields and parameters,
// using temporary files and an in-memory dataset. The fixture swaps the environment's parameters
// for a stub holding one confirmation setting, and swaps the message box for a handler that logs
// the question and takes its reply from a queue. A test therefore sets the setting and the replies
// first, calls the routine, then checks the stored bytes, the file and the questions. Both
// replacements are global to the environment, so teardown puts the earlier ones back.
class TConfirmParams : public TInterfacedObject, public IrParams {
  QOR_CLASS(TConfirmParams, TInterfacedObject)
  std::string FileDocExists = "0";
  std::string ReadString(const std::string& Section, const std::string& Name, const std::string& Default) override {
    return Section == "Confirm" && Name == "FileDocExists" ? FileDocExists : Default;
  }
  std::string GetValue(const std::string&) override { return {}; }
  std::int32_t ReadInteger(const std::string&, const std::string&, std::int32_t Default) override { return Default; }
  QOR_IINTERFACE_FORWARD(TInterfacedObject)
};

class DocBlobs : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    DS = MakeDataSet(Root, {{"ID", ftInteger}, {"BODY", ftBlob}});
    // The field needs a current record to hold its value; the row is appended but not posted.
    DS->Append();
    Body = static_cast<TBlobField*>(DS->FieldByName("BODY"));
    SavedParams = RootEnv->Params;
    Params = IPtr<TConfirmParams>(New<TConfirmParams>());
    RootEnv->Params = IPtr<IrParams>(Params.get());
    SavedBox = SetMessageBoxHandler([this](const std::string& Text, const std::string&, int) {
      // Logged before the reply is chosen, so a question with no queued answer still counts; that
      // one gets IDCANCEL instead of reading an empty deque.
      Questions.push_back(Text);
      if (Answers.empty()) return IDCANCEL;
      const int a = Answers.front();
      Answers.pop_front();
      return a;
    });
  }
  void TearDown() override {
    // The handler captures this fixture, so it must be gone before the fixture is destroyed.
    SetMessageBoxHandler(SavedBox);
    RootEnv->Params = SavedParams;
    DataTest::TearDown();
  }
  TTempDir Tmp;
  TMemDataSet* DS = nullptr;
  TBlobField* Body = nullptr;
  IPtr<IrParams> SavedParams;
  // Kept under its concrete type so that a test can change FileDocExists after the stub is
  // installed.
  IPtr<TConfirmParams> Params;
  TMessageBoxFunc SavedBox;
  std::vector<std::string> Questions;
  std::deque<int> Answers;
};

std::string SampleDocument() {
  std::string doc = "Договор поставки № 17.\r\n";
  // The raw byte i % 256 brings in every byte value, zero included (i = 0, 256, ...), which would
  // expose a cut at a NUL or a line-end conversion; i = 300 gives byte 44. The repeated text keeps
  // the document compressible, as the size comparison needs.
  for (int i = 0; i < 5000; ++i) doc += "Строка " + std::to_string(i) + std::string(1, char(i % 256)) + "\n";
  return doc;
}

TEST_F(DocBlobs, FileToFieldAndBackIsByteIdentical) {
  const std::string doc = SampleDocument();
  TTempDir::Write(Tmp.File("in.doc"), doc);
  // A size of -1 means no expected length, so a file of whatever size is accepted.
  ASSERT_TRUE(LoadBlobFromFile(Tmp.File("in.doc"), Body, -1));
  const std::string stored = Body->AsString();
  EXPECT_LT(stored.size(), doc.size());
  std::string inflated;
  ASSERT_TRUE(InflateBytes(stored, inflated)) << "a bare zlib stream";
  // 0x78 is the usual first byte of a zlib header, so no length or signature of another kind
  // precedes the stream.
  EXPECT_EQ(static_cast<unsigned char>(stored[0]), 0x78);
  EXPECT_TRUE(SaveBlobToFile(Tmp.File("out.doc"), Body, true));
  EXPECT_EQ(TTempDir::Read(Tmp.File("out.doc")), doc);
  EXPECT_TRUE(Questions.empty());
  EXPECT_EQ(ReadBlobText(Body), doc);
  TMemoryStream* s = ReadBlobStream(Body);
  EXPECT_EQ(s->Position(), 0);
  // Built with an explicit size because the document contains zero bytes. The caller owns the
  // returned stream and frees it.
  EXPECT_EQ(std::string(s->Memory(), std::size_t(s->Size())), doc);
  Free(s);
}

TEST_F(DocBlobs, FileOfAnotherSizeIsNotStored) {
  TTempDir::Write(Tmp.File("half.doc"), "12345");
  // The file has 5 bytes: expecting 6 or 4 both fail, so the size must match exactly, and the
  // refused load leaves the field null.
  EXPECT_EQ(CompressFile(Tmp.File("half.doc"), 6), nullptr);
  EXPECT_FALSE(LoadBlobFromFile(Tmp.File("half.doc"), Body, 4));
  EXPECT_TRUE(Body->IsNull());
  TMemoryStream* s = CompressFile(Tmp.File("half.doc"), 5);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Position(), 0);
  Free(s);
  auto* p = New<TParams>();
  TParam* param = p->CreateParam(ftUnknown, "DOC", ptInput);
  EXPECT_FALSE(LoadParamFromFile(Tmp.File("half.doc"), param, 9));
  EXPECT_TRUE(LoadParamFromFile(Tmp.File("half.doc"), param, -1));
  // The parameter was created as ftUnknown; loading gives it the blob type.
  EXPECT_EQ(param->DataType(), ftBlob);
  std::string inflated;
  EXPECT_TRUE(InflateBytes(param->AsString(), inflated));
  EXPECT_EQ(inflated, "12345");
  Free(p);
  // A file that cannot be read is the stream's error.
  EXPECT_EQ(ErrorOf<Exception>([&] { CompressFile(Tmp.File("missing.doc"), -1); }),
            "Cannot open file \"" + Tmp.File("missing.doc") + "\". No such file or directory");
}

TEST_F(DocBlobs, ExistingFileIsReplacedOnlyWhenTheUserAgrees) {
  TMemoryStream src;
  src.Write("new", 3);
  ASSERT_TRUE(LoadBlobFromStream(&src, Body));
  const std::string target = Tmp.File("doc.txt");
  TTempDir::Write(target, "local edits");
  Params->FileDocExists = "1";
  Answers = {IDNO};
  // Answering No still returns True, so the result alone doesn't tell a caller that the file was
  // replaced.
  EXPECT_TRUE(SaveBlobToFile(target, Body, false));
  EXPECT_EQ(TTempDir::Read(target), "local edits");
  ASSERT_EQ(Questions.size(), 1u);
  EXPECT_EQ(Questions[0],
            "Обнаружена предыдущая версия документа (возможно не сохраненная). Открыть документ из базы данных?\r"
            "Если ответить 'Да', то предыдущая версия будет утеряна.");
  Answers = {IDYES};
  EXPECT_TRUE(SaveBlobToFile(target, Body, false));
  EXPECT_EQ(TTempDir::Read(target), "new");
  // A new file is written without a question; with "0" nothing is ever asked.
  EXPECT_TRUE(SaveBlobToFile(Tmp.File("fresh.txt"), Body, false));
  Params->FileDocExists = "0";
  EXPECT_TRUE(SaveBlobToFile(target, Body, false));
  // The two are the No and the Yes above; the later saves added none.
  EXPECT_EQ(Questions.size(), 2u);
  // A folder that does not exist: False, nothing raised.
  EXPECT_FALSE(SaveBlobToFile(Tmp.File("no/such/dir.txt"), Body, false));
  // A link at the name is refused, never followed: the file it points at keeps its content.
  TTempDir::Write(Tmp.File("victim.txt"), "keep");
  ASSERT_EQ(::symlink(Tmp.File("victim.txt").c_str(), Tmp.File("link.txt").c_str()), 0);
  // The setting is still "0" here, so this False is not a declined question.
  EXPECT_FALSE(SaveBlobToFile(Tmp.File("link.txt"), Body, false));
  EXPECT_EQ(TTempDir::Read(Tmp.File("victim.txt")), "keep");
}

TEST_F(DocBlobs, BytesThatDoNotInflateAreTheDocument) {
  struct TCase {
    const char* What;
    std::string Stored;
  };
  std::string truncated = CompressBytes(SampleDocument());
  truncated.resize(truncated.size() / 2);
  // The front part inflates to "abc", yet one extra byte makes the whole value count as plain
  // content.
  std::string trailing = CompressBytes("abc") + "x";
  const TCase cases[] = {
      {"plain Russian text", "Памятка клиенту: договор подписывается."},
      {"a stream cut half-way", truncated},
      {"a stream with bytes after its end", trailing},
      {"a zlib header alone", std::string("\x78\x9c", 2)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    // Set directly, because the load routines would compress the bytes first.
    Body->SetAsString(c.Stored);
    EXPECT_EQ(ReadBlobText(Body), c.Stored);
    const std::string out = Tmp.File("raw.bin");
    EXPECT_TRUE(SaveBlobToFile(out, Body, false));
    EXPECT_EQ(TTempDir::Read(out), c.Stored);
    ::remove(out.c_str());
    // The earlier output was removed, so a file found now could only come from this call. True is
    // returned even though nothing is written.
    EXPECT_TRUE(SaveBlobToFile(out, Body, true));
    EXPECT_FALSE(FileExists(out)) << "CompressedOnly writes nothing";
  }
  Body->Clear();
  EXPECT_EQ(ReadBlobText(Body), "");
  // A cleared field still yields a stream object, empty but to be freed.
  TMemoryStream* s = ReadBlobStream(Body);
  EXPECT_EQ(s->Size(), 0);
  Free(s);
}

TEST_F(DocBlobs, StreamsIntoADatasetParameter) {
  // A dataset without parameters through IrParamDataSet: the routine has nothing to fill.
  TMemoryStream src;
  src.Write("doc", 3);
  EXPECT_TRUE(LoadDataSetParamFromStream(&src, DS, "BODY"));
  auto* p = New<TParams>();
  TParam* param = p->CreateParam(ftUnknown, "DOC", ptInput);
  // The source is not rewound after writing, yet all three bytes arrive.
  EXPECT_TRUE(LoadParamFromStream(&src, param));
  std::string inflated;
  EXPECT_TRUE(InflateBytes(param->AsString(), inflated));
  EXPECT_EQ(inflated, "doc");
  Free(p);
}

}  // namespace
}  // namespace qor::test

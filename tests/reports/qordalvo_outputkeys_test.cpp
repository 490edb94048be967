/*
 * Runs short generator scripts through TRunFixture and checks what each key leaves behind: fields
 * of the run form f.RF, script variables, the list of errors and files on disk. Many scripts end
 * with "-Def After,1", so an After that is still empty shows that the run stopped before its last
 * key. Some tests call Run several times on one fixture, because reports made by one run can still
 * be named by the next. Program starts and builds go to recording objects, and files go to a
 * temporary folder, except for the test about temporary names.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/classes/classbuilder.h"
#include "platform/classes/strings.h"
#include "platform/rtl/files.h"
#include "reports/language/qordalvo_keys.h"
#include "reports/language/qordalvo_libfile.h"
#include "tests/reports/dalvo_fixtures.h"

namespace qor::test {
namespace {

// A failed read is recorded with the file's name but does not end the test, so the caller still
// compares whatever the string holds.
std::string ReadAll(const std::string& name) {
  std::string s;
  EXPECT_TRUE(ReadFileToStr(s, name)) << name;
  return s;
}

// Copies the engine string by data and size, without converting back, so a file can be compared
// byte for byte with what the engine holds in memory.
std::string Cp1251(const char* utf8) {
  const DStr d = ToDStr(utf8);
  return std::string(d.data(), d.size());
}

TEST(DalvoOutputKeys, RepFormatSetsTheFormatsDefaults) {
  struct TCase {
    const char* Word;
    TRepType Type;
    const char* Table;
    const char* Break;
    const char* Font;
  } cases[] = {
      {"Text", rtText, "style=\"border:none\" border=1 cellspacing=0 cellpadding=0 BorderColor=Black", "", "Times"},
      {"html", rtHTML, "style=\"border:none\" border=1 cellspacing=0 cellpadding=0 BorderColor=Black", "<BR>", "Times"},
      {"HExcel", rtHExcel, "style=\"border:none\" cellspacing=0 cellpadding=0 BorderColor=Black", "<BR>", "Times"},
      {"FlatODS", rtFlatODS, "", "<BR>", "Liberation Sans"},
      {"RTF", rtRTF, "style=\"border:none\" border=1 cellspacing=0 cellpadding=0 BorderColor=Black", "\\par ", "Times"},
  };
  for (const TCase& c : cases) {
    // A new fixture for each word keeps one format's defaults from passing for the next one's.
    TRunFixture f;
    f.Run(std::string("-RepFormat ") + c.Word);
    EXPECT_EQ(f.RF->RepType, c.Type) << c.Word;
    EXPECT_EQ(FromDStr(f.RF->CurPart->TableAttrs), c.Table) << c.Word;
    EXPECT_EQ(FromDStr(f.RF->CurPart->LineBreakMarkup), c.Break) << c.Word;
    EXPECT_EQ(FromDStr(f.RF->DefFontName), c.Font) << c.Word;
    // The expected extension is taken from RepTypeProps, so a change to that table needs no change
    // here.
    EXPECT_EQ(f.Var("RepExt"), RepTypeProps[c.Type].FileExt) << c.Word;
  }
  TRunFixture f;
  // The unknown word does not leave the earlier Html in force: the type ends as rtText, the one
  // error quotes the word, and the run stops before After is set.
  f.Run("-RepFormat Html -RepFormat Word -Def After,1");
  EXPECT_EQ(f.RF->RepType, rtText);
  EXPECT_EQ(f.Errors(), (std::vector<std::string>{"Не верно задан формат отчета: Word"}));
  EXPECT_EQ(f.Var("After"), "");
  EXPECT_EQ(FromDStr(f.RF->CurPart->BodyAttrs), "LeftMargin=0 TopMargin=0");
}

TEST(DalvoOutputKeys, TagsCaseAndTheFilePattern) {
  TRunFixture f;
  // "=" sets a tag's text and "+" adds to it after a space, so a=1 and then b=2 give "a=1 b=2".
  // Body and body are the same tag. The "?" form leaves the table's text empty, and the unknown
  // tag Nothing does not stop the run.
  f.Run("-Tag Body = a=1 -Tag body + b=2 -Tag Title = T -Tag Table ? x -Tag Nothing = ignored -Def After,1 -Upper "
        "-File out??.txt Limit 5");
  EXPECT_EQ(FromDStr(f.RF->CurPart->BodyAttrs), "a=1 b=2");
  EXPECT_EQ(FromDStr(f.RF->TitleAttrs), "T");
  EXPECT_EQ(FromDStr(f.RF->CurPart->TableAttrs), "");
  EXPECT_EQ(f.Var("After"), "1");
  EXPECT_EQ(f.RF->CurPart->LetterCase, 1);
  EXPECT_EQ(FromDStr(f.RF->FileNameFormat), "out??.txt");
  EXPECT_EQ(f.RF->FileNameLimit, 5);
  // Limit takes a whole number; a word in its place gives exactly one error, and that error quotes
  // it.
  f.Run("-File x.txt Limit five");
  ASSERT_EQ(f.Errors().size(), 1u);
  EXPECT_NE(f.Errors()[0].find("five"), std::string::npos) << f.Errors()[0];
}

struct TRefuseFirst : TObject {
  QOR_CLASS(TRefuseFirst, TObject)
  int Asked = 0;
  // Calls 1 and 2 answer false, and call 3 is the first with Asked above 2. The count runs on for
  // the life of the object, so a test that wants new refusals has to set Asked back to 0.
  void Decide(const DStr&, bool& allow) { allow = ++Asked > 2; }
};

TEST(DalvoOutputKeys, SampleWritesTheTextsBytesAndAppendsOnRequest) {
  TTempDir dir;
  const std::string name = dir / "sample.htm";
  TRunFixture f;
  f.Run("-File " + name + " -Sample Привет");
  EXPECT_EQ(ReadAll(name), Cp1251("Привет"));
  EXPECT_EQ(f.Var("RepFile"), name);
  // Both samples of this run land behind the text the previous run wrote, giving one joined
  // string.
  f.Run("-File " + name + " -Append -Sample ,мир -Sample !");
  EXPECT_EQ(ReadAll(name), Cp1251("Привет,мир!"));
  f.Run("-File " + name + " -Sample new");
  EXPECT_EQ(ReadAll(name), "new");  // APPEND is off after every settings reset
  // A name with "?" places: the host refuses the first two names.
  DefineClass<TRefuseFirst>();
  // The handler is built from the bare pointer hook.get(), so the object has to outlive every run
  // that may ask it.
  TAutoFree<TRefuseFirst> hook(New<TRefuseFirst>());
  static auto code = MakeMethodCode<TRefuseFirst>("Decide", &TRefuseFirst::Decide);
  f.RF->OnBeforeFileReserve = TOnDalvoBeforeFileReserve(TMethod{code.get(), hook.get()});
  // The two places hold a counter padded with a zero: part01 and part02 are refused, and part03 is
  // the third question and gets the text.
  f.Run("-File " + (dir / "part??.txt") + " -Sample p");
  EXPECT_EQ(ReadAll(dir / "part03.txt"), "p");
  // Without places the one refused name is the fatal "occupied" error.
  hook->Asked = 0;
  // With Asked back at 0 this single question is refused. Left at 3 it would become 4, the name
  // would be allowed and no error would come.
  f.Run("-File " + (dir / "busy.txt") + " -Sample p -Def After,1");
  // rfind with position 0 matches at the start of the string only, so this fixes how the message
  // begins and leaves its ending open.
  EXPECT_EQ(f.Errors().back().rfind("Файл отчета " + (dir / "busy.txt") + " занят", 0), 0u) << f.Errors().back();
  EXPECT_EQ(f.Var("After"), "");
  EXPECT_FALSE(FileExists(dir / "busy.txt"));
}

struct TRefuseAll : TObject {
  QOR_CLASS(TRefuseAll, TObject)
  long long Asked = 0;
  // Never allows a name; the counter is there to show how many names were tried before the run
  // gave up.
  void Decide(const DStr&, bool& allow) {
    ++Asked;
    allow = false;
  }
};

// Eight places and no name that can be had: the counter stops at FFFF names instead of trying
// four billion, and the run ends with the error naming the pattern; a folder that refuses new
// files gives its reason.
TEST(DalvoOutputKeys, ManyPlacesWithNoNameToHaveEndInAnError) {
  TTempDir dir;
  TRunFixture f;
  DefineClass<TRefuseAll>();
  TAutoFree<TRefuseAll> hook(New<TRefuseAll>());
  static auto code = MakeMethodCode<TRefuseAll>("Decide", &TRefuseAll::Decide);
  f.RF->OnBeforeFileReserve = TOnDalvoBeforeFileReserve(TMethod{code.get(), hook.get()});
  const std::string pattern = dir / "r????????.txt";
  f.Run("-File " + pattern + " -Sample p -Def After,1");
  // 0xFFFF is 65535, and the host is asked once for each name tried, so this equality fixes the
  // limit exactly.
  EXPECT_EQ(hook->Asked, 0xFFFF);
  ASSERT_FALSE(f.Errors().empty());
  EXPECT_EQ(f.Errors().back(), "Не удалось создать файл: " + pattern);
  EXPECT_EQ(f.Var("After"), "");
  // The hook is taken off so that the next failure can come only from the folder's permissions and
  // not from a refusal by the host.
  f.RF->OnBeforeFileReserve = TOnDalvoBeforeFileReserve();
  if (::geteuid() != 0) {  // the superuser writes into any folder
    // Mode 0500 lets the owner list and enter the folder but not create anything in it.
    ASSERT_EQ(::chmod(dir.Path.c_str(), 0500), 0);
    f.Run("-File " + pattern + " -Sample p");
    ::chmod(dir.Path.c_str(), 0700);
    // The folder is writable again before these checks, so an ASSERT that leaves the test here
    // does not leave it locked.
    ASSERT_FALSE(f.Errors().empty());
    // The text in brackets is the system's wording for EACCES. The refusals by the host above end
    // in the same message without brackets.
    EXPECT_EQ(f.Errors().back(), "Не удалось создать файл: " + pattern + " (Permission denied)");
  }
}

TEST(DalvoOutputKeys, ASampleWithoutFileGoesToAReservedTemporaryName) {
  TRunFixture f;
  f.Run("-RepFormat Html -Sample x");
  // Kept as a copy, because the file is still needed by name after the later run.
  const std::string name = f.RF->RepFileName;
  EXPECT_NE(name.find("/QORDalvo/dalvo"), std::string::npos) << name;
  EXPECT_EQ(name.rfind(UserTempDir() + "QORDalvo/", 0), 0u) << name;  // not the shared folder itself
  // With no -File given, the extension comes from the report format.
  EXPECT_EQ(ExtractFileExt(name), ".HTML");
  EXPECT_EQ(ReadAll(name), "x");
  ASSERT_EQ(f.RF->Reports->Count(), 1);
  f.Run("-RepOpen");
  // This file lies in the user's temporary folder and not in a TTempDir, so the test removes it
  // itself.
  DeleteFile(name);
}

TEST(DalvoOutputKeys, OnSampleStopsTheRunUnlessNoExit) {
  TTempDir dir;
  const std::string name = dir / "s.txt";
  TRunFixture f;
  // Here SampleReport has no value and NoExit is not given: the run stops at -OnSample and makes
  // no file.
  f.Run("-File " + name + " -OnSample text -Def After,1");
  EXPECT_FALSE(FileExists(name));
  EXPECT_EQ(f.Var("After"), "");
  // With SampleReport set and NoExit given, the sample is written and the keys behind it still
  // run.
  f.Run("-Def SampleReport,true -File " + name + " -OnSample text NoExit -Def After,1");
  EXPECT_EQ(ReadAll(name), "text");
  EXPECT_EQ(f.Var("After"), "1");
}

TEST(DalvoOutputKeys, SaveToFileAndSaveVarToFileWriteTheEnginesBytes) {
  TTempDir dir;
  TRunFixture f;
  // Keys run from left to right, so V has its value before it is saved. The name v finds V
  // whatever the case, and a variable that does not exist gives an empty c.txt.
  f.Run("-SaveToFile " + (dir / "a.txt") + " Ёлка -Def V,Щит -SaveVarToFile " + (dir / "b.txt") + " v -SaveVarToFile " +
        (dir / "c.txt") + " Missing");
  EXPECT_EQ(ReadAll(dir / "a.txt"), Cp1251("Ёлка"));
  EXPECT_EQ(ReadAll(dir / "b.txt"), Cp1251("Щит"));
  EXPECT_EQ(ReadAll(dir / "c.txt"), "");
}

// Whatever the umask lets through, a file the generator makes is for this user only.
TEST(DalvoOutputKeys, EveryFileTheGeneratorCreatesIsTheUsersOwn) {
  TTempDir dir;
  // Under umask 022 a file created with the usual 0666 would end as 0644, so finding 0600 shows
  // that the mode does not come from the umask. The umask belongs to the whole process, so the old
  // value is kept and put back before the checks.
  const mode_t saved = ::umask(022);
  ASSERT_TRUE(ForceDirectories(dir / "src"));
  {
    WriteStrToFile(dir / "src/one.txt", "1");
  }
  ASSERT_TRUE(ForceDirectories(dir / "copies"));
  TRunFixture f;
  f.RF->Pars->Defs->SetDef("Src", ToDStr(dir / "src/*.txt"), true, vkUser);
  f.Run("-SaveToFile " + (dir / "a.txt") + " x -Def V,y -SaveVarToFile " + (dir / "b.txt") + " v -CopyFiles %Src " +
        (dir / "copies") + " -Def SampleReport,true -File " + (dir / "s.txt") + " -OnSample text NoExit");
  ::umask(saved);
  for (const char* name : {"a.txt", "b.txt", "copies/one.txt", "s.txt"}) {
    SCOPED_TRACE(name);
    struct stat st {};
    ASSERT_EQ(::stat((dir / name).c_str(), &st), 0);
    // st_mode also carries the file type, so the mask leaves only the permission bits; 0600 is
    // read and write for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
}

TEST(DalvoOutputKeys, DeleteFilesReportsThroughLastErrText) {
  TTempDir dir;
  ForceDirectories(dir / "tree/sub");
  WriteStrToFile(dir / "tree/a.log", "1");
  WriteStrToFile(dir / "tree/b.txt", "1");
  WriteStrToFile(dir / "tree/sub/c.log", "1");
  TRunFixture f;
  // The bar separates two masks: *.log takes a.log and su* matches the folder sub, whose c.log
  // goes too. b.txt fits neither and stays.
  f.Run("-DeleteFiles " + (dir / "tree") + " *.log|su*");
  EXPECT_FALSE(FileExists(dir / "tree/a.log"));
  EXPECT_TRUE(FileExists(dir / "tree/b.txt"));
  EXPECT_FALSE(FileExists(dir / "tree/sub/c.log"));
  EXPECT_EQ(f.Var("LastErrText"), "");
  // The quotes keep the path, the bar and "del" together as one argument. In this form the folder
  // itself goes as well as its contents.
  f.Run("-DeleteFiles \"" + (dir / "tree") + "| del \" *");
  EXPECT_FALSE(DirectoryExists(dir / "tree"));
  // A folder that does not exist counts as nothing to delete, so the error text stays empty.
  f.Run("-DeleteFiles " + (dir / "missing") + " *");
  EXPECT_EQ(f.Var("LastErrText"), "");
  // The root and a link are refused, and said so.
  for (std::string refused : {std::string("/"), dir / "link"}) {
    // This setup runs in both passes. The second symlink call fails because the link is already
    // there, and the first link stays in use.
    ForceDirectories(dir / "kept");
    WriteStrToFile(dir / "kept/k.txt", "1");
    ::symlink((dir / "kept").c_str(), (dir / "link").c_str());
    f.Run("-DeleteFiles " + refused + " *");
    EXPECT_EQ(f.Var("LastErrText"), "Были удалены не все файлы или каталоги") << refused;
    EXPECT_TRUE(FileExists(dir / "kept/k.txt"));
  }
}

TEST(DalvoOutputKeys, CopyFilesCountsItsFailures) {
  TTempDir dir;
  ForceDirectories(dir / "src");
  ForceDirectories(dir / "dst");
  // Six sources fit the mask *.txt: f1 to f5 meet folders of the same name and fail, and f6 is
  // copied. other.dat is there to show that the mask is kept to.
  for (int i = 1; i <= 6; ++i) WriteStrToFile(dir / ("src/f" + std::to_string(i) + ".txt"), "x");
  WriteStrToFile(dir / "src/other.dat", "x");
  // Five targets are folders: those copies fail.
  for (int i = 1; i <= 5; ++i) ForceDirectories(dir / ("dst/f" + std::to_string(i) + ".txt"));
  TRunFixture f;
  // The mask comes through a variable: "/*" in a script word opens a comment.
  f.RF->Pars->Defs->SetDef("Src", ToDStr(dir / "src/*.txt"), true, vkUser);
  f.Run("-CopyFiles %Src " + (dir / "dst"));
  const std::string msg = f.Var("LastErrText");
  EXPECT_EQ(msg.rfind("Некоторые файлы скопировались некорректно. Количество таких файлов: 5.\r\nфайл: ", 0), 0u) << msg;
  // Five characters are the line break and the three dots, which stand for the failed names that
  // are not listed.
  EXPECT_EQ(msg.substr(msg.size() - 5), "\r\n...");
  size_t names = 0;
  // Counts the names listed, three out of five failures. The words "файлы" and "файлов" in the
  // heading are not counted, because the search needs the colon straight after "файл".
  for (size_t p = msg.find("файл: "); p != std::string::npos; p = msg.find("файл: ", p + 1)) ++names;
  EXPECT_EQ(names, 3u);
  EXPECT_EQ(ReadAll(dir / "dst/f6.txt"), "x");
  EXPECT_FALSE(FileExists(dir / "dst/other.dat"));
  // A source folder that does not exist gives a message of its own, not a count of failed copies.
  f.RF->Pars->Defs->SetDef("Src", ToDStr(dir / "nowhere/*"), true, vkUser);
  f.Run("-CopyFiles %Src " + (dir / "dst"));
  EXPECT_EQ(f.Var("LastErrText"), "Ошибка копирования. Заданы не существующие исходные или конечные каталоги.");
}

TEST(DalvoOutputKeys, DoStartsProgramsThroughTheLauncher) {
  TRecordingLauncher launcher;
  TRunFixture f;
  f.RF->Pars->Defs->SetDef("P", ToDStr("\"/opt/my prog/run\" -x \"a b\""), true, vkUser);
  // The first -Do has its argument text split at the space. Dos hands the whole line to a shell as
  // one argument. The third has an empty program, so the program is taken from the front of %P,
  // where quotes keep "my prog" and "a b" whole.
  f.Run("-Do ls \"-l /tmp\" Dir /var Hide NoWait Oper print -Do echo hi Dos -Do \"\" %P -Def After,1");
  ASSERT_EQ(launcher.Calls.size(), 3u);
  EXPECT_EQ(launcher.Calls[0].Program, "ls");
  EXPECT_EQ(launcher.Calls[0].Args, (std::vector<std::string>{"-l", "/tmp"}));
  EXPECT_EQ(launcher.Calls[0].Dir, "/var");
  EXPECT_EQ(launcher.Calls[1].Program, "sh");
  EXPECT_EQ(launcher.Calls[1].Args, (std::vector<std::string>{"-c", "echo hi"}));
  EXPECT_EQ(launcher.Calls[2].Program, "/opt/my prog/run");
  EXPECT_EQ(launcher.Calls[2].Args, (std::vector<std::string>{"-x", "a b"}));
  EXPECT_EQ(f.Var("After"), "1");
}

TEST(DalvoOutputKeys, RepOpenOpenByExtAndRepDel) {
  TRecordingLauncher launcher;
  TTempDir dir;
  TRunFixture f;
  // Opened gets one entry from -RepOpen and one from the first -OpenByExt; none.txt does not exist
  // and adds nothing.
  f.Run("-File " + (dir / "one.txt") + " -Sample 1 -RepOpen -OpenByExt " + (dir / "one.txt") + " -OpenByExt " +
        (dir / "none.txt"));
  EXPECT_EQ(launcher.Opened, (std::vector<std::string>{dir / "one.txt", dir / "one.txt"}));
  EXPECT_TRUE(f.RF->Reports->Last()->Opened);
  // There is one report, so nothing comes before it and there is no second; "Everything" leaves
  // the file alone too. Only Current, below, deletes it.
  for (const char* which : {"AllBefore", "2", "Everything"}) {
    f.Run(std::string("-RepDel ") + which);
    EXPECT_TRUE(FileExists(dir / "one.txt")) << which;
  }
  f.Run("-RepDel Current");
  EXPECT_FALSE(FileExists(dir / "one.txt"));
}

TEST(DalvoOutputKeys, RepBuildCallsTheBuildDriverAndRepNewStartsTheNextReport) {
  TRecordingBuilder builder;
  TRunFixture f;
  // Each -RepBuild goes through prepare, preview and build in that order, so two of them give six
  // calls. The -File behind -RepNew then sets the new name pattern.
  f.Run("-Showing All -File out.txt -OnFile Файл -RepBuild -RepBuild NoLast -RepNew -File other.txt");
  EXPECT_EQ(builder.Calls, (std::vector<std::string>{"prepare 0", "preview 0", "build 0 first", "prepare 0",
                                                     "preview 0", "build 0 first"}));
  EXPECT_EQ(f.RF->HeadlessHost()->Lines,
            (std::vector<std::string>{"Готовлю файл Файл ...", "\rOk", "Готовлю файл Файл ...", "\rOk",
                                      "Выполнение успешно завершено!\r\n"}));
  // NOLAST: the next report continues the file, so REPNEW keeps its name pattern.
  EXPECT_TRUE(f.RF->ContinuesFile);
  EXPECT_EQ(FromDStr(f.RF->FileNameFormat), "other.txt");
  EXPECT_FALSE(f.RF->CurPart->LastOfFile);
}

TEST(DalvoOutputKeys, TheCompanionFolderTakesTheFirstFreeName) {
  TTempDir dir;
  ForceDirectories(dir / "out.files");
  TRunFixture f;
  // No script is run here, so the name from which the folder's name is made has to be set by hand.
  // out.files is taken, and the next name tried adds a 2.
  f.RF->RepFileName = dir / "out.htm";
  f.RF->MakeFilesFolder();
  EXPECT_EQ(f.RF->FilesFolder, dir / "out.files2");
  EXPECT_TRUE(DirectoryExists(dir / "out.files2"));
}

// ---- sheet options, interface, text layout

TEST(DalvoSheetOptions, OptionsInterfaceAndTextLayout) {
  TRunFixture f;
  f.Run("-Options Grid Hide Headings Show Levels Right Tabs Hide Scroll Hor Fit 1 2 PrintScale 80 Zoom 150 "
        "BlackAndWhite Yes View Outline Title Отчёт FreezeCols 2 FreezeRows HHead,1 ThroughCols A.X:A.Z "
        "ThroughRows HText1:HHead Protect Contents,AllowSort,Bogus "
        "-Interface RepShowing Off Param P1 A=1|B=2 Column c1 String Reference r1 t1 x1 "
        "-NoCol -Stick Tail -SepStr | -UnderLine 3 = -Def After,1");
  EXPECT_FALSE(f.RF->ShowGrid);
  EXPECT_TRUE(f.RF->ShowHeadings);
  EXPECT_TRUE(f.RF->ShowOutline && f.RF->SummaryColsRight);
  // Tabs Hide sets TabsGiven as well, so hiding the tabs differs from not naming them at all.
  EXPECT_TRUE(f.RF->TabsGiven && !f.RF->TabsShown);
  EXPECT_TRUE(f.RF->HorScrollShown && !f.RF->VerScrollShown);
  EXPECT_EQ(f.RF->FitWidth, 1);
  EXPECT_EQ(f.RF->FitHeight, 2);
  EXPECT_EQ(f.RF->PrintScale, 80);
  EXPECT_EQ(f.RF->Zoom, 150);
  EXPECT_TRUE(f.RF->BlackAndWhite);
  EXPECT_EQ(f.RF->ViewMode, -1);  // Outline is no view word
  EXPECT_EQ(FromDStr(f.RF->ReportTitle), "Отчёт");
  EXPECT_EQ(f.RF->CurPart->FreezeColsCount, 2);
  // FreezeRows takes either a layer with an offset or a plain number of rows. HHead,1 leaves the
  // count at 0, and the number 3 further down leaves the layer at glNone.
  EXPECT_EQ(f.RF->FreezeRowsLayer, glHHead);
  EXPECT_EQ(f.RF->FreezeRowsOffset, 1);
  EXPECT_EQ(f.RF->FreezeRowsCount, 0);
  EXPECT_EQ(FromDStr(f.RF->CurPart->ThroughColsFirst), "A.X");
  EXPECT_EQ(FromDStr(f.RF->CurPart->ThroughColsLast), "A.Z");
  EXPECT_EQ(f.RF->ThroughRowsFirstLayer, glHText1);
  EXPECT_EQ(f.RF->ThroughRowsLastLayer, glHHead);
  EXPECT_EQ(FromDStr(f.RF->ThroughRowsExcel), "");
  // Contents and AllowSort are both taken from the comma list, and the unknown Bogus between them
  // and the next key raises no error that stops the run.
  EXPECT_TRUE(f.RF->ProtectOptions.Contains(proContents) && f.RF->ProtectOptions.Contains(proAllowSort));
  EXPECT_FALSE(f.RF->ProtectOptions.Contains(proReadOnly));
  EXPECT_FALSE(f.RF->ReportShown);
  ASSERT_NE(f.RF->InputParams, nullptr);
  // The parameter's text is split at the bar into name=value pairs, so B of "A=1|B=2" gives 2.
  EXPECT_EQ(FromDStr(f.RF->InputParams->GetItem(0)->SubValue("B", "")), "2");
  EXPECT_FALSE(f.RF->CurPart->LayoutOn);
  EXPECT_TRUE(!f.RF->CurPart->LineEndEveryPiece && f.RF->CurPart->StickTail);
  EXPECT_EQ(FromDStr(f.RF->SepStr), "|");
  EXPECT_EQ(f.RF->CurPart->UnderlineCount, 3);
  EXPECT_EQ(FromDStr(f.RF->CurPart->UnderlineMask), "=");
  EXPECT_EQ(f.Var("After"), "1");  // the shell-only sub-keys' arguments are walked
  // Ranges with dollar signs are kept as Excel text, apart from the column and layer names used
  // above. For rows the numbers are also read out: $1:$3 gives 1 and 3.
  f.Run("-Options Scroll Hide FreezeRows 3 ThroughCols $A:$D ThroughRows $1:$3");
  EXPECT_FALSE(f.RF->HorScrollShown || f.RF->VerScrollShown);
  EXPECT_EQ(f.RF->FreezeRowsCount, 3);
  EXPECT_EQ(f.RF->FreezeRowsLayer, glNone);
  EXPECT_EQ(FromDStr(f.RF->CurPart->ThroughColsExcel), "$A:$D");
  EXPECT_EQ(FromDStr(f.RF->ThroughRowsExcel), "$1:$3");
  EXPECT_EQ(f.RF->ThroughRowsFirst, 1);
  EXPECT_EQ(f.RF->ThroughRowsLast, 3);
  f.Run("-Options FreezeRows Body");
  EXPECT_EQ(f.RF->FreezeRowsLayer, glHText2);
  f.Run("-Options Zoom big -Def After,2");
  ASSERT_EQ(f.Errors().size(), 1u);
  EXPECT_NE(f.Errors()[0].find("big"), std::string::npos) << f.Errors()[0];
}

}  // namespace
}  // namespace qor::test

// Data files read by READFILE into a manual table: fixed-width and delimited texts in the
// Cyrillic code pages and UTF-16, binary records, the by-name relations with through, must and
// ordered fields, TOP and REPLACEIN; and files that are cut, malformed, missing or unreadable.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <fstream>

#include "platform/rtl/datetime.h"
#include "reports/language/qordalvo_libval.h"
#include "reports/language/qordalvo_main.h"
#include "reports/model/qordalvo_data.h"
#include "reports/model/qordalvo_readdata.h"
#include "tests/reports/dalvo_fixtures.h"

namespace qor::test {
namespace {

// ToDStr turns the UTF-8 literal into single-byte text, so a Cyrillic letter takes one byte and
// the width counts in the cases below are letter counts. Passing the size explicitly keeps the
// copy from stopping at a zero byte.
std::string Cp1251(const std::string& utf8) {
  const DStr d = ToDStr(utf8);
  return std::string(d.data(), d.size());
}
// Goes through the same single-byte form as Cp1251 and then maps it with e, so a test text can
// hold just the characters that form has.
std::string Recoded(const std::string& utf8, TEncodingToEncoding e) {
  const DStr d = RecodeStr(ToDStr(utf8), e);
  return std::string(d.data(), d.size());
}
// UTF-16 little-endian of a UTF-8 text of the basic plane.
std::string Utf16(const std::string& utf8) {
  // Expects well-formed UTF-8 with sequences of one to three bytes. No byte order mark is written,
  // so a case has to name the encoding through DataEncoding.
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    // The cast matters where char is signed: a lead byte such as 0xD0 would otherwise become a
    // huge unsigned value and fail both range tests below.
    unsigned c = static_cast<unsigned char>(utf8[i]);
    unsigned cp;
    if (c < 0x80) {
      cp = c;
      i += 1;
    } else if (c < 0xE0) {
      // "Ё" is D0 81: (0x10 << 6) | 0x01 gives 0x401, which goes out as the bytes 01 04.
      cp = ((c & 0x1F) << 6) | (utf8[i + 1] & 0x3F);
      i += 2;
    } else {
      cp = ((c & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F);
      i += 3;
    }
    // The low byte goes first; cp fits in 16 bits because the longest branch yields 4 + 6 + 6
    // bits.
    out += static_cast<char>(cp & 0xFF);
    out += static_cast<char>(cp >> 8);
  }
  return out;
}
// Copies the value as it lies in memory, so the little-endian fields the binary tests expect come
// from a little-endian host. T must be trivially copyable.
template <class T>
std::string Bytes(T v) {
  std::string s(sizeof(T), '\0');
  std::memcpy(s.data(), &v, sizeof(T));
  return s;
}

// Dir is declared before F, so it is destroyed after it and the folder outlives the run that reads
// from it.
struct TReadFixture {
  TTempDir Dir;
  TRunFixture F;
  std::string Write(const std::string& name, const std::string& bytes) {
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // run opens the file. Binary mode keeps "\r\n" and zero bytes as given.
    std::ofstream(Dir / name, std::ios::binary) << bytes;
    return Dir / name;
  }
  // Runs "-RepQ "" Fields <fields> ReadFile <file> <keys>" and gives table A.
  TDalvoData* Read(const std::string& fields, const std::string& bytes, const std::string& keys) {
    // The name is fixed, so a second Read on one fixture would overwrite the first file; the tests
    // take a fresh fixture for each file.
    const std::string file = Write("data.bin", bytes);
    F.Run("-RepQ \"\" Fields \"" + fields + "\" ReadFile " + file + " " + keys);
    return F.RF->CurPart->Datas->GetItem(0);
  }
  // Reading failures arrive in this variable while F.Errors() stays empty, which is why the tests
  // check the two separately.
  std::string Err() const { return F.Var("LastErrText"); }
};

// The records of a table as text: fields by "|", records by "\n"; Null as "<null>".
std::string Rows(TDalvoData* d) {
  // A null table, a table without a record list and one with zero records all give "", so an
  // expected "" does not tell them apart.
  std::string out;
  if (!d || !d->Records) return out;
  for (int r = 0; r < d->Records->Count(); ++r) {
    const TDalvoRecord rec = d->Records->GetItem(r);
    for (int i = 0; i < rec.Count(); ++i) {
      // Null and Empty are tested before the type is looked at. A double is cut to two decimals,
      // not rounded: 12.5 becomes "12.500000", the point is at index 2, and the first 5 characters
      // give "12.50". Integers and strings fall through to AsString.
      const Variant v = rec.GetValue(i);
      if (i) out += "|";
      if (v.IsNull() || v.IsEmpty()) out += "<null>";
      else if (v.VType() == varDate) out += FormatDateTime("yyyy-mm-dd hh:nn:ss", v.AsDateTime());
      else if (v.VType() == varDouble) out += std::to_string(v.AsDouble()).substr(0, std::to_string(v.AsDouble()).find('.') + 3);
      else if (v.VType() == varBoolean) out += v.AsBoolean() ? "T" : "F";
      else out += v.AsString();
    }
    out += "\n";
  }
  return out;
}

// Bytes is a std::string because UTF-16 data holds zero bytes, at which a C string would end. Rows
// is the expected text in the form the Rows function makes.
struct TTextCase {
  const char* Name;
  std::string Bytes;
  const char* Fields;
  const char* Keys;
  const char* Rows;
};

// Realistic text layouts: each reads its records whole, Cyrillic arriving as UTF-8.
TEST(DataFileRead, TextLayoutsAndEncodings) {
  // ValueLen counts bytes: the first case splits 4 + 10 + 7 and leaves "\r\n" to WHITESPACE, while
  // in UTF-16 a length of 4 covers the two letters of "Ёж". By name, a repeated field starts a new
  // record: G is carried through to give "Север|2", and with MustFields B the record A=1 is
  // dropped because A=2 arrives before any B. In the ReplaceIn case "fAeld" matches fBeld once A
  // is replaced by B, and "other" matches no field and is skipped.
  const TTextCase cases[] = {
      {"FixedWidthWindows1251",
       Cp1251("0001Болты     0010.50\r\n0002Гайки «М8»0002.25\r\n"),
       "ID I,NAME,SUM F",
       "FileFormat DATA Cells ValueLen ID 4 ValueLen NAME 10 ValueLen SUM 7 Format \"ID,NAME\" VALUE "
       "Format SUM \"VALUE+WHITESPACE\"",
       "1|Болты     |10.50\n2|Гайки «М8»|2.25\n"},
      {"DelimitedDos866",
       Recoded("Ёлка;12,5;2024.02.01 10:15:00;\r\nШайба;0,01;2024.12.31 23:59:59;\r\n", eeAnsiToDOS),
       "NAME,SUM F,DAY D",
       "FileFormat DATA Cells Format * \"WHITESPACE+VALUE+';'\" DataEncoding * OEM SeparatorDecimal ,",
       "Ёлка|12.50|2024-02-01 10:15:00\nШайба|0.01|2024-12-31 23:59:59\n"},
      {"DelimitedKoi8r",
       Recoded("Пётр|Yes|\nЯна|No|\n", eeAnsiToKoi8R),
       "NAME,OK B",
       "FileFormat DATA Cells Format * \"WHITESPACE+VALUE+'|'\" DataEncoding * KOI8R",
       "Пётр|T\nЯна|F\n"},
      {"FixedWidthUtf16",
       Utf16("Ёж12\r\nЯк03\r\n"),
       "NAME,N I",
       "FileFormat DATA Cells ValueLen NAME 4 ValueLen N 4 Format NAME VALUE Format N \"VALUE+WHITESPACE\" "
       "DataEncoding * Unicode",
       "Ёж|12\nЯк|3\n"},
      {"DatesWithTheirOwnPattern",
       "01/02/2024;\n31/12/2023;\n",
       "DAY D",
       "FileFormat DATA Cells Format * \"WHITESPACE+VALUE+';'\" DataEncoding * ANSI DateType Date "
       "DateFormat dd/mm/yyyy SeparatorDate /",
       "2024-02-01 00:00:00\n2023-12-31 00:00:00\n"},
      {"HeaderSkippedAndTop",
       "HDR список:\n1;2;3;4;",
       "N I",
       "FileFormat \"'HDR'+SOMESPACE+':'+DATA\" Top 2 Cells Format * \"WHITESPACE+VALUE+';'\"",
       "1\n2\n"},
      {"TheLastDelimiterAtTheVeryEnd",
       "a;b;",
       "S",
       "FileFormat DATA Cells Format * \"VALUE+';'\"",
       "a\nb\n"},
      {"TheLastIndefiniteValueTakesTheRest",
       "x=1;y=22",
       "V",
       "FileFormat DATA Cells Format * \"SYMBS(xy=;)+VALUE\"",
       "1;y=22\n"},
      {"NullFormat",
       "1;-;3;",
       "N I",
       "FileFormat DATA Cells NullFormat * \"'-;'\" Format * \"VALUE+';'\"",
       "1\n<null>\n3\n"},
      {"ByNameWithReplaceIn",
       "fAeld=1;other=2;\nfAeld=3;",
       "fBeld I",
       "FileFormat DATA Cells Relation ByName ReplaceIn Name A B Format * \"WHITESPACE+NAME+'='+VALUE+';'\"",
       "1\n3\n"},
      {"ByNameThroughAndOrdered",
       Cp1251("G=Север;N=1;N=2;G=Юг;N=3;"),
       "G,N I",
       "FileFormat DATA ThroughFields G FieldsOrdered True Cells Relation ByName Format * \"NAME+'='+VALUE+';'\"",
       "Север|1\nСевер|2\nЮг|3\n"},
      {"ByNameMustFieldsAndTop",
       "A=1;A=2;B=x;A=3;B=y;A=4;B=z;",
       "A I,B",
       "FileFormat DATA MustFields B Top 2 Cells Relation ByName Format * \"NAME+'='+VALUE+';'\"",
       "2|x\n3|y\n"},
  };
  for (const TTextCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fixture per case keeps variables, tables and files of one layout from reaching the next.
    TReadFixture r;
    TDalvoData* d = r.Read(c.Fields, c.Bytes, c.Keys);
    // ASSERT leaves the whole test, not just this case. Errors()[0] is evaluated only on failure,
    // when the list has an element.
    ASSERT_TRUE(r.F.Errors().empty()) << r.F.Errors()[0];
    EXPECT_EQ(r.Err(), "");
    EXPECT_EQ(Rows(d), c.Rows);
  }
}

// Binary records: little-endian integers (4 bytes signed, others unsigned), doubles, both binary
// date forms from their zero date, a Boolean byte and a fixed Windows-1251 text.
TEST(DataFileRead, BinaryRecords) {
  const double day = EncodeDate(2024, 2, 1);
  std::string file;
  // Each record is 4 + 2 + 8 + 8 + 8 + 1 + 6 = 37 bytes with no separators, so the order and sizes
  // written here must match the field list and the ValueLen keys below.
  for (int i = 0; i < 2; ++i) {
    file += Bytes<std::int32_t>(i ? -7 : 40000);
    // 65535 has all 16 bits set and would read as -1 if two-byte integers were taken as signed; -7
    // above checks the opposite for four bytes.
    file += Bytes<std::uint16_t>(i ? 65535 : 3);
    file += Bytes<double>(i ? 0.25 : 1234.5);
    file += Bytes<double>(i ? 1.5 : 0.0);          // days from the zero date
    file += Bytes<std::int32_t>(i ? 1 : 0);        // days ...
    // 300 * 60 ticks are 60 seconds, so the second record's D2 is one day and one minute after the
    // zero date: 2024-02-02 00:01:00.
    file += Bytes<std::int32_t>(i ? 300 * 60 : 0);  // ... and 1/300 s ticks
    // Built from a count and a character, since a zero byte given as a C string would add nothing.
    file += std::string(1, i ? '\0' : '\x01');
    file += Cp1251(i ? "Гайки " : "Болты ");
  }
  TReadFixture r;
  TDalvoData* d =
      r.Read("I I,U I,F F,D1 D,D2 D,B B,S", file,
             "FileFormat DATA Cells DataEncoding * Binary DateZero \"2024.02.01 00:00:00\" "
             "DataEncoding D2 Binary DateBinaryFormat DaySec300 "
             "ValueLen I 4 ValueLen U 2 ValueLen \"F,D1\" 8 ValueLen B 1 ValueLen S 6 Format * VALUE "
             "ValueLen D2 8");
  ASSERT_TRUE(r.F.Errors().empty()) << r.F.Errors()[0];
  EXPECT_EQ(r.Err(), "");
  // D1 of the second record is 1.5 days after 2024-02-01, hence noon on the 2nd. The blank that
  // pads S to six bytes is part of the value.
  EXPECT_EQ(Rows(d), "40000|3|1234.50|2024-02-01 00:00:00|2024-02-01 00:00:00|T|Болты \n"
                     "-7|65535|0.25|2024-02-02 12:00:00|2024-02-02 00:01:00|F|Гайки \n");
  (void)day;
}

// An empty Err means that no error at all may be reported, not that the text is left unchecked.
struct TErrCase {
  const char* Name;
  std::string Bytes;
  const char* Fields;
  const char* Keys;
  const char* Err;   // the start of LastErrText
  const char* Rows;  // the records kept
};

// Files that end early or hold what their rules do not allow end with their error kinds; the
// records read before stay and the run goes on.
TEST(DataFileRead, CutAndMalformedFiles) {
  // Record and field numbers in the messages count from zero: "2q" is the second value and is
  // reported as №1, and the 3 after it is not read. The cut binary file holds two whole records
  // and two bytes of a third; the explicit length 2 keeps its zero byte. An unfinished "c" is an
  // error under plain DATA, but with SOMESPACE after DATA the reading ends quietly, without that
  // record.
  const TErrCase cases[] = {
      {"CutBinaryRecord", Bytes<std::int32_t>(1) + Bytes<std::int32_t>(2) + std::string("\x03\x00", 2), "N I",
       "FileFormat DATA Cells DataEncoding * Binary ValueLen N 4 Format * VALUE", "Досрочное окончание ячейки данных",
       "1\n2\n"},
      {"CutDelimitedValue", "a;b;c", "S", "FileFormat DATA Cells Format * \"VALUE+';'+WHITESPACE\"",
       "Досрочное окончание ячейки данных", "a\nb\n"},
      {"TheCutIsForgivenBeforeSomeSpace", "a;b;c", "S", "FileFormat \"DATA+SOMESPACE\" Cells Format * \"VALUE+';'+WHITESPACE\"",
       "", "a\nb\n"},
      {"NotANumber", "1;2q;3;", "N I", "FileFormat DATA Cells Format * \"VALUE+';'\"",
       "Ошибка при чтении значения поля №0 \"N\", в записи №1, порядковый номер байта: ", "1\n"},
      {"ABinaryLengthNoKindHas", std::string(3, '\x01'), "F F",
       "FileFormat DATA Cells DataEncoding * Binary ValueLen F 3 Format * VALUE",
       "Ошибка при чтении значения поля №0 \"F\", в записи №0", ""},
      {"ABinaryNumberWithoutALength", std::string(8, '\x01'), "N I",
       "FileFormat DATA Cells DataEncoding * Binary Format * VALUE", "Ошибка при чтении данных", ""},
      {"AFormatThatDoesNotParse", "1;", "N I", "FileFormat DATA Cells Format * \"VALUE(+';'\"",
       "Задан неверный формат ячейки", ""},
      {"AFileFormatThatDoesNotParse", "1;", "N I", "FileFormat \"DATA(\" Cells Format * \"VALUE+';'\"",
       "Задан неверный формат ячейки", ""},
      {"AConstantThatDoesNotMatch", "1;", "N I", "FileFormat \"'HEAD'+DATA\" Cells Format * \"VALUE+';'\"",
       "Ошибка при чтении данных", ""},
      {"ACellFormatHoldingTheDataPart", "1;2;", "N I", "FileFormat DATA Cells Format * \"DATA+VALUE+';'\"",
       "Задан неверный формат ячейки", ""},
      {"ANullFormatThatTakesNoByte", "N=1;N=2;", "N I",
       "FileFormat DATA Cells Relation ByName NullFormat * WHITESPACE Format * \"NAME+'='+VALUE+';'\"",
       "Задан неверный формат ячейки", ""},
      {"ANameByOrderThatTakesNoByte", "a=1;b=2;", "A S,B S", "FileFormat DATA Cells Format * \"WHITESPACE+NAME+'\"",
       "Задан неверный формат ячейки", ""},
      {"AnEmptyFileReadsNothing", "", "N I", "FileFormat DATA Cells Format * \"VALUE+';'\"", "", ""},
      {"NoFileFormatReadsNothing", "1;2;", "N I", "Cells Format * \"VALUE+';'\"", "", ""},
  };
  for (const TErrCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TReadFixture r;
    // AFTER is defined by a command placed after the table, so its value shows that the run went
    // on past the failed reading.
    TDalvoData* d = r.Read(c.Fields, c.Bytes, c.Keys + std::string(" -Def AFTER,1"));
    ASSERT_TRUE(r.F.Errors().empty()) << r.F.Errors()[0];
    // Compares just the start, leaving details such as the byte number open. With an empty Err
    // this compares "" with "" and proves nothing, hence the separate check below.
    EXPECT_EQ(r.Err().substr(0, std::strlen(c.Err)), c.Err) << r.Err();
    if (!*c.Err) {
      EXPECT_EQ(r.Err(), "");
    }
    EXPECT_EQ(Rows(d), c.Rows);
    EXPECT_EQ(r.F.Var("AFTER"), "1");
  }
}

// A missing file, a folder and a pipe are no data: the reading ends with the file's name, the
// table stays empty and the run goes on.
TEST(DataFileRead, MissingAndUnreadableFilesNameTheFile) {
  // This fixture supplies just the folder; each name below is run in a TRunFixture of its own, so
  // an earlier LastErrText cannot pass for a later one.
  TReadFixture r;
  const std::string fifo = r.Dir / "pipe";
  // Nobody writes to the pipe, so a plain blocking open for reading would hang the test instead of
  // failing it. Mode 0600 lets the owner read, so permissions are not what refuses it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& name : {r.Dir / "missing.txt", r.Dir.Path, fifo}) {
    TRunFixture f;
    f.Run("-RepQ \"\" Fields \"N I\" ReadFile " + name + " FileFormat DATA Cells Format * \"VALUE+';'\" -Def AFTER,1");
    ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
    EXPECT_EQ(f.Var("LastErrText"), "Ошибка при чтении данных: " + name);
    EXPECT_EQ(f.Var("AFTER"), "1");
    // Accepts a negative result as well as zero.
    EXPECT_LE(f.RF->CurPart->Datas->GetItem(0)->RecordCountOrNone(), 0);
  }
}

// The format syntax: constants lose their first and last character, words name parts, a "+"
// needs a backslash inside a constant, an unclosed "(" stops the parsing with the parts before.
TEST(DataFileRules, CellKeysFillTheRulesObject) {
  // The parser is called directly, without a run or a file. The blanks around each "+" are
  // dropped, but the one inside SYMBS( ,) is kept as an argument.
  TRulesReadData rules("f");
  std::unique_ptr<TCellParts> list;
  ASSERT_TRUE(rules.ParseCellParts(list, "'ab + ';' + value + SYMBS( ,) + 'a\\+b' + Word"));
  ASSERT_EQ(list->Parts.size(), 6u);
  EXPECT_EQ(list->Parts[0].PartType, cptString);
  // The first constant has no closing quote, yet its last character is still taken off: "'ab"
  // becomes "a". An unknown word such as Word is kept whole as a constant.
  EXPECT_EQ(list->Parts[0].Text, "a");
  EXPECT_EQ(list->Parts[1].Text, ";");
  EXPECT_EQ(list->Parts[2].PartType, cptValue);
  EXPECT_EQ(list->Parts[3].PartType, cptSymbs);
  EXPECT_EQ(list->Parts[3].Args, " ,");
  EXPECT_EQ(list->Parts[4].Text, "a+b");
  EXPECT_EQ(list->Parts[5].PartType, cptString);
  EXPECT_EQ(list->Parts[5].Text, "Word");
  // The same list is passed again: the six earlier parts are replaced, and VALUE, parsed before
  // the unclosed bracket, remains despite the false result.
  EXPECT_FALSE(rules.ParseCellParts(list, "VALUE + NAME(x"));
  EXPECT_EQ(rules.ErrType, etBadFormat);
  EXPECT_EQ(list->Parts.size(), 1u);
  // An empty format succeeds but leaves a null pointer rather than an empty list, so code using
  // the result must test the pointer first.
  EXPECT_TRUE(rules.ParseCellParts(list, ""));
  EXPECT_EQ(list, nullptr);

}

}  // namespace
}  // namespace qor::test

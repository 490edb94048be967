// Fields of every class: conversions, texts (Cyrillic included), formats set by property name,
// rules, events and blobs.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/classes/registry.h"
#include "platform/classes/streams.h"
#include "platform/classes/strings.h"
#include "platform/rtl/ustrings.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/files.h"
#include "tests/db/fixtures.h"
#include "tests/testing/errors.h"

namespace qor::test {
namespace {

static_assert(ftString == 1 && ftBCD == 8 && ftAutoInc == 14 && ftGraphic == 17 && ftCursor == 22 &&
              ftFixedChar == 23 && ftWideString == 24 && ftLargeint == 25 && ftFMTBcd == 37);

class FieldsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = New<TComponent>(nullptr);
    ds = New<TMemDataSet>(root);
    struct Def {
      const char* name;
      TFieldType type;
      int size;
    };
    for (const Def& d : {Def{"S", ftString, 10}, Def{"W", ftWideString, 10}, Def{"SI", ftSmallint, 0},
                         Def{"I", ftInteger, 0}, Def{"WD", ftWord, 0}, Def{"L", ftLargeint, 0},
                         Def{"A", ftAutoInc, 0}, Def{"B", ftBoolean, 0}, Def{"F", ftFloat, 0},
                         Def{"C", ftCurrency, 0}, Def{"BC", ftBCD, 2}, Def{"FB", ftFMTBcd, 4},
                         Def{"D", ftDate, 0}, Def{"T", ftTime, 0}, Def{"DT", ftDateTime, 0},
                         Def{"BY", ftBytes, 4}, Def{"VB", ftVarBytes, 8}, Def{"BL", ftBlob, 0},
                         Def{"M", ftMemo, 0}, Def{"G", ftGraphic, 0}, Def{"FC", ftFixedChar, 3}})
      ds->FieldDefs()->Add(d.name, d.type, d.size);
    ds->CreateDataSet();
    ds->Append();
  }
  void TearDown() override { root->Free(); }
  TField* F(const char* name) { return ds->FieldByName(name); }
  TComponent* root;
  TMemDataSet* ds;
};

TEST_F(FieldsTest, EachTypeGetsItsClassicFieldClass) {
  const std::vector<std::pair<const char*, const char*>> expected = {
      {"S", "TStringField"},    {"W", "TWideStringField"}, {"SI", "TSmallintField"}, {"I", "TIntegerField"},
      {"WD", "TWordField"},     {"L", "TLargeintField"},   {"A", "TAutoIncField"},   {"B", "TBooleanField"},
      {"F", "TFloatField"},     {"C", "TCurrencyField"},   {"BC", "TBCDField"},      {"FB", "TFMTBCDField"},
      {"D", "TDateField"},      {"T", "TTimeField"},       {"DT", "TDateTimeField"}, {"BY", "TBytesField"},
      {"VB", "TVarBytesField"}, {"BL", "TBlobField"},      {"M", "TMemoField"},      {"G", "TGraphicField"},
      {"FC", "TStringField"}};
  for (const auto& [name, cls] : expected) {
    SCOPED_TRACE(name);
    EXPECT_EQ(F(name)->ClassName(), cls);
    EXPECT_TRUE(F(name)->IsNull());
    EXPECT_EQ(F(name)->AsString(), "");
    EXPECT_TRUE(F(name)->Value().IsNull());
    EXPECT_EQ(FindClass(cls), F(name)->ClassType());
  }
  EXPECT_TRUE(F("FC")->FixedChar());
  EXPECT_TRUE(F("M")->IsBlob());
  EXPECT_FALSE(F("S")->IsBlob());
  EXPECT_EQ(F("S")->DataSize(), 11);
  EXPECT_EQ(F("I")->DataSize(), 4);
  EXPECT_EQ(F("BC")->Size(), 2);
  EXPECT_EQ(F("I")->AsInteger(), 0);  // a null number reads 0
  EXPECT_FALSE(F("B")->AsBoolean());
}

TEST_F(FieldsTest, ValuesConvertAndShowAsTheirClassesDo) {
  struct Case {
    const char* field;
    Variant in;
    std::string asString, displayText;
  };
  const Case cases[] = {
      {"S", Variant("Привет, мир!"), "Привет, ми", "Привет, ми"},  // cut at Size characters
      {"W", Variant("Ёлка"), "Ёлка", "Ёлка"},
      {"SI", Variant(-32768), "-32768", "-32768"},
      {"I", Variant(" 42 "), "42", "42"},
      {"WD", Variant(65535), "65535", "65535"},
      {"L", Variant(std::int64_t(1) << 40), "1099511627776", "1099511627776"},
      {"B", Variant(true), "True", "True"},
      {"F", Variant(1234.5), "1234,5", "1234,5"},
      {"F", Variant("2,25"), "2,25", "2,25"},
      {"C", Variant(1234.5), "1234,5", "1 234,50 р."},
      {"BC", Variant("12,345"), "12,35", "12,35"},  // scale 2, half away from zero
      {"FB", Variant(0.125), "0,125", "0,125"},
      {"D", Variant("31.12.2024"), "31.12.2024", "31.12.2024"},
      {"T", Variant("13:45:10"), "13:45:10", "13:45:10"},
      {"DT", Variant("29.02.2024 08:05:00"), "29.02.2024 08:05:00", "29.02.2024 08:05:00"},
      {"BY", Variant("abcdef"), "abcd", "(BYTES)"},
      {"VB", Variant("ab"), "ab", "(VARBYTES)"},
      {"BL", Variant(std::string("a\0b", 3)), std::string("a\0b", 3), "(BLOB)"},
      {"M", Variant("Текст заметки"), "Текст заметки", "(MEMO)"},
      {"G", Variant("\x89PNG"), "\x89PNG", "(GRAPHIC)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    TField* f = F(c.field);
    f->SetValue(c.in);
    EXPECT_FALSE(f->IsNull());
    EXPECT_EQ(f->AsString(), c.asString);
    EXPECT_EQ(f->DisplayText(), c.displayText);
    f->Clear();
    EXPECT_TRUE(f->IsNull());
  }
  EXPECT_EQ(F("M")->DisplayText(), "(Memo)");  // no value: the class name as it is written
}

TEST_F(FieldsTest, TypedAccessorsCrossConvert) {
  F("I")->SetAsString("17");
  EXPECT_EQ(F("I")->AsFloat(), 17.0);
  EXPECT_EQ(F("I")->AsLargeInt(), 17);
  EXPECT_EQ(F("I")->AsCurrency(), 170000);
  EXPECT_TRUE(F("I")->AsBoolean());
  EXPECT_EQ(F("I")->Value().VType(), varInteger);
  F("F")->SetAsInteger(3);
  EXPECT_EQ(F("F")->AsFloat(), 3.0);
  F("F")->SetAsFloat(2.5);
  EXPECT_EQ(F("F")->AsInteger(), 3);  // rounded
  F("BC")->SetAsFloat(1.005);
  EXPECT_EQ(F("BC")->Value().VType(), varCurrency);
  EXPECT_EQ(F("BC")->AsCurrency(), 10100);
  F("S")->SetAsInteger(123);
  EXPECT_EQ(F("S")->AsInteger(), 123);
  F("S")->SetAsString("да");
  EXPECT_TRUE(F("S")->AsBoolean());
  const double day = EncodeDate(2024, 5, 9);
  F("D")->SetAsDateTime(day + 0.75);  // a date column keeps the day
  EXPECT_EQ(F("D")->AsDateTime(), day);
  EXPECT_EQ(F("D")->Value().VType(), varDate);
  F("T")->SetAsDateTime(day + 0.5);  // a time column the time of day
  EXPECT_EQ(F("T")->AsDateTime(), 0.5);
  F("L")->SetAsLargeInt(std::int64_t(1) << 40);
  EXPECT_THROW(F("L")->AsInteger(), ERangeError);
  F("B")->SetAsInteger(5);
  EXPECT_EQ(F("B")->AsInteger(), 1);
}

TEST_F(FieldsTest, BadValuesRaiseAndLeaveTheFieldAsItWas) {
  F("I")->SetAsInteger(1);
  struct Bad {
    const char* field;
    Variant in;
  };
  const Bad bad[] = {{"I", Variant("abc")},   {"I", Variant("1,5")},     {"SI", Variant(40000)},
                     {"WD", Variant(-1)},     {"F", Variant("1.2.3")},   {"D", Variant("31.02.2024")},
                     {"T", Variant("25:00")}, {"BC", Variant("дорого")}, {"B", Variant("может быть")},
                     {"I", Variant(1e300)},   {"DT", Variant(1e300)}};
  for (const Bad& b : bad) {
    SCOPED_TRACE(std::string(b.field) + " <- " + VarToStr(b.in));
    TField* f = F(b.field);
    const Variant before = f->Value();
    EXPECT_THROW(f->SetValue(b.in), Exception);
    EXPECT_TRUE(VarSameValue(f->Value(), before) || (before.IsNull() && f->IsNull()));
  }
  // The range of an integer field narrows by MinValue/MaxValue.
  auto* i = static_cast<TIntegerField*>(F("I"));
  i->SetMinValue(0);
  i->SetMaxValue(10);
  try {
    i->SetAsInteger(11);
    FAIL();
  } catch (const ERangeError& e) {
    EXPECT_EQ(e.Message(), "11 is not a valid value for field 'I'. The allowed range is 0 to 10");
  }
  // An empty text clears a number or a date.
  F("I")->SetAsString("");
  EXPECT_TRUE(F("I")->IsNull());
  EXPECT_THROW(F("BL")->AsInteger(), Exception);
}

TEST_F(FieldsTest, FormatsAndDisplayValuesAreSetByPropertyName) {
  SetStrProp(F("F"), "DisplayFormat", "#,##0.00");
  SetStrProp(F("F"), "EditFormat", "0.0");
  F("F")->SetAsFloat(1234.5);
  EXPECT_EQ(F("F")->DisplayText(), "1 234,50");
  EXPECT_EQ(F("F")->Text(), "1234,5");
  SetPropValue(F("I"), "DisplayFormat", Variant("000"));
  F("I")->SetAsInteger(7);
  EXPECT_EQ(F("I")->DisplayText(), "007");
  EXPECT_EQ(F("I")->Text(), "007");  // no edit format: the display format serves
  SetStrProp(F("D"), "DisplayFormat", "yyyy-mm-dd");
  F("D")->SetAsString("01.03.2024");
  EXPECT_EQ(F("D")->DisplayText(), "2024-03-01");
  EXPECT_EQ(F("D")->Text(), "01.03.2024");
  SetStrProp(F("S"), "EditMask", "!999;1;_");
  EXPECT_EQ(F("S")->EditMask(), "!999;1;_");

  SetPropValue(F("B"), "DisplayValues", Variant("Да;Нет"));
  EXPECT_EQ(GetStrProp(F("B"), "DisplayValues"), "Да;Нет");
  F("B")->SetAsBoolean(true);
  EXPECT_EQ(F("B")->DisplayText(), "Да");
  const std::pair<const char*, bool> typed[] = {{"д", true}, {"ДА", true}, {"н", false}, {"нЕт", false}};
  for (const auto& [text, value] : typed) {
    F("B")->SetText(text);
    EXPECT_EQ(F("B")->AsBoolean(), value) << text;
  }
  EXPECT_THROW(F("B")->SetText("True"), EDatabaseError);

  SetPropValue(F("C"), "Currency", Variant(false));
  F("C")->SetAsFloat(2.5);
  EXPECT_EQ(F("C")->DisplayText(), "2,5");
  SetOrdProp(F("F"), "Precision", 4);
  SetStrProp(F("F"), "DisplayFormat", "");
  F("F")->SetAsFloat(3.14159);
  EXPECT_EQ(F("F")->DisplayText(), "3,142");
  EXPECT_EQ(GetEnumProp(F("I"), "Alignment"), "taRightJustify");
  EXPECT_EQ(GetEnumProp(F("I"), "DataType"), "ftInteger");
  EXPECT_EQ(GetEnumProp(F("I"), "FieldKind"), "fkData");
}

TEST_F(FieldsTest, PresentationDefaultsAndIndexMoves) {
  EXPECT_EQ(F("S")->DisplayWidth(), 10);
  EXPECT_EQ(F("I")->DisplayWidth(), 11);
  EXPECT_EQ(F("D")->DisplayWidth(), 10);
  EXPECT_EQ(F("S")->DisplayName(), "S");
  F("S")->SetDisplayLabel("Наименование");
  EXPECT_EQ(F("S")->DisplayName(), "Наименование");
  EXPECT_EQ(F("S")->Alignment(), taLeftJustify);
  EXPECT_TRUE(F("S")->Visible());
  // Index moves the field in the list; values stay with the field.
  F("S")->SetAsString("x");
  TField* g = F("G");
  SetOrdProp(g, "Index", 0);
  EXPECT_EQ(ds->Fields()->Fields(0), g);
  EXPECT_EQ(F("S")->Index(), 1);
  EXPECT_EQ(F("S")->AsString(), "x");
  g->SetIndex(1000);
  EXPECT_EQ(g->Index(), ds->FieldCount() - 1);
}

TEST_F(FieldsTest, IsValidCharAndCanModifyAnswerEditorsQuestions) {
  struct Case {
    const char* field;
    char32_t c;
    bool ok;
  };
  // A number takes every printable character as typed: a letter is refused with the whole value,
  // when it is written, not dropped unseen at its key.
  const Case cases[] = {{"I", U'5', true},  {"I", U'-', true},  {"I", U',', true},   {"I", U'a', true},
                        {"F", U',', true},  {"F", U'E', true},  {"F", U'ж', true},   {"BC", U'e', true},
                        {"I", U'\x01', false}, {"S", U'ж', true}, {"S", U'\x01', false}, {"D", U'.', true}};
  for (const Case& c : cases) EXPECT_EQ(F(c.field)->IsValidChar(c.c), c.ok) << c.field << " " << int(c.c);
  EXPECT_EQ(test::ErrorOf<EConvertError>([&] { F("F")->SetText("12abc"); }), "'12abc' is not a valid floating point value");
  EXPECT_EQ(test::ErrorOf<EConvertError>([&] { F("I")->SetText("12abc"); }), "'12abc' is not a valid integer value");
  EXPECT_TRUE(F("S")->CanModify());
  F("S")->SetReadOnly(true);
  EXPECT_FALSE(F("S")->CanModify());
  ds->Cancel();
  ds->SetReadOnly(true);
  EXPECT_FALSE(F("I")->CanModify());
}

TEST_F(FieldsTest, TextEventsValidationAndChangeRunInOrder) {
  std::vector<std::string> log;
  TField* f = F("S");
  f->OnGetText = Handler<TFieldGetTextEvent>([&](TField* s, std::string& text, bool display) {
    text = (display ? "[" : "<") + s->AsString() + (display ? "]" : ">");
  });
  f->OnSetText = Handler<TFieldSetTextEvent>([&](TField* s, const std::string& text) {
    log.push_back("set " + text);
    s->SetAsString(UpperCase(text));
  });
  f->OnValidate = Handler<TFieldNotifyEvent>([&](TField* s) {
    log.push_back("validate " + s->AsString());  // the new value is visible here
    if (s->AsString() == "ПЛОХО") throw EDatabaseError("rejected");
  });
  f->OnChange = Handler<TFieldNotifyEvent>([&](TField* s) { log.push_back("change " + s->AsString()); });
  f->SetText("ёж");
  EXPECT_EQ(log, (std::vector<std::string>{"set ёж", "validate ЁЖ", "change ЁЖ"}));
  EXPECT_EQ(f->DisplayText(), "[ЁЖ]");
  EXPECT_EQ(f->Text(), "<ЁЖ>");
  EXPECT_THROW(f->SetText("плохо"), EDatabaseError);
  EXPECT_EQ(f->AsString(), "ЁЖ");
}

TEST_F(FieldsTest, BlobStreamsAndFilesCarryTheBytes) {
  auto* blob = static_cast<TBlobField*>(F("BL"));
  const std::string bytes("\x00\x01\xFF payload", 11);
  TStream* w = ds->CreateBlobStream(blob, bmWrite);
  w->WriteBuffer(bytes.data(), std::int64_t(bytes.size()));
  EXPECT_TRUE(blob->IsNull());  // stored when the stream is freed
  w->Free();
  EXPECT_EQ(blob->AsString(), bytes);
  EXPECT_EQ(blob->BlobSize(), 11);
  TStream* r = ds->CreateBlobStream(blob, bmRead);
  EXPECT_EQ(r->ReadString(100), bytes);
  EXPECT_THROW(r->WriteString("x"), EStreamError);
  r->Free();

  auto* ms = New<TMemoryStream>();
  blob->SaveToStream(ms);
  EXPECT_EQ(ms->Size(), 11);
  ds->FieldByName("M")->SetAsString("старое");
  static_cast<TBlobField*>(F("M"))->LoadFromStream(ms);
  EXPECT_EQ(F("M")->AsString(), bytes);
  ms->Free();

  const std::string file = GetTempDir() + "qor_db_blob_" + std::to_string(GetProcessID()) + ".bin";
  blob->SaveToFile(file);
  blob->Clear();
  blob->LoadFromFile(file);
  EXPECT_EQ(blob->AsString(), bytes);
  DeleteFile(file);
  EXPECT_THROW(blob->LoadFromFile(file), EStreamError);
  ds->FieldByName("I")->SetAsInteger(1);
  ds->Post();
  EXPECT_EQ(blob->AsString(), bytes);
  EXPECT_THROW(ds->CreateBlobStream(blob, bmWrite), EDatabaseError);  // not editing
  TStream* rr = ds->CreateBlobStream(blob, bmRead);
  EXPECT_EQ(rr->Size(), 11);
  rr->Free();
}

TEST_F(FieldsTest, AssignCopiesValuesBetweenFields) {
  F("S")->SetAsString("копия");
  F("M")->Assign(F("S"));
  EXPECT_EQ(F("M")->AsString(), "копия");
  F("I")->SetAsInteger(5);
  F("F")->Assign(F("I"));
  EXPECT_EQ(F("F")->AsFloat(), 5.0);
  F("F")->Assign(nullptr);
  EXPECT_TRUE(F("F")->IsNull());
  auto* list = New<TStringList>();
  list->SetTextLineBreakStyle(tlbsLF);
  list->Add("a");
  list->Add("б");
  F("M")->Assign(list);
  EXPECT_EQ(F("M")->AsString(), "a\nб\n");
  list->Free();
}

}  // namespace
}  // namespace qor::test

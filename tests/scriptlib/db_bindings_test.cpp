// Scripts written like stored scripts drive datasets they are handed through the dataset
// framework's bindings and TDataSet.F and its kin.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/qorglobals.h"
#include "data/qordblists.h"
#include "platform/db/memds.h"
#include "platform/db/params.h"
#include "platform/widgets/forms.h"
#include "tests/scriptlib/registration_lib2.h"
#include "tests/scriptlib/scriptrun.h"
#include "tests/testing/handlers.h"

namespace qor {
namespace {

// Scripts run against an in-memory dataset of 1000 people, and the tests compare the text they
// print, including the error line that ends a failing script. SetUp fills the dataset and
// publishes it as the global object DS, which scripts fetch with GetGlobalObject. It also replaces
// the application's exception hook, so that errors shown without stopping a script collect in
// Shown and Senders. Host code and script share one cursor, so a position set on either side is
// seen by the other.
class DBBindings : public testing::ScriptRun {
 protected:
  void SetUp() override {
    ScriptRun::SetUp();
    Root = New<TComponent>(nullptr);
    DS = New<TMemDataSet>(Root);
    DS->SetName("People");
    DS->FieldDefs()->Add("ID", ftInteger);
    DS->FieldDefs()->Add("NAME", ftString, 40, true);
    DS->FieldDefs()->Add("SUM", ftFloat);
    DS->FieldDefs()->Add("BIG", ftLargeint);
    DS->CreateDataSet();
    // The tryPOST test depends on this: a record without NAME has to be refused.
    DS->FieldByName("NAME")->SetRequired(true);
    // Row i holds SUM = i * 0.5 and BIG = i * 10^10. The SUM column therefore adds up to 0.5 *
    // 500500 = 250250, and BIG is beyond 32 bits from the first row on.
    for (int i = 1; i <= 1000; ++i)
      DS->AppendRowValues({Variant(i), Variant("Имя " + std::to_string(i)), Variant(i * 0.5),
                           Variant(std::int64_t(i) * 10000000000)});
    DS->First();
    TGlobalVariables::Instance()->SetObject("DS", DS, nullptr);
    SavedHook = Application->OnException;
    Application->OnException = test::Handler<TExceptionEvent>(
        [this](TObject* Sender, Exception& E) {
          Shown.push_back(E.Message());
          Senders.push_back(Sender);
        });
  }
  void TearDown() override {
    // The handler captures this fixture, so it must be gone from Application before the fixture is
    // destroyed.
    Application->OnException = SavedHook;
    Root->Free();  // the global variable goes with the dataset
    ScriptRun::TearDown();
  }
  TComponent* Root = nullptr;
  TMemDataSet* DS = nullptr;
  std::vector<std::string> Shown;
  std::vector<TObject*> Senders;
  TExceptionEvent SavedHook;
};

// Sums a column through FieldByName(...).AsFloat and through ds.F[...]; reads a missing field.
const char* const WalkScript = R"(
var ds: TDataSet; s1, s2: Double; n: Integer;
begin
  ds := GetGlobalObject('DS', nil);
  s1 := 0; s2 := 0; n := 0;
  ds.First;
  while not ds.Eof do begin
    s1 := s1 + ds.FieldByName('SUM').AsFloat;
    s2 := s2 + ds.F['sum'];
    n := n + 1;
    ds.Next;
  end;
  Print([4, FloatToStr(s1), ' ', FloatToStr(s2), ' rows ' + IntToStr(n)]);
  Print([1, ds.AsString['NAME']]);
  s1 := ds.F['NOPE'];
end.)";

// The loop leaves the cursor on the last record even at Eof, which is why NAME still reads 'Имя
// 1000' afterwards. The read of NOPE comes last because its error ends the script.
TEST_F(DBBindings, AScriptWalksAPlainDatasetAndSumsAColumn) {
  EXPECT_EQ(Run(WalkScript), "250250 250250 rows 1000\nИмя 1000\nerror: People: Field 'NOPE' not found\nProgram.66:tiGetArray");
}

// The list control answers for the dataset's fields: its own error says it did.
TEST_F(DBBindings, AScriptWalksADatasetBoundToAListControl) {
  // The control is released at the end of the test body, before TearDown frees the dataset it is
  // bound to.
  TAutoFree<TListControl> lc(TListControl::Create(DS));
  EXPECT_EQ(Run(WalkScript), "250250 250250 rows 1000\nИмя 1000\nerror: Поле/свойство 'NOPE' не найдено\nProgram.66:tiGetArray");
}

// The leading number in each Print list is the count of items after it. Writing 1e-13 through
// AsFloat leaves SUM null, hence True. The mask 'Имя 99*' matches 99 and 990 to 999, which with ID
// 2000 makes 12. FindFirst and FindNext use Filter while Filtered is off: SUM > 498 means ID above
// 996, and RecordCount stays 1001. States 1 and 0 are browse and inactive.
TEST_F(DBBindings, AScriptEditsInsertsLocatesReturnsToABookmarkAndFilters) {
  EXPECT_EQ(Run(R"(
var ds: TDataSet; b: Variant; n: Integer; s: String;
begin
  ds := GetGlobalObject('DS', nil);
  if ds.Locate('ID', 5, 0) then Print([2, 'located ', ds.FieldValues['NAME']]);
  ds.Edit;
  ds.FieldValues['NAME'] := 'Пятый';
  ds.AsFloat['SUM'] := 0.0000000000001;
  ds.Post;
  b := ds.Bookmark;
  ds.Last;
  Print([2, 'at ', ds.FieldByName('ID').AsString]);
  ds.Bookmark := b;
  Print([4, 'back at ', ds.F['NAME'], ' ', VarToStr(ds.FieldByName('SUM').IsNull)]);
  ds.InsertRecord([3, 2000, 'Новый', 7.5]);
  Print([4, 'inserted ', ds.AsString['NAME'], ' ', IntToStr(ds.RecordCount)]);
  ds.Filter := 'NAME like ' + #39 + 'Имя 99*' + #39 + ' or ID = 2000';
  ds.Filtered := True;
  Print([2, 'filtered ', IntToStr(ds.RecordCount)]);
  ds.Filtered := False;
  ds.Filter := 'SUM > 498';
  s := '';
  if ds.FindFirst then begin
    s := ds.AsString['ID'];
    while ds.FindNext do s := s + ',' + ds.AsString['ID'];
  end;
  Print([4, 'found ', s, ' of ', IntToStr(ds.RecordCount)]);
  Print([2, 'state ', IntToStr(ds.State)]);
  ds.Close;
  Print([2, 'closed ', IntToStr(ds.State)]);
end.)"),
            "located Имя 5\n"
            "at 1000\n"
            "back at Пятый True\n"
            "inserted Новый 1001\n"
            "filtered 12\n"
            "found 997,998,999,1000 of 1001\n"
            "state 1\n"
            "closed 0\n");
}

TEST_F(DBBindings, FieldsAndBookmarksAnswerAsTheirTypesSay) {
  // The script reads BIG without moving first, so the expected 10000000000000 is that of row 1000.
  DS->Last();
  // Variant types 20 and 3 are 64-bit and 32-bit integers, so AsInteger keeps the full width of
  // BIG. The filter ID < 0 leaves no record, and the bookmark taken then is an array of 0
  // elements. Assigning it later does not move the cursor, which stays at 1000.
  EXPECT_EQ(Run(R"(
var ds: TDataSet; f: TField; b: Variant;
begin
  ds := GetGlobalObject('DS', nil);
  Print([1, VarToStr(ds.FieldByName('BIG').AsInteger)]);
  Print([1, IntToStr(VarType(ds.FieldByName('BIG').AsInteger))]);
  Print([1, IntToStr(VarType(ds.FieldByName('ID').AsInteger))]);
  f := ds.FindField('NOPE');
  if f = nil then Print([1, 'no field']);
  Print([3, IntToStr(ds.FieldCount), ' ', ds.FieldByName('SUM').DisplayName]);
  ds.Filter := 'ID < 0';
  ds.Filtered := True;
  b := ds.Bookmark;
  Print([1, IntToStr(VarArrayHighBound(b, 1) - VarArrayLowBound(b, 1) + 1)]);
  ds.Filtered := False;
  ds.Last;
  ds.Bookmark := b;
  Print([1, VarToStr(ds.F['ID'])]);
  ds.First;
  ds.Bookmark := [1, 2, 3];
end.)"),
            "10000000000000\n20\n3\nno field\n4 SUM\n0\n1000\n"
            "error: People: The bookmark is not a valid bookmark of this dataset\nProgram.124:tiSetExt");
  // The refused bookmark [1, 2, 3] left the cursor where ds.First had put it.
  EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 1);
}

TEST_F(DBBindings, TryPostShowsTheErrorOnceAndTheScriptGoesOn) {
  // The first tryPOST returns False because NAME is empty, but the new record stays in editing.
  // Filling in NAME is then enough for the second call to post it, giving 1001 records.
  EXPECT_EQ(Run(R"(
var ds: TDataSet;
begin
  ds := GetGlobalObject('DS', nil);
  ds.Append;
  ds.FieldByName('ID').AsInteger := 5000;
  if not ds.tryPOST then Print([1, 'not posted']);
  ds.FieldByName('NAME').AsString := 'Есть';
  if ds.tryPOST then Print([1, 'posted']);
  Print([1, IntToStr(ds.RecordCount)]);
end.)"),
            "not posted\nposted\n1001\n");
  // Exactly one entry: the successful second post reports nothing.
  EXPECT_EQ(Shown, std::vector<std::string>{"People: Field 'NAME' must have a value"});
  EXPECT_EQ(Senders, std::vector<TObject*>{nullptr}) << "the exception is handed on, not the dataset";
}

TEST_F(DBBindings, ParametersAreBuiltWithTParamsCreateAndCreateParam) {
  // The final lookup fails and ends the script, so it runs on a list owned by the test; the script
  // has already freed its own list by then.
  TAutoFree<TParams> kept(New<TParams>());
  TGlobalVariables::Instance()->SetObject("PS", kept.get(), nullptr);
  // TParam.Create(ps, ptOutput) adds the parameter to ps, so the count is 2 without AddParam.
  // Names match regardless of case, 'id' finding 'ID'. ParamType 2 is ptOutput, and DataType 25 is
  // ftLargeint, set by the AsLargeInt assignment. RemoveParam only detaches p, which is why
  // AddParam can put it back.
  EXPECT_EQ(Run(R"(
var ps: TParams; p: TParam;
begin
  ps := TParams.Create;
  p := ps.CreateParam(ftInteger, 'ID', ptInput);
  p.AsInteger := 7;
  p := TParam.Create(ps, ptOutput);
  p.Name := 'OUT';
  p.AsLargeInt := 5000000000;
  Print([4, IntToStr(ps.Count), ' ', ps.ParamByName('id').AsString, ' ']);
  Print([3, IntToStr(ps.ParamByName('OUT').ParamType), ' ', VarToStr(ps.ParamByName('OUT').AsInteger)]);
  Print([1, IntToStr(ps.ParamByName('OUT').DataType)]);
  ps.RemoveParam(p);
  Print([1, IntToStr(ps.Count)]);
  ps.AddParam(p);
  Print([1, IntToStr(ps.Count)]);
  ps.Clear;
  Print([1, IntToStr(ps.Count)]);
  ps.Free;
  ps := GetGlobalObject('PS', nil);
  ps.ParamByName('NONE');
end.)"),
            "2 7 \n2 5000000000\n25\n1\n2\n0\n"
            "error: Parameter 'NONE' not found\nProgram.115:tiConstEntry");
}

TEST_F(DBBindings, LookupMoveByFieldNamesDataSourcesAndTypedParameters) {
  TAutoFree<TDataSource> src(New<TDataSource>(nullptr));
  src->SetDataSet(DS);
  TGlobalVariables::Instance()->SetObject("SRC", src.get(), nullptr);
  // MoveBy(5) from row 1 returns 5 and lands on ID 6. The parameter starts as ftUnknown and each
  // typed assignment changes its DataType: 8 for BCD, 4 for Word with a data size of 2 bytes, 9
  // for Date.
  EXPECT_EQ(Run(R"(
var ds: TDataSet; src: TDataSource; sl: TStringList; ps: TParams; p: TParam;
begin
  ds := GetGlobalObject('DS', nil);
  src := GetGlobalObject('SRC', nil);
  Print([1, VarToStr(ds.Lookup('ID', 7, 'NAME'))]);
  ds.First;
  Print([3, IntToStr(ds.MoveBy(5)), ' ', ds.AsString['ID']]);
  sl := TStringList.Create;
  ds.GetFieldNames(sl);
  Print([1, sl.CommaText]);
  sl.Free;
  Print([3, VarToStr(src.IsLinkedTo(ds)), ' ', VarToStr(src.DataSet.FieldCount)]);
  ps := TParams.Create;
  p := ps.CreateParam(ftUnknown, 'S', ptInput);
  p.AsBCD := 12.5;
  Print([3, IntToStr(p.DataType), ' ', VarToStr(p.AsBCD)]);
  p.AsWord := 7;
  Print([3, IntToStr(p.DataType), ' ', IntToStr(p.GetDataSize)]);
  p.AsDate := EncodeDate(2024, 2, 29);
  Print([3, IntToStr(p.DataType), ' ', FormatDateTime('dd.mm.yyyy', p.AsDateTime)]);
  ps.Free;
end.)"),
            "Имя 7\n5 6\nID,NAME,SUM,BIG\nTrue 4\n8 12.5\n4 2\n9 29.02.2024\n");
}

TEST_F(DBBindings, TooManyRecordValuesAreRefusedBeforeTheDatasetChanges) {
  // Builds an open array of 102 ones behind its count, one value more than the 101 an argument
  // list holds. The AppendRecord call is refused on a different limit: five values for four
  // fields.
  std::string values = "[102";
  for (int i = 0; i < 102; ++i) values += ", 1";
  values += "]";
  EXPECT_EQ(Run("var ds: TDataSet; begin ds := GetGlobalObject('DS', nil); ds.AppendRecord([5, 1, 'a', 1, 2, 3]); end."),
            "error: People: More values than fields\nProgram.13:tiConstEntry");
  EXPECT_EQ(Run("var ds: TDataSet; begin ds := GetGlobalObject('DS', nil); ds.InsertRecord(" + values + "); end."),
            "error: TDATASET.INSERTRECORD: 102 values do not fit an argument list of 101\nProgram.110:tiConstEntry");
  // Neither refusal left the dataset in insert state or added a record.
  EXPECT_EQ(DS->State(), dsBrowse);
  EXPECT_EQ(DS->RecordCount(), 1000);
}

// The own routines' help texts: every one but tooem, fromoem and the six indexed properties.
TEST(DBBindingsRegistration, HelpTextsOfTheTwoUnits) {
  // Counts the " | " marks that precede help texts. The step past each match keeps strstr from
  // finding the same one forever.
  auto helps = [](const char* Lines) {
    int n = 0;
    for (const char* p = Lines; (p = std::strstr(p, " | ")); ++p) ++n;
    return n;
  };
  EXPECT_EQ(helps(QOR_EXPECTED_DB_BINDINGS), 0);
  EXPECT_EQ(helps(QOR_EXPECTED_ROUTINE_BINDINGS), 22);
}

}  // namespace
}  // namespace qor

/*
 * Makes the system's general routines callable from stored scripts. Small wrappers turn script
 * arguments into the types the native routines take and turn the results back into script values.
 * The table Lines pairs each script name with its wrapper, and RegisterRoutineBindings hands the
 * whole table to RegisterLines. The dataset accessors at the end all find their field through
 * FieldOf, so one lookup rule serves TDataSet.F and the typed properties alike.
 */
#include "scriptlib/h_routines.h"

#include "core/qorcls.h"
#include "core/qorsys.h"
#include "data/qordbintf.h"
#include "data/qortextconv.h"
#include "platform/db/db.h"
#include "platform/rtl/codepages.h"
#include "script/qorroutines.h"
#include "scriptlib/qorbind.h"

namespace qor {

namespace {

// Dates cross the script boundary as Variants: this wraps them on the way out, and AsDateTime
// unwraps them on the way in, so the native date routines deal in TDateTime only.
Variant DateOf(TDateTime D) { return Variant::FromDateTime(D); }

// A wrapper gives Routine<> one function with exactly the argument types the script call has.
// Overloads, default arguments and conversions of the native routine are settled by the ordinary
// call inside it.
bool DlgYNFunc(const std::string& Text) { return DlgYN(Text); }
std::string SelectFileFunc(const std::string& Filter) { return SelectFile(Filter); }
// The choice comes back as one text here too, not as a list object.
std::string SelectFilesFunc(const std::string& Filter) { return SelectFiles(Filter); }
bool CheckNameListFunc(std::string_view Name, std::string_view List) { return CheckNameList(Name, List); }

// False for anything but a field of a dataset that is not setting a key.
bool CheckFieldNameListFunc(const Variant& Field, std::string_view List) {
  auto* f = Cast<TField>(VariantToObject(Field));
  // The order of the tests matters: the field, then its dataset, must be known to exist before the
  // state is read.
  if (!f || !f->DataSet() || f->DataSet()->State() == dsSetKey) return false;
  return CheckNameList(f->FieldName(), List);
}

Variant QORDefaultDateFunc() { return DateOf(QORDefaultDate()); }
// A function that leaves the result as it was.
void SetQORDefaultDateFunc(const Variant& D) { SetQORDefaultDate(D.AsDateTime()); }
Variant BeginOfYearFunc(const Variant& D) { return DateOf(BeginOfYear(D.AsDateTime())); }
Variant BeginOfMonthFunc(const Variant& D) { return DateOf(BeginOfMonth(D.AsDateTime())); }
Variant BeginOfNextMonthFunc(const Variant& D) { return DateOf(BeginOfNextMonth(D.AsDateTime())); }
Variant EndOfMonthFunc(const Variant& D) { return DateOf(EndOfMonth(D.AsDateTime())); }
Variant EndOfPrevMonthFunc(const Variant& D) { return DateOf(EndOfPrevMonth(D.AsDateTime())); }
double SqrPowFunc(double Value, double Pow) { return SqrPow(Value, Pow); }
std::string GetMonthStrFunc(const Variant& D) { return GetMonthStr(D.AsDateTime()); }
std::string BuildDateStringFunc(const Variant& D) { return BuildDateString(D.AsDateTime()); }
std::string FName2NameFunc(std::string_view FullName) { return fname2name(FullName); }
std::string GetWordFunc(std::string_view Text, std::string_view Separator, int Index) {
  return GetWord(Text, Separator, Index);
}
void RefreshLookupsProc(const Variant& Field) { RefreshLookups(CheckClass<TField>(VariantToObject(Field))); }
// The script's order: the amount first.
std::string BuildCurrencyStringFunc(double Sum, bool Short) { return BuildCurrencyString(Short, Sum); }
// As in BuildCurrencyString, the script gives the sum first and the native routine takes the flag
// first. Double and bool convert to each other implicitly, so a call with the two swapped would
// still compile.
std::string BuildCurrencyNumStringFunc(double Sum, bool WithKopecks) { return BuildCurrencyNumString(WithKopecks, Sum); }
std::string Str2MD5Func(const std::string& Text) { return StrToMD5Hex(Text); }

// The engine root's bridge through which the object's script members are reached by name.
Variant DspFunc(const Variant& Obj) {
  TObject* o = CheckNil(VariantToObject(Obj));
  IPtr<IDispatch> disp;
  // Without an engine environment or its class root, disp stays empty and the script gets a
  // Variant made from a null interface pointer. The object itself has been through CheckNil by
  // then, whether or not there is a root.
  if (RootEnv && RootEnv->ClsRoot) RootEnv->ClsRoot->GetDispatch(o, disp);
  return Variant(disp.get());
}

// One character per byte of the code page 866 text, the byte read as Windows-1251 (0x98, which
// that code page lacks, stands as U+0098 both ways); fromoem reverses it.
std::string ToOemFunc(const std::string& Text) { return AnsiToUtf8(ConvertToOem(Text)); }
// The steps of ToOemFunc in reverse order. The Cyrillic capital A is byte 0x80 in code page 866,
// and Windows-1251 reads that byte as U+0402, so tooem returns that letter; here it becomes 0x80
// again and then the capital A.
std::string FromOemFunc(const std::string& Text) { return ConvertFromOem(Utf8ToAnsi(Text)); }

// ---- the dataset's fields by name, through its list control when it has one

TField* FieldOf(TDataSet* D, const std::string& Name) { return DataSetFieldByName(D, Name); }

// The field is looked up by name on each access and no pointer is kept between calls. F passes the
// Variant through as it is, while the As... properties use the field's typed accessors.
Variant FGet(TDataSet* D, const std::string& Name) { return FieldOf(D, Name)->AsVariant(); }
void FSet(TDataSet* D, const std::string& Name, const Variant& V) { FieldOf(D, Name)->SetAsVariant(V); }
double AsFloatGet(TDataSet* D, const std::string& Name) { return FieldOf(D, Name)->AsFloat(); }
// A value within 1e-12 of zero clears the field.
void AsFloatSet(TDataSet* D, const std::string& Name, double V) {
  TField* f = FieldOf(D, Name);
  // Both bounds count as zero: 1e-12 clears the field, 2e-12 is written. A script that assigns 0
  // therefore empties the field. NaN fails both comparisons and goes to SetAsFloat.
  if (V >= -1e-12 && V <= 1e-12) f->Clear();
  else f->SetAsFloat(V);
}
std::string AsStringGet(TDataSet* D, const std::string& Name) { return FieldOf(D, Name)->AsString(); }
void AsStringSet(TDataSet* D, const std::string& Name, const std::string& V) { FieldOf(D, Name)->SetAsString(V); }
int AsIntegerGet(TDataSet* D, const std::string& Name) { return FieldOf(D, Name)->AsInteger(); }
// Zero is passed on as a value here; only AsFloat turns it into a clear.
void AsIntegerSet(TDataSet* D, const std::string& Name, int V) { FieldOf(D, Name)->SetAsInteger(V); }
bool AsBooleanGet(TDataSet* D, const std::string& Name) { return FieldOf(D, Name)->AsBoolean(); }
void AsBooleanSet(TDataSet* D, const std::string& Name, bool V) { FieldOf(D, Name)->SetAsBoolean(V); }
Variant AsDateTimeGet(TDataSet* D, const std::string& Name) { return DateOf(FieldOf(D, Name)->AsDateTime()); }
void AsDateTimeSet(TDataSet* D, const std::string& Name, const Variant& V) {
  FieldOf(D, Name)->SetAsDateTime(V.AsDateTime());
}

// The second column has a 0 for each argument, or a single 2 when the routine takes none, so it
// must change together with the wrapper's signature. The text after the routine is an optional
// description. The IProp lines are properties indexed by field name: the getter takes the dataset
// and the name, and the setter takes the new value as well.
constexpr TBindLine Lines[] = {
    Func("DlgYN", "0", Routine<&DlgYNFunc>, "Запрос в виде Yes/No"),
    Func("SelectFile", "0", Routine<&SelectFileFunc>, "Выбор файла по расширению"),
    Func("SelectFiles", "0", Routine<&SelectFilesFunc>, "Выбор файла по расширению"),
    Func("CheckNameList", "0 0", Routine<&CheckNameListFunc>, "Проверка содержания имени в списке имен"),
    Func("CheckFieldNameList", "0 0", Routine<&CheckFieldNameListFunc>, "Проверка содержания поля в списке имен полей"),
    Func("QORDefaultDate", "2", Routine<&QORDefaultDateFunc>, "Дата по умолчанию"),
    Func("SetQORDefaultDate", "0", Routine<&SetQORDefaultDateFunc>, "Дата по умолчанию"),
    Func("BeginOfYear", "0", Routine<&BeginOfYearFunc>, "Начало года"),
    Func("BeginOfMonth", "0", Routine<&BeginOfMonthFunc>, "Начало месяца"),
    Func("BeginOfNextMonth", "0", Routine<&BeginOfNextMonthFunc>, "Начало следующего месяца"),
    Func("EndOfMonth", "0", Routine<&EndOfMonthFunc>, "Конец месяца"),
    Func("EndOfPrevMonth", "0", Routine<&EndOfPrevMonthFunc>, "Конец предыдущего месяца"),
    Func("SqrPow", "0 0", Routine<&SqrPowFunc>, "Число в любой степени (Result := Exp(Ln(Value) * Pow))"),
    Func("GetMonthStr", "0", Routine<&GetMonthStrFunc>, "Дата в виде строки \"месяц ГГГГ\""),
    Func("BuildDateString", "0", Routine<&BuildDateStringFunc>, "Дата в виде строки \"ДД месяца ГГГГ г.\""),
    Func("fname2name", "0", Routine<&FName2NameFunc>, "Формирование инициалов"),
    Func("GetWord", "0 0 0", Routine<&GetWordFunc>, "Возвращает I-е слово"),
    Proc("RefreshLookups", "0", Routine<&RefreshLookupsProc>, "Обновляет Lookup-поля, связанные с заданным"),
    Func("BuildCurrencyString", "0 0", Routine<&BuildCurrencyStringFunc>, "Сумма прописью"),
    Func("BuildCurrencyNumString", "0 0", Routine<&BuildCurrencyNumStringFunc>, "Сумма со знаком = вместо копеек"),
    Func("str2md5", "0", Routine<&Str2MD5Func>, "Вычисляет 128-битный хеш MD5"),
    Func("dsp", "0", Routine<&DspFunc>, "Возвражает IDispatch для заданного объекта"),
    Func("tooem", "0", Routine<&ToOemFunc>),
    Func("fromoem", "0", Routine<&FromOemFunc>),
    IProp("TDataSet.F", Get<&FGet>, Set<&FSet>),
    IProp("TDataSet.AsFloat", Get<&AsFloatGet>, Set<&AsFloatSet>),
    IProp("TDataSet.AsString", Get<&AsStringGet>, Set<&AsStringSet>),
    IProp("TDataSet.AsInteger", Get<&AsIntegerGet>, Set<&AsIntegerSet>),
    IProp("TDataSet.AsBoolean", Get<&AsBooleanGet>, Set<&AsBooleanSet>),
    IProp("TDataSet.AsDateTime", Get<&AsDateTimeGet>, Set<&AsDateTimeSet>),
};

}  // namespace

// The table is constant data, so none of these names is bound before this call.
void RegisterRoutineBindings() { RegisterLines(Lines); }

}  // namespace qor

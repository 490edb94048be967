/*
 * Supplies expected results for the registration test as macros, because the compiler joins
 * adjacent string literals and each piece can so stand between the test's raw strings where the
 * program makes those registrations. A listing opens with a # line, from which ReadExpected takes
 * the name of the part. Each entry ends in a newline; without the last one, the # line of a macro
 * placed directly after would run on from the entry. The class and replaced lists are
 * comma-separated literals for use inside braces, and replaced names keep suffixes such as
 * :TDataSource because the test collects full registered names.
 */
#pragma once
// What the dataset framework's and the system's own routines' register procedures register, in
// order, as lines of the registration test's listing ("Kind Name [codes] [ro|rw] [= value] [| help]").

#define QOR_EXPECTED_DB_BINDINGS \
  "# RegisterDBBindings\n" \
  "Proc TDATASET.APPEND 2\n" \
  "Proc TDATASET.APPENDRECORD 0\n" \
  "Proc TDATASET.CANCEL 2\n" \
  "Proc TDATASET.CHECKBROWSEMODE 2\n" \
  "Proc TDATASET.CLEARFIELDS 2\n" \
  "Proc TDATASET.CLOSE 2\n" \
  "Func TDATASET.CONTROLSDISABLED 2\n" \
  "Proc TDATASET.DELETE 2\n" \
  "Proc TDATASET.DISABLECONTROLS 2\n" \
  "Proc TDATASET.EDIT 2\n" \
  "Proc TDATASET.ENABLECONTROLS 2\n" \
  "Func TDATASET.FIELDBYNAME:TField 0\n" \
  "Func TDATASET.FINDFIELD:TField 0\n" \
  "Func TDATASET.FINDFIRST 2\n" \
  "Func TDATASET.FINDLAST 2\n" \
  "Func TDATASET.FINDNEXT 2\n" \
  "Func TDATASET.FINDPRIOR 2\n" \
  "Proc TDATASET.FIRST 2\n" \
  "Proc TDATASET.GETFIELDNAMES 0\n" \
  "Proc TDATASET.INSERT 2\n" \
  "Proc TDATASET.INSERTRECORD 0\n" \
  "Proc TDATASET.LAST 2\n" \
  "Func TDATASET.LOCATE 0 0 0\n" \
  "Func TDATASET.LOOKUP 0 0 0\n" \
  "Func TDATASET.MOVEBY 0\n" \
  "Proc TDATASET.NEXT 2\n" \
  "Proc TDATASET.OPEN 2\n" \
  "Proc TDATASET.POST 2\n" \
  "Func TDATASET.tryPOST 2\n" \
  "Proc TDATASET.PRIOR 2\n" \
  "Proc TDATASET.REFRESH 2\n" \
  "Proc TDATASET.UPDATECURSORPOS 2\n" \
  "Proc TDATASET.UPDATERECORD 2\n" \
  "Prop TDATASET.BOF ro\n" \
  "Prop TDATASET.BOOKMARK rw\n" \
  "Prop TDATASET.CANMODIFY ro\n" \
  "Prop TDATASET.DATASOURCE:TDataSource ro\n" \
  "Prop TDATASET.EOF ro\n" \
  "Prop TDATASET.FIELDCOUNT ro\n" \
  "Prop TDATASET.FOUND ro\n" \
  "Prop TDATASET.MODIFIED ro\n" \
  "Prop TDATASET.RECORDCOUNT ro\n" \
  "Prop TDATASET.STATE ro\n" \
  "Prop TDATASET.ACTIVE rw\n" \
  "Prop TDATASET.FILTER rw\n" \
  "Prop TDATASET.FILTERED rw\n" \
  "IProp TDataSet.FieldValues rw\n" \
  "Proc TDATASOURCE.EDIT 2\n" \
  "Func TDATASOURCE.ISLINKEDTO 0\n" \
  "Prop TDATASOURCE.DATASET:TDataSet rw\n" \
  "Proc TFIELD.CLEAR 2\n" \
  "Proc TFIELD.FOCUSCONTROL 2\n" \
  "Proc TField.RefreshLookupList 2\n" \
  "Prop TFIELD.ASBOOLEAN rw\n" \
  "Prop TFIELD.ASCURRENCY rw\n" \
  "Prop TFIELD.ASDATETIME rw\n" \
  "Prop TFIELD.ASFLOAT rw\n" \
  "Prop TFIELD.ASINTEGER rw\n" \
  "Prop TFIELD.AsLargeInt rw\n" \
  "Prop TFIELD.ASSTRING rw\n" \
  "Prop TFIELD.ASVARIANT rw\n" \
  "Prop TFIELD.CANMODIFY ro\n" \
  "Prop TFIELD.DATASET:TDataSet ro\n" \
  "Prop TFIELD.DATASIZE ro\n" \
  "Prop TFIELD.DISPLAYNAME ro\n" \
  "Prop TFIELD.DISPLAYTEXT ro\n" \
  "Prop TFIELD.EDITMASK rw\n" \
  "Prop TFIELD.FIELDNO ro\n" \
  "Prop TFIELD.ISINDEXFIELD ro\n" \
  "Prop TFIELD.ISNULL ro\n" \
  "Prop TFIELD.SIZE rw\n" \
  "Prop TFIELD.TEXT rw\n" \
  "Prop TFIELD.VALUE rw\n" \
  "Prop TFIELD.NEWVALUE rw\n" \
  "Prop TFIELD.OLDVALUE ro\n" \
  "Prop TFIELD.CALCULATED rw\n" \
  "Prop TFIELD.LOOKUP rw\n" \
  "Func TPARAM.CREATE 0 0\n" \
  "Proc TPARAM.ASSIGN 0\n" \
  "Proc TPARAM.ASSIGNFIELD 0\n" \
  "Proc TPARAM.ASSIGNFIELDVALUE 0 0\n" \
  "Proc TPARAM.CLEAR 2\n" \
  "Func TPARAM.GETDATASIZE 2\n" \
  "Prop TPARAM.ASBCD rw\n" \
  "Prop TPARAM.ASBOOLEAN rw\n" \
  "Prop TPARAM.ASCURRENCY rw\n" \
  "Prop TPARAM.ASDATE rw\n" \
  "Prop TPARAM.ASDATETIME rw\n" \
  "Prop TPARAM.ASFLOAT rw\n" \
  "Prop TPARAM.ASINTEGER rw\n" \
  "Prop TPARAM.AsLargeInt rw\n" \
  "Prop TPARAM.ASSMALLINT rw\n" \
  "Prop TPARAM.ASSTRING rw\n" \
  "Prop TPARAM.ASTIME rw\n" \
  "Prop TPARAM.ASWORD rw\n" \
  "Prop TPARAM.BOUND rw\n" \
  "Prop TPARAM.DATATYPE rw\n" \
  "Prop TPARAM.ISNULL ro\n" \
  "Prop TPARAM.NAME rw\n" \
  "Prop TPARAM.PARAMTYPE rw\n" \
  "Prop TPARAM.TEXT rw\n" \
  "Prop TPARAM.VALUE rw\n" \
  "Func TPARAMS.CREATE 2\n" \
  "Proc TPARAMS.ASSIGN 0\n" \
  "Proc TPARAMS.ASSIGNVALUES 0\n" \
  "Proc TPARAMS.ADDPARAM 0\n" \
  "Proc TPARAMS.REMOVEPARAM 0\n" \
  "Func TPARAMS.CREATEPARAM 0 0 0\n" \
  "Func TPARAMS.COUNT 2\n" \
  "Proc TPARAMS.CLEAR 2\n" \
  "Proc TPARAMS.GETPARAMLIST 0 0\n" \
  "Func TPARAMS.ISEQUAL 0\n" \
  "Func TPARAMS.PARAMBYNAME:TParam 0\n" \
  "Const ftUnknown = 0\n" \
  "Const ftString = 1\n" \
  "Const ftSmallint = 2\n" \
  "Const ftInteger = 3\n" \
  "Const ftWord = 4\n" \
  "Const ftBoolean = 5\n" \
  "Const ftFloat = 6\n" \
  "Const ftCurrency = 7\n" \
  "Const ftBCD = 8\n" \
  "Const ftDate = 9\n" \
  "Const ftTime = 10\n" \
  "Const ftDateTime = 11\n" \
  "Const ftBytes = 12\n" \
  "Const ftVarBytes = 13\n" \
  "Const ftAutoInc = 14\n" \
  "Const ftBlob = 15\n" \
  "Const ftMemo = 16\n" \
  "Const ftGraphic = 17\n" \
  "Const ftFmtMemo = 18\n" \
  "Const ftParadoxOle = 19\n" \
  "Const ftDBaseOle = 20\n" \
  "Const ftTypedBinary = 21\n" \
  "Const upWhereAll = 0\n" \
  "Const upWhereChanged = 1\n" \
  "Const upWhereKeyOnly = 2\n" \
  "Const ptUnknown = 0\n" \
  "Const ptInput = 1\n" \
  "Const ptOutput = 2\n" \
  "Const ptInputOutput = 3\n" \
  "Const ptResult = 4\n" \
  "Const ixPrimary = 0\n" \
  "Const ixUnique = 1\n" \
  "Const ixDescending = 2\n" \
  "Const ixCaseInsensitive = 3\n" \
  "Const ixExpression = 4\n" \
  "Const ukModify = 0\n" \
  "Const ukInsert = 1\n" \
  "Const ukDelete = 2\n"

// Lines are compared whole, so letter case, spacing and the help after the bar must match the
// registration character for character, whatever the spelling. LineOf adds the bar only when the
// help is not empty, which is why tooem and fromoem end after their code. Quotes inside a help are
// escaped because these are ordinary literals, unlike the raw strings in the test. The figures for
// this part are 1 Proc, 23 Func and 6 IProp, and 22 of its lines carry help out of 28 in the whole
// library, so a line added here changes those checks as well.
#define QOR_EXPECTED_ROUTINE_BINDINGS \
  "# RegisterRoutineBindings\n" \
  "Func DlgYN 0 | Запрос в виде Yes/No\n" \
  "Func SelectFile 0 | Выбор файла по расширению\n" \
  "Func SelectFiles 0 | Выбор файла по расширению\n" \
  "Func CheckNameList 0 0 | Проверка содержания имени в списке имен\n" \
  "Func CheckFieldNameList 0 0 | Проверка содержания поля в списке имен полей\n" \
  "Func QORDefaultDate 2 | Дата по умолчанию\n" \
  "Func SetQORDefaultDate 0 | Дата по умолчанию\n" \
  "Func BeginOfYear 0 | Начало года\n" \
  "Func BeginOfMonth 0 | Начало месяца\n" \
  "Func BeginOfNextMonth 0 | Начало следующего месяца\n" \
  "Func EndOfMonth 0 | Конец месяца\n" \
  "Func EndOfPrevMonth 0 | Конец предыдущего месяца\n" \
  "Func SqrPow 0 0 | Число в любой степени (Result := Exp(Ln(Value) * Pow))\n" \
  "Func GetMonthStr 0 | Дата в виде строки \"месяц ГГГГ\"\n" \
  "Func BuildDateString 0 | Дата в виде строки \"ДД месяца ГГГГ г.\"\n" \
  "Func fname2name 0 | Формирование инициалов\n" \
  "Func GetWord 0 0 0 | Возвращает I-е слово\n" \
  "Proc RefreshLookups 0 | Обновляет Lookup-поля, связанные с заданным\n" \
  "Func BuildCurrencyString 0 0 | Сумма прописью\n" \
  "Func BuildCurrencyNumString 0 0 | Сумма со знаком = вместо копеек\n" \
  "Func str2md5 0 | Вычисляет 128-битный хеш MD5\n" \
  "Func dsp 0 | Возвражает IDispatch для заданного объекта\n" \
  "Func tooem 0\n" \
  "Func fromoem 0\n" \
  "IProp TDataSet.F rw\n" \
  "IProp TDataSet.AsFloat rw\n" \
  "IProp TDataSet.AsString rw\n" \
  "IProp TDataSet.AsInteger rw\n" \
  "IProp TDataSet.AsBoolean rw\n" \
  "IProp TDataSet.AsDateTime rw\n"

// The class list of the dataset framework's unit, in its order.
#define QOR_EXPECTED_DB_CLASSES                                                                                  \
  "TDataSource", "TField", "TDataSet", "TParams", "TParam", "TStringField", "TIntegerField", "TSmallintField",    \
      "TWordField", "TFloatField", "TCurrencyField", "TBCDField", "TBooleanField", "TDateTimeField", "TDateField", \
      "TTimeField", "TBlobField", "TBytesField", "TVarBytesField", "TMemoField", "TGraphicField"

// The dataset framework's members that replace a property their class publishes (26).
#define QOR_EXPECTED_DB_REPLACED                                                                               \
  "TDATASET.BOF", "TDATASET.DATASOURCE:TDataSource", "TDATASET.EOF", "TDATASET.MODIFIED", "TDATASET.RECORDCOUNT", \
      "TDATASET.STATE", "TDATASET.ACTIVE", "TDATASET.FILTER", "TDATASET.FILTERED", "TDATASOURCE.DATASET:TDataSet", \
      "TFIELD.ASSTRING", "TFIELD.DATASET:TDataSet", "TFIELD.DISPLAYTEXT", "TFIELD.EDITMASK", "TFIELD.FIELDNO",     \
      "TFIELD.ISNULL", "TFIELD.SIZE", "TFIELD.TEXT", "TFIELD.VALUE", "TPARAM.ASSTRING", "TPARAM.BOUND",            \
      "TPARAM.DATATYPE", "TPARAM.ISNULL", "TPARAM.NAME", "TPARAM.PARAMTYPE", "TPARAM.VALUE"

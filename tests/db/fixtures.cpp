#include "tests/db/fixtures.h"

#include "platform/rtl/datetime.h"

namespace qor::test {

TMemDataSet* MakePeople(TComponent* owner, int n, TMemDataSet* ds) {
  if (!ds) ds = New<TMemDataSet>(owner);
  ds->FieldDefs()->Add("ID", ftInteger, 0, true);
  ds->FieldDefs()->Add("NAME", ftString, 30);
  ds->FieldDefs()->Add("AMOUNT", ftFloat);
  ds->FieldDefs()->Add("DAY", ftDate);
  ds->CreateDataSet();
  for (int i = 1; i <= n; ++i)
    ds->AppendRowValues({Variant(i), Variant("Имя " + std::to_string(i)), Variant(i * 1.5),
                         Variant::FromDateTime(EncodeDate(2024, 1, 1) + i)});
  ds->First();
  return ds;
}

}  // namespace qor::test

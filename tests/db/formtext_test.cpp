#include <gtest/gtest.h>

#include "platform/classes/formtext.h"
#include "platform/db/memds.h"

namespace qor {
namespace {

// A root that writes its owned components, as forms and data modules do.
class TFormTextRoot : public TComponent {
  QOR_CLASS(TFormTextRoot, TComponent)
  using TComponent::TComponent;
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override {
    for (int i = 0; i < ComponentCount(); ++i)
      if (!Components(i)->HasParent()) Proc(Components(i));
    TComponent::GetChildren(Proc, Root);
  }
};

// Persistent fields stand inside their dataset's block in a form text: they are read into the
// dataset's field list, kept over reopen, and written back the same way.
TEST(DataSetFormText, PersistentFieldsAreReadAndWrittenInsideTheirDataSet) {
  const char* text =
      "object Root: TComponent\n"
      "  object Clients: TMemDataSet\n"
      "    object ClientsID: TIntegerField\n"
      "      FieldName = 'ID'\n"
      "    end\n"
      "    object ClientsNAME: TStringField\n"
      "      DisplayLabel = 'Клиент'\n"
      "      FieldName = 'NAME'\n"
      "      Size = 40\n"
      "    end\n"
      "  end\n"
      "end\n";
  TComponent* root = New<TFormTextRoot>(nullptr);
  ReadComponentFromText(text, root);
  auto* ds = Cast<TMemDataSet>(root->FindComponent("Clients"));
  ASSERT_NE(ds, nullptr);
  ASSERT_EQ(ds->FieldCount(), 2);
  EXPECT_EQ(ds->Fields()->Fields(0)->Name(), "ClientsID");
  EXPECT_EQ(ds->Fields()->Fields(0)->Owner(), root);
  EXPECT_EQ(ds->FieldByName("NAME")->DisplayLabel(), "Клиент");

  ds->CreateDataSet();
  ds->AppendRowValues({Variant(1), Variant("Иванов")});
  ds->Close();
  ds->Open();
  EXPECT_EQ(ds->FieldCount(), 2);
  EXPECT_FALSE(ds->DefaultFields());
  EXPECT_EQ(ds->FieldByName("NAME")->Size(), 40);

  std::string written = WriteComponentToText(root);
  auto dataset = written.find("object Clients: TMemDataSet");
  ASSERT_NE(dataset, std::string::npos) << written;
  EXPECT_GT(written.find("    object ClientsID: TIntegerField"), dataset) << written;
  EXPECT_EQ(written.find("object ClientsID", written.find("object ClientsNAME")), std::string::npos) << written;
  // Only what differs from the field class's own set-up is kept.
  std::string id = written.substr(written.find("object ClientsID"), written.find("object ClientsNAME") - written.find("object ClientsID"));
  EXPECT_EQ(id, "object ClientsID: TIntegerField\r\n      FieldName = 'ID'\r\n    end\r\n    ");
  EXPECT_NE(written.find("DisplayLabel = "), std::string::npos);
  root->Free();
}

}  // namespace
}  // namespace qor

/*
 * Lets a query be driven through the data layer's interfaces, which take its connection, statement
 * text, execution and refresh from here. Execution is framed by debug trace lines, and Requery may
 * rewrite the statement before it reads through Reopen or Open.
 */
#include "data/qorzeosdb.h"

#include "core/qorcls.h"
#include "core/qormessages.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/strings.h"
#include "platform/db/params.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/format.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/ustrings.h"
#include "platform/sql/zconnection.h"

namespace qor {

TComponent* TInterfacedZQuery::GetConnection() { return Connection(); }

std::string TInterfacedZQuery::GetSQLText() { return SQL()->Text(); }

void TInterfacedZQuery::SetSQLText(const std::string& Value) { SQL()->SetText(Value); }

void TInterfacedZQuery::ExecSQL() {
  const std::uint64_t start = GetTickCount64();
  const std::string line = "before " + TComponent::Name() + ".ExecSQL: " + SQL()->Text();
  DebugProc(line.c_str());
  // When the statement raises, the trace keeps the "before" line alone.
  TZQuery::ExecSQL();
  // Ticks are milliseconds: 1234 of them give 1.234 here and "( duration = 1.234s)" in the trace.
  const double seconds = double(GetTickCount64() - start) / 1000.0;
  // Seconds with a point, whatever the user's decimal separator: the trace is read by tools.
  TFormatSettings fs;
  fs.DecimalSeparator = '.';
  const std::string done = line + "( duration = " + FormatFloat("0.000", seconds, fs) + "s)";
  DebugProc(done.c_str());
}

void TInterfacedZQuery::Reopen() {
  DisableControls();
  struct TEnable {
    TDataSet* DataSet;
    ~TEnable() { DataSet->EnableControls(); }
  } enable{this};
  Close();
  Open();
}

void TInterfacedZQuery::Requery() {
  if (DBConnInfo.Kind == dbkORA) {
    if (TParam* filter = Params()->FindParam("FILTER")) {
      std::string s = Trim(SQL()->Text());
      // The old clause is cut before the new one is added, so repeated calls replace the filter
      // instead of piling up: "select * from T where A=1" with FILTER "B=2" becomes "select * from
      // T where B=2", and a null or empty FILTER leaves "select * from T".
      const std::size_t where = s.find(" where ");
      if (where != std::string::npos) s.erase(where);
      const Variant v = filter->Value();
      if (!VarIsEmpty(v) && !v.IsNull()) {
        const std::string cond = VarToStr(v);
        if (!cond.empty()) s += " where " + cond;
      }
      if (s != SQL()->Text()) SQL()->SetText(s);
    }
  }
  if (Active())
    Reopen();
  else
    Open();
}

void InitQorZeosDBUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TInterfacedZQuery>()
      .Implements<IConnectionRef>()
      .Implements<IDataSetRef>()
      .Implements<IrDataSet>()
      .Implements<IQueryControl>();
}

}  // namespace qor

#include "platform/sql/pgdriver.h"

#include <dlfcn.h>
#include <libpq-fe.h>

#include <cctype>
#include <charconv>
#include <cstring>

#include "platform/rtl/format.h"
#include "platform/rtl/ustrings.h"
#include "platform/sql/sqlparse.h"
#include "platform/sql/sqlvalues.h"

namespace qor {

namespace {

// libpq is loaded with the first connection, not with the program: it brings a dozen libraries
// of its own (TLS, Kerberos, LDAP) whose loading and relocation cost the start-up more than any
// other step of the dynamic loader, and a program that never connects needs none of them.
constexpr const char* kLibPq = "libpq.so.5";
#define QOR_PQ_FUNCTIONS(X) \
    X(PQclear) X(PQcmdStatus) X(PQcmdTuples) X(PQconndefaults) X(PQconnectdbParams) \
    X(PQconnectionNeedsPassword) X(PQconninfoFree) X(PQerrorMessage) X(PQexec) X(PQexecParams) \
    X(PQfinish) X(PQfmod) X(PQfname) X(PQfreemem) X(PQftype) X(PQgetResult) X(PQgetisnull) \
    X(PQgetlength) X(PQgetvalue) X(PQnfields) X(PQntuples) X(PQparameterStatus) \
    X(PQresultErrorField) X(PQresultErrorMessage) X(PQresultStatus) X(PQsendQuery) \
    X(PQsetNoticeReceiver) X(PQstatus) X(PQtransactionStatus) X(PQunescapeBytea)

struct TPq {
#define QOR_PQ_FIELD(Fn) decltype(&::Fn) Fn = nullptr;
  QOR_PQ_FUNCTIONS(QOR_PQ_FIELD)
#undef QOR_PQ_FIELD
};

TPq LoadPq() {
  void* lib = dlopen(kLibPq, RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    const char* why = dlerror();
    const std::string msg = Format("Cannot load the PostgreSQL client library \"%s\": %s",
                                   {std::string(kLibPq), std::string(why ? why : "unknown error")});
    throw ESqlError(msg, "08001", msg);
  }
  TPq api;
  const char* missing = nullptr;
#define QOR_PQ_RESOLVE(Fn) \
  if (!(api.Fn = reinterpret_cast<decltype(api.Fn)>(dlsym(lib, #Fn))) && !missing) missing = #Fn;
  QOR_PQ_FUNCTIONS(QOR_PQ_RESOLVE)
#undef QOR_PQ_RESOLVE
  if (missing) {
    dlclose(lib);
    const std::string msg = Format("The PostgreSQL client library \"%s\" has no entry point %s",
                                   {std::string(kLibPq), std::string(missing)});
    throw ESqlError(msg, "08001", msg);
  }
  return api;
}

// Loaded once; a failed load is tried again by the next connection.
const TPq& Pq() {
  static const TPq api = LoadPq();
  return api;
}

// Type OIDs of the built-in types (pg_type.oid, stable across server versions).
enum : Oid {
  oidBool = 16, oidBytea = 17, oidChar = 18, oidName = 19, oidInt8 = 20, oidInt2 = 21, oidInt4 = 23,
  oidText = 25, oidOid = 26, oidJson = 114, oidXml = 142, oidFloat4 = 700, oidFloat8 = 701,
  oidUnknown = 705, oidMoney = 790, oidBpchar = 1042, oidVarchar = 1043, oidDate = 1082, oidTime = 1083,
  oidTimestamp = 1114, oidTimestamptz = 1184, oidInterval = 1186, oidTimetz = 1266, oidNumeric = 1700,
  oidUuid = 2950, oidJsonb = 3802,
};

const char* OidName(Oid oid) {
  switch (oid) {
    case oidBool: return "bool";
    case oidBytea: return "bytea";
    case oidChar: return "char";
    case oidName: return "name";
    case oidInt8: return "int8";
    case oidInt2: return "int2";
    case oidInt4: return "int4";
    case oidText: return "text";
    case oidOid: return "oid";
    case oidJson: return "json";
    case oidXml: return "xml";
    case oidFloat4: return "float4";
    case oidFloat8: return "float8";
    case oidUnknown: return "unknown";
    case oidMoney: return "money";
    case oidBpchar: return "bpchar";
    case oidVarchar: return "varchar";
    case oidDate: return "date";
    case oidTime: return "time";
    case oidTimestamp: return "timestamp";
    case oidTimestamptz: return "timestamptz";
    case oidInterval: return "interval";
    case oidTimetz: return "timetz";
    case oidNumeric: return "numeric";
    case oidUuid: return "uuid";
    case oidJsonb: return "jsonb";
  }
  return nullptr;
}

TSqlColumn DescribeColumn(const PGresult* res, int i) {
  TSqlColumn c;
  c.Name = Pq().PQfname(res, i);
  const Oid oid = Pq().PQftype(res, i);
  const int mod = Pq().PQfmod(res, i);
  c.ServerTypeCode = oid;
  const char* name = OidName(oid);
  c.ServerType = name ? name : "oid " + std::to_string(oid);
  switch (oid) {
    case oidBool: c.DataType = TSqlType::Boolean; break;
    case oidInt2: c.DataType = TSqlType::Smallint; break;
    case oidInt4: c.DataType = TSqlType::Integer; break;
    case oidInt8: c.DataType = TSqlType::Largeint; break;
    case oidOid: c.DataType = TSqlType::Largeint; break;
    case oidFloat4:
    case oidFloat8: c.DataType = TSqlType::Float; break;
    case oidNumeric:
      if (mod >= 4) {
        c.Precision = ((mod - 4) >> 16) & 0xFFFF;
        c.Scale = (mod - 4) & 0xFFFF;
      }
      // Exact decimals that always fit a currency: at most 4 decimals and 14 integer digits.
      c.DataType = (mod >= 4 && c.Scale <= 4 && c.Precision - c.Scale <= 14) ? TSqlType::BCD : TSqlType::FMTBcd;
      break;
    case oidDate: c.DataType = TSqlType::Date; break;
    case oidTime: c.DataType = TSqlType::Time; break;
    // timetz stays the server's text ("13:45:00+03"): a time of day has no date to convert
    // its offset to the client's zone with, and dropping the offset would change the value.
    case oidTimestamp:
    case oidTimestamptz: c.DataType = TSqlType::DateTime; break;
    case oidBytea: c.DataType = TSqlType::Blob; break;
    case oidBpchar:
      c.DataType = TSqlType::FixedChar;
      c.Size = mod >= 4 ? mod - 4 : 0;
      break;
    case oidVarchar:
      c.DataType = TSqlType::String;
      c.Size = mod >= 4 ? mod - 4 : 0;
      break;
    case oidName: c.DataType = TSqlType::String; c.Size = 63; break;
    case oidChar: c.DataType = TSqlType::FixedChar; c.Size = 1; break;
    case oidUuid: c.DataType = TSqlType::String; c.Size = 36; break;
    default:
      // text, json, xml, interval, money, arrays, enums, domains...: their text form.
      c.DataType = TSqlType::String;
      break;
  }
  return c;
}

int ParseInt(std::string_view s, std::int64_t& v) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Types whose value is their text as the server sends it (PgValue's last case).
bool IsPlainText(Oid oid) {
  switch (oid) {
    case oidBool: case oidInt2: case oidInt4: case oidInt8: case oidOid: case oidFloat4: case oidFloat8:
    case oidNumeric: case oidDate: case oidTime: case oidTimestamp: case oidTimestamptz:
    case oidBytea:
      return false;
    default:
      return true;
  }
}

Variant PgValue(const PGresult* res, int row, int col, const TSqlColumn& c) {
  if (Pq().PQgetisnull(res, row, col)) return Null();
  const char* raw = Pq().PQgetvalue(res, row, col);
  const std::string_view s(raw, std::size_t(Pq().PQgetlength(res, row, col)));
  auto bad = [&]() -> Variant {
    throw EDatabaseError(Format("Column \"%s\": the server's value \"%s\" cannot be read as %s",
                                {c.Name, std::string(s), SqlTypeName(c.DataType)}));
  };
  switch (static_cast<Oid>(c.ServerTypeCode)) {
    case oidBool:
      return Variant(s == "t");
    case oidInt2:
    case oidInt4: {
      std::int64_t v = 0;
      if (!ParseInt(s, v)) return bad();
      return Variant(static_cast<std::int32_t>(v));
    }
    case oidInt8:
    case oidOid: {
      std::int64_t v = 0;
      if (!ParseInt(s, v)) return bad();
      return Variant(v);
    }
    case oidFloat4:
    case oidFloat8: {
      double d = 0;
      if (!TryParseCDouble(s, d)) return bad();
      return Variant(d);
    }
    case oidNumeric: {
      if (c.DataType == TSqlType::BCD) {
        std::int64_t scaled = 0;
        if (TryDecimalToCurrency(s, scaled)) return Variant::Currency(scaled);
      }
      try {
        return DecimalTextToVariant(s);
      } catch (const EConvertError&) {
        return bad();
      }
    }
    // A date the client cannot hold (after the year 9999, before Christ) reads as the server's
    // text, so that one row does not stop the whole result; the dataset keeps it aside.
    case oidDate: {
      double d = 0;
      if (!TryParseIsoDate(s, d)) return Variant(s);
      return Variant::FromDateTime(d);
    }
    case oidTime: {
      double d = 0;
      if (!TryParseIsoTime(s, d)) return bad();
      // "24:00:00", the end of the day, is no time of day a TDateTime holds: the server's text.
      if (d >= 1) return Variant(s);
      return Variant::FromDateTime(d);
    }
    case oidTimestamp:
    case oidTimestamptz: {
      double d = 0;
      if (!TryParseIsoDateTime(s, d)) return Variant(s);
      return Variant::FromDateTime(d);
    }
    case oidBytea: {
      std::size_t len = 0;
      unsigned char* bytes = Pq().PQunescapeBytea(reinterpret_cast<const unsigned char*>(raw), &len);
      if (!bytes) throw EOutOfMemory("Out of memory reading a bytea value");
      Variant v(std::string_view(reinterpret_cast<const char*>(bytes), len));
      Pq().PQfreemem(bytes);
      return v;
    }
    default:
      return Variant(s);
  }
}

class TPgResultSet final : public ISqlResultSet {
 public:
  explicit TPgResultSet(PGresult* res) : FRes(res) {
    const int n = Pq().PQnfields(res);
    FColumns.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) FColumns.push_back(DescribeColumn(res, i));
    FReads.reserve(std::size_t(n));
    for (const TSqlColumn& c : FColumns) {
      const auto oid = static_cast<Oid>(c.ServerTypeCode);
      if (c.DataType == TSqlType::String && IsPlainText(oid))
        FReads.push_back(rkText);
      else if (oid == oidInt4 || oid == oidInt2)
        FReads.push_back(rkInt);
      else if (oid == oidFloat8 || oid == oidFloat4)
        FReads.push_back(rkFloat);
      else
        FReads.push_back(rkOther);
    }
    FRows = Pq().PQntuples(res);
  }
  ~TPgResultSet() override { Pq().PQclear(FRes); }

  int ColumnCount() const override { return int(FColumns.size()); }
  const TSqlColumn& Column(int index) const override {
    CheckColumn(index);
    return FColumns[std::size_t(index)];
  }
  bool Next() override {
    if (FRow < FRows) ++FRow;
    return FRow < FRows;
  }
  Variant Value(int column) const override {
    CheckRow(column);
    return PgValue(FRes, FRow, column, FColumns[std::size_t(column)]);
  }
  void ReadValue(int column, Variant& into) const override {
    CheckRow(column);
    ReadCell(column, into);
  }
  void ReadRow(std::span<Variant> into) const override {
    if (!into.empty()) CheckRow(int(into.size()) - 1);
    for (std::size_t i = 0; i < into.size(); ++i) ReadCell(int(i), into[i]);
  }
  bool IsNull(int column) const override {
    CheckRow(column);
    return Pq().PQgetisnull(FRes, FRow, column) != 0;
  }
  std::int64_t RowCount() const override { return FRows; }

  Variant ValueAt(int row, int column) const { return PgValue(FRes, row, column, FColumns[std::size_t(column)]); }

 private:
  void CheckColumn(int index) const {
    if (index < 0 || index >= int(FColumns.size()))
      throw EDatabaseError(Format("Column index %d out of range (0..%d)", {index, int(FColumns.size()) - 1}));
  }
  void CheckRow(int column) const {
    CheckColumn(column);
    if (FRow < 0 || FRow >= FRows) throw EDatabaseError("The result set has no current row");
  }
  // ReadValue once the row and the column are checked.
  void ReadCell(int column, Variant& into) const {
    const TSqlColumn& c = FColumns[std::size_t(column)];
    // Texts straight into the caller's Variant, the common numbers parsed here; everything else,
    // Null and a value that does not parse (for its error) as Value reads it.
    const TRead kind = FReads[std::size_t(column)];
    // Only an empty value can be a Null: one call fewer into the library for every other one.
    const int len = kind != rkOther ? Pq().PQgetlength(FRes, FRow, column) : 0;
    if (kind != rkOther && (len > 0 || !Pq().PQgetisnull(FRes, FRow, column))) {
      const std::string_view v(Pq().PQgetvalue(FRes, FRow, column), std::size_t(len));
      switch (kind) {
        case rkText:
          VarSetText(into, v);
          return;
        case rkInt: {
          std::int64_t x = 0;
          if (!ParseInt(v, x)) break;
          into = Variant(static_cast<std::int32_t>(x));
          return;
        }
        case rkFloat: {
          double d = 0;
          if (!TryParseCDouble(v, d)) break;
          into = Variant(d);
          return;
        }
        case rkOther: break;
      }
    }
    into = PgValue(FRes, FRow, column, c);
  }

  PGresult* FRes;
  std::vector<TSqlColumn> FColumns;
  // How ReadValue reads each column.
  enum TRead : std::uint8_t { rkText, rkInt, rkFloat, rkOther };
  std::vector<TRead> FReads;
  int FRows = 0;
  int FRow = -1;
};

struct PgResultGuard {
  PGresult* Res = nullptr;
  ~PgResultGuard() {
    if (Res) Pq().PQclear(Res);
  }
  PGresult* Release() { return std::exchange(Res, nullptr); }
};

std::string TrimTrailing(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

ESqlError MakePgError(pg_conn* conn, const PGresult* res) {
  if (!res) {
    std::string msg = TrimTrailing(conn ? Pq().PQerrorMessage(conn) : "no connection");
    if (msg.empty()) msg = "The server did not answer";
    return ESqlError(msg, "08006", msg);
  }
  auto field = [&](int code) {
    const char* v = Pq().PQresultErrorField(res, code);
    return std::string(v ? v : "");
  };
  std::string primary = field(PG_DIAG_MESSAGE_PRIMARY);
  std::string detail = field(PG_DIAG_MESSAGE_DETAIL);
  std::string hint = field(PG_DIAG_MESSAGE_HINT);
  std::string state = field(PG_DIAG_SQLSTATE);
  if (primary.empty()) primary = TrimTrailing(Pq().PQresultErrorMessage(res));
  if (primary.empty()) primary = TrimTrailing(conn ? Pq().PQerrorMessage(conn) : "");
  if (primary.empty()) primary = "The statement failed";
  std::string msg = primary;
  if (!detail.empty()) msg += "\n" + detail;
  if (!hint.empty()) msg += "\n" + hint;
  return ESqlError(msg, state, primary, detail, hint);
}

bool IsTransactionControl(std::string_view stmt) {
  std::size_t i = 0;
  while (i < stmt.size() && (std::isalpha(static_cast<unsigned char>(stmt[i])) == 0)) ++i;
  std::size_t j = i;
  while (j < stmt.size() && std::isalpha(static_cast<unsigned char>(stmt[j]))) ++j;
  const std::string_view w = stmt.substr(i, j - i);
  for (const char* k : {"BEGIN", "START", "COMMIT", "END", "ROLLBACK", "ABORT", "SAVEPOINT", "RELEASE", "PREPARE"})
    if (SameText(w, k)) return true;
  return false;
}

void NoticeReceiver(void* arg, const PGresult* res) {
  auto* notices = static_cast<std::vector<std::string>*>(arg);
  const char* msg = Pq().PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY);
  notices->emplace_back(msg ? msg : TrimTrailing(Pq().PQresultErrorMessage(res)));
}

// libpq gives no SQLSTATE for a refused connection: a refused login (a wrong password, an unknown
// role, no entry for it in the server's access rules) is told from a line that broke or a server
// that is down by the client library's own test and the server's message, so the caller can
// answer it as a refused login ("28P01" / "28000") and everything else as "08001".
std::string ConnectFailureState(pg_conn* conn, const std::string& msg) {
  if (Pq().PQconnectionNeedsPassword(conn) || msg.find("password authentication failed") != std::string::npos ||
      msg.find("SCRAM authentication") != std::string::npos)
    return "28P01";
  if ((msg.find("role \"") != std::string::npos && msg.find("does not exist") != std::string::npos) ||
      msg.find("no pg_hba.conf entry") != std::string::npos ||
      msg.find("Peer authentication failed") != std::string::npos)
    return "28000";
  return "08001";
}

}  // namespace

// The state of one Execute call: the last row set and the rows the last command changed.
struct TPgConnection::Exec {
  std::unique_ptr<TPgResultSet> Rows;
  std::int64_t Affected = -1;

  void Take(PGresult* res) {
    PgResultGuard g{res};
    const char* tuples = Pq().PQcmdTuples(res);
    if (Pq().PQresultStatus(res) == PGRES_TUPLES_OK) {
      Rows = std::make_unique<TPgResultSet>(g.Release());
      return;
    }
    if (tuples && *tuples) Affected = std::strtoll(tuples, nullptr, 10);
  }
};

TPgConnection::~TPgConnection() { Disconnect(); }

void TPgConnection::Connect(const TSqlConnectParams& params) {
  Disconnect();
  ClearError();
  try {
    Pq();
  } catch (ESqlError& e) {
    RaiseError(std::move(e));
  }
  std::vector<std::string> keys, values;
  auto add = [&](const char* k, const std::string& v) {
    if (v.empty()) return;
    keys.emplace_back(k);
    values.push_back(v);
  };
  add("host", params.HostName);
  if (params.Port > 0) add("port", std::to_string(params.Port));
  add("dbname", params.Database);
  add("user", params.User);
  add("password", params.Password);
  // Our own readers depend on these: UTF-8 texts and ISO dates. The one quoting routine only
  // doubles apostrophes, which is sound only while a backslash in a literal is an ordinary
  // character: a setting of the database or the role must not turn that off.
  add("client_encoding", "UTF8");
  add("options", "-c DateStyle=ISO -c extra_float_digits=3 -c standard_conforming_strings=on");
  if (PQconninfoOption* defs = Pq().PQconndefaults()) {
    for (auto& [k, v] : params.Properties) {
      for (PQconninfoOption* o = defs; o->keyword; ++o) {
        if (k == o->keyword && k != "client_encoding" && k != "options" && k != "dbname") {
          keys.push_back(k);
          values.push_back(v);
        }
      }
    }
    Pq().PQconninfoFree(defs);
  }
  std::vector<const char*> kp, vp;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    kp.push_back(keys[i].c_str());
    vp.push_back(values[i].c_str());
  }
  kp.push_back(nullptr);
  vp.push_back(nullptr);
  pg_conn* conn = Pq().PQconnectdbParams(kp.data(), vp.data(), 0);
  if (!conn) RaiseError(ESqlError("Out of memory connecting to PostgreSQL", "08001"));
  if (Pq().PQstatus(conn) != CONNECTION_OK) {
    std::string msg = TrimTrailing(Pq().PQerrorMessage(conn));
    const std::string state = ConnectFailureState(conn, msg);
    Pq().PQfinish(conn);
    RaiseError(ESqlError("Cannot connect to PostgreSQL: " + msg, state, msg));
  }
  // A pooler or server that ignored the options above would read quoted texts differently.
  const char* standard = Pq().PQparameterStatus(conn, "standard_conforming_strings");
  if (!standard || std::strcmp(standard, "on") != 0) {
    Pq().PQfinish(conn);
    const std::string msg =
        "Сервер PostgreSQL работает с выключенным параметром standard_conforming_strings: в строках "
        "запросов обратная косая черта меняет их смысл, работать с таким сервером нельзя";
    RaiseError(ESqlError(msg, "08004", msg));
  }
  FConn = conn;
  Pq().PQsetNoticeReceiver(FConn, NoticeReceiver, &FNotices);
  static const char* const levels[] = {nullptr, "READ UNCOMMITTED", "READ COMMITTED", "REPEATABLE READ",
                                       "SERIALIZABLE"};
  if (params.Isolation != TSqlIsolation::Default) {
    try {
      ExecSimple((std::string("SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION LEVEL ") +
                  levels[int(params.Isolation)]).c_str());
    } catch (...) {
      Disconnect();
      throw;
    }
  }
}

void TPgConnection::Disconnect() noexcept {
  if (FConn) {
    Pq().PQfinish(FConn);
    FConn = nullptr;
  }
}

bool TPgConnection::Connected() const noexcept { return FConn && Pq().PQstatus(FConn) == CONNECTION_OK; }

void TPgConnection::ExecSimple(const char* sql) {
  CheckConnected();
  ClearError();
  PgResultGuard g{Pq().PQexec(FConn, sql)};
  const ExecStatusType st = g.Res ? Pq().PQresultStatus(g.Res) : PGRES_FATAL_ERROR;
  if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) RaiseError(MakePgError(FConn, g.Res));
}

TSqlExecResult TPgConnection::Execute(std::string_view sql, TSqlParams& params) {
  CheckConnected();
  ClearError();
  FNotices.clear();
  Exec exec;

  TSqlParsed whole = ParseSqlParams(sql, TSqlMarkerStyle::Dollar);
  // Every marker needs a parameter before anything goes to the server.
  for (auto& n : whole.Names)
    if (!FindSqlParam(params, n))
      throw EDatabaseError(Format("Parameter \"%s\" not found", {n}));

  if (whole.Names.empty()) {
    // The server splits the text itself; the statements of one text form one transaction.
    const std::string text(sql);
    if (!Pq().PQsendQuery(FConn, text.c_str())) RaiseError(MakePgError(FConn, nullptr));
    std::unique_ptr<ESqlError> failure;
    while (PGresult* res = Pq().PQgetResult(FConn)) {
      const ExecStatusType st = Pq().PQresultStatus(res);
      if (st == PGRES_TUPLES_OK || st == PGRES_COMMAND_OK) {
        exec.Take(res);
      } else {
        if (st != PGRES_EMPTY_QUERY && !failure) failure = std::make_unique<ESqlError>(MakePgError(FConn, res));
        Pq().PQclear(res);
      }
    }
    if (failure) RaiseError(*failure);
  } else {
    auto run = [&](const TSqlParsed& parsed) {
      const std::size_t n = parsed.Names.size();
      std::vector<std::string> texts(n);
      std::vector<const char*> values(n);
      std::vector<int> lengths(n), formats(n);
      std::vector<Oid> types(n);
      for (std::size_t i = 0; i < n; ++i) {
        const TSqlParam& p = *FindSqlParam(params, parsed.Names[i]);
        const TSqlParamForm form = p.Direction == TSqlParamDirection::Output ? TSqlParamForm::Null
                                                                              : SqlParamToText(p, texts[i]);
        values[i] = form == TSqlParamForm::Null ? nullptr : texts[i].c_str();
        lengths[i] = int(texts[i].size());
        formats[i] = form == TSqlParamForm::Binary ? 1 : 0;
        // Text goes untyped so the server infers types as for literals; bytes are bytea.
        types[i] = form == TSqlParamForm::Binary ? Oid(oidBytea) : Oid(0);
      }
      PGresult* res = Pq().PQexecParams(FConn, parsed.Text.c_str(), int(n), types.data(), values.data(),
                                   lengths.data(), formats.data(), 0);
      const ExecStatusType st = res ? Pq().PQresultStatus(res) : PGRES_FATAL_ERROR;
      if (st == PGRES_TUPLES_OK || st == PGRES_COMMAND_OK) {
        exec.Take(res);
      } else if (st == PGRES_EMPTY_QUERY) {
        Pq().PQclear(res);
      } else {
        ESqlError e = MakePgError(FConn, res);
        if (res) Pq().PQclear(res);
        RaiseError(std::move(e));
      }
    };

    std::vector<std::string> statements = SplitSqlStatements(sql);
    if (statements.size() <= 1) {
      run(whole);
    } else {
      // As the server does for a text without parameters: outside a transaction, all or nothing.
      bool wrap = !InTransaction();
      for (auto& s : statements)
        if (IsTransactionControl(s)) wrap = false;
      if (wrap) ExecSimple("BEGIN");
      try {
        for (auto& s : statements) run(ParseSqlParams(s, TSqlMarkerStyle::Dollar));
      } catch (...) {
        if (wrap) {
          PGresult* r = Pq().PQexec(FConn, "ROLLBACK");
          if (r) Pq().PQclear(r);
        }
        throw;
      }
      if (wrap) Commit();
    }
  }

  // Output parameters take the values of the same-named columns of the first row.
  if (exec.Rows && exec.Rows->RowCount() > 0) {
    for (auto& p : params) {
      if (p.Direction == TSqlParamDirection::Input) continue;
      const int col = exec.Rows->FindColumn(p.Name);
      if (col >= 0) p.Value = exec.Rows->ValueAt(0, col);
    }
  }

  TSqlExecResult result;
  result.ResultSet = std::move(exec.Rows);
  result.RowsAffected = exec.Affected;
  return result;
}

void TPgConnection::StartTransaction() {
  CheckConnected();
  if (InTransaction()) throw EDatabaseError("A transaction is already active");
  ExecSimple("BEGIN");
}

void TPgConnection::Commit() {
  CheckConnected();
  if (!InTransaction()) throw EDatabaseError("No transaction is active");
  ClearError();
  PgResultGuard g{Pq().PQexec(FConn, "COMMIT")};
  if (!g.Res || Pq().PQresultStatus(g.Res) != PGRES_COMMAND_OK) RaiseError(MakePgError(FConn, g.Res));
  // The server answers COMMIT of a failed transaction with ROLLBACK and no error: nothing was saved.
  if (std::strcmp(Pq().PQcmdStatus(g.Res), "ROLLBACK") == 0)
    RaiseError(ESqlError("The transaction was rolled back by the server because a statement in it failed; "
                         "nothing was committed",
                         "25P02"));
}

void TPgConnection::Rollback() {
  CheckConnected();
  if (!InTransaction()) throw EDatabaseError("No transaction is active");
  ExecSimple("ROLLBACK");
}

bool TPgConnection::InTransaction() const {
  if (!FConn) return false;
  const PGTransactionStatusType st = Pq().PQtransactionStatus(FConn);
  return st == PQTRANS_INTRANS || st == PQTRANS_INERROR;
}

std::optional<std::string> TPgConnection::CommitTicket() {
  // A failed transaction's COMMIT is a rollback whatever happens; asking would fail it anew.
  if (!FConn || Pq().PQtransactionStatus(FConn) != PQTRANS_INTRANS) return std::nullopt;
  return PgCommitTicket();
}

}  // namespace qor

#include "platform/sql/pgdriver.h"

#include <dlfcn.h>
#include <libpq-fe.h>
#include <poll.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <thread>

#include "platform/rtl/clock.h"
#include "platform/rtl/format.h"
#include "platform/rtl/ustrings.h"
#include "platform/sql/pgapi.h"
#include "platform/sql/sqlparse.h"
#include "platform/sql/sqlvalues.h"

namespace qor {

namespace {

// libpq is loaded with the first connection, not with the program: it brings a dozen libraries
// of its own (TLS, Kerberos, LDAP) whose loading and relocation cost the start-up more than any
// other step of the dynamic loader, and a program that never connects needs none of them.
constexpr const char* kLibPq = "libpq.so.5";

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
#define QOR_PQ_RESOLVE_OPTIONAL(Fn) api.Fn = reinterpret_cast<decltype(api.Fn)>(dlsym(lib, #Fn));
  QOR_PQ_OPTIONAL(QOR_PQ_RESOLVE_OPTIONAL)
#undef QOR_PQ_RESOLVE_OPTIONAL
  if (missing) {
    dlclose(lib);
    const std::string msg = Format("The PostgreSQL client library \"%s\" has no entry point %s",
                                   {std::string(kLibPq), std::string(missing)});
    throw ESqlError(msg, "08001", msg);
  }
  return api;
}

}  // namespace

// Loaded once; a failed load is tried again by the next connection.
const TPq& RealPq() {
  static const TPq api = LoadPq();
  return api;
}

std::atomic<const TPq*> tPqTable{nullptr};

void SetPqTable(const TPq* table) { tPqTable.store(table, std::memory_order_relaxed); }

void PreloadPgClientLibrary() {
  std::thread([] {
    try {
      Pq();
    } catch (const Exception&) {
    }
  }).detach();
}

namespace {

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

bool ParseInt(std::string_view s, std::int64_t& v) {
  // The server's text of an integer: digits after an optional minus. Up to 18 digits cannot
  // overflow; longer ones (and anything odd) take the library's way.
  const bool minus = !s.empty() && s[0] == '-';
  const std::size_t digits = s.size() - (minus ? 1 : 0);
  if (digits == 0 || digits > 18) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
  }
  std::uint64_t x = 0;
  for (std::size_t i = minus ? 1 : 0; i < s.size(); ++i) {
    const unsigned d = unsigned(static_cast<unsigned char>(s[i])) - '0';
    if (d > 9) return false;
    x = x * 10 + d;
  }
  v = minus ? -std::int64_t(x) : std::int64_t(x);
  return true;
}

// How a column's text becomes a value, worked out once per column from its type.
enum class TPgRead : std::uint8_t { Text, Bool, Int32, Int64, Float, Currency, Numeric, Date, Time, DateTime, Bytes };

TPgRead ReadOf(const TSqlColumn& c) {
  switch (static_cast<Oid>(c.ServerTypeCode)) {
    case oidBool: return TPgRead::Bool;
    case oidInt2:
    case oidInt4: return TPgRead::Int32;
    case oidInt8:
    case oidOid: return TPgRead::Int64;
    case oidFloat4:
    case oidFloat8: return TPgRead::Float;
    case oidNumeric: return c.DataType == TSqlType::BCD ? TPgRead::Currency : TPgRead::Numeric;
    case oidDate: return TPgRead::Date;
    case oidTime: return TPgRead::Time;
    case oidTimestamp:
    case oidTimestamptz: return TPgRead::DateTime;
    case oidBytea: return TPgRead::Bytes;
    default: return TPgRead::Text;  // every other type is its text as the server sends it
  }
}

// One value of a result into a writer, in its native form. bytes: where the bytes of a bytea stay
// until the row is done with.
void ReadCell(const PGresult* res, int row, int col, const TSqlColumn& c, TPgRead kind, ISqlRowWriter& into,
              std::string& bytes) {
  const int len = Pq().PQgetlength(res, row, col);
  // Only an empty value can be a Null: one call fewer into the library for every other one.
  if (len == 0 && Pq().PQgetisnull(res, row, col)) return into.Null(col);
  const char* raw = Pq().PQgetvalue(res, row, col);
  const std::string_view s(raw, std::size_t(len));
  auto bad = [&] {
    throw EDatabaseError(Format("Column \"%s\": the server's value \"%s\" cannot be read as %s",
                                {c.Name, std::string(s), SqlTypeName(c.DataType)}));
  };
  switch (kind) {
    case TPgRead::Text: return into.Text(col, s);
    case TPgRead::Bool: return into.Boolean(col, s == "t");
    case TPgRead::Int32: {
      std::int64_t v = 0;
      if (!ParseInt(s, v)) bad();
      return into.Integer(col, static_cast<std::int32_t>(v));
    }
    case TPgRead::Int64: {
      std::int64_t v = 0;
      if (!ParseInt(s, v)) bad();
      return into.Largeint(col, v);
    }
    case TPgRead::Float: {
      double d = 0;
      if (!TryParseCDouble(s, d)) bad();
      return into.Float(col, d);
    }
    case TPgRead::Currency: {
      std::int64_t scaled = 0;
      if (TryDecimalToCurrency(s, scaled)) return into.Currency(col, scaled);
      [[fallthrough]];
    }
    case TPgRead::Numeric: {
      Variant v;
      try {
        v = DecimalTextToVariant(s);
      } catch (const EConvertError&) {
        bad();
      }
      return into.Value(col, v);
    }
    // A date the client cannot hold (after the year 9999, before Christ) reads as the server's
    // text, so that one row does not stop the whole result; the dataset keeps it aside.
    case TPgRead::Date: {
      double d = 0;
      if (!TryParseIsoDate(s, d)) return into.Text(col, s);
      return into.DateTime(col, d);
    }
    case TPgRead::Time: {
      double d = 0;
      if (!TryParseIsoTime(s, d)) bad();
      // "24:00:00", the end of the day, is no time of day a TDateTime holds: the server's text.
      if (d >= 1) return into.Text(col, s);
      return into.DateTime(col, d);
    }
    case TPgRead::DateTime: {
      double d = 0;
      if (!TryParseIsoDateTime(s, d)) return into.Text(col, s);
      return into.DateTime(col, d);
    }
    case TPgRead::Bytes: {
      std::size_t n = 0;
      unsigned char* unescaped = Pq().PQunescapeBytea(reinterpret_cast<const unsigned char*>(raw), &n);
      if (!unescaped) throw EOutOfMemory("Out of memory reading a bytea value");
      bytes.assign(reinterpret_cast<const char*>(unescaped), n);
      Pq().PQfreemem(unescaped);
      return into.Text(col, bytes);
    }
  }
}

// A cell read as a Variant (one kept from row to row keeps its text's buffer).
class TVariantWriter final : public ISqlRowWriter {
 public:
  explicit TVariantWriter(Variant& into) : FInto(into) {}
  void Null(int) override { FInto = qor::Null(); }
  void Integer(int, std::int32_t v) override { FInto = Variant(v); }
  void Largeint(int, std::int64_t v) override { FInto = Variant(v); }
  void Float(int, double v) override { FInto = Variant(v); }
  void DateTime(int, double v) override { FInto = Variant::FromDateTime(v); }
  void Currency(int, std::int64_t scaled) override { FInto = Variant::Currency(scaled); }
  void Boolean(int, bool v) override { FInto = Variant(v); }
  void Text(int, std::string_view v) override { VarSetText(FInto, v); }
  void Value(int, const Variant& v) override { FInto = v; }

 private:
  Variant& FInto;
};

Variant PgValue(const PGresult* res, int row, int col, const TSqlColumn& c) {
  Variant v;
  TVariantWriter into(v);
  std::string bytes;
  ReadCell(res, row, col, c, ReadOf(c), into, bytes);
  return v;
}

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
  // libpq's own failure of a line that broke has no state of the server's.
  if (state.empty() && conn && Pq().PQstatus(conn) == CONNECTION_BAD) state = "08006";
  if (primary.empty()) primary = TrimTrailing(Pq().PQresultErrorMessage(res));
  if (primary.empty()) primary = TrimTrailing(conn ? Pq().PQerrorMessage(conn) : "");
  if (primary.empty()) primary = "The statement failed";
  std::string msg = primary;
  if (!detail.empty()) msg += "\n" + detail;
  if (!hint.empty()) msg += "\n" + hint;
  ESqlError e(msg, state, primary, detail, hint);
  e.SetObjects(field(PG_DIAG_TABLE_NAME), field(PG_DIAG_COLUMN_NAME), field(PG_DIAG_CONSTRAINT_NAME),
               field(PG_DIAG_DATATYPE_NAME));
  return e;
}

// COPY's data cross the client, which has no place for them: refused before it is sent, and
// ended (its data read and dropped, or refused) should one start all the same.
const char* const kCopyRefusedText =
    "Команда COPY с передачей данных через программу (FROM STDIN, TO STDOUT) не выполняется";

ESqlError CopyRefused() { return ESqlError(kCopyRefusedText, "0A000", kCopyRefusedText); }

// A failure that closed the connection: told as the line lost.
ESqlError Lost(ESqlError e) {
  if (e.SqlState() == "08006") return e;
  return ESqlError(e.Message(), "08006", e.ServerMessage());
}

// The release of a statement kept in its savepoint (TPgConnection::FStatements.Kept).
const char* const kReleaseStatement = "RELEASE SAVEPOINT qor_statement";

// Said when the release of the statement kept in its savepoint failed in a transaction the server
// then held failed: going back to that savepoint would undo work its caller was told is done, so the
// transaction is lost as a whole, and the words say so.
const char* const kTransactionFailedText =
    "Транзакция прервана: точку сохранения предыдущего запроса не удалось освободить; ничего из "
    "сделанного в транзакции не будет сохранено, её нужно отменить";

// COMMIT of a transaction that had failed: the server answers ROLLBACK and no error.
ESqlError CommitRolledBack() {
  return ESqlError("The transaction was rolled back by the server because a statement in it failed; "
                   "nothing was committed",
                   "25P02");
}

bool IsCopy(ExecStatusType st) { return st == PGRES_COPY_OUT || st == PGRES_COPY_IN || st == PGRES_COPY_BOTH; }

// Ends the COPY a result of kind st started; the statement's own result (its failure) follows.
// True when the server's COPY OUT ran to its end (it wrote nothing: its rows went to the client).
bool EndCopy(PGconn* conn, ExecStatusType st) noexcept {
  bool ended = false;
  if (st == PGRES_COPY_OUT || st == PGRES_COPY_BOTH) {
    char* row = nullptr;
    int got = 0;
    while ((got = Pq().PQgetCopyData(conn, &row, 0)) > 0) {
      Pq().PQfreemem(row);
      row = nullptr;
    }
    ended = got == -1 && st == PGRES_COPY_OUT;
  }
  if (st == PGRES_COPY_IN || st == PGRES_COPY_BOTH) Pq().PQputCopyEnd(conn, kCopyRefusedText);
  return ended;
}

// Reads and drops what is left of the statement sent (outside pipeline mode).
void DiscardResults(PGconn* conn) noexcept {
  while (PGresult* r = Pq().PQgetResult(conn)) {
    const ExecStatusType st = Pq().PQresultStatus(r);
    Pq().PQclear(r);
    if (IsCopy(st)) EndCopy(conn, st);
  }
}

// Reads the rest of a streamed statement's results (outside pipeline mode: all that was sent),
// its rows into keep (dropped without it), a COPY ended; the first failure among them.
ESqlError ResultError(PGconn* conn, PGresult* res, bool* copiedOut = nullptr);
std::unique_ptr<ESqlError> ReadRest(PGconn* conn, std::vector<PGresult*>* keep) {
  std::unique_ptr<ESqlError> failure;
  while (PGresult* r = Pq().PQgetResult(conn)) {
    const ExecStatusType st = Pq().PQresultStatus(r);
    if (keep && (st == PGRES_SINGLE_TUPLE || st == PGRES_TUPLES_OK) && Pq().PQntuples(r) > 0) {
      keep->push_back(r);
      continue;
    }
    if (st != PGRES_SINGLE_TUPLE && st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK && st != PGRES_EMPTY_QUERY &&
        !failure)
      failure = std::make_unique<ESqlError>(ResultError(conn, r));
    else if (IsCopy(st))
      EndCopy(conn, st);
    Pq().PQclear(r);
  }
  return failure;
}

// The failure a result stands for: COPY's refusal for a COPY (copiedOut: whether it was a COPY
// OUT the server ran to its end).
ESqlError ResultError(PGconn* conn, PGresult* res, bool* copiedOut) {
  const ExecStatusType st = Pq().PQresultStatus(res);
  if (!IsCopy(st)) return MakePgError(conn, res);
  const bool ended = EndCopy(conn, st);
  if (copiedOut) *copiedOut = ended;
  return CopyRefused();
}

// A statement of the text that would pass data through the client with COPY.
bool SendsCopyData(const TSqlParsed& parsed) {
  for (const TSqlStatementOutline& s : parsed.Statements)
    if (s.CopiesThroughClient) return true;
  return false;
}

bool IsTransactionControl(const TSqlParsed& parsed, std::size_t statement) {
  return parsed.LeadIs(statement,
                       {"BEGIN", "START", "COMMIT", "END", "ROLLBACK", "ABORT", "SAVEPOINT", "RELEASE", "PREPARE"});
}

bool AnyTransactionControl(const TSqlParsed& parsed) {
  for (std::size_t i = 0; i < parsed.Statements.size(); ++i)
    if (IsTransactionControl(parsed, i)) return true;
  return false;
}

// A statement that ends the transaction, and every savepoint in it, whatever it does (ROLLBACK is
// left out: ROLLBACK TO keeps the transaction).
bool EndsTransaction(const TSqlParsed& parsed, std::size_t statement) {
  return parsed.LeadIs(statement, {"COMMIT", "END", "ABORT"});
}

void NoticeReceiver(void* arg, const PGresult* res) {
  auto* notices = static_cast<std::vector<std::string>*>(arg);
  const char* msg = Pq().PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY);
  notices->emplace_back(msg ? msg : TrimTrailing(Pq().PQresultErrorMessage(res)));
}

// libpq gives no SQLSTATE for a refused connection: a refused login (a wrong password, an unknown
// role, no entry for it in the server's access rules) is told from a line that broke or a server
// that is down by the client library's own test and the server's message, so the caller can
// answer it as a refused login ("28P01" / "28000"), a server or role out of connections as
// "53300", and everything else as "08001".
std::string ConnectFailureState(pg_conn* conn, const std::string& msg) {
  if (Pq().PQconnectionNeedsPassword(conn) || msg.find("password authentication failed") != std::string::npos ||
      msg.find("SCRAM authentication") != std::string::npos)
    return "28P01";
  if ((msg.find("role \"") != std::string::npos && msg.find("does not exist") != std::string::npos) ||
      msg.find("no pg_hba.conf entry") != std::string::npos ||
      msg.find("Peer authentication failed") != std::string::npos)
    return "28000";
  if (msg.find("too many connections for role") != std::string::npos ||
      msg.find("too many clients already") != std::string::npos ||
      msg.find("remaining connection slots are reserved") != std::string::npos)
    return "53300";
  return "08001";
}

}  // namespace

// The rows of a statement: a whole result, or one whose rows still arrive over the connection
// (single-row mode), each read as the position reaches it.
class TPgConnection::TResultSet final : public ISqlResultSet {
 public:
  // res: the whole result, or the first row of a statement whose rows stream over owner.
  TResultSet(PGresult* res, TPgConnection* owner)
      : FRes(res), FOwner(owner), FKeepOwner(owner ? owner->weak_from_this().lock() : nullptr),
        FStreamed(owner != nullptr) {
    const int n = Pq().PQnfields(res);
    FColumns.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) FColumns.push_back(DescribeColumn(res, i));
    for (const TSqlColumn& c : FColumns) FReads.push_back(ReadOf(c));
    FBytes.resize(std::size_t(n));
    FRows = Pq().PQntuples(res);
  }
  ~TResultSet() override {
    Drain();
    if (FRes) Pq().PQclear(FRes);
    for (PGresult* r : FKept)
      if (r) Pq().PQclear(r);
  }

  int ColumnCount() const override { return int(FColumns.size()); }
  const TSqlColumn& Column(int index) const override {
    CheckColumn(index);
    return FColumns[std::size_t(index)];
  }
  bool Next() override {
    if (FRow + 1 < FRows) {
      ++FRow;
      return true;
    }
    return Fetch();
  }
  Variant Value(int column) const override {
    CheckRow(column);
    return PgValue(FRes, FRow, column, FColumns[std::size_t(column)]);
  }
  void ReadValue(int column, Variant& into) const override {
    CheckRow(column);
    TVariantWriter w(into);
    ReadCell(FRes, FRow, column, FColumns[std::size_t(column)], FReads[std::size_t(column)], w, FBytes[std::size_t(column)]);
  }
  void ReadRowTo(ISqlRowWriter& into) const override {
    if (FColumns.empty()) return;
    CheckRow(int(FColumns.size()) - 1);
    for (std::size_t i = 0; i < FColumns.size(); ++i) ReadCell(FRes, FRow, int(i), FColumns[i], FReads[i], into, FBytes[i]);
  }
  bool IsNull(int column) const override {
    CheckRow(column);
    return Pq().PQgetisnull(FRes, FRow, column) != 0;
  }
  std::int64_t RowCount() const override { return FStreamed ? -1 : FRows; }

  // Before the first Next: whether a first row is at hand, and its values.
  bool HasRows() const noexcept { return FRows > 0; }
  Variant ValueAt(int row, int column) const { return PgValue(FRes, row, column, FColumns[std::size_t(column)]); }

  void Drain(bool endPipeline = true) noexcept;

  // The connection runs another statement (or closes) before the rows were all read: the rest
  // are read off the line now and kept, and the result set reads on from them.
  void Keep() {
    if (!FOwner) return;
    TPgConnection* owner = FOwner;
    pg_conn* conn = FOwner->FConn;
    Release();
    FKeptError = ReadRest(conn, &FKept);
    if (!owner->FStatements.InFlight) return;
    try {
      owner->EndStreamedPipeline(FKeptError ? std::make_unique<ESqlError>(*FKeptError) : nullptr);
    } catch (ESqlError& e) {
      if (!FKeptError) FKeptError = std::make_unique<ESqlError>(e);
    }
  }

 private:
  void CheckColumn(int index) const {
    if (index < 0 || index >= int(FColumns.size()))
      throw EDatabaseError(Format("Column index %d out of range (0..%d)", {index, int(FColumns.size()) - 1}));
  }
  void CheckRow(int column) const {
    CheckColumn(column);
    if (FRow < 0 || FRow >= FRows) throw EDatabaseError("The result set has no current row");
  }
  // The next rows off the line (or of those kept); false at the end of the statement's rows.
  bool Fetch() {
    for (;;) {
      if (FRes) Pq().PQclear(std::exchange(FRes, nullptr));
      FRows = 0;
      FRow = 0;
      PGresult* res = nullptr;
      if (FOwner) {
        res = FOwner->NextResult();
        if (!res) {
          TPgConnection* owner = FOwner;
          Release();
          owner->EndStreamedPipeline(nullptr);
          return false;
        }
      } else if (FKeptAt < FKept.size()) {
        res = std::exchange(FKept[FKeptAt++], nullptr);
      } else if (FKeptError) {
        // The failure the statement ended with, where its rows end.
        const ESqlError e = *FKeptError;
        FKeptError.reset();
        throw e;
      } else {
        return false;
      }
      const ExecStatusType st = Pq().PQresultStatus(res);
      if (st == PGRES_SINGLE_TUPLE || st == PGRES_TUPLES_OK) {
        // The statement's end comes as a result without rows.
        FRes = res;
        FRows = Pq().PQntuples(res);
        if (FRows > 0) return true;
        continue;
      }
      if (st == PGRES_COMMAND_OK || st == PGRES_EMPTY_QUERY) {
        Pq().PQclear(res);
        continue;
      }
      // The statement failed after its first rows, or the line broke: the server's error, once
      // the connection is free again.
      TPgConnection* owner = FOwner;
      ESqlError e = ResultError(owner->FConn, res);
      Pq().PQclear(res);
      Drain(false);
      // In a savepoint's pipeline the statement is undone alone; otherwise the transaction's
      // outcome decides.
      if (owner->FStatements.InFlight) owner->EndStreamedPipeline(std::make_unique<ESqlError>(std::move(e)));
      owner->LoseIfAccepted();
      owner->RaiseError(std::move(e));
    }
  }
  void Release() noexcept {
    if (FOwner && FOwner->FStream == this) FOwner->FStream = nullptr;
    FOwner = nullptr;
  }

  PGresult* FRes;
  TPgConnection* FOwner;  // while rows still arrive
  // A row's wait may let go of the connection (its waiter disconnects): it goes with the rows.
  std::shared_ptr<TSqlConnection> FKeepOwner;
  bool FStreamed;
  // Rows read off the line ahead of the position (see Keep), and the failure that ended them.
  std::vector<PGresult*> FKept;
  std::size_t FKeptAt = 0;
  std::unique_ptr<ESqlError> FKeptError;
  std::vector<TSqlColumn> FColumns;
  std::vector<TPgRead> FReads;
  mutable std::vector<std::string> FBytes;  // each bytea column's value of the current row
  int FRows = 0;                            // rows in FRes
  int FRow = -1;                            // in FRes
};

// Reads what is left of the statement's results and lets go of the connection. A cancel request
// would end it sooner, but would fail the statement, and inside a transaction the transaction
// with it: reading the whole result never did that. In a savepoint's pipeline a statement that
// failed in the rows let go is undone alone (its failure stays the connection's last error:
// there is nobody to raise it to); endPipeline false leaves the pipeline to the caller.
void TPgConnection::TResultSet::Drain(bool endPipeline) noexcept {
  if (!FOwner) return;
  TPgConnection* owner = FOwner;
  pg_conn* conn = FOwner->FConn;
  Release();
  std::unique_ptr<ESqlError> failure;
  try {
    failure = ReadRest(conn, nullptr);
  } catch (...) {
    DiscardResults(conn);
  }
  if (!endPipeline || !owner->FStatements.InFlight) return;
  try {
    owner->EndStreamedPipeline(std::move(failure));
  } catch (...) {
  }
}

// A savepoint's pipeline as its results are read: the release of the statement kept before (when
// one is), SAVEPOINT and the statement queued, then the sync. A streamed statement's rows leave it
// half-read (the connection's FStatements.InFlight): the rest is read when they end. Once left, a
// statement that succeeded stays in its savepoint (FStatements.Kept) until its caller has taken
// what it returned.
struct TPgConnection::TPipeline {
  // The statement's number, which its caller names it by while it is kept in its savepoint (0: it
  // runs as a plain statement of the transaction, in no savepoint of its own).
  std::uint64_t StatementNumber = 0;
  // What was queued, in order: the release of the statement kept before (when ReleasesKept), the
  // statement's SAVEPOINT (when OwnSavepoint), the statement.
  bool ReleasesKept = false;
  bool OwnSavepoint = true;
  int SentCount = 0;  // of those, the ones the library took
  int ReadingAt = 0;  // the place in that queue whose results are being read
  bool KeptReleased = false;  // the release's result came, and it succeeded
  bool SavepointSet = false;  // the SAVEPOINT's result came, and it succeeded
  bool Synced = false, Broken = false, Left = false;
  std::unique_ptr<ESqlError> Failure;
  std::exception_ptr Raised;
  int SavepointAt() const noexcept { return ReleasesKept ? 1 : 0; }
  int StatementAt() const noexcept { return SavepointAt() + (OwnSavepoint ? 1 : 0); }
  void Fail(ESqlError e) {
    if (!Failure) Failure = std::make_unique<ESqlError>(std::move(e));
  }
};

// The values of a statement's parameters as libpq takes them: text with no declared type, so
// the server infers types as for literals; bytes as bytea.
struct TPgConnection::Binds {
  std::vector<std::string> Texts;
  std::vector<const char*> Values;
  std::vector<int> Lengths, Formats;
  std::vector<Oid> Types;

  Binds(const TSqlParsed& parsed, const TSqlParamIndex& index) {
    const std::size_t n = parsed.Names.size();
    Texts.resize(n);
    Values.resize(n);
    Lengths.resize(n);
    Formats.resize(n);
    Types.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      const TSqlParam& p = *index.Find(parsed.Names[i]);
      const TSqlParamForm form =
          p.Direction == TSqlParamDirection::Output ? TSqlParamForm::Null : SqlParamToText(p, Texts[i]);
      Values[i] = form == TSqlParamForm::Null ? nullptr : Texts[i].c_str();
      Lengths[i] = int(Texts[i].size());
      Formats[i] = form == TSqlParamForm::Binary ? 1 : 0;
      Types[i] = form == TSqlParamForm::Binary ? Oid(oidBytea) : Oid(0);
    }
  }
  int Count() const { return int(Values.size()); }
};

// The state of one Execute call: the last row set and the rows the last command changed, and
// whether a COMMIT of the text was answered with ROLLBACK (the transaction had failed).
struct TPgConnection::Exec {
  std::unique_ptr<TResultSet> Rows;
  std::int64_t Affected = -1;
  // The statements whose results are taken in turn (Taken so far), when the text is known.
  const TSqlParsed* Outline = nullptr;
  std::size_t Taken = 0;
  bool CommitRolledBack = false;

  void Of(const TSqlParsed& outline) {
    Outline = &outline;
    Taken = 0;
  }
  void Take(PGresult* res) {
    PgResultGuard g{res};
    if (Outline && Outline->LeadIs(Taken, {"COMMIT", "END"}) && std::strcmp(Pq().PQcmdStatus(res), "ROLLBACK") == 0)
      CommitRolledBack = true;
    ++Taken;
    const char* tuples = Pq().PQcmdTuples(res);
    if (Pq().PQresultStatus(res) == PGRES_TUPLES_OK) {
      Rows = std::make_unique<TResultSet>(g.Release(), nullptr);
      return;
    }
    if (tuples && *tuples) Affected = std::strtoll(tuples, nullptr, 10);
  }
};

TPgConnection::TPgConnection() = default;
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
  // Our own readers depend on these: UTF-8 texts and ISO dates. The one quoting routine
  // (QuoteSQLValue) writes a value with a backslash as E'...', sound under either setting; the
  // setting is still pinned so that condition texts an administrator types read as they would on
  // the other servers.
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
  // Not from under a waiting statement: its wait ends it and closes the connection.
  if (Waiting()) {
    FCloseAfterWait = true;
    return;
  }
  EndStream();
  ForgetStatements();
  if (FConn) {
    Pq().PQfinish(FConn);
    FConn = nullptr;
  }
}

bool TPgConnection::Connected() const noexcept { return FConn && Pq().PQstatus(FConn) == CONNECTION_OK; }

void TPgConnection::EndStream() noexcept {
  // A dataset's open may run other statements (a lookup's list) before it reads its own rows.
  if (FStream) {
    try {
      FStream->Keep();
    } catch (...) {
      // No memory to keep them: the connection is freed all the same.
      DiscardResults(FConn);
    }
  }
}

void TPgConnection::ExecSimple(const char* sql) {
  CheckConnected();
  CheckNotWaiting();
  EndStream();
  ClearError();
  PgResultGuard g{Pq().PQexec(FConn, sql)};
  const ExecStatusType st = g.Res ? Pq().PQresultStatus(g.Res) : PGRES_FATAL_ERROR;
  if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) RaiseError(MakePgError(FConn, g.Res));
}

TSqlExecResult TPgConnection::Execute(std::string_view sql, TSqlParams& params) { return Run(sql, params, false); }

TSqlExecResult TPgConnection::ExecuteStreamed(std::string_view sql, TSqlParams& params) {
  return Run(sql, params, true);
}

PGresult* TPgConnection::NextResult() {
  // The waiting statement's own rows asked for again from inside its wait.
  CheckNotWaiting();
  if (TSqlWaitScope::Active()) {
    bool cancelled = false, askedOnce = false;
    {
      // From the first reading of the clock: a test's clock fires its timers as it is read.
      const TWaitMark mark(*this);
      const std::uint64_t sent = GetTickCount64();
      std::uint64_t asked = sent;
      while (Pq().PQisBusy(FConn)) {
        pollfd p{Pq().PQsocket(FConn), POLLIN, 0};
        if (p.fd < 0) break;
        const int ready = ::poll(&p, 1, 100);
        if (ready < 0 && errno != EINTR) break;
        // A broken line: PQgetResult reports it.
        if (ready > 0 && !Pq().PQconsumeInput(FConn)) break;
        const std::uint64_t now = GetTickCount64();
        if (now - asked < 100) continue;
        asked = now;
        askedOnce = true;
        if ((TSqlWaitScope::CancelRequested(now - sent) || FCloseAfterWait) && !cancelled) {
          cancelled = true;
          // The statement then ends with the server's "canceling statement due to user request".
          if (PGcancel* c = Pq().PQgetCancel(FConn)) {
            char why[256];
            Pq().PQcancel(c, why, sizeof why);
            Pq().PQfreeCancel(c);
          }
        }
      }
    }
    if (askedOnce) TSqlWaitScope::WaitEnded();
    if (FCloseAfterWait) {
      // Closed by the waiter: the statement is over, and so is the connection.
      FCloseAfterWait = false;
      DiscardResults(FConn);
      ForgetStatements();  // they go with the connection
      if (FStream) FStream->Keep();
      Pq().PQfinish(std::exchange(FConn, nullptr));
      const std::string msg = "Соединение с базой данных закрыто, пока запрос ждал ответа сервера: запрос прерван.";
      RaiseError(ESqlError(msg, "08003", msg));
    }
  }
  return Pq().PQgetResult(FConn);
}

void TPgConnection::TakeResults(PGresult* res, Exec& exec) {
  std::unique_ptr<ESqlError> failure;
  bool copiedOut = false;
  for (; res; res = NextResult()) {
    const ExecStatusType st = Pq().PQresultStatus(res);
    if (st == PGRES_TUPLES_OK || st == PGRES_COMMAND_OK) {
      exec.Take(res);
    } else {
      if (st != PGRES_EMPTY_QUERY && !failure)
        failure = std::make_unique<ESqlError>(ResultError(FConn, res, &copiedOut));
      else if (IsCopy(st))
        EndCopy(FConn, st);
      Pq().PQclear(res);
    }
  }
  if (!failure) return;
  // A COPY OUT the server ran to its end changed nothing: refused, and the transaction goes on.
  if (!copiedOut) LoseIfAccepted();
  RaiseError(*failure);
}

void TPgConnection::LoseIfAccepted() noexcept {
  // The server refuses a statement of a transaction by failing the transaction: one it still holds
  // sound ran, and only the client failed on its result. Its work cannot be undone alone.
  if (FConn && FSentInTransaction && Pq().PQtransactionStatus(FConn) == PQTRANS_INTRANS) {
    if (FStream) FStream->Keep();
    ForgetStatements();
    Pq().PQfinish(std::exchange(FConn, nullptr));
  }
}

// Statement numbers are unique in the process: one never names a statement of another session.
std::atomic<std::uint64_t> tLastStatement{0};

void TPgConnection::TStatements::EndAll(std::uint64_t last) noexcept {
  InFlight.reset();
  Kept = 0;
  Ended = last;
}

void TPgConnection::ForgetStatements() noexcept {
  FStatements.EndAll(tLastStatement.load(std::memory_order_relaxed));
}

TSqlParsed TPgConnection::BeginStatement(std::string_view sql, const TSqlParamIndex& index) {
  CheckConnected();
  CheckNotWaiting();
  EndStream();
  ClearError();
  FNotices.clear();
  TSqlParsed whole = ParseSqlParams(sql, TSqlMarkerStyle::Dollar);
  // Refused before anything goes to the server, the statement kept before it included.
  if (SendsCopyData(whole)) RaiseError(CopyRefused());
  // Every marker needs a parameter before anything goes to the server.
  for (auto& n : whole.Names)
    if (!index.Find(n))
      throw EDatabaseError(Format("Parameter \"%s\" not found", {n}));
  return whole;
}

TSqlExecResult TPgConnection::EndStatement(Exec& exec, TSqlParams& params) {
  // The text's COMMIT ended a failed transaction: nothing of it was saved, and the caller is told.
  if (exec.CommitRolledBack) RaiseError(CommitRolledBack());
  // Output parameters take the values of the same-named columns of the first row.
  if (exec.Rows && exec.Rows->HasRows()) {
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

TSqlExecResult TPgConnection::ExecuteInSavepoint(std::string_view sql, TSqlParams& params, bool streamed) {
  auto apart = [&] {
    TSqlExecResult r;
    ExecInSavepoint(*this, [&] { r = Execute(sql, params); });
    return r;
  };
  if (!FConn || !InTransaction() || !Pq().PQenterPipelineMode) return apart();
  // The statement kept in its savepoint before this one is released in the same round trip.
  const TSqlParamIndex index(params);
  const TSqlParsed whole = BeginStatement(sql, index);
  // A transaction's end, or a savepoint of the user's, cannot sit inside a savepoint of the
  // driver's (which it would end, or which would end it): it runs as the text it is.
  if (AnyTransactionControl(whole)) return Run(sql, params, streamed);
  if (whole.Statements.size() != 1) return apart();
  return RunPipeline(whole, index, params, streamed, true);
}

TSqlExecResult TPgConnection::RunPipeline(const TSqlParsed& whole, const TSqlParamIndex& index, TSqlParams& params,
                                          bool streamed, bool ownSavepoint) {
  const Binds b(whole, index);
  Exec exec;
  exec.Of(whole);
  FSentInTransaction = true;
  // Should the release not go out, the savepoint stays until the transaction ends: its work is
  // kept either way.
  const bool releases = FStatements.TakeKept();
  // The savepoint's name may repeat: a nested one hides the outer until it is released.
  static const char* const savepoint = "SAVEPOINT qor_statement";
  auto send = [&](const char* text, const Binds* with) {
    return with ? Pq().PQsendQueryParams(FConn, text, with->Count(), with->Types.data(), with->Values.data(),
                                         with->Lengths.data(), with->Formats.data(), 0)
                : Pq().PQsendQueryParams(FConn, text, 0, nullptr, nullptr, nullptr, nullptr, 0);
  };
  if (!Pq().PQenterPipelineMode(FConn)) RaiseError(MakePgError(FConn, nullptr));
  // Nothing raises in pipeline mode: a failure is kept until the pipeline is synced, drained and
  // left; a connection that cannot be brought back is closed and told lost.
  auto p = std::make_unique<TPipeline>();
  p->StatementNumber = ownSavepoint ? ++tLastStatement : 0;
  p->ReleasesKept = releases;
  p->OwnSavepoint = ownSavepoint;
  std::vector<std::pair<const char*, const Binds*>> queue;
  if (releases) queue.emplace_back(kReleaseStatement, nullptr);
  if (ownSavepoint) queue.emplace_back(savepoint, nullptr);
  queue.emplace_back(whole.Text.c_str(), &b);
  for (const auto& [text, with] : queue) {
    if (!send(text, with)) {
      p->Fail(MakePgError(FConn, nullptr));
      break;
    }
    ++p->SentCount;
  }
  p->Broken = !Pq().PQpipelineSync(FConn);
  const std::uint64_t number = p->StatementNumber;
  if (ReadPipeline(*p, exec, streamed)) {
    // The statement's first row: the rest of its rows and of the pipeline are read as the result
    // set moves on, as a streamed statement's are outside a transaction.
    FStatements.InFlight = std::move(p);
  } else {
    EndPipeline(std::move(p), exec);
  }
  TSqlExecResult r = EndStatement(exec, params);
  r.KeptStatement = number;
  return r;
}

bool TPgConnection::ReadPipeline(TPipeline& p, Exec& exec, bool streamed) {
  // The results of what was queued and the sync: the statement's own come last. A statement the
  // server refused leaves the others aborted; a broken line ends them all.
  while (FConn && !p.Synced && !p.Broken) {
    PGresult* res = nullptr;
    try {
      res = NextResult();
    } catch (...) {
      // Closed by its waiter: the pipeline went with the connection.
      p.Raised = std::current_exception();
      break;
    }
    if (!res) {
      // A query's results end; after the last one only the sync is to come.
      if (++p.ReadingAt > p.SentCount || !Connected()) p.Broken = true;
      // Single-row mode is set for the statement as its turn comes; refused, its rows come whole.
      else if (streamed && p.ReadingAt == p.StatementAt() && !p.Failure)
        Pq().PQsetSingleRowMode(FConn);
      continue;
    }
    const ExecStatusType st = Pq().PQresultStatus(res);
    bool taken = false;
    try {
      if (st == PGRES_PIPELINE_SYNC) {
        p.Synced = true;
      } else if (st == PGRES_FATAL_ERROR || IsCopy(st)) {
        p.Fail(ResultError(FConn, res));
      } else if (p.ReadingAt == p.StatementAt() && st == PGRES_SINGLE_TUPLE && streamed && !p.Failure) {
        taken = true;
        exec.Rows = std::make_unique<TResultSet>(res, this);
        FStream = exec.Rows.get();
        return true;
      } else if (p.ReadingAt == p.StatementAt() && (st == PGRES_TUPLES_OK || st == PGRES_COMMAND_OK)) {
        taken = true;  // the rows own it, or free it when they cannot be made
        exec.Take(res);
      } else if (p.OwnSavepoint && p.ReadingAt == p.SavepointAt() && st == PGRES_COMMAND_OK) {
        p.SavepointSet = true;
      } else if (p.ReleasesKept && p.ReadingAt == 0 && st == PGRES_COMMAND_OK) {
        p.KeptReleased = true;
      } else if (st != PGRES_PIPELINE_ABORTED &&
                 st != PGRES_EMPTY_QUERY) {
        p.Fail(ESqlError("Unexpected result of a statement (" + std::to_string(int(st)) + ")", "XX000"));
      }
    } catch (...) {
      // No memory for the rows: the statement is undone below.
      if (!p.Raised) p.Raised = std::current_exception();
      p.Fail(ESqlError("The statement's result could not be taken", "53200"));
    }
    if (!taken) Pq().PQclear(res);
  }
  return false;
}

void TPgConnection::LeavePipeline(TPipeline& p) noexcept {
  if (p.Left || !FConn) return;
  if (!p.Synced || !Pq().PQexitPipelineMode(FConn)) p.Broken = true;
  p.Left = true;
}

void TPgConnection::UndoSavepoint(TPipeline& p) noexcept {
  PGresult* r = Pq().PQexec(FConn, "ROLLBACK TO SAVEPOINT qor_statement; RELEASE SAVEPOINT qor_statement");
  if (!r || Pq().PQresultStatus(r) != PGRES_COMMAND_OK || Pq().PQtransactionStatus(FConn) != PQTRANS_INTRANS)
    p.Broken = true;
  if (r) Pq().PQclear(r);
}

void TPgConnection::EndPipeline(std::unique_ptr<TPipeline> p, Exec& exec) {
  LeavePipeline(*p);
  if (p->Failure && !p->Broken && FConn) {
    // Refused in its own savepoint: undone alone, and the transaction goes on. Without a savepoint
    // the server confirmed: the statement was never sent, or the savepoint itself was refused in a
    // transaction that had failed already, or the release of the statement kept before it was (the
    // transaction is lost as a whole: going back would undo the kept statement's work), or it ran
    // as a plain statement the server refused (the transaction failed, as any refusal fails it);
    // anything else leaves its outcome unknown.
    if (p->SavepointSet)
      UndoSavepoint(*p);
    else if (p->ReleasesKept && !p->KeptReleased && Pq().PQtransactionStatus(FConn) == PQTRANS_INERROR)
      *p->Failure = FailedRelease(std::move(*p->Failure));
    else if (p->SentCount > p->SavepointAt() && Pq().PQtransactionStatus(FConn) != PQTRANS_INERROR)
      p->Broken = true;
  }
  if (p->Broken && FConn) {
    // The transaction's state is not known: it goes with the connection, and the recovery for a
    // lost connection takes over.
    const std::string why = TrimTrailing(Pq().PQerrorMessage(FConn));
    exec.Rows.reset();
    Pq().PQfinish(std::exchange(FConn, nullptr));
    if (!p->Failure)
      p->Fail(ESqlError(why.empty() ? std::string("The connection to the server was lost") : why, "08006"));
  }
  if (p->Raised && !FConn) std::rethrow_exception(p->Raised);
  if (p->Failure) {
    // A streamed statement's number went out with its first row: its caller may yet name it.
    FStatements.NoteUndone(p->StatementNumber);
    RaiseError(*p->Failure);
  }
  // Done: the statement stays in its savepoint until its caller has taken what it returned.
  if (FConn && p->SavepointSet) FStatements.Kept = p->StatementNumber;
}

ESqlError TPgConnection::FailedRelease(ESqlError e) {
  // Released or not, the statement's work is in the transaction: only a transaction that failed or
  // a broken line matters. A failed one is the user's to end; anything else goes with the line.
  if (!FConn) return Lost(std::move(e));
  switch (Pq().PQtransactionStatus(FConn)) {
    case PQTRANS_INTRANS: return e;
    case PQTRANS_INERROR: e.SetMessage(e.Message() + "\n" + kTransactionFailedText); return e;
    default:
      ForgetStatements();
      Pq().PQfinish(std::exchange(FConn, nullptr));
      return Lost(std::move(e));
  }
}

void TPgConnection::EndStreamedPipeline(std::unique_ptr<ESqlError> failure) {
  // The statement's rows have ended (its results read to their end): the sync is read, and a
  // statement that failed after its first rows is undone alone.
  if (!FStatements.InFlight) {
    if (failure) RaiseError(*failure);
    return;
  }
  std::unique_ptr<TPipeline> p = std::move(FStatements.InFlight);
  p->ReadingAt = p->StatementAt() + 1;
  if (failure) p->Fail(std::move(*failure));
  if (!FConn) {
    if (p->Failure) RaiseError(*p->Failure);
    return;
  }
  Exec none;
  ReadPipeline(*p, none, false);
  EndPipeline(std::move(p), none);
}

bool TPgConnection::UndoStatement(std::uint64_t statement) noexcept {
  if (statement == 0 || !FConn || statement <= FStatements.Ended) return true;
  const bool inFlight = FStatements.InFlight && FStatements.InFlight->StatementNumber == statement;
  if (!inFlight && FStatements.Kept != statement) {
    if (FStatements.WasUndone(statement)) return true;
    // Another statement ran after it and released it: its work is the transaction's now.
    return false;
  }
  std::unique_ptr<TPipeline> p = std::make_unique<TPipeline>();
  FStatements.TakeKept();
  if (inFlight) {
    // Rows still arriving are not wanted: read off and dropped, and the pipeline read to its end.
    if (FStream) FStream->Drain(false);
    p = std::move(FStatements.InFlight);
    if (!FConn) return true;
    try {
      p->ReadingAt = p->StatementAt() + 1;
      Exec none;
      ReadPipeline(*p, none, false);
      LeavePipeline(*p);
    } catch (...) {
      p->Broken = true;
    }
  }
  if (FConn && !p->Broken) UndoSavepoint(*p);
  // Its work could not be undone: the transaction goes with the connection (told lost).
  if (FConn && p->Broken) Pq().PQfinish(std::exchange(FConn, nullptr));
  return true;
}

void TPgConnection::ReleaseKept() {
  if (!FStatements.TakeKept() || !FConn) return;
  PgResultGuard g{Pq().PQexec(FConn, kReleaseStatement)};
  if (g.Res && Pq().PQresultStatus(g.Res) == PGRES_COMMAND_OK) return;
  if (FConn && Pq().PQtransactionStatus(FConn) == PQTRANS_INTRANS) return;
  RaiseError(FailedRelease(MakePgError(FConn, g.Res)));
}

TSqlExecResult TPgConnection::Run(std::string_view sql, TSqlParams& params, bool streamed) {
  const TSqlParamIndex index(params);
  const TSqlParsed whole = BeginStatement(sql, index);
  Exec exec;

  const std::size_t count = whole.Statements.size();
  exec.Of(whole);
  // A transaction's end ends the statement kept in its savepoint with the rest.
  if (count > 0 && EndsTransaction(whole, 0)) FStatements.TakeKept();
  // The statement kept in its savepoint is released in this one's own pipeline, a message of its
  // own (its result known apart from the statement's, whatever phase refuses the statement): one
  // round trip. A text of several statements cannot go in a pipeline: the release goes before it.
  if (FStatements.Kept && count == 1 && Pq().PQenterPipelineMode && InTransaction())
    return RunPipeline(whole, index, params, streamed, false);
  if (streamed && count == 1) {
    ReleaseKept();
    // One statement, through the extended protocol (which takes no second one), its rows one by
    // one as they arrive: Execute returns at the first row; the rest come as the result set moves.
    const Binds b(whole, index);
    FSentInTransaction = InTransaction();
    if (!Pq().PQsendQueryParams(FConn, whole.Text.c_str(), b.Count(), b.Types.data(), b.Values.data(), b.Lengths.data(),
                           b.Formats.data(), 0))
      RaiseError(MakePgError(FConn, nullptr));
    // Should the library refuse, the rows come whole, which reads the same.
    Pq().PQsetSingleRowMode(FConn);
    PGresult* first = NextResult();
    if (first && Pq().PQresultStatus(first) == PGRES_SINGLE_TUPLE) {
      exec.Rows = std::make_unique<TResultSet>(first, this);
      FStream = exec.Rows.get();
    } else {
      TakeResults(first, exec);
    }
  } else if (whole.Names.empty()) {
    // The server splits the text itself; the statements of one text form one transaction.
    ReleaseKept();
    const std::string text(sql);
    FSentInTransaction = InTransaction();
    if (!Pq().PQsendQuery(FConn, text.c_str())) RaiseError(MakePgError(FConn, nullptr));
    TakeResults(NextResult(), exec);
  } else {
    ReleaseKept();
    auto run = [&](const TSqlParsed& parsed) {
      exec.Of(parsed);
      const Binds b(parsed, index);
      FSentInTransaction = InTransaction();
      if (!Pq().PQsendQueryParams(FConn, parsed.Text.c_str(), b.Count(), b.Types.data(), b.Values.data(),
                                  b.Lengths.data(), b.Formats.data(), 0))
        RaiseError(MakePgError(FConn, nullptr));
      TakeResults(NextResult(), exec);
    };

    if (count <= 1) {
      run(whole);
    } else {
      const std::vector<std::string> statements = SplitSqlStatements(sql);
      // As the server does for a text without parameters: outside a transaction, all or nothing.
      bool wrap = !InTransaction();
      for (std::size_t i = 0; i < count; ++i)
        if (IsTransactionControl(whole, i)) wrap = false;
      if (wrap) ExecSimple("BEGIN");
      try {
        for (auto& s : statements) {
          const TSqlParsed one = ParseSqlParams(s, TSqlMarkerStyle::Dollar);
          run(one);
        }
        exec.Outline = nullptr;
        if (wrap) Commit();
      } catch (...) {
        // The text's own transaction ends without its work (its COMMIT too may have failed before
        // the server had it); one that cannot be ended goes with the connection.
        if (wrap && FConn && Pq().PQtransactionStatus(FConn) != PQTRANS_IDLE) {
          PGresult* r = Pq().PQexec(FConn, "ROLLBACK");
          if (r) Pq().PQclear(r);
          if (FConn && Pq().PQtransactionStatus(FConn) != PQTRANS_IDLE) {
            ForgetStatements();
            Pq().PQfinish(std::exchange(FConn, nullptr));
          }
        }
        throw;
      }
    }
  }
  return EndStatement(exec, params);
}

void TPgConnection::StartTransaction() {
  CheckConnected();
  CheckNotWaiting();
  EndStream();
  if (InTransaction()) throw EDatabaseError("A transaction is already active");
  ExecSimple("BEGIN");
}

void TPgConnection::Commit() {
  CheckConnected();
  CheckNotWaiting();
  EndStream();
  if (!InTransaction()) throw EDatabaseError("No transaction is active");
  // COMMIT releases the statement kept in its savepoint with the rest.
  ForgetStatements();
  ClearError();
  PgResultGuard g{Pq().PQexec(FConn, "COMMIT")};
  if (!g.Res || Pq().PQresultStatus(g.Res) != PGRES_COMMAND_OK) RaiseError(MakePgError(FConn, g.Res));
  // The server answers COMMIT of a failed transaction with ROLLBACK and no error: nothing was saved.
  if (std::strcmp(Pq().PQcmdStatus(g.Res), "ROLLBACK") == 0) RaiseError(CommitRolledBack());
}

void TPgConnection::Rollback() {
  CheckConnected();
  CheckNotWaiting();
  EndStream();
  if (!InTransaction()) throw EDatabaseError("No transaction is active");
  ForgetStatements();
  ExecSimple("ROLLBACK");
}

bool TPgConnection::InTransaction() const {
  if (!FConn) return false;
  // While a statement waits or its rows still arrive the library says only that it is busy.
  if (FStream || Waiting()) return FSentInTransaction;
  const PGTransactionStatusType st = Pq().PQtransactionStatus(FConn);
  return st == PQTRANS_INTRANS || st == PQTRANS_INERROR;
}

std::optional<std::string> TPgConnection::CommitTicket() {
  CheckNotWaiting();
  EndStream();
  // Asked before COMMIT, which releases the statement kept in its savepoint: no round trip for it.
  FStatements.TakeKept();
  // A failed transaction's COMMIT is a rollback whatever happens; asking would fail it anew.
  if (!FConn || Pq().PQtransactionStatus(FConn) != PQTRANS_INTRANS) return std::nullopt;
  return PgCommitTicket();
}

}  // namespace qor

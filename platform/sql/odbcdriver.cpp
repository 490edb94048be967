/*
 * Implements an SQL connection over ODBC's wide-character calls. Execute turns named markers into
 * "?", binds one buffer set per marker, runs the text and hands back either a streaming result
 * that owns the statement or, when a parameter is an output, result sets read fully into memory.
 * Result sets hold a weak link to the connection's FAlive token, so closing the connection cuts
 * them off from handles that no longer exist. FInTransaction and FTransactionFailed carry the
 * transaction state between Execute, the savepoint methods and EndTransaction. FDbmsName, learned
 * while connecting, selects the SQL Server and PostgreSQL special cases.
 */
#include "platform/sql/odbcdriver.h"

#include <sql.h>
#include <sqlext.h>

#include <cstring>
#include <memory>

#include "platform/rtl/datetime.h"
#include "platform/rtl/format.h"
#include "platform/rtl/ustrings.h"
#include "platform/sql/sqlparse.h"
#include "platform/sql/sqlvalues.h"

namespace qor {

namespace {

// W, WPtr and U cast between the two character types without converting, which works only while
// both are 16 bits wide.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC wide characters are UTF-16");

std::u16string W(std::string_view s) { return Utf8ToUtf16(s); }
// The pointer reaches into the string itself, so the string must stay alive and unchanged for as
// long as ODBC uses it.
SQLWCHAR* WPtr(std::u16string& s) { return reinterpret_cast<SQLWCHAR*>(s.data()); }
// The length n counts 16-bit units, not bytes; callers that get a byte length divide it first.
std::string U(const SQLWCHAR* s, std::size_t n) {
  return Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(s), n));
}

// SQL_NO_DATA is not a success here, so callers that expect it must test for it before or beside
// this check.
bool Ok(SQLRETURN r) { return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO; }

// One diagnostic record: the five-character SQLSTATE, the message text and the driver's own error
// number.
struct TDiag {
  std::string State, Text;
  SQLINTEGER Native = 0;
};

// Collects the diagnostic records of a handle, counting from 1 until ODBC has no more. The next
// ODBC call on the same handle discards them, so this must run before any cleanup call.
std::vector<TDiag> ReadDiag(SQLSMALLINT type, SQLHANDLE h) {
  std::vector<TDiag> out;
  if (!h) return out;
  for (SQLSMALLINT i = 1;; ++i) {
    SQLWCHAR state[6] = {};
    SQLWCHAR msg[2048];
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    SQLRETURN r = SQLGetDiagRecW(type, h, i, state, &native, msg, SQLSMALLINT(std::size(msg)), &len);
    if (!Ok(r)) break;
    // For a cut message len is the full length, not the stored one. A 3000-character message in
    // the 2048-unit buffer is therefore read as 2047 units, leaving out the terminator.
    const std::size_t n = std::min<std::size_t>(std::size_t(std::max<SQLSMALLINT>(len, 0)), std::size(msg) - 1);
    out.push_back({U(state, 5), U(msg, n), native});
  }
  return out;
}

// "[unixODBC][FreeTDS][SQL Server]Invalid object name" -> "Invalid object name".
std::string StripVendorPrefix(std::string s) {
  // Takes one bracketed group per round, only from the front, so brackets further inside a message
  // survive. A "[" without a closing "]" ends the loop and the text stays as it is.
  while (!s.empty() && s[0] == '[') {
    std::size_t e = s.find(']');
    if (e == std::string::npos) break;
    s.erase(0, e + 1);
  }
  return s;
}

// Joins the texts of all records with line breaks for the message, while the state, server message
// and native code come from the first record. With no records at all, what is the only information
// left, as in "SQLFetch failed".
ESqlError MakeOdbcError(SQLSMALLINT type, SQLHANDLE h, std::string_view what) {
  std::vector<TDiag> d = ReadDiag(type, h);
  if (d.empty()) return ESqlError(std::string(what) + " failed");
  std::string msg;
  for (auto& r : d) {
    if (!msg.empty()) msg += "\n";
    msg += StripVendorPrefix(r.Text);
  }
  return ESqlError(msg, d[0].State, StripVendorPrefix(d[0].Text), {}, {}, d[0].Native);
}

// Quotes a value for a connection string when it is empty, has a space at either end or contains
// one of ; { } =. A closing brace inside is doubled so it does not end the value: "a}b" becomes
// "{a}}b}".
std::string BraceValue(const std::string& v) {
  bool plain = !v.empty() && v.front() != ' ' && v.back() != ' ';
  for (char c : v)
    if (c == ';' || c == '{' || c == '}' || c == '=') plain = false;
  if (plain) return v;
  std::string out = "{";
  for (char c : v) {
    out.push_back(c);
    if (c == '}') out.push_back('}');
  }
  out.push_back('}');
  return out;
}

// Works from the configured protocol, because the connection string is built before any server can
// be asked; IsMsSql uses the name the server reports later.
bool ProtocolIsMsSql(const std::string& protocol) {
  return ContainsText(protocol, "mssql") || ContainsText(protocol, "sybase") || ContainsText(protocol, "freetds");
}

// Maps one result column, numbered from 1, to the program's column type. The DataType chosen here
// also decides which C type ReadOdbcValue asks the driver for, so the two switches must be changed
// together.
TSqlColumn DescribeOdbcColumn(SQLHSTMT st, SQLUSMALLINT i) {
  SQLWCHAR name[512];
  SQLSMALLINT nameLen = 0, type = 0, digits = 0, nullable = SQL_NULLABLE_UNKNOWN;
  SQLULEN size = 0;
  SQLRETURN r = SQLDescribeColW(st, i, name, SQLSMALLINT(std::size(name)), &nameLen, &type, &size, &digits, &nullable);
  if (!Ok(r)) throw MakeOdbcError(SQL_HANDLE_STMT, st, "SQLDescribeCol");
  TSqlColumn c;
  c.Name = U(name, std::min<std::size_t>(std::size_t(std::max<SQLSMALLINT>(nameLen, 0)), std::size(name) - 1));
  c.ServerTypeCode = type;
  c.Nullable = nullable != SQL_NO_NULLS;
  SQLWCHAR tname[128];
  SQLSMALLINT tlen = 0;
  // SQLColAttributeW measures in bytes, unlike SQLDescribeColW above, which counts characters;
  // hence the sizeof and the division. A failure here only leaves ServerType empty.
  if (Ok(SQLColAttributeW(st, i, SQL_DESC_TYPE_NAME, tname, sizeof tname, &tlen, nullptr)))
    c.ServerType = U(tname, std::min<std::size_t>(std::size_t(std::max<SQLSMALLINT>(tlen, 0)) / sizeof(SQLWCHAR),
                                                  std::size(tname) - 1));
  // A size of 0, or of a million and more, is treated as no usable limit and becomes 0. For
  // SQL_VARBINARY that also decides between VarBytes and Blob.
  const int sz = size > 0 && size < 1000000 ? int(size) : 0;
  switch (type) {
    case SQL_CHAR:
    case SQL_WCHAR: c.DataType = TSqlType::FixedChar; c.Size = sz; break;
    case SQL_VARCHAR:
    case SQL_WVARCHAR: c.DataType = TSqlType::String; c.Size = sz; break;
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR: c.DataType = TSqlType::Memo; break;
    case SQL_TINYINT:
    case SQL_SMALLINT: c.DataType = TSqlType::Smallint; break;
    case SQL_INTEGER: c.DataType = TSqlType::Integer; break;
    case SQL_BIGINT: c.DataType = TSqlType::Largeint; break;
    case SQL_BIT: c.DataType = TSqlType::Boolean; break;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE: c.DataType = TSqlType::Float; break;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
      c.Precision = int(size);
      c.Scale = digits;
      // BCD takes at most 4 decimals and 14 digits before the point. DECIMAL(18,4) has 14 and
      // becomes BCD; DECIMAL(19,4) has 15 and becomes FMTBcd, as does a column with precision 0.
      c.DataType = (c.Scale <= 4 && c.Precision - c.Scale <= 14 && c.Precision > 0) ? TSqlType::BCD : TSqlType::FMTBcd;
      break;
    case SQL_TYPE_DATE:
    case SQL_DATE: c.DataType = TSqlType::Date; break;
    case SQL_TYPE_TIME:
    case SQL_TIME:
    case -154:  // SQL Server's time(n)
      c.DataType = TSqlType::Time;
      break;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP: c.DataType = TSqlType::DateTime; break;
    case SQL_BINARY: c.DataType = TSqlType::Bytes; c.Size = sz; break;
    case SQL_VARBINARY: c.DataType = sz ? TSqlType::VarBytes : TSqlType::Blob; c.Size = sz; break;
    case SQL_LONGVARBINARY: c.DataType = TSqlType::Blob; break;
    // 38 characters is the text form of a GUID with its braces: 32 digits, 4 hyphens and 2 braces.
    case SQL_GUID: c.DataType = TSqlType::Guid; c.Size = 38; break;
    // Types without a case of their own are read as text.
    default: c.DataType = TSqlType::String; break;
  }
  return c;
}

// Reads a long text or binary value in pieces; false for NULL.
bool GetLong(SQLHSTMT st, SQLUSMALLINT col, SQLSMALLINT ctype, std::string& bytes) {
  bytes.clear();
  char buf[8192];
  // ODBC ends each text piece with a terminator that takes room in the buffer but is not data: two
  // bytes for wide text, one for narrow text, none for binary.
  const std::size_t term = ctype == SQL_C_WCHAR ? sizeof(SQLWCHAR) : ctype == SQL_C_CHAR ? 1 : 0;
  for (;;) {
    SQLLEN ind = 0;
    SQLRETURN r = SQLGetData(st, col, ctype, buf, sizeof buf, &ind);
    // The previous piece was the last one, so what has been gathered is the whole value.
    if (r == SQL_NO_DATA) return true;
    if (!Ok(r)) throw MakeOdbcError(SQL_HANDLE_STMT, st, "SQLGetData");
    if (ind == SQL_NULL_DATA) return false;
    std::size_t got;
    // ind is the length still to come before this call, not the amount stored. For 20000 bytes of
    // wide text the calls report 20000, 11810 and 3620, and yield 8190, 8190 and 3620 bytes.
    if (ind == SQL_NO_TOTAL || std::size_t(ind) + term > sizeof buf)
      got = sizeof buf - term;  // a full piece; more follows
    else
      got = std::size_t(ind);
    // Keeps only whole 16-bit units, so the joined pieces can be read as UTF-16.
    if (term == sizeof(SQLWCHAR)) got -= got % sizeof(SQLWCHAR);
    bytes.append(buf, got);
    // SQL_SUCCESS means the rest of the value fitted; SQL_SUCCESS_WITH_INFO asks for another
    // round. An empty value ends here with no bytes and returns true, which keeps it apart from
    // NULL.
    if (r == SQL_SUCCESS) return true;
  }
}

// Fetches one cell of the current row in the C type that fits the column's DataType. ODBC drivers
// may insist that columns are read from left to right and once each, which is how both callers
// loop over them.
Variant ReadOdbcValue(SQLHSTMT st, SQLUSMALLINT col, const TSqlColumn& c) {
  SQLLEN ind = 0;
  auto check = [&](SQLRETURN r) {
    if (!Ok(r)) throw MakeOdbcError(SQL_HANDLE_STMT, st, "SQLGetData");
  };
  switch (c.DataType) {
    case TSqlType::Smallint:
    case TSqlType::Integer:
    case TSqlType::Largeint: {
      // All integer widths are fetched into 64 bits and narrowed afterwards; only Largeint stays
      // 64-bit in the Variant.
      SQLBIGINT v = 0;
      check(SQLGetData(st, col, SQL_C_SBIGINT, &v, sizeof v, &ind));
      if (ind == SQL_NULL_DATA) return Null();
      if (c.DataType == TSqlType::Largeint) return Variant(std::int64_t(v));
      return Variant(std::int32_t(v));
    }
    case TSqlType::Boolean: {
      unsigned char v = 0;
      check(SQLGetData(st, col, SQL_C_BIT, &v, sizeof v, &ind));
      if (ind == SQL_NULL_DATA) return Null();
      return Variant(v != 0);
    }
    case TSqlType::Float: {
      double v = 0;
      check(SQLGetData(st, col, SQL_C_DOUBLE, &v, sizeof v, &ind));
      if (ind == SQL_NULL_DATA) return Null();
      return Variant(v);
    }
    case TSqlType::BCD:
    case TSqlType::FMTBcd: {
      // Decimals travel as text so that no digit is lost in a binary floating-point step.
      char buf[128];
      check(SQLGetData(st, col, SQL_C_CHAR, buf, sizeof buf, &ind));
      if (ind == SQL_NULL_DATA) return Null();
      return DecimalTextToVariant(Trim(std::string_view(buf, std::strlen(buf))));
    }
    case TSqlType::Date: {
      SQL_DATE_STRUCT d{};
      check(SQLGetData(st, col, SQL_C_TYPE_DATE, &d, sizeof d, &ind));
      if (ind == SQL_NULL_DATA) return Null();
      return Variant::FromDateTime(EncodeDate(d.year, d.month, d.day));
    }
    case TSqlType::Time: {
      // Read as a timestamp because ODBC's plain time structure has no field for fractions of a
      // second.
      SQL_TIMESTAMP_STRUCT t{};
      check(SQLGetData(st, col, SQL_C_TYPE_TIMESTAMP, &t, sizeof t, &ind));
      if (ind == SQL_NULL_DATA) return Null();
      // "24:00:00", the end of the day, is no time of day a TDateTime holds: the server's text,
      // which the dataset keeps aside as it does from the PostgreSQL driver.
      if (t.hour == 24 && t.minute == 0 && t.second == 0 && t.fraction == 0) return Variant(std::string_view("24:00:00"));
      // ODBC counts the fraction in nanoseconds and EncodeTime takes milliseconds: 123456789
      // becomes 123, and the rest is cut off.
      return Variant::FromDateTime(EncodeTime(t.hour, t.minute, t.second, int(t.fraction / 1000000)));
    }
    case TSqlType::DateTime: {
      SQL_TIMESTAMP_STRUCT t{};
      check(SQLGetData(st, col, SQL_C_TYPE_TIMESTAMP, &t, sizeof t, &ind));
      if (ind == SQL_NULL_DATA) return Null();
      return Variant::FromDateTime(ComposeDateTime(EncodeDate(t.year, t.month, t.day),
                                                   EncodeTime(t.hour, t.minute, t.second, int(t.fraction / 1000000))));
    }
    case TSqlType::Bytes:
    case TSqlType::VarBytes:
    case TSqlType::Blob: {
      std::string bytes;
      // Only a false return is NULL; a binary value of zero length comes back as an empty string.
      if (!GetLong(st, col, SQL_C_BINARY, bytes)) return Null();
      return Variant(std::string_view(bytes));
    }
    default: {
      std::string bytes;
      if (!GetLong(st, col, SQL_C_WCHAR, bytes)) return Null();
      return Variant(Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(bytes.data()),
                                                     bytes.size() / sizeof(char16_t))));
    }
  }
}

// Moves to the next result that has columns; false when none is left. Row counts on the way are
// kept in affected.
bool SeekRowResult(SQLHSTMT st, bool advance, std::int64_t& affected) {
  // With advance false the first round looks at the result the statement already stands on, as
  // needed right after execution; every later round moves on first. A batch that inserts 3 rows,
  // updates 5 and then selects stops at the select with affected at 5, since a later count
  // replaces an earlier one and an unknown count (-1) replaces nothing.
  for (;;) {
    if (advance) {
      SQLRETURN r = SQLMoreResults(st);
      if (r == SQL_NO_DATA) return false;
      if (!Ok(r)) throw MakeOdbcError(SQL_HANDLE_STMT, st, "SQLMoreResults");
    }
    advance = true;
    SQLSMALLINT cols = 0;
    if (!Ok(SQLNumResultCols(st, &cols))) throw MakeOdbcError(SQL_HANDLE_STMT, st, "SQLNumResultCols");
    if (cols > 0) return true;
    SQLLEN n = -1;
    if (Ok(SQLRowCount(st, &n)) && n >= 0) affected = n;
  }
}

// ODBC numbers columns from 1, while the returned vector starts at 0. A statement without columns
// gives an empty list.
std::vector<TSqlColumn> DescribeAll(SQLHSTMT st) {
  SQLSMALLINT cols = 0;
  SQLNumResultCols(st, &cols);
  std::vector<TSqlColumn> out;
  for (SQLUSMALLINT i = 1; i <= SQLUSMALLINT(cols); ++i) out.push_back(DescribeOdbcColumn(st, i));
  return out;
}

// A parameter's buffers; they must not move while the statement may read or write them.
struct TBound {
  // Points into the caller's parameter list and is not owned; Execute reads the value through it
  // and writes output values back.
  TSqlParam* Param = nullptr;
  std::u16string WText;
  std::string Bytes;
  SQLBIGINT Int = 0;
  double Dbl = 0;
  // Also lends its address to binary parameters that have no bytes of their own.
  unsigned char Bit = 0;
  SQL_TIMESTAMP_STRUCT Ts{};
  SQL_DATE_STRUCT Date{};
  // Before execution this holds the data length or the NULL mark; for an output parameter the
  // driver then overwrites it with the length it returned or with SQL_NULL_DATA.
  SQLLEN Ind = 0;
  // Set by BindParam and used by ReadOutput to find the buffer that holds the returned value.
  SQLSMALLINT CType = SQL_C_CHAR;
};

// Keeps the statement handle together with the buffers bound to it, so whoever owns the statement
// also keeps the bound memory alive.
struct TStmt {
  SQLHSTMT H = SQL_NULL_HSTMT;
  std::vector<TBound> Bound;
  // Expires when the connection closes, which frees its statements itself: a result set that
  // outlives its connection must not touch the handle again.
  std::weak_ptr<int> Alive;
  // The body runs before the members are destroyed, so the handle is released while its bound
  // buffers still exist.
  ~TStmt() {
    if (H && !Alive.expired()) SQLFreeHandle(SQL_HANDLE_STMT, H);
  }
  // Must come before an ODBC call on H in a result set, since the connection may have been closed
  // between two calls.
  void Check() const {
    if (Alive.expired()) throw EDatabaseError("The connection of this result set was closed");
  }
};

class TOdbcStreamResult final : public ISqlResultSet {
 public:
  // Takes over the executed statement, which must already stand on a result with columns.
  explicit TOdbcStreamResult(std::unique_ptr<TStmt> st) : FSt(std::move(st)) { FColumns = DescribeAll(FSt->H); }

  int ColumnCount() const override { return int(FColumns.size()); }
  const TSqlColumn& Column(int index) const override {
    CheckColumn(index);
    return FColumns[std::size_t(index)];
  }
  // Copies the whole row into FRow, so cells can later be asked for in any order and more than
  // once, although the driver gives them out only once. If a cell fails to read, FHasRow stays
  // false and no half-filled row can be seen.
  bool Next() override {
    FHasRow = false;
    // No fetch is made once the end was seen, until NextResultSet opens another result.
    if (FDone) return false;
    FSt->Check();
    SQLRETURN r = SQLFetch(FSt->H);
    if (r == SQL_NO_DATA) {
      FDone = true;
      return false;
    }
    if (!Ok(r)) throw MakeOdbcError(SQL_HANDLE_STMT, FSt->H, "SQLFetch");
    FRow.clear();
    for (std::size_t i = 0; i < FColumns.size(); ++i)
      FRow.push_back(ReadOdbcValue(FSt->H, SQLUSMALLINT(i + 1), FColumns[i]));
    FHasRow = true;
    return true;
  }
  Variant Value(int column) const override { return Cell(column); }
  bool IsNull(int column) const override { return Cell(column).IsNull(); }
  // Rows of the current set not yet fetched are dropped by moving on. When no set is left the
  // columns are cleared, so ColumnCount becomes 0 and a column index is then refused.
  bool NextResultSet() override {
    FHasRow = false;
    FSt->Check();
    std::int64_t affected = -1;
    if (!SeekRowResult(FSt->H, true, affected)) {
      FDone = true;
      FColumns.clear();
      return false;
    }
    FColumns = DescribeAll(FSt->H);
    FDone = false;
    return true;
  }

 private:
  void CheckColumn(int index) const {
    if (index < 0 || index >= int(FColumns.size()))
      throw EDatabaseError(Format("Column index %d out of range (0..%d)", {index, int(FColumns.size()) - 1}));
  }
  const Variant& Cell(int column) const {
    CheckColumn(column);
    if (!FHasRow) throw EDatabaseError("The result set has no current row");
    return FRow[std::size_t(column)];
  }

  std::unique_ptr<TStmt> FSt;
  std::vector<TSqlColumn> FColumns;
  std::vector<Variant> FRow;
  bool FHasRow = false;
  bool FDone = false;
};

// Result sets read whole, for statements with output parameters.
class TOdbcMemoryResult final : public ISqlResultSet {
 public:
  struct TSet {
    std::vector<TSqlColumn> Columns;
    std::vector<std::vector<Variant>> Rows;
  };
  // Needs at least one set, because Set() indexes the list without a check; Execute creates this
  // object only for a non-empty list.
  explicit TOdbcMemoryResult(std::vector<TSet> sets) : FSets(std::move(sets)) {}

  int ColumnCount() const override { return int(Set().Columns.size()); }
  const TSqlColumn& Column(int index) const override {
    CheckColumn(index);
    return Set().Columns[std::size_t(index)];
  }
  bool Next() override {
    const std::int64_t n = std::int64_t(Set().Rows.size());
    // FRow stops one past the last row. With 2 rows it goes from -1 through 0 and 1 to 2, and
    // further calls keep returning false.
    if (FRow < n) ++FRow;
    return FRow < n;
  }
  Variant Value(int column) const override { return Cell(column); }
  bool IsNull(int column) const override { return Cell(column).IsNull(); }
  std::int64_t RowCount() const override { return std::int64_t(Set().Rows.size()); }
  bool NextResultSet() override {
    // On false the position does not change, so the last set remains the current one.
    if (FSet + 1 >= FSets.size()) return false;
    ++FSet;
    FRow = -1;
    return true;
  }

 private:
  const TSet& Set() const { return FSets[FSet]; }
  void CheckColumn(int index) const {
    if (index < 0 || index >= int(Set().Columns.size()))
      throw EDatabaseError(Format("Column index %d out of range (0..%d)", {index, int(Set().Columns.size()) - 1}));
  }
  const Variant& Cell(int column) const {
    CheckColumn(column);
    if (FRow < 0 || FRow >= std::int64_t(Set().Rows.size())) throw EDatabaseError("The result set has no current row");
    return Set().Rows[std::size_t(FRow)][std::size_t(column)];
  }

  std::vector<TSet> FSets;
  std::size_t FSet = 0;
  // -1 stands before the first row, so Next must be called before a value can be read.
  std::int64_t FRow = -1;
};

// The room an output parameter gets when it names none.
constexpr int DefaultOutputChars = 4000;

// Fills the buffers in b and registers their addresses with the statement. The driver reads them
// only during SQLExecDirectW and may write outputs until the last result is passed, so b must not
// be moved, and its strings not resized, after this call.
void BindParam(SQLHSTMT st, SQLUSMALLINT number, TBound& b) {
  TSqlParam& p = *b.Param;
  const Variant& v = p.Value;
  const bool out = p.Direction != TSqlParamDirection::Input;
  const SQLSMALLINT io = p.Direction == TSqlParamDirection::Input    ? SQL_PARAM_INPUT
                         : p.Direction == TSqlParamDirection::Output ? SQL_PARAM_OUTPUT
                                                                     : SQL_PARAM_INPUT_OUTPUT;
  // A pure output parameter is bound as NULL whatever value it holds, so an old value is not sent;
  // its buffer is still set up to receive the result.
  const bool null = v.IsNull() || v.IsEmpty() || p.Direction == TSqlParamDirection::Output;
  if (!null && (v.IsObject() || v.IsMethod()))
    throw EDatabaseError(Format("Parameter \"%s\": an object reference cannot be sent as a value", {p.Name}));

  // The type follows the hint when there is one, else the value.
  TSqlType kind = p.DataType;
  // Without a hint the value's own type decides. Unsigned 32-bit values go to Largeint because,
  // for example, 4294967295 does not fit a signed 32-bit integer.
  if (kind == TSqlType::Unknown) {
    switch (v.VType() & varTypeMask) {
      case varBoolean: kind = TSqlType::Boolean; break;
      case varSmallint:
      case varInteger:
      case varShortInt:
      case varByte:
      case varWord: kind = TSqlType::Integer; break;
      case varLongWord:
      case varInt64:
      case varQWord: kind = TSqlType::Largeint; break;
      case varSingle:
      case varDouble: kind = TSqlType::Float; break;
      case varCurrency: kind = TSqlType::BCD; break;
      case varDate: kind = TSqlType::DateTime; break;
      default: kind = v.IsArray() ? TSqlType::Blob : TSqlType::String; break;
    }
  }
  SQLSMALLINT sqlType = SQL_WVARCHAR;
  SQLULEN colSize = 0;
  SQLSMALLINT digits = 0;
  SQLPOINTER ptr = nullptr;
  SQLLEN bufLen = 0;
  switch (kind) {
    case TSqlType::Boolean:
      b.CType = SQL_C_BIT;
      sqlType = SQL_BIT;
      if (!null) b.Bit = v.AsBoolean() ? 1 : 0;
      ptr = &b.Bit;
      break;
    case TSqlType::Smallint:
    case TSqlType::Integer:
    case TSqlType::Word:
    case TSqlType::AutoInc:
    case TSqlType::Largeint:
      b.CType = SQL_C_SBIGINT;
      // Every integer kind uses the same 64-bit buffer; only the type announced to the server
      // differs.
      sqlType = kind == TSqlType::Largeint ? SQL_BIGINT : SQL_INTEGER;
      if (!null) b.Int = v.AsInt64();
      ptr = &b.Int;
      break;
    case TSqlType::Float:
      b.CType = SQL_C_DOUBLE;
      sqlType = SQL_DOUBLE;
      if (!null) b.Dbl = v.AsDouble();
      ptr = &b.Dbl;
      break;
    case TSqlType::Currency:
    case TSqlType::BCD:
    case TSqlType::FMTBcd: {
      b.CType = SQL_C_CHAR;
      sqlType = SQL_DECIMAL;
      colSize = 38;
      digits = 4;
      if (!null) {
        TSqlParam copy = p;
        // Strings and currency values go to the text conversion as they are, other values become
        // currency first. The work is done on a copy so that the caller's parameter keeps its
        // value.
        if ((v.VType() & varTypeMask) != varCurrency && !v.IsString()) copy.Value = Variant::CurrencyFromDouble(v.AsDouble());
        SqlParamToText(copy, b.Bytes);
      }
      // Leaves room for the terminator that SQL_NTS relies on, and at least 64 characters when a
      // result comes back. The input "12.5" takes 5 bytes; as an input and output parameter it
      // gets 65.
      b.Bytes.resize(std::max<std::size_t>(b.Bytes.size(), out ? 64 : 0) + 1);
      ptr = b.Bytes.data();
      bufLen = SQLLEN(b.Bytes.size());
      break;
    }
    case TSqlType::Date:
    case TSqlType::Time:
    case TSqlType::DateTime: {
      // For NULL the date 0 is decoded only to have valid fields; the indicator keeps them from
      // being used.
      double dt = null ? 0 : v.AsDateTime();
      int y = 1899, mo = 12, d = 30, h = 0, mi = 0, s = 0, ms = 0;
      try {
        DecodeDate(dt, y, mo, d);
        DecodeTime(dt, h, mi, s, ms);
      } catch (const Exception& e) {
        // Turns a decoding failure into a database error that names the parameter.
        throw EDatabaseError(Format("Parameter \"%s\": the date is out of range (%s)", {p.Name, e.Message()}));
      }
      if (kind == TSqlType::Date) {
        b.CType = SQL_C_TYPE_DATE;
        sqlType = SQL_TYPE_DATE;
        colSize = 10;
        b.Date = {SQLSMALLINT(y), SQLUSMALLINT(mo), SQLUSMALLINT(d)};
        ptr = &b.Date;
      } else {
        // Time is sent as a timestamp too, carrying the day that belongs to its date part: 0.5
        // goes out as 1899-12-30 12:00:00.
        b.CType = SQL_C_TYPE_TIMESTAMP;
        sqlType = SQL_TYPE_TIMESTAMP;
        // 23 is the length of "yyyy-mm-dd hh:mm:ss.fff", and 3 the digits after its point. The
        // fraction below is in nanoseconds, so 250 ms becomes 250000000.
        colSize = 23;
        digits = 3;
        b.Ts = {SQLSMALLINT(y), SQLUSMALLINT(mo), SQLUSMALLINT(d), SQLUSMALLINT(h), SQLUSMALLINT(mi),
                SQLUSMALLINT(s), SQLUINTEGER(ms) * 1000000u};
        ptr = &b.Ts;
      }
      break;
    }
    case TSqlType::Bytes:
    case TSqlType::VarBytes:
    case TSqlType::Blob:
    case TSqlType::Graphic:
      b.CType = SQL_C_BINARY;
      if (!null) b.Bytes = VariantBytes(v, p.Name);
      // Announces at least 1 byte even for an empty or NULL value, since a size of 0 can be
      // refused as invalid.
      colSize = std::max<SQLULEN>(1, b.Bytes.size());
      // Taken before the buffer grows for output; afterwards the size would include the padding
      // and the server would receive it as data.
      if (!null) b.Ind = SQLLEN(b.Bytes.size());
      if (out) b.Bytes.resize(std::max<std::size_t>(b.Bytes.size(), p.Size > 0 ? std::size_t(p.Size) : 8000));
      sqlType = colSize > 8000 ? SQL_LONGVARBINARY : SQL_VARBINARY;
      // With no bytes to send, the address of Bit serves as a valid pointer; the indicator of 0 or
      // NULL says there is nothing to read there.
      ptr = b.Bytes.empty() ? static_cast<SQLPOINTER>(&b.Bit) : b.Bytes.data();
      bufLen = SQLLEN(b.Bytes.size());
      break;
    default: {
      b.CType = SQL_C_WCHAR;
      if (!null) b.WText = W(v.AsString());
      colSize = std::max<SQLULEN>(1, b.WText.size());
      // The indicator counts bytes while colSize counts 16-bit units: "abc" gives 6 and 3. Like
      // the binary length, it is fixed before the buffer is enlarged.
      const SQLLEN dataBytes = SQLLEN(b.WText.size() * sizeof(char16_t));
      if (out) b.WText.resize(std::max<std::size_t>(b.WText.size(), p.Size > 0 ? std::size_t(p.Size) : DefaultOutputChars));
      b.WText.push_back(u'\0');
      // Chosen from the input text alone, before colSize is raised to the output room. An input
      // and output "abc" without a Size is sent as SQL_WVARCHAR with colSize 4000 and a buffer of
      // 8002 bytes, terminator included.
      sqlType = colSize > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
      if (out) colSize = std::max<SQLULEN>(colSize, b.WText.size() - 1);
      ptr = b.WText.data();
      bufLen = SQLLEN(b.WText.size() * sizeof(char16_t));
      if (!null) b.Ind = dataBytes;
      break;
    }
  }
  // NULL overrides any length set above. Decimal text is marked as zero-terminated, wide text and
  // binary keep the lengths already stored, and for the fixed-size types the 0 merely says "not
  // NULL".
  if (null)
    b.Ind = SQL_NULL_DATA;
  else if (b.CType == SQL_C_CHAR)
    b.Ind = SQL_NTS;
  else if (b.CType != SQL_C_WCHAR && b.CType != SQL_C_BINARY)
    b.Ind = 0;
  SQLRETURN r = SQLBindParameter(st, number, io, b.CType, sqlType, colSize, digits, ptr, bufLen, &b.Ind);
  if (!Ok(r)) throw MakeOdbcError(SQL_HANDLE_STMT, st, "SQLBindParameter");
}

// Reads back what the driver wrote, so it may run only after all results of the statement are
// passed; until then the buffers may still hold the input.
Variant ReadOutput(const TBound& b) {
  if (b.Ind == SQL_NULL_DATA) return Null();
  switch (b.CType) {
    case SQL_C_BIT: return Variant(b.Bit != 0);
    case SQL_C_SBIGINT:
      if (b.Param->DataType == TSqlType::Largeint) return Variant(std::int64_t(b.Int));
      return Variant(std::int32_t(b.Int));
    case SQL_C_DOUBLE: return Variant(b.Dbl);
    case SQL_C_CHAR: return DecimalTextToVariant(Trim(std::string_view(b.Bytes.c_str())));
    case SQL_C_TYPE_DATE: return Variant::FromDateTime(EncodeDate(b.Date.year, b.Date.month, b.Date.day));
    case SQL_C_TYPE_TIMESTAMP:
      return Variant::FromDateTime(ComposeDateTime(EncodeDate(b.Ts.year, b.Ts.month, b.Ts.day),
                                                   EncodeTime(b.Ts.hour, b.Ts.minute, b.Ts.second,
                                                              int(b.Ts.fraction / 1000000))));
    case SQL_C_BINARY:
      // The driver reports the full length even when the value did not fit, so the length is
      // limited to the buffer.
      return Variant(std::string_view(b.Bytes.data(), std::min<std::size_t>(b.Bytes.size(), std::size_t(b.Ind))));
    default: {
      std::size_t n = b.Ind >= 0 ? std::size_t(b.Ind) / sizeof(char16_t) : 0;
      // Leaves out the unit reserved for the terminator, again because the reported length may
      // exceed the room.
      n = std::min(n, b.WText.size() - 1);
      return Variant(Utf16ToUtf8(std::u16string_view(b.WText.data(), n)));
    }
  }
}

}  // namespace

TOdbcConnection::~TOdbcConnection() { Disconnect(); }

// A ConnectionString property replaces everything else. Otherwise the parts are joined with ";"
// and empty ones are left out: protocol "mssql", host "db1", port 1433 and database "my;db" give
// "DRIVER=FreeTDS;SERVER=db1;PORT=1433;DATABASE={my;db};TDS_Version=7.4;ClientCharset=UTF-8".
std::string TOdbcConnection::BuildConnectionString(const TSqlConnectParams& params) {
  std::string explicitText = params.Property("ConnectionString");
  if (!explicitText.empty()) return explicitText;
  const bool mssql = ProtocolIsMsSql(params.Protocol);
  std::string driver = params.LibraryLocation;
  if (driver.empty()) {
    if (!mssql) throw EDatabaseError("The ODBC connection names no driver (LibraryLocation)");
    driver = "FreeTDS";
  }
  std::string s;
  auto add = [&](const char* key, const std::string& value) {
    if (value.empty()) return;
    if (!s.empty()) s += ';';
    s += key;
    s += '=';
    s += BraceValue(value);
  };
  add("DRIVER", driver);
  add("SERVER", params.HostName);
  if (params.Port > 0) add("PORT", std::to_string(params.Port));
  add("DATABASE", params.Database);
  add("UID", params.User);
  add("PWD", params.Password);
  if (mssql) {
    add("TDS_Version", params.Property("TDS_Version", "7.4"));
    add("ClientCharset", params.Property("ClientCharset", "UTF-8"));
  }
  for (auto& [k, v] : params.Properties) {
    // Options of the other drivers' property bags that mean nothing to an ODBC driver.
    if (SameText(k, "controls_cp") || SameText(k, "AutoEncodeStrings") || SameText(k, "codepage") ||
        SameText(k, "TDS_Version") || SameText(k, "ClientCharset"))
      continue;
    // Only values are quoted by BraceValue. A key goes into the text as it is, so one with a
    // separator or brace could start another entry and is refused, as is an empty key.
    bool plainKey = !k.empty();
    for (char c : k)
      if (c == ';' || c == '=' || c == '{' || c == '}') plainKey = false;
    if (!plainKey) throw EDatabaseError(Format("Invalid ODBC property name \"%s\"", {k}));
    add(k.c_str(), v);
  }
  return s;
}

// Closes an earlier session first. Each handle is stored in its member as soon as it exists, so
// that Disconnect can release it when a later step fails.
void TOdbcConnection::Connect(const TSqlConnectParams& params) {
  Disconnect();
  ClearError();
  const std::string text = BuildConnectionString(params);
  SQLHENV env = SQL_NULL_HENV;
  if (!Ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
    RaiseError(ESqlError("Cannot allocate the ODBC environment"));
  FEnv = env;
  // Must come before the connection handle is allocated, because the driver manager requires a
  // declared ODBC version by then.
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLHDBC dbc = SQL_NULL_HDBC;
  if (!Ok(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
    ESqlError e = MakeOdbcError(SQL_HANDLE_ENV, env, "SQLAllocHandle");
    Disconnect();
    RaiseError(std::move(e));
  }
  FDbc = dbc;
  // Statements copy this token as a weak pointer; each connection gets a new one, so result sets
  // of an earlier session stay expired.
  FAlive = std::make_shared<int>(0);
  std::u16string wtext = W(text);
  SQLWCHAR outText[1024];
  SQLSMALLINT outLen = 0;
  SQLRETURN r = SQLDriverConnectW(dbc, nullptr, WPtr(wtext), SQLSMALLINT(wtext.size()), outText,
                                  SQLSMALLINT(std::size(outText)), &outLen, SQL_DRIVER_NOPROMPT);
  if (!Ok(r)) {
    // The diagnostics live on the connection handle and must be read before it is freed.
    ESqlError e = MakeOdbcError(SQL_HANDLE_DBC, dbc, "SQLDriverConnect");
    // Freed here and cleared, so that Disconnect does not call SQLDisconnect on a handle that
    // never got connected and releases just the environment.
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    FDbc = nullptr;
    Disconnect();
    RaiseError(ESqlError("Cannot connect through ODBC: " + e.Message(), e.SqlState(), e.ServerMessage(), {}, {},
                         e.NativeCode()));
  }
  SQLWCHAR dbms[256];
  SQLSMALLINT dbmsLen = 0;
  // If the name cannot be read, FDbmsName stays empty and the connection is treated as neither SQL
  // Server nor PostgreSQL.
  if (Ok(SQLGetInfoW(dbc, SQL_DBMS_NAME, dbms, sizeof dbms, &dbmsLen)))
    FDbmsName = U(dbms, std::min<std::size_t>(std::size_t(std::max<SQLSMALLINT>(dbmsLen, 0)) / sizeof(SQLWCHAR),
                                              std::size(dbms) - 1));
  TSqlIsolation iso = params.Isolation;
  // With an "mssql" protocol, leaving the level at Default means dirty reads are allowed. The
  // "sybase" and "freetds" protocols do not match this test and keep the server's default.
  if (iso == TSqlIsolation::Default && ContainsText(params.Protocol, "mssql")) iso = TSqlIsolation::ReadUncommitted;
  if (iso != TSqlIsolation::Default) {
    // Indexed by the numeric value of TSqlIsolation, so the entries must keep the order of that
    // enum.
    static const SQLULEN levels[] = {0, SQL_TXN_READ_UNCOMMITTED, SQL_TXN_READ_COMMITTED, SQL_TXN_REPEATABLE_READ,
                                     SQL_TXN_SERIALIZABLE};
    if (!Ok(SQLSetConnectAttr(dbc, SQL_ATTR_TXN_ISOLATION, reinterpret_cast<SQLPOINTER>(levels[int(iso)]), 0))) {
      ESqlError e = MakeOdbcError(SQL_HANDLE_DBC, dbc, "Setting the isolation level");
      Disconnect();
      RaiseError(std::move(e));
    }
  }
}

// Can be called at any time and more than once, since each handle is cleared after it is released.
void TOdbcConnection::Disconnect() noexcept {
  // Goes first: SQLDisconnect frees the statements of the connection, and an expired token keeps
  // their TStmt objects from using or freeing those handles again.
  FAlive.reset();
  if (FDbc) {
    // ODBC refuses to disconnect while a transaction is open, so it is rolled back before.
    if (FInTransaction) SQLEndTran(SQL_HANDLE_DBC, FDbc, SQL_ROLLBACK);
    SQLDisconnect(FDbc);
    SQLFreeHandle(SQL_HANDLE_DBC, FDbc);
    FDbc = nullptr;
  }
  if (FEnv) {
    SQLFreeHandle(SQL_HANDLE_ENV, FEnv);
    FEnv = nullptr;
  }
  FInTransaction = false;
  FTransactionFailed = false;
  FDbmsName.clear();
}

bool TOdbcConnection::Connected() const noexcept {
  if (!FDbc) return false;
  SQLUINTEGER dead = SQL_CD_FALSE;
  // A driver that does not support this attribute makes the call fail; the connection then counts
  // as connected for as long as the handle exists.
  if (Ok(SQLGetConnectAttr(FDbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr))) return dead != SQL_CD_TRUE;
  return true;
}

// Both tests use the name reported at connect time, so they are false before Connect and after
// Disconnect.
bool TOdbcConnection::IsMsSql() const { return ContainsText(FDbmsName, "SQL Server"); }
bool TOdbcConnection::IsPostgreSQL() const { return ContainsText(FDbmsName, "PostgreSQL"); }

std::optional<std::string> TOdbcConnection::CommitTicket() {
  // A ticket is given only inside a PostgreSQL transaction in which no statement has failed;
  // otherwise the caller gets nullopt.
  if (!IsPostgreSQL() || !FInTransaction || FTransactionFailed) return std::nullopt;
  return PgCommitTicket();
}

TCommitOutcome TOdbcConnection::CommitOutcome(const std::string& ticket) {
  return IsPostgreSQL() ? PgCommitOutcome(ticket) : TCommitOutcome::Unknown;
}

// Binds, runs and collects one text. Without output parameters the first result set is streamed
// and the statement moves into it; with them every result is read into memory, because the output
// values come last. A server error inside a transaction sets FTransactionFailed, which
// EndTransaction looks at.
TSqlExecResult TOdbcConnection::Execute(std::string_view sql, TSqlParams& params) {
  CheckConnected();
  ClearError();
  FNotices.clear();
  TSqlParsed parsed = ParseSqlParams(sql, TSqlMarkerStyle::Question);
  auto st = std::make_unique<TStmt>();
  st->Alive = FAlive;
  // Sized once, before any binding: growing the vector later would move the buffers whose
  // addresses the driver holds.
  st->Bound.resize(parsed.Names.size());
  bool outputs = false;
  for (std::size_t i = 0; i < parsed.Names.size(); ++i) {
    TSqlParam* p = FindSqlParam(params, parsed.Names[i]);
    if (!p) throw EDatabaseError(Format("Parameter \"%s\" not found", {parsed.Names[i]}));
    st->Bound[i].Param = p;
    if (p->Direction != TSqlParamDirection::Input) outputs = true;
  }
  SQLHSTMT h = SQL_NULL_HSTMT;
  if (!Ok(SQLAllocHandle(SQL_HANDLE_STMT, FDbc, &h))) RaiseError(MakeOdbcError(SQL_HANDLE_DBC, FDbc, "SQLAllocHandle"));
  // From here on st owns the handle, so an exception on the way releases it.
  st->H = h;

  TSqlExecResult result;
  try {
    for (std::size_t i = 0; i < st->Bound.size(); ++i) BindParam(h, SQLUSMALLINT(i + 1), st->Bound[i]);
    std::u16string wsql = W(parsed.Text);
    SQLRETURN r = SQLExecDirectW(h, WPtr(wsql), SQLINTEGER(wsql.size()));
    // Success with info carries messages such as PRINT output or warnings, which are kept as
    // notices without their driver prefixes.
    if (r == SQL_SUCCESS_WITH_INFO)
      for (auto& d : ReadDiag(SQL_HANDLE_STMT, h)) FNotices.push_back(StripVendorPrefix(d.Text));
    // ODBC 3 returns SQL_NO_DATA for an update or delete that matches no row, so it is not an
    // error, and no result set is looked for.
    if (!Ok(r) && r != SQL_NO_DATA) {
      if (FInTransaction) FTransactionFailed = true;
      RaiseError(MakeOdbcError(SQL_HANDLE_STMT, h, "SQLExecDirect"));
    }
    std::int64_t affected = -1;
    bool rows = r != SQL_NO_DATA && SeekRowResult(h, false, affected);
    result.RowsAffected = affected;
    if (!outputs) {
      // Moving the unique_ptr leaves the TStmt where it is, so the bound addresses stay valid
      // while the rows are streamed.
      if (rows) result.ResultSet = std::make_unique<TOdbcStreamResult>(std::move(st));
      return result;
    }
    // Output values arrive after the last result: read every result set first.
    std::vector<TOdbcMemoryResult::TSet> sets;
    while (rows) {
      TOdbcMemoryResult::TSet set;
      set.Columns = DescribeAll(h);
      for (;;) {
        SQLRETURN f = SQLFetch(h);
        if (f == SQL_NO_DATA) break;
        if (!Ok(f)) throw MakeOdbcError(SQL_HANDLE_STMT, h, "SQLFetch");
        std::vector<Variant> row;
        for (std::size_t i = 0; i < set.Columns.size(); ++i)
          row.push_back(ReadOdbcValue(h, SQLUSMALLINT(i + 1), set.Columns[i]));
        set.Rows.push_back(std::move(row));
      }
      sets.push_back(std::move(set));
      // Moves on from the set just read. When this returns false the driver has passed every
      // result, and the output buffers below are filled.
      rows = SeekRowResult(h, true, affected);
    }
    result.RowsAffected = affected;
    for (auto& b : st->Bound)
      if (b.Param->Direction != TSqlParamDirection::Input) b.Param->Value = ReadOutput(b);
    if (!sets.empty()) result.ResultSet = std::make_unique<TOdbcMemoryResult>(std::move(sets));
    return result;
  } catch (const ESqlError& e) {
    // Reached only for errors of type ESqlError; a parameter refused by BindParam before anything
    // is sent passes by and does not mark the transaction as failed.
    if (FInTransaction) FTransactionFailed = true;
    // Errors raised by RaiseError are already recorded and are just passed on. Those thrown
    // directly by the binding, fetching and describing helpers are not, so they are recorded here.
    if (LastErrorText().empty()) RaiseError(e);
    throw;
  }
}

void TOdbcConnection::StartTransaction() {
  CheckConnected();
  if (FInTransaction) throw EDatabaseError("A transaction is already active");
  // ODBC has no call to begin a transaction: with autocommit off, the next statement opens one,
  // and it lasts until SQLEndTran.
  if (!Ok(SQLSetConnectAttr(FDbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)))
    RaiseError(MakeOdbcError(SQL_HANDLE_DBC, FDbc, "Starting a transaction"));
  FInTransaction = true;
  FTransactionFailed = false;
}

// Shared end of Commit and Rollback. Whatever SQLEndTran answers, autocommit is switched back on
// and both flags are cleared before an error is raised, so the object does not stay stuck in a
// transaction.
void TOdbcConnection::EndTransaction(bool commit) {
  CheckConnected();
  if (!FInTransaction) throw EDatabaseError("No transaction is active");
  ClearError();
  // A PostgreSQL server turns the COMMIT of a failed transaction into a rollback that ODBC reports
  // as success. After a failed statement, ask the server whether the transaction still lives
  // (a driver may have undone just the statement), and say so instead of reporting success.
  bool refused = false;
  if (commit && FTransactionFailed && !IsMsSql()) {
    try {
      // The returned result is dropped at once, which frees its statement before the transaction
      // is ended.
      Execute("SELECT 1");
    } catch (const ESqlError& e) {
      // 25P02 is PostgreSQL's state for a transaction that accepts no more statements. Other
      // errors of the probe leave refused false, and the commit is tried as asked.
      refused = e.SqlState() == "25P02";
    }
    // Removes the error the probe itself recorded, which the caller never caused.
    ClearError();
  }
  SQLRETURN r = SQLEndTran(SQL_HANDLE_DBC, FDbc, commit && !refused ? SQL_COMMIT : SQL_ROLLBACK);
  std::unique_ptr<ESqlError> failure;
  // Read right away, because the SQLSetConnectAttr call below would replace the diagnostics on the
  // same handle.
  if (!Ok(r)) failure = std::make_unique<ESqlError>(MakeOdbcError(SQL_HANDLE_DBC, FDbc, commit ? "Commit" : "Rollback"));
  SQLSetConnectAttr(FDbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
  FInTransaction = false;
  FTransactionFailed = false;
  if (failure) RaiseError(*failure);
  if (refused)
    RaiseError(ESqlError("The transaction was rolled back because a statement in it failed; nothing was committed",
                         "25P02"));
}

void TOdbcConnection::Commit() { EndTransaction(true); }
void TOdbcConnection::Rollback() { EndTransaction(false); }

// SQL Server has its own statement for savepoints; other servers use the base class. The name is
// put into the text unquoted, so it has to pass CheckSavepointName first.
void TOdbcConnection::Savepoint(std::string_view name) {
  if (!IsMsSql()) return TSqlConnection::Savepoint(name);
  CheckSavepointName(name);
  if (!InTransaction()) throw EDatabaseError("A savepoint needs an explicit transaction");
  Execute("SAVE TRANSACTION " + std::string(name));
}

void TOdbcConnection::RollbackToSavepoint(std::string_view name) {
  if (!IsMsSql()) {
    TSqlConnection::RollbackToSavepoint(name);
  } else {
    CheckSavepointName(name);
    if (!InTransaction()) throw EDatabaseError("A savepoint needs an explicit transaction");
    Execute("ROLLBACK TRANSACTION " + std::string(name));
  }
  // Reached only if the rollback worked. It undid the failed statement, so a later commit needs no
  // probe and CommitTicket can give tickets again.
  FTransactionFailed = false;
}

// SQL Server has no statement to release a savepoint, so only the name and the open transaction
// are checked; the savepoint lasts until the transaction ends.
void TOdbcConnection::ReleaseSavepoint(std::string_view name) {
  if (!IsMsSql()) return TSqlConnection::ReleaseSavepoint(name);
  CheckSavepointName(name);
  if (!InTransaction()) throw EDatabaseError("A savepoint needs an explicit transaction");
}

}  // namespace qor

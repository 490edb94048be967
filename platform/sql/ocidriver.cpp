/*
 * Runs SQL on an Oracle server through the OCI client library, which is loaded at run time.
 * Connect resolves the entry points, creates the handles and logs on; the connection and its open
 * result sets share that session, so the logoff waits for the last of them. Execute binds the
 * parameters to numbered markers and runs the statement, then either hands it to a result set that
 * fetches row by row, or reads back the row count and output values. OCI keeps raw pointers to the
 * bind and fetch buffers, so these must not move while a statement uses them.
 */
#include "platform/sql/ocidriver.h"

#include <dlfcn.h>

#include <cctype>
#include <cstring>

#include "platform/rtl/datetime.h"
#include "platform/rtl/format.h"
#include "platform/rtl/ustrings.h"
#include "platform/sql/sqlparse.h"
#include "platform/sql/sqlvalues.h"

namespace qor {

namespace {

// The few OCI types and constants this driver uses, as the OCI documentation defines them.
using sword = std::int32_t;
using ub4 = std::uint32_t;
using sb4 = std::int32_t;
using ub2 = std::uint16_t;
using sb2 = std::int16_t;
using ub1 = std::uint8_t;
using sb1 = std::int8_t;
using oraub8 = std::uint64_t;

constexpr ub4 OCI_DEFAULT = 0, OCI_THREADED = 1;
constexpr ub4 OCI_HTYPE_ENV = 1, OCI_HTYPE_ERROR = 2, OCI_HTYPE_SVCCTX = 3, OCI_HTYPE_STMT = 4;
constexpr ub4 OCI_DTYPE_LOB = 50, OCI_DTYPE_PARAM = 53;
constexpr sword OCI_SUCCESS = 0, OCI_SUCCESS_WITH_INFO = 1, OCI_NO_DATA = 100;
constexpr ub4 OCI_NTV_SYNTAX = 1;
constexpr ub2 OCI_FETCH_NEXT = 2;
constexpr ub4 OCI_COMMIT_ON_SUCCESS = 0x20;
constexpr ub4 OCI_ATTR_DATA_SIZE = 1, OCI_ATTR_DATA_TYPE = 2, OCI_ATTR_NAME = 4, OCI_ATTR_PRECISION = 5,
              OCI_ATTR_SCALE = 6, OCI_ATTR_IS_NULL = 7, OCI_ATTR_ROW_COUNT = 9, OCI_ATTR_PARAM_COUNT = 18,
              OCI_ATTR_STMT_TYPE = 24;
constexpr ub2 OCI_STMT_SELECT = 1;
constexpr ub2 AL32UTF8 = 873;
constexpr ub1 SQLCS_IMPLICIT = 1;
constexpr ub1 OCI_ONE_PIECE = 0;
constexpr ub2 SQLT_CHR = 1, SQLT_NUM = 2, SQLT_INT = 3, SQLT_STR = 5, SQLT_LNG = 8, SQLT_DAT = 12,
              SQLT_BDOUBLE = 22, SQLT_BIN = 23, SQLT_LBI = 24, SQLT_AFC = 96, SQLT_IBFLOAT = 100,
              SQLT_IBDOUBLE = 101, SQLT_CLOB = 112, SQLT_BLOB = 113, SQLT_ODT = 156, SQLT_TIMESTAMP = 187,
              SQLT_TIMESTAMP_TZ = 188, SQLT_TIMESTAMP_LTZ = 232;

// OCI reads and writes this struct by address, so the order and widths of the fields must stay as
// they are: 7 bytes of fields, padded to 8.
struct OciDate {  // OCIDate: year, month, day, then hour, minute, second
  sb2 Year;
  ub1 Month, Day;
  ub1 Hour, Minute, Second;
};

}  // namespace

// Holds the loaded library and the functions found in it. The pointers are valid only until
// dlclose, so whoever calls through them must keep this object alive; sessions do so with a
// shared_ptr.
struct TOciApi {
  void* Lib = nullptr;
  std::string Path;
  // These signatures are written by hand and Resolve casts to them unchecked. A wrong parameter
  // type here would not fail to compile; it would corrupt the call at run time.
  sword (*EnvNlsCreate)(void**, ub4, void*, void*, void*, void*, size_t, void**, ub2, ub2) = nullptr;
  sword (*HandleAlloc)(const void*, void**, ub4, size_t, void**) = nullptr;
  sword (*HandleFree)(void*, ub4) = nullptr;
  sword (*DescriptorAlloc)(const void*, void**, ub4, size_t, void**) = nullptr;
  sword (*DescriptorFree)(void*, ub4) = nullptr;
  sword (*Logon2)(void*, void*, void**, const unsigned char*, ub4, const unsigned char*, ub4, const unsigned char*,
                  ub4, ub4) = nullptr;
  sword (*Logoff)(void*, void*) = nullptr;
  sword (*StmtPrepare2)(void*, void**, void*, const unsigned char*, ub4, const unsigned char*, ub4, ub4, ub4) = nullptr;
  sword (*StmtRelease)(void*, void*, const unsigned char*, ub4, ub4) = nullptr;
  sword (*BindByName)(void*, void**, void*, const unsigned char*, sb4, void*, sb4, ub2, void*, ub2*, ub2*, ub4, ub4*,
                      ub4) = nullptr;
  sword (*DefineByPos)(void*, void**, void*, ub4, void*, sb4, ub2, void*, ub2*, ub2*, ub4) = nullptr;
  sword (*StmtExecute)(void*, void*, void*, ub4, ub4, const void*, void*, ub4) = nullptr;
  sword (*StmtFetch2)(void*, void*, ub4, ub2, sb4, ub4) = nullptr;
  sword (*AttrGet)(const void*, ub4, void*, ub4*, ub4, void*) = nullptr;
  sword (*ParamGet)(const void*, ub4, void*, void**, ub4) = nullptr;
  sword (*TransCommit)(void*, void*, ub4) = nullptr;
  sword (*TransRollback)(void*, void*, ub4) = nullptr;
  sword (*ErrorGet)(void*, ub4, unsigned char*, sb4*, unsigned char*, ub4, ub4) = nullptr;
  sword (*LobGetLength2)(void*, void*, void*, oraub8*) = nullptr;
  sword (*LobRead2)(void*, void*, void*, oraub8*, oraub8*, oraub8, void*, oraub8, ub1, void*, void*, ub2,
                    ub1) = nullptr;

  ~TOciApi() {
    if (Lib) dlclose(Lib);
  }
};

// One logged-on session: environment, error and service handles.
struct TOciSession {
  std::shared_ptr<TOciApi> Api;
  void* Env = nullptr;
  void* Err = nullptr;
  void* Svc = nullptr;
  // An error said the session is gone: the connection reports itself closed from then on.
  mutable bool Lost = false;

  // Frees in reverse order of creation: the logoff still needs the error handle, and that handle
  // belongs to the environment. Null handles are skipped, so a session left half built by a failed
  // Connect is cleaned up as well. Api is released after this body, so the library is still loaded
  // for these calls.
  ~TOciSession() {
    if (Svc) Api->Logoff(Svc, Err);
    if (Err) Api->HandleFree(Err, OCI_HTYPE_ERROR);
    if (Env) Api->HandleFree(Env, OCI_HTYPE_ENV);
  }

  // Turns the first record of the error handle into an exception. Call it straight after the
  // failing call, because a later OCI call may replace the record. The name in what is used only
  // when no record can be read. As a side effect a lost-session code sets Lost, which is mutable
  // for that reason.
  ESqlError Error(std::string_view what) const {
    unsigned char buf[3072] = {};
    sb4 code = 0;
    if (Err && Api->ErrorGet(Err, 1, nullptr, &code, buf, sizeof buf, OCI_HTYPE_ERROR) == OCI_SUCCESS) {
      std::string msg(reinterpret_cast<const char*>(buf));
      while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
      if (TOciConnection::IsLostSessionCode(code)) Lost = true;
      return ESqlError(msg, {}, msg, {}, {}, code);
    }
    return ESqlError(std::string(what) + " failed");
  }
  // Success with a warning counts as success. OCI_NO_DATA would throw here, so callers that expect
  // it, such as Next and Execute, test for it first.
  void Check(sword r, std::string_view what) const {
    if (r != OCI_SUCCESS && r != OCI_SUCCESS_WITH_INFO) throw Error(what);
  }
};

namespace {

// F is deduced from the TOciApi member, so the cast always yields the type declared there. A
// missing entry point fails at connect time instead of at the first call that needs it.
template <class F>
void Resolve(TOciApi& api, F& fn, const char* name) {
  void* p = dlsym(api.Lib, name);
  if (!p)
    throw EDatabaseError(Format("The Oracle client library \"%s\" has no entry point %s", {api.Path, name}));
  fn = reinterpret_cast<F>(p);
}

// A column's fetch buffers.
struct TOciDefine {
  TSqlColumn Col;
  // The type the client library is asked to convert to, which also decides whether the value lands
  // in Buf, Dbl, Date or Lob. The default asks for text ending in a zero byte.
  ub2 Dty = SQLT_STR;
  std::string Buf;
  double Dbl = 0;
  OciDate Date{};
  void* Lob = nullptr;
  // Written by each fetch; -1 means null, and the value buffer is then not to be read.
  sb2 Ind = 0;
  // The fetched length in bytes, needed for binary values because they have no terminator.
  ub2 Len = 0;
  ub2 Code = 0;
};

// Owns the statement handle and shares the session, so rows can still be read after the connection
// has dropped its own reference. Describe must run once before the first Next. The destructor body
// frees locators and statement while FS still holds the session they belong to.
class TOciResultSet final : public ISqlResultSet {
 public:
  TOciResultSet(std::shared_ptr<TOciSession> s, void* stmt) : FS(std::move(s)), FStmt(stmt) {}
  ~TOciResultSet() override {
    for (auto& d : FDefs)
      if (d.Lob) FS->Api->DescriptorFree(d.Lob, OCI_DTYPE_LOB);
    FS->Api->StmtRelease(FStmt, FS->Err, nullptr, 0, OCI_DEFAULT);
  }

  // Reads the description of each column, picks a fetch type and buffer for it and registers that
  // buffer with OCI. If it throws halfway, the destructor frees the locators allocated so far.
  void Describe() {
    const TOciApi& api = *FS->Api;
    ub4 count = 0;
    FS->Check(api.AttrGet(FStmt, OCI_HTYPE_STMT, &count, nullptr, OCI_ATTR_PARAM_COUNT, FS->Err), "Describe");
    FDefs.resize(count);  // sized once: the defines point into these elements
    for (ub4 i = 0; i < count; ++i) {
      TOciDefine& d = FDefs[i];
      void* parm = nullptr;
      FS->Check(api.ParamGet(FStmt, OCI_HTYPE_STMT, FS->Err, &parm, i + 1), "Describe");
      ub2 type = 0, size = 0;
      sb2 precision = 0;
      sb1 scale = 0;
      ub1 nullable = 1;
      unsigned char* name = nullptr;
      ub4 nameLen = 0;
      api.AttrGet(parm, OCI_DTYPE_PARAM, &type, nullptr, OCI_ATTR_DATA_TYPE, FS->Err);
      api.AttrGet(parm, OCI_DTYPE_PARAM, &name, &nameLen, OCI_ATTR_NAME, FS->Err);
      api.AttrGet(parm, OCI_DTYPE_PARAM, &size, nullptr, OCI_ATTR_DATA_SIZE, FS->Err);
      api.AttrGet(parm, OCI_DTYPE_PARAM, &precision, nullptr, OCI_ATTR_PRECISION, FS->Err);
      api.AttrGet(parm, OCI_DTYPE_PARAM, &scale, nullptr, OCI_ATTR_SCALE, FS->Err);
      api.AttrGet(parm, OCI_DTYPE_PARAM, &nullable, nullptr, OCI_ATTR_IS_NULL, FS->Err);
      api.DescriptorFree(parm, OCI_DTYPE_PARAM);
      TSqlColumn& c = d.Col;
      c.Name.assign(reinterpret_cast<const char*>(name ? name : reinterpret_cast<const unsigned char*>("")), nameLen);
      c.ServerTypeCode = type;
      c.Nullable = nullable != 0;
      void* target = nullptr;
      sb4 targetSize = 0;
      switch (type) {
        case SQLT_CHR:
        case SQLT_AFC:
          c.ServerType = type == SQLT_CHR ? "VARCHAR2" : "CHAR";
          c.DataType = type == SQLT_CHR ? TSqlType::String : TSqlType::FixedChar;
          c.Size = size;
          // A character takes up to 4 bytes in UTF-8, and the text form adds a zero byte: a size
          // of 10 gives a buffer of 41 bytes.
          d.Buf.resize(std::size_t(size) * 4 + 1);
          break;
        case SQLT_NUM:
          c.ServerType = "NUMBER";
          c.Precision = precision;
          c.Scale = scale;
          // Picks the smallest type that holds every value: 9 digits fit 32 bits and 18 digits fit
          // 64. NUMBER(12,2) has 10 digits before the point and becomes BCD; NUMBER(20,2) has 18
          // and becomes FMTBcd. A NUMBER declared without precision reports 0, fails all three
          // tests and becomes FMTBcd too.
          if (precision > 0 && scale == 0 && precision <= 9)
            c.DataType = TSqlType::Integer;
          else if (precision > 0 && scale == 0 && precision <= 18)
            c.DataType = TSqlType::Largeint;
          else if (precision > 0 && scale >= 0 && scale <= 4 && precision - scale <= 14)
            c.DataType = TSqlType::BCD;
          else
            c.DataType = TSqlType::FMTBcd;
          // Numbers are fetched as text (Dty keeps its default), so no decimal digits are lost in
          // a binary floating-point value.
          d.Buf.resize(64);
          break;
        case SQLT_IBFLOAT:
        case SQLT_IBDOUBLE:
          c.ServerType = type == SQLT_IBFLOAT ? "BINARY_FLOAT" : "BINARY_DOUBLE";
          c.DataType = TSqlType::Float;
          // BINARY_FLOAT is widened to a double, so one buffer field serves both types.
          d.Dty = SQLT_BDOUBLE;
          target = &d.Dbl;
          targetSize = sizeof d.Dbl;
          break;
        case SQLT_DAT:
        case SQLT_TIMESTAMP:
        case SQLT_TIMESTAMP_TZ:
        case SQLT_TIMESTAMP_LTZ:
          c.ServerType = type == SQLT_DAT ? "DATE" : "TIMESTAMP";
          c.DataType = TSqlType::DateTime;
          // All date types arrive as an OciDate, which ends at whole seconds: fractions of a
          // second and a time zone have no field in it.
          d.Dty = SQLT_ODT;
          target = &d.Date;
          targetSize = sizeof d.Date;
          break;
        case SQLT_BIN:
          c.ServerType = "RAW";
          c.DataType = TSqlType::VarBytes;
          c.Size = size;
          d.Dty = SQLT_BIN;
          // At least one byte, so that OCI gets a real buffer even for a reported size of 0.
          d.Buf.resize(std::max<std::size_t>(size, 1));
          break;
        case SQLT_LNG:
        case SQLT_LBI:
          // LONG and LONG RAW are read up to 64 KB: they are long deprecated in favour of LOBs.
          c.ServerType = type == SQLT_LNG ? "LONG" : "LONG RAW";
          c.DataType = type == SQLT_LNG ? TSqlType::Memo : TSqlType::Blob;
          d.Dty = type == SQLT_LNG ? SQLT_STR : SQLT_LBI;
          // 65535 is also the largest length that the 16-bit Len can report.
          d.Buf.resize(65535);
          break;
        case SQLT_CLOB:
        case SQLT_BLOB:
          c.ServerType = type == SQLT_CLOB ? "CLOB" : "BLOB";
          c.DataType = type == SQLT_CLOB ? TSqlType::Memo : TSqlType::Blob;
          d.Dty = type;
          FS->Check(api.DescriptorAlloc(FS->Env, &d.Lob, OCI_DTYPE_LOB, 0, nullptr), "Allocating a LOB locator");
          // OCI wants the address of the locator pointer here, not the locator itself. A fetch
          // only fills the locator, which is reused for each row; Read gets the content with
          // separate calls.
          target = &d.Lob;
          targetSize = sizeof(void*);
          break;
        default:
          // Other types are requested as text, which leaves the conversion to the client library.
          c.ServerType = "type " + std::to_string(type);
          c.DataType = TSqlType::String;
          d.Buf.resize(4001);
          break;
      }
      // The cases that set no target use Buf. Its address is taken only now, after the resize,
      // because resizing can move the storage.
      if (!target) {
        target = d.Buf.data();
        targetSize = sb4(d.Buf.size());
      }
      void* define = nullptr;
      FS->Check(api.DefineByPos(FStmt, &define, FS->Err, i + 1, target, targetSize, d.Dty, &d.Ind, &d.Len, &d.Code,
                                OCI_DEFAULT),
                "Define");
    }
  }

  int ColumnCount() const override { return int(FDefs.size()); }
  const TSqlColumn& Column(int index) const override {
    CheckColumn(index);
    return FDefs[std::size_t(index)].Col;
  }
  // Clears FHasRow first, so after the last row or a failed fetch Cell throws instead of returning
  // the previous row. FDone stops further fetches after the end, which Oracle would answer with an
  // error.
  bool Next() override {
    FHasRow = false;
    if (FDone) return false;
    sword r = FS->Api->StmtFetch2(FStmt, FS->Err, 1, OCI_FETCH_NEXT, 0, OCI_DEFAULT);
    if (r == OCI_NO_DATA) {
      FDone = true;
      return false;
    }
    FS->Check(r, "Fetch");
    FRow.clear();
    // Converted at once, because the next fetch overwrites the same buffers. LOBs are read in full
    // here, whether or not the caller asks for their value.
    for (auto& d : FDefs) FRow.push_back(Read(d));
    FHasRow = true;
    return true;
  }
  Variant Value(int column) const override { return Cell(column); }
  bool IsNull(int column) const override { return Cell(column).IsNull(); }

 private:
  // Turns a fetched buffer into a Variant in two steps: fetch types with their own binary form are
  // handled first by Dty, and what remains is text, which the column's data type decides how to
  // parse.
  Variant Read(TOciDefine& d) {
    if (d.Ind == -1) return Null();
    const TOciApi& api = *FS->Api;
    switch (d.Dty) {
      case SQLT_BDOUBLE: return Variant(d.Dbl);
      case SQLT_ODT: {
        double date = 0, time = 0;
        // Oracle dates reach back before year 1, so a value may have no counterpart here; the
        // error then names the column.
        if (!TryEncodeDate(d.Date.Year, d.Date.Month, d.Date.Day, date) ||
            !TryEncodeTime(d.Date.Hour, d.Date.Minute, d.Date.Second, 0, time))
          throw EDatabaseError(Format("Column \"%s\": the date is out of range", {d.Col.Name}));
        return Variant::FromDateTime(ComposeDateTime(date, time));
      }
      case SQLT_BIN:
      // Uses Len rather than a terminator, since binary data may contain zero bytes.
      case SQLT_LBI: return Variant(std::string_view(d.Buf.data(), d.Len));
      case SQLT_CLOB:
      case SQLT_BLOB: {
        oraub8 length = 0;
        FS->Check(api.LobGetLength2(FS->Svc, FS->Err, d.Lob, &length), "Reading a LOB");
        std::string out;
        // An empty LOB gives an empty value, not null, and needs no read call.
        if (length == 0) return Variant(std::string_view(out));
        const bool chars = d.Dty == SQLT_CLOB;
        // The length counts characters for a CLOB and bytes for a BLOB. A CLOB of 1000 characters
        // gets 4000 bytes; if they are all ASCII, the read reports 1000 bytes and the final resize
        // cuts the rest off.
        out.resize(chars ? length * 4 : length);
        // The non-zero amount tells OCI which unit to count in. On return byteAmount holds the
        // bytes written, for both kinds.
        oraub8 byteAmount = chars ? 0 : length, charAmount = chars ? length : 0;
        FS->Check(api.LobRead2(FS->Svc, FS->Err, d.Lob, &byteAmount, &charAmount, 1, out.data(), out.size(),
                               OCI_ONE_PIECE, nullptr, nullptr, 0, SQLCS_IMPLICIT),
                  "Reading a LOB");
        out.resize(std::min<std::size_t>(out.size(), byteAmount));
        return Variant(std::string_view(out));
      }
      default: break;
    }
    const std::string_view text(d.Buf.c_str());
    switch (d.Col.DataType) {
      case TSqlType::Integer:
      case TSqlType::Largeint: {
        std::int64_t v = 0;
        // Text that is no 64-bit integer falls back to a decimal value instead of failing. For a
        // NUMBER(5) column "42" parses and becomes a 32-bit integer.
        if (!TryStrToInt64(text, v)) return DecimalTextToVariant(text);
        return d.Col.DataType == TSqlType::Integer ? Variant(std::int32_t(v)) : Variant(v);
      }
      case TSqlType::BCD:
      case TSqlType::FMTBcd: return DecimalTextToVariant(text);
      default: return Variant(text);
    }
  }
  void CheckColumn(int index) const {
    if (index < 0 || index >= int(FDefs.size()))
      throw EDatabaseError(Format("Column index %d out of range (0..%d)", {index, int(FDefs.size()) - 1}));
  }
  // The reference points into FRow and holds only until the next call of Next.
  const Variant& Cell(int column) const {
    CheckColumn(column);
    if (!FHasRow) throw EDatabaseError("The result set has no current row");
    return FRow[std::size_t(column)];
  }

  std::shared_ptr<TOciSession> FS;
  void* FStmt;
  std::vector<TOciDefine> FDefs;
  std::vector<Variant> FRow;
  bool FHasRow = false;
  bool FDone = false;
};

// Carries one parameter to OCI and, for outputs, back again. OCI gets the addresses of these
// fields at bind time and uses them during the execute, so an element must not move in between.
struct TOciBind {
  TSqlParam* Param = nullptr;
  ub2 Dty = SQLT_CHR;
  std::string Buf;
  std::int64_t Int = 0;
  double Dbl = 0;
  OciDate Date{};
  // Works in both directions: -1 sends a null, and after the execute it says that a null came
  // back.
  sb2 Ind = 0;
  // Byte length of the text or binary value in Buf, replaced by the returned length for outputs.
  ub2 Len = 0;
  ub2 Code = 0;
};

// Compares without regard to case and refuses a longer word: "begin x" starts with BEGIN,
// "BEGINNING" does not.
bool StartsWithWord(std::string_view s, std::string_view word) {
  return s.size() >= word.size() && SameText(s.substr(0, word.size()), word) &&
         (s.size() == word.size() || !std::isalnum(static_cast<unsigned char>(s[word.size()])));
}

}  // namespace

// An empty path leaves the search for the default library name to the system loader. RTLD_LOCAL
// keeps the library's symbols from satisfying those of other libraries. If an entry point is
// missing, the exception destroys api, which closes the library again.
std::shared_ptr<TOciApi> TOciConnection::LoadLibrary(const std::string& path) {
  auto api = std::make_shared<TOciApi>();
  api->Path = path.empty() ? "libclntsh.so" : path;
  api->Lib = dlopen(api->Path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!api->Lib) {
    const char* why = dlerror();
    throw EDatabaseError(Format("Cannot load the Oracle client library \"%s\": %s",
                                {api->Path, std::string(why ? why : "unknown error")}));
  }
  TOciApi& a = *api;
  Resolve(a, a.EnvNlsCreate, "OCIEnvNlsCreate");
  Resolve(a, a.HandleAlloc, "OCIHandleAlloc");
  Resolve(a, a.HandleFree, "OCIHandleFree");
  Resolve(a, a.DescriptorAlloc, "OCIDescriptorAlloc");
  Resolve(a, a.DescriptorFree, "OCIDescriptorFree");
  Resolve(a, a.Logon2, "OCILogon2");
  Resolve(a, a.Logoff, "OCILogoff");
  Resolve(a, a.StmtPrepare2, "OCIStmtPrepare2");
  Resolve(a, a.StmtRelease, "OCIStmtRelease");
  Resolve(a, a.BindByName, "OCIBindByName");
  Resolve(a, a.DefineByPos, "OCIDefineByPos");
  Resolve(a, a.StmtExecute, "OCIStmtExecute");
  Resolve(a, a.StmtFetch2, "OCIStmtFetch2");
  Resolve(a, a.AttrGet, "OCIAttrGet");
  Resolve(a, a.ParamGet, "OCIParamGet");
  Resolve(a, a.TransCommit, "OCITransCommit");
  Resolve(a, a.TransRollback, "OCITransRollback");
  Resolve(a, a.ErrorGet, "OCIErrorGet");
  Resolve(a, a.LobGetLength2, "OCILobGetLength2");
  Resolve(a, a.LobRead2, "OCILobRead2");
  return api;
}

TOciConnection::TOciConnection() = default;
TOciConnection::~TOciConnection() { Disconnect(); }

// Builds the session in a local variable and stores it in FSession only after the logon. A failure
// before that point leaves the connection closed, and the session's destructor frees what was
// created.
void TOciConnection::Connect(const TSqlConnectParams& params) {
  Disconnect();
  ClearError();
  auto s = std::make_shared<TOciSession>();
  s->Api = LoadLibrary(params.LibraryLocation);
  const TOciApi& api = *s->Api;
  // Both character sets are fixed to AL32UTF8, so text passes as UTF-8 in both directions whatever
  // the client's language settings are.
  if (api.EnvNlsCreate(&s->Env, OCI_THREADED, nullptr, nullptr, nullptr, nullptr, 0, nullptr, AL32UTF8, AL32UTF8) !=
      OCI_SUCCESS)
    RaiseError(ESqlError("Cannot create the Oracle client environment (AL32UTF8)"));
  if (api.HandleAlloc(s->Env, &s->Err, OCI_HTYPE_ERROR, 0, nullptr) != OCI_SUCCESS)
    RaiseError(ESqlError("Cannot allocate the Oracle error handle"));
  std::string db = params.Database;
  // Host "db1", port 1521 and database "ORCL" give "//db1:1521/ORCL"; a port of 0 is left out. A
  // database with "/" or "(" is taken as a complete connect string, and without a host the name is
  // left to the client library to resolve.
  if (!params.HostName.empty() && db.find('/') == std::string::npos && db.find('(') == std::string::npos)
    db = "//" + params.HostName + (params.Port > 0 ? ":" + std::to_string(params.Port) : "") + "/" + db;
  auto text = [](const std::string& v) { return reinterpret_cast<const unsigned char*>(v.data()); };
  sword r = api.Logon2(s->Env, s->Err, &s->Svc, text(params.User), ub4(params.User.size()), text(params.Password),
                       ub4(params.Password.size()), text(db), ub4(db.size()), OCI_DEFAULT);
  if (r != OCI_SUCCESS && r != OCI_SUCCESS_WITH_INFO) {
    ESqlError e = s->Error("Logon");
    // No session was opened, so the destructor must not log off.
    s->Svc = nullptr;
    RaiseError(ESqlError("Cannot connect to Oracle: " + e.Message(), {}, e.ServerMessage(), {}, {}, e.NativeCode()));
  }
  // Must come before the statements below, because Execute works on FSession.
  FSession = std::move(s);
  try {
    // Our readers and writers of numbers use "." whatever the client's territory says.
    Execute("ALTER SESSION SET NLS_NUMERIC_CHARACTERS = '.,'");
    // Other isolation values send nothing, so the session keeps the server's default.
    if (params.Isolation == TSqlIsolation::Serializable)
      Execute("ALTER SESSION SET ISOLATION_LEVEL = SERIALIZABLE");
  } catch (...) {
    // A session that could not be set up must not stay behind as an open connection.
    Disconnect();
    throw;
  }
}

// Rolls back explicitly because a normal Oracle logoff commits pending changes. It cannot be left
// to the session's destructor either, since an open result set may keep the session alive. A lost
// session is not asked any more.
void TOciConnection::Disconnect() noexcept {
  if (FSession && FInTransaction && !FSession->Lost)
    FSession->Api->TransRollback(FSession->Svc, FSession->Err, OCI_DEFAULT);
  FSession.reset();
  FInTransaction = false;
}

// After a lost-session error this turns false although the handles still exist; the connection
// gives them up at the next Disconnect or Connect.
bool TOciConnection::Connected() const noexcept { return FSession != nullptr && !FSession->Lost; }

// Error asks this for each code it reads. Code 3113 marks the session as lost, while a code not
// listed, such as that of a violated constraint, leaves it in use.
bool TOciConnection::IsLostSessionCode(std::int64_t code) noexcept {
  switch (code) {
    case 28:     // your session has been killed
    case 1012:   // not logged on
    case 1092:   // instance terminated, disconnection forced
    case 2396:   // exceeded maximum idle time
    case 3113:   // end-of-file on communication channel
    case 3114:   // not connected to ORACLE
    case 3135:   // connection lost contact
    case 12152:  // unable to send break message
    case 12153:  // not connected
    case 12537:  // connection closed
    case 12547:  // lost contact
    case 12570:  // packet reader failure
    case 12571:  // packet writer failure
      return true;
    default:
      return false;
  }
}


// Looks up the parameters, prepares, binds and executes. The statement handle is then either
// passed to a result set or released here, on the error paths too. Output parameters are written
// back into params only after a successful execute of something other than a select.
TSqlExecResult TOciConnection::Execute(std::string_view sql, TSqlParams& params) {
  CheckConnected();
  ClearError();
  FNotices.clear();
  TOciSession& s = *FSession;
  const TOciApi& api = *s.Api;

  std::string text = Trim(sql);
  // Oracle refuses a closing semicolon in plain SQL but requires it after a PL/SQL block: "DELETE
  // FROM t;" loses it, "BEGIN p; END;" keeps it. CREATE counts as PL/SQL here because it may carry
  // the body of a procedure or trigger.
  const bool plsql = StartsWithWord(text, "BEGIN") || StartsWithWord(text, "DECLARE") || StartsWithWord(text, "CREATE");
  if (!plsql && !text.empty() && text.back() == ';') text.pop_back();
  TSqlParsed parsed = ParseSqlParams(text, TSqlMarkerStyle::ColonNumber);
  // Sized once, because OCI gets pointers into the elements. The lookup comes before the prepare,
  // so an unknown name throws while there is no statement to release.
  std::vector<TOciBind> binds(parsed.Names.size());
  for (std::size_t i = 0; i < parsed.Names.size(); ++i) {
    binds[i].Param = FindSqlParam(params, parsed.Names[i]);
    if (!binds[i].Param) throw EDatabaseError(Format("Parameter \"%s\" not found", {parsed.Names[i]}));
  }

  void* stmt = nullptr;
  try {
    s.Check(api.StmtPrepare2(s.Svc, &stmt, s.Err, reinterpret_cast<const unsigned char*>(parsed.Text.data()),
                             ub4(parsed.Text.size()), nullptr, 0, OCI_NTV_SYNTAX, OCI_DEFAULT),
            "Prepare");
  } catch (ESqlError& e) {
    RaiseError(std::move(e));
  }
  // Resets stmt, so calling it again does nothing; the same holds once a result set has taken the
  // statement over.
  auto release = [&] {
    if (stmt) api.StmtRelease(stmt, s.Err, nullptr, 0, OCI_DEFAULT);
    stmt = nullptr;
  };

  try {
    for (std::size_t i = 0; i < binds.size(); ++i) {
      TOciBind& b = binds[i];
      TSqlParam& p = *b.Param;
      const bool out = p.Direction != TSqlParamDirection::Input;
      // A pure output sends null whatever value it holds; an input-output parameter sends its
      // value.
      const bool null = p.Value.IsNull() || p.Value.IsEmpty() || p.Direction == TSqlParamDirection::Output;
      const TVarType vt = p.Value.VType() & varTypeMask;
      void* ptr = nullptr;
      sb4 size = 0;
      TSqlType kind = p.DataType;
      // A declared type wins; only without one does the value decide. An integer 5 goes out as a
      // 64-bit integer, whereas a string keeps Unknown and takes the text branch at the end, as
      // does a null of unknown type.
      if (kind == TSqlType::Unknown && !null) {
        if (vt == varBoolean || vt == varSmallint || vt == varInteger || vt == varShortInt || vt == varByte ||
            vt == varWord || vt == varLongWord || vt == varInt64)
          kind = TSqlType::Largeint;
        else if (vt == varSingle || vt == varDouble)
          kind = TSqlType::Float;
        else if (vt == varDate)
          kind = TSqlType::DateTime;
        else if (p.Value.IsArray())
          kind = TSqlType::Blob;
      }
      if (kind == TSqlType::Integer || kind == TSqlType::Smallint || kind == TSqlType::Largeint ||
          kind == TSqlType::Boolean || kind == TSqlType::Word || kind == TSqlType::AutoInc) {
        b.Dty = SQLT_INT;
        if (!null) b.Int = p.Value.AsInt64();
        ptr = &b.Int;
        size = sizeof b.Int;
      } else if (kind == TSqlType::Float) {
        b.Dty = SQLT_BDOUBLE;
        if (!null) b.Dbl = p.Value.AsDouble();
        ptr = &b.Dbl;
        size = sizeof b.Dbl;
      } else if (kind == TSqlType::Date || kind == TSqlType::DateTime || kind == TSqlType::Time) {
        b.Dty = SQLT_ODT;
        if (!null) {
          int y, mo, d, h, mi, sec, ms;
          DecodeDate(p.Value.AsDateTime(), y, mo, d);
          DecodeTime(p.Value.AsDateTime(), h, mi, sec, ms);
          b.Date = {sb2(y), ub1(mo), ub1(d), ub1(h), ub1(mi), ub1(sec)};
        }
        ptr = &b.Date;
        size = sizeof b.Date;
      } else {
        if (!null) {
          // The copy lets the binary kind found above reach SqlParamToText without changing the
          // caller's parameter.
          TSqlParam copy = p;
          if (IsBinarySqlType(kind)) copy.DataType = kind;
          b.Dty = SqlParamToText(copy, b.Buf) == TSqlParamForm::Binary ? SQLT_LBI : SQLT_CHR;
        } else {
          b.Dty = IsBinarySqlType(kind) ? SQLT_LBI : SQLT_CHR;
        }
        b.Len = ub2(std::min<std::size_t>(b.Buf.size(), 65535));
        // Makes room for the answer: Size 20 with the value "abc" gives 80 bytes, at up to 4 per
        // character. Len was taken before and stays 3, so the padding is not sent as data.
        if (out) b.Buf.resize(std::max<std::size_t>(b.Buf.size(), p.Size > 0 ? std::size_t(p.Size) * 4 : 4000));
        if (b.Buf.empty()) b.Buf.resize(1);
        ptr = b.Buf.data();
        size = out ? sb4(b.Buf.size()) : sb4(std::max<std::size_t>(b.Len, 1));
      }
      b.Ind = null ? -1 : 0;
      // Matches the markers the parser wrote: binds[0] belongs to ":1".
      const std::string name = ":" + std::to_string(i + 1);
      void* bind = nullptr;
      // Only text and binary outputs pass a length pointer, to learn how much came back. Inputs
      // are described by size alone, and numbers and dates have a fixed size.
      s.Check(api.BindByName(stmt, &bind, s.Err, reinterpret_cast<const unsigned char*>(name.data()), sb4(name.size()),
                             ptr, size, b.Dty, &b.Ind, (b.Dty == SQLT_CHR || b.Dty == SQLT_LBI) && out ? &b.Len : nullptr,
                             nullptr, 0, nullptr, OCI_DEFAULT),
              "Bind");
    }

    ub2 type = 0;
    s.Check(api.AttrGet(stmt, OCI_HTYPE_STMT, &type, nullptr, OCI_ATTR_STMT_TYPE, s.Err), "Statement type");
    const bool select = type == OCI_STMT_SELECT;
    // Outside an explicit transaction a change is committed within the execute call itself; inside
    // one it waits for Commit or Rollback.
    const ub4 mode = !select && !FInTransaction ? OCI_COMMIT_ON_SUCCESS : OCI_DEFAULT;
    // A select runs with 0 iterations, which executes without fetching, since no column buffers
    // are registered yet. Other statements need 1 to run at all.
    sword r = api.StmtExecute(s.Svc, stmt, s.Err, select ? 0 : 1, 0, nullptr, nullptr, mode);
    // No data is an outcome here, not a failure.
    if (r != OCI_NO_DATA) s.Check(r, "Execute");

    TSqlExecResult result;
    if (select) {
      // Ownership passes before Describe runs: if that throws, rs releases the statement and the
      // handlers below find stmt null.
      auto rs = std::make_unique<TOciResultSet>(FSession, stmt);
      stmt = nullptr;  // the result set releases it
      rs->Describe();
      result.ResultSet = std::move(rs);
      return result;
    }
    ub4 rows = 0;
    if (api.AttrGet(stmt, OCI_HTYPE_STMT, &rows, nullptr, OCI_ATTR_ROW_COUNT, s.Err) == OCI_SUCCESS)
      result.RowsAffected = rows;
    for (auto& b : binds) {
      TSqlParam& p = *b.Param;
      if (p.Direction == TSqlParamDirection::Input) continue;
      if (b.Ind == -1) {
        p.Value = Null();
        continue;
      }
      switch (b.Dty) {
        // The bind is 64 bits wide for all integer kinds; only a parameter declared Integer gets a
        // 32-bit value back.
        case SQLT_INT: p.Value = p.DataType == TSqlType::Integer ? Variant(std::int32_t(b.Int)) : Variant(b.Int); break;
        case SQLT_BDOUBLE: p.Value = Variant(b.Dbl); break;
        case SQLT_ODT:
          p.Value = Variant::FromDateTime(ComposeDateTime(EncodeDate(b.Date.Year, b.Date.Month, b.Date.Day),
                                                          EncodeTime(b.Date.Hour, b.Date.Minute, b.Date.Second, 0)));
          break;
        // Len is the length Oracle returned; the minimum keeps the view inside the buffer.
        default: p.Value = Variant(std::string_view(b.Buf.data(), std::min<std::size_t>(b.Len, b.Buf.size())));
      }
    }
    release();
    return result;
  } catch (ESqlError& e) {
    // The message is already in e, so the release may reuse the error handle. Errors that did not
    // come from Oracle, such as a failed conversion, take the other handler and pass on unchanged.
    release();
    RaiseError(std::move(e));
  } catch (...) {
    release();
    throw;
  }
}

// Sends nothing to the server; the flag only makes Execute leave out the commit on success.
void TOciConnection::StartTransaction() {
  CheckConnected();
  if (FInTransaction) throw EDatabaseError("A transaction is already active");
  FInTransaction = true;  // Oracle opens a transaction with the first change
}

void TOciConnection::Commit() {
  CheckConnected();
  if (!FInTransaction) throw EDatabaseError("No transaction is active");
  ClearError();
  // Cleared before the call, so after a failed commit the connection counts as outside a
  // transaction and a following Rollback throws.
  FInTransaction = false;
  sword r = FSession->Api->TransCommit(FSession->Svc, FSession->Err, OCI_DEFAULT);
  if (r != OCI_SUCCESS && r != OCI_SUCCESS_WITH_INFO) RaiseError(FSession->Error("Commit"));
}

void TOciConnection::Rollback() {
  CheckConnected();
  if (!FInTransaction) throw EDatabaseError("No transaction is active");
  ClearError();
  FInTransaction = false;
  sword r = FSession->Api->TransRollback(FSession->Svc, FSession->Err, OCI_DEFAULT);
  if (r != OCI_SUCCESS && r != OCI_SUCCESS_WITH_INFO) RaiseError(FSession->Error("Rollback"));
}

// Oracle has no statement to release a savepoint, so only the name and the transaction are
// checked; the savepoint goes away when the transaction ends.
void TOciConnection::ReleaseSavepoint(std::string_view name) {
  CheckSavepointName(name);
  if (!InTransaction()) throw EDatabaseError("A savepoint needs an explicit transaction");
}

}  // namespace qor

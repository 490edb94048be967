#pragma once
// The vocabulary every database driver shares: column and parameter types, column descriptions,
// bound parameters, connection settings and the server error. Toolkit- and dataset-free: values
// are Variants, and a column's type maps onto the classic field-type ordinals the dataset layer
// and the scripts know.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/db/nameindex.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/sqlerror.h"
#include "platform/rtl/variant.h"

namespace qor {

// A column's or parameter's type. The values are the classic field-type ordinals, so a script
// constant or a stored form compares with them directly.
enum class TSqlType : int {
  Unknown = 0,
  String = 1,     // text; Size is the character limit, 0 for unbounded
  Smallint = 2,
  Integer = 3,
  Word = 4,
  Boolean = 5,
  Float = 6,
  Currency = 7,
  BCD = 8,        // exact decimal with scale <= 4 that fits a currency: values are varCurrency
  Date = 9,
  Time = 10,
  DateTime = 11,
  Bytes = 12,
  VarBytes = 13,
  AutoInc = 14,
  Blob = 15,      // binary large object: values are byte strings
  Memo = 16,      // large text
  Graphic = 17,
  FixedChar = 23,
  WideString = 24,
  Largeint = 25,
  Guid = 35,
  FMTBcd = 37,    // exact decimal beyond currency: currency when a value fits, else double
};

// The classic field-type ordinal of a driver type (the enum's value).
constexpr int FieldTypeOrdinal(TSqlType t) noexcept { return static_cast<int>(t); }
// "String", "Integer", ... for messages and tests.
const char* SqlTypeName(TSqlType t) noexcept;
// True for the types whose values travel as raw bytes (Bytes, VarBytes, Blob, Graphic).
bool IsBinarySqlType(TSqlType t) noexcept;

// What a result set tells about one column.
struct TSqlColumn {
  std::string Name;
  std::string ServerType;  // the server's own name of the type ("int4", "varchar", "NUMBER")
  std::int64_t ServerTypeCode = 0;  // the server's type number (PostgreSQL OID, ODBC SQL type)
  TSqlType DataType = TSqlType::Unknown;
  int Size = 0;       // characters for texts, bytes for fixed binaries, 0 when unbounded
  int Precision = 0;  // digits of exact numbers
  int Scale = 0;      // decimals of exact numbers
  bool Nullable = true;
};

enum class TSqlParamDirection { Input, Output, InputOutput, Result };

// A bound parameter. Statements name parameters with ":NAME"; a driver binds them by name
// (case-insensitive), and never pastes a value into statement text.
struct TSqlParam {
  std::string Name;
  Variant Value;  // Null or Empty binds SQL NULL
  TSqlType DataType = TSqlType::Unknown;  // a hint: binary types send the text's bytes as binary
  TSqlParamDirection Direction = TSqlParamDirection::Input;
  int Size = 0;  // room for an output text (characters) or binary (bytes); 0 for the default

  TSqlParam() = default;
  TSqlParam(std::string name, Variant value, TSqlType type = TSqlType::Unknown,
            TSqlParamDirection dir = TSqlParamDirection::Input)
      : Name(std::move(name)), Value(std::move(value)), DataType(type), Direction(dir) {}
};

using TSqlParams = std::vector<TSqlParam>;

// The parameter of that name (case-insensitive), or nullptr.
TSqlParam* FindSqlParam(TSqlParams& params, std::string_view name);
const TSqlParam* FindSqlParam(const TSqlParams& params, std::string_view name);

// FindSqlParam for a statement that looks up each of its markers (built once a statement).
class TSqlParamIndex : public TNameIndex<const TSqlParam> {
 public:
  explicit TSqlParamIndex(const TSqlParams& params);
};

enum class TSqlIsolation { Default, ReadUncommitted, ReadCommitted, RepeatableRead, Serializable };

// How to reach a server. Properties are driver options as "Key=Value" pairs; a driver passes on
// the ones it knows and ignores the rest.
struct TSqlConnectParams {
  std::string HostName;
  int Port = 0;  // 0: the driver's default
  std::string Database;
  std::string User;
  std::string Password;
  std::string Protocol;
  std::string Catalog;
  std::string LibraryLocation;  // a client library or ODBC driver path
  std::vector<std::pair<std::string, std::string>> Properties;
  TSqlIsolation Isolation = TSqlIsolation::Default;

  // The value of a property (case-insensitive key), or def.
  std::string Property(std::string_view key, std::string_view def = {}) const;
  // Reads "HostName=...;Port=...;Database=...;User=...;Password=...;Protocol=..." (keys
  // case-insensitive; unknown keys become Properties). EDatabaseError for a malformed port.
  static TSqlConnectParams FromText(std::string_view text);
};

}  // namespace qor

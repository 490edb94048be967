#pragma once
// The error a database server (or its client library) reports, apart from the other exceptions so
// that the units that explain it to the user need not see the database drivers.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/rtl/exceptions.h"

namespace qor {

// An error the server (or the client library) reported. Message is the full text to show;
// ServerMessage its main line; SqlState the five-character code when the server gave one. The
// names of the objects the server names for it (the table, column, constraint, data type) are
// kept apart, where the server gives them, so the message shown to the user can name them.
class ESqlError : public EDatabaseError {
 public:
  explicit ESqlError(std::string msg, std::string sqlState = {}, std::string serverMessage = {},
                     std::string detail = {}, std::string hint = {}, std::int64_t nativeCode = 0)
      : EDatabaseError(std::move(msg)),
        FSqlState(std::move(sqlState)),
        FServerMessage(std::move(serverMessage)),
        FDetail(std::move(detail)),
        FHint(std::move(hint)),
        FNativeCode(nativeCode) {}

  const std::string& SqlState() const noexcept { return FSqlState; }
  const std::string& ServerMessage() const noexcept { return FServerMessage; }
  const std::string& Detail() const noexcept { return FDetail; }
  const std::string& Hint() const noexcept { return FHint; }
  std::int64_t NativeCode() const noexcept { return FNativeCode; }
  const std::string& Table() const noexcept { return FTable; }
  const std::string& Column() const noexcept { return FColumn; }
  const std::string& Constraint() const noexcept { return FConstraint; }
  const std::string& DataType() const noexcept { return FDataType; }
  void SetObjects(std::string table, std::string column, std::string constraint, std::string dataType) {
    FTable = std::move(table);
    FColumn = std::move(column);
    FConstraint = std::move(constraint);
    FDataType = std::move(dataType);
  }

  const char* ClassName() const noexcept override { return "ESqlError"; }

 protected:
  const char* ParentClassName(const char* className) const noexcept override {
    return std::string_view(className) == "ESqlError" ? "EDatabaseError"
                                                       : EDatabaseError::ParentClassName(className);
  }

 private:
  std::string FSqlState, FServerMessage, FDetail, FHint;
  std::string FTable, FColumn, FConstraint, FDataType;
  std::int64_t FNativeCode;
};

}  // namespace qor

#pragma once
// Every error the system and the platform raise derives from Exception, which carries the text
// shown to the user. Class names are kept so that handlers, logs and scripts can tell kinds apart.

#include <exception>
#include <string>
#include <string_view>

namespace qor {

class Exception : public std::exception {
 public:
  explicit Exception(std::string msg = {}) : FMessage(std::move(msg)) {}
  Exception(std::string msg, int helpContext) : FMessage(std::move(msg)), FHelpContext(helpContext) {}

  const std::string& Message() const noexcept { return FMessage; }
  void SetMessage(std::string msg) { FMessage = std::move(msg); }
  int HelpContext() const noexcept { return FHelpContext; }
  void SetHelpContext(int v) noexcept { FHelpContext = v; }
  const char* what() const noexcept override { return FMessage.c_str(); }

  // The class name of the exception object ("EConvertError").
  virtual const char* ClassName() const noexcept { return "Exception"; }
  // True when this exception is of the named class or one derived from it (case-insensitive, ASCII).
  bool InheritsFrom(std::string_view className) const noexcept;

 protected:
  // The chain of class names from this class up to "Exception", for InheritsFrom.
  virtual const char* ParentClassName(const char* className) const noexcept;

 private:
  std::string FMessage;
  int FHelpContext = 0;
};

// QOR_DECLARE_EXCEPTION(EName, EBase): a descendant that keeps its class name.
#define QOR_DECLARE_EXCEPTION(Name, Base)                                                  \
  class Name : public Base {                                                               \
   public:                                                                                 \
    using Base::Base;                                                                      \
    const char* ClassName() const noexcept override { return #Name; }                      \
                                                                                           \
   protected:                                                                              \
    const char* ParentClassName(const char* className) const noexcept override {           \
      return std::string_view(className) == #Name ? #Base : Base::ParentClassName(className); \
    }                                                                                      \
  }

QOR_DECLARE_EXCEPTION(EAbort, Exception);           // silent: the application shows nothing
QOR_DECLARE_EXCEPTION(EConvertError, Exception);
QOR_DECLARE_EXCEPTION(EVariantError, Exception);
QOR_DECLARE_EXCEPTION(EInvalidCast, Exception);
QOR_DECLARE_EXCEPTION(EInvalidOperation, Exception);
QOR_DECLARE_EXCEPTION(EInvalidArgument, Exception);
QOR_DECLARE_EXCEPTION(EIntError, Exception);
QOR_DECLARE_EXCEPTION(EDivByZero, EIntError);
QOR_DECLARE_EXCEPTION(ERangeError, EIntError);
QOR_DECLARE_EXCEPTION(EIntOverflow, EIntError);
QOR_DECLARE_EXCEPTION(EMathError, Exception);
QOR_DECLARE_EXCEPTION(EZeroDivide, EMathError);
QOR_DECLARE_EXCEPTION(EOverflow, EMathError);
QOR_DECLARE_EXCEPTION(EInvalidOp, EMathError);
QOR_DECLARE_EXCEPTION(EOutOfMemory, Exception);
QOR_DECLARE_EXCEPTION(EInOutError, Exception);
QOR_DECLARE_EXCEPTION(EExternal, Exception);
QOR_DECLARE_EXCEPTION(EAccessViolation, EExternal);
QOR_DECLARE_EXCEPTION(EListError, Exception);
QOR_DECLARE_EXCEPTION(EStringListError, Exception);
QOR_DECLARE_EXCEPTION(EComponentError, Exception);
QOR_DECLARE_EXCEPTION(EClassNotFound, Exception);
QOR_DECLARE_EXCEPTION(EStreamError, Exception);
QOR_DECLARE_EXCEPTION(EFCreateError, EStreamError);
QOR_DECLARE_EXCEPTION(EFOpenError, EStreamError);
QOR_DECLARE_EXCEPTION(EReadError, EStreamError);
QOR_DECLARE_EXCEPTION(EWriteError, EStreamError);
QOR_DECLARE_EXCEPTION(EFilerError, EStreamError);
QOR_DECLARE_EXCEPTION(EParserError, Exception);
QOR_DECLARE_EXCEPTION(EPropertyError, Exception);
QOR_DECLARE_EXCEPTION(EPropertyConvertError, Exception);
QOR_DECLARE_EXCEPTION(EDatabaseError, Exception);
QOR_DECLARE_EXCEPTION(EOSError, Exception);

// Raises EAbort: the silent exception that ends an operation without a message.
[[noreturn]] void Abort();

}  // namespace qor

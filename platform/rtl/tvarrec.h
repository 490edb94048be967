#pragma once
// Tagged values: the classic "array of const". A TVarRec is built implicitly from a C++ value so
// that Format("%s: %d", {name, n}) reads naturally; it only points at values it does not own, so
// an array of them lives no longer than the call it is built for.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace qor {

class Variant;
class TObject;
class TClassInfo;
struct IInterface;

enum TVarRecKind : std::uint8_t {
  vtInteger = 0,
  vtBoolean = 1,
  vtChar = 2,
  vtExtended = 3,
  vtString = 4,
  vtPointer = 5,
  vtPChar = 6,
  vtObject = 7,
  vtClass = 8,
  vtWideChar = 9,
  vtPWideChar = 10,
  vtAnsiString = 11,
  vtCurrency = 12,
  vtVariant = 13,
  vtInterface = 14,
  vtWideString = 15,
  vtInt64 = 16,
  vtQWord = 17,
  vtUnicodeString = 18,
};

struct TVarRec {
  TVarRecKind VType = vtPointer;
  union {
    std::int32_t VInteger;
    bool VBoolean;
    char VChar;
    char16_t VWideChar;
    double VExtended;       // held by value; the classic record points at an extended
    std::int64_t VCurrency;  // scaled by 10,000
    std::int64_t VInt64;
    std::uint64_t VQWord;
    const void* VPointer;
    const char* VPChar;
    const char16_t* VPWideChar;
    const std::string* VAnsiString;  // vtAnsiString, vtString, vtUnicodeString and vtWideString: UTF-8
    const Variant* VVariant;
    TObject* VObject;
    const TClassInfo* VClass;
    IInterface* VInterface;
  };

  TVarRec() : VPointer(nullptr) {}
  TVarRec(int v) : VType(vtInteger), VInteger(v) {}
  TVarRec(unsigned v) : VType(vtInt64), VInt64(v) {}
  TVarRec(long v) : VType(vtInt64), VInt64(v) {}
  TVarRec(long long v) : VType(vtInt64), VInt64(v) {}
  TVarRec(unsigned long v) : VType(vtQWord), VQWord(v) {}
  TVarRec(unsigned long long v) : VType(vtQWord), VQWord(v) {}
  TVarRec(bool v) : VType(vtBoolean), VBoolean(v) {}
  TVarRec(char v) : VType(vtChar), VChar(v) {}
  TVarRec(char16_t v) : VType(vtWideChar), VWideChar(v) {}
  TVarRec(double v) : VType(vtExtended), VExtended(v) {}
  TVarRec(float v) : VType(vtExtended), VExtended(v) {}
  TVarRec(const char* v) : VType(vtPChar), VPChar(v) {}
  TVarRec(const char16_t* v) : VType(vtPWideChar), VPWideChar(v) {}
  TVarRec(const std::string& v) : VType(vtAnsiString), VAnsiString(&v) {}
  TVarRec(const Variant& v) : VType(vtVariant), VVariant(&v) {}
  TVarRec(TObject* v) : VType(vtObject), VObject(v) {}
  TVarRec(const TClassInfo* v) : VType(vtClass), VClass(v) {}
  TVarRec(IInterface* v) : VType(vtInterface), VInterface(v) {}
  TVarRec(std::nullptr_t) : VType(vtPointer), VPointer(nullptr) {}
  // Explicit, so that no stray pointer turns into vtPointer by accident.
  static TVarRec Pointer(const void* p) {
    TVarRec r;
    r.VType = vtPointer;
    r.VPointer = p;
    return r;
  }
  static TVarRec Currency(std::int64_t scaled) {
    TVarRec r;
    r.VType = vtCurrency;
    r.VCurrency = scaled;
    return r;
  }
  // A std::string_view has no terminator nor owner to point at: pass a std::string.
  TVarRec(std::string_view) = delete;
};

// An argument list: what Format and its kin take.
using TConstArray = std::span<const TVarRec>;

}  // namespace qor

#pragma once
// The bodies of the form streaming fuzz targets, shared by the libFuzzer programs (built by
// scripts/fuzz.sh with clang) and by the test that replays the seed corpus in CI. Any exception
// that is not an Exception, any crash or sanitizer report, and any broken invariant is a finding.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/classes/classes.h"
#include "platform/classes/filer.h"
#include "platform/classes/formtext.h"
#include "platform/classes/streams.h"
#include "platform/rtl/variant.h"
#include "tests/classes/streaming_fixtures.h"

namespace qor::fuzz {

inline void Fail(const char* what) {
  (void)what;
  std::abort();
}

// Reads into an existing form, and into a new root made from the class in the stream.
inline void ReadIntoComponents(std::string_view text, bool isText) {
  for (bool existing : {true, false}) {
    TComponent* root = existing ? New<test::TTestForm>(nullptr) : nullptr;
    try {
      TComponent* r = nullptr;
      if (isText) {
        r = ReadComponentFromText(text, root);
      } else {
        auto* s = New<TStringStream>(text);
        try {
          r = ReadComponent(s, root);
        } catch (...) {
          s->Free();
          throw;
        }
        s->Free();
      }
      if (r && r != root) {
        // What was read can be written and read again.
        std::string again = WriteComponentToText(r);
        r->Free();
        r = ReadComponentFromText(again, nullptr);
        r->Free();
      } else if (r) {
        WriteComponentToText(r);
      }
    } catch (const Exception&) {
    }
    Free(root);
  }
  GlobalFixupReferences();
}

// Form text: converted to binary, back to text, and that text must then be stable.
inline void FuzzFormText(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    std::string bin = ObjectTextToBinary(text);
    std::string text2 = ObjectBinaryToText(bin);
    std::string bin2 = ObjectTextToBinary(text2);
    if (ObjectBinaryToText(bin2) != text2) Fail("text not stable after one round");
  } catch (const Exception&) {
  }
  ReadIntoComponents(text, true);
}

// Binary stream: converted to text and read into components.
inline void FuzzFormBinary(const std::uint8_t* data, std::size_t size) {
  std::string_view bin(reinterpret_cast<const char*>(data), size);
  try {
    std::string text = ObjectBinaryToText(bin);
    try {
      ObjectTextToBinary(text);
    } catch (const EParserError&) {  // names a text cannot hold
    }
  } catch (const Exception&) {
  }
  ReadIntoComponents(bin, false);
}

inline void InitFuzzing() {
  static bool done = false;
  if (done) return;
  done = true;
  InitVariants();
  InitClassesUnit();
  test::InitStreamingFixtures();
}

}  // namespace qor::fuzz

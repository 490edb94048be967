/*
 * Converts component streams between the binary format and form text, and wraps or unwraps them in
 * a resource header. Text runs through a TParser into TTextToBinary, which drives a TWriter; the
 * way back is TBinaryToText, a reader that prints what it reads instead of building components.
 * The two walk the same nesting of objects, properties and values, so a change to the layout in
 * one needs its mirror in the other. Components read from text go through binary in memory, with
 * line marks kept beside it so that errors can name a source line.
 */
#include "platform/classes/formtext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "platform/classes/filer.h"
#include "platform/classes/parser.h"
#include "platform/classes/streams.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/ustrings.h"

namespace qor {

namespace {

// Both directions recurse on the call stack for nested objects, lists and collections, so input
// nested without limit would exhaust it; past this depth they raise instead.
constexpr int MaxTextDepth = 512;

// Ties an offset in the binary output to the source line it came from. Marks are appended as the
// output grows, so they stand in ascending order of Offset, which the binary search in LineOf
// relies on.
struct TLineMark {
  std::int64_t Offset;
  int Line;
};

// ---------------------------------------------------------------------------------------------
// Text -> binary.
class TTextToBinary {
 public:
  TTextToBinary(TParser& P, TWriter& W, std::vector<TLineMark>* Marks) : FP(P), FW(W), FMarks(Marks) {}

  void Convert() {
    FW.WriteSignature();
    ConvertObject();
  }

 private:
  // Counts one level for as long as it lives. The count is taken back by hand before the error,
  // because the destructor does not run for an object whose constructor throws.
  struct TDepth {
    TTextToBinary& C;
    explicit TDepth(TTextToBinary& c) : C(c) {
      if (++C.FDepth > MaxTextDepth) {
        --C.FDepth;
        C.FP.Error("Form text nested too deeply");
      }
    }
    ~TDepth() { --C.FDepth; }
  };

  // Must be called before anything of the object or property is written, and while the parser
  // still stands on its first token. The offset is the size of the writer's buffer, which matches
  // the reader's Position later because that reader starts at the beginning of the same bytes.
  void Mark() {
    if (FMarks) FMarks->push_back({FW.Position(), FP.SourceLine()});
  }

  // These three words end the property list of an object, so a property cannot bear one of them as
  // its name.
  bool AtObjectStart() const {
    return FP.TokenSymbolIs("object") || FP.TokenSymbolIs("inherited") || FP.TokenSymbolIs("inline");
  }

  // WriteStr has its own limit and raises EWriteError; checking first makes the parser report the
  // error instead.
  void WriteName(std::string_view s) {
    if (s.size() > 255) FP.Error("Name too long");
    FW.WriteStr(s);
  }

  // The text gives the name before the class, the binary the class before the name, so the whole
  // header is parsed before any of it is written. With "object Button1: TButton [2]", cls first
  // holds "Button1"; the colon moves that to name and cls becomes "TButton"; the brackets set
  // childPos to 2 and add ffChildPos. Without a colon the single symbol is the class and the name
  // stays empty.
  void ConvertObject() {
    TDepth depth(*this);
    TFilerFlags flags;
    if (FP.TokenSymbolIs("inherited")) flags.Include(ffInherited);
    else if (FP.TokenSymbolIs("inline")) flags.Include(ffInline);
    else FP.CheckTokenSymbol("object");
    Mark();
    FP.NextToken();
    FP.CheckToken(toSymbol);
    std::string name;
    std::string cls(FP.TokenText());
    FP.NextToken();
    if (FP.Token() == ':') {
      FP.NextToken();
      FP.CheckToken(toSymbol);
      name = std::move(cls);
      cls = std::string(FP.TokenText());
      FP.NextToken();
    }
    int childPos = 0;
    if (FP.Token() == '[') {
      FP.NextToken();
      FP.CheckToken(toInteger);
      std::int64_t v = FP.TokenInt();
      // TokenInt gives 64 bits, while the prefix takes an int; a larger number would be cut
      // silently by the cast.
      if (v < INT32_MIN || v > INT32_MAX) FP.Error("Child position out of range");
      childPos = int(v);
      flags.Include(ffChildPos);
      FP.NextToken();
      FP.CheckToken(']');
      FP.NextToken();
    }
    FW.WritePrefix(flags, childPos);
    WriteName(cls);
    WriteName(name);
    while (!FP.TokenSymbolIs("end") && !AtObjectStart()) ConvertProperty();
    // Two end marks close an object: this one ends the properties, the one after the loop ends the
    // children. Both are written even when a list is empty, since the reader expects them.
    FW.WriteListEnd();
    while (!FP.TokenSymbolIs("end")) {
      // Once a child has been seen, only further children or "end" may follow; a property here, or
      // the end of the text, raises through this check.
      if (!AtObjectStart()) FP.CheckTokenSymbol("end");
      ConvertObject();
    }
    FW.WriteListEnd();
    FP.NextToken();
  }

  void ConvertProperty() {
    // A token that is no symbol cannot start a property, so the check for "end" fails and raises.
    // This also stops the callers' loops when the text ends early.
    if (FP.Token() != toSymbol) FP.CheckTokenSymbol("end");
    Mark();
    WriteName(FP.TokenText());
    FP.NextToken();
    FP.CheckToken('=');
    FP.NextToken();
    ConvertValue();
  }

  // InList: the value stands inside a list, whose end is marked by the byte of a Null value.
  void ConvertValue(bool InList = false) {
    switch (FP.Token()) {
      case toString:
      case toWString: {
        bool wide = FP.Token() == toWString;
        bool utf8 = FP.TokenHasUtf8();
        FStr = FP.TokenStringValue();
        // Pieces joined by "+" become one value, and the tag is chosen for the whole: a single
        // wide piece makes it all wide, else a single piece with UTF-8 makes it UTF-8, and only
        // otherwise is it written as one-byte text.
        while (FP.NextToken() == '+') {
          FP.NextToken();
          FP.CheckToken(toString);
          wide = wide || FP.Token() == toWString;
          utf8 = utf8 || FP.TokenHasUtf8();
          FStr += FP.TokenStringValue();
        }
        if (wide) FW.WriteWideString(Utf8ToUtf16(FStr));
        else if (utf8) FW.WriteUTF8String(FStr);
        else FW.WriteAnsiString(FStr);
        return;
      }
      case toInteger:
        if (FP.TokenIsQWord()) FW.WriteQWord(FP.TokenUInt());
        else FW.WriteInteger(FP.TokenInt());
        FP.NextToken();
        return;
      case toFloat: {
        long double f = FP.TokenFloat();
        switch (FP.FloatType()) {
          case 's':
            // Infinity and NaN pass, since a float can hold them; only a finite number too large
            // for the narrower type is refused before the cast.
            if (std::isfinite(f) && std::fabs(f) > std::numeric_limits<float>::max()) FP.Error("Number out of range");
            FW.WriteSingle(float(f));
            break;
          case 'c': {
            // The number before "c" is already scaled by 10000, so "12345c" stands for 1.2345 and
            // is written as the integer 12345. The range test is phrased as a negation so that
            // NaN, for which each comparison is false, is refused too.
            long double r = std::nearbyint(f);
            if (!(r >= -9.2233720368547758e18L && r < 9.2233720368547758e18L)) FP.Error("Currency value out of range");
            FW.WriteCurrency(std::int64_t(r));
            break;
          }
          case 'd':
            if (std::isfinite(f) && std::fabs(f) > std::numeric_limits<double>::max()) FP.Error("Number out of range");
            FW.WriteDate(double(f));
            break;
          default: FW.WriteFloat(f); break;
        }
        FP.NextToken();
        return;
      }
      case toSymbol:
        if (FP.TokenText().size() > 255) FP.Error("Identifier too long");
        // A Null inside a list would end it: it is kept as the identifier it is written as.
        if (InList && SameText(FP.TokenText(), "Null")) {
          FW.WriteValue(vaIdent);
          FW.WriteStr(FP.TokenText());
        } else {
          FW.WriteIdent(FP.TokenText());
        }
        FP.NextToken();
        return;
      case '[': {
        FP.NextToken();
        std::vector<std::string> names;
        if (FP.Token() != ']') {
          for (;;) {
            // An element may also be a number; its text is stored in place of a name.
            if (FP.Token() != toInteger) FP.CheckToken(toSymbol);
            if (FP.TokenText().size() > 255) FP.Error("Identifier too long");
            names.emplace_back(FP.TokenText());
            FP.NextToken();
            if (FP.Token() == ']') break;
            FP.CheckToken(',');
            FP.NextToken();
          }
        }
        FP.NextToken();
        FW.WriteSet(names);
        return;
      }
      case '(': {
        TDepth depth(*this);
        FP.NextToken();
        FW.WriteListBegin();
        while (FP.Token() != ')') {
          // An unclosed list raises here for the missing bracket, before ConvertValue sees the end
          // of the text as a value.
          if (FP.Token() == toEOF) FP.CheckToken(')');
          ConvertValue(true);
        }
        FP.NextToken();
        FW.WriteListEnd();
        return;
      }
      case '{': {
        std::string bytes;
        FP.HexToBinary(bytes);
        FW.WriteBinary(bytes);
        FP.NextToken();
        return;
      }
      // Each item is written as an optional integer index, a list begin, its properties and a list
      // end; one more list end closes the collection. An item therefore starts with an integer tag
      // or vaList, never with the null byte, which is how a reader tells a further item from the
      // end.
      case '<': {
        TDepth depth(*this);
        FP.NextToken();
        FW.WriteValue(vaCollection);
        while (FP.Token() != '>') {
          if (FP.Token() == toEOF) FP.CheckToken('>');
          FP.CheckTokenSymbol("item");
          FP.NextToken();
          if (FP.Token() == '[') {
            FP.NextToken();
            FP.CheckToken(toInteger);
            std::int64_t v = FP.TokenInt();
            if (v < INT32_MIN || v > INT32_MAX) FP.Error("Item index out of range");
            FW.WriteInteger(v);
            FP.NextToken();
            FP.CheckToken(']');
            FP.NextToken();
          }
          FW.WriteListBegin();
          while (!FP.TokenSymbolIs("end")) ConvertProperty();
          FW.WriteListEnd();
          FP.NextToken();
        }
        FP.NextToken();
        FW.WriteListEnd();
        return;
      }
      default: FP.Error("Invalid property value");
    }
  }

  TParser& FP;
  TWriter& FW;
  std::vector<TLineMark>* FMarks;
  // The string being joined. One buffer serves at any depth, because the string case does not call
  // ConvertValue again while it is in use.
  std::string FStr;
  int FDepth = 0;
};

// Converts the whole text and hands the bytes to output. The flush stands inside the try, so that
// a failing stream raises from here and the writer is still freed. marks may be null when no line
// numbers are wanted.
void TextToBinary(std::string_view text, TStream* output, std::vector<TLineMark>* marks) {
  TParser parser(text);
  auto* writer = New<TWriter>(output);
  try {
    TTextToBinary(parser, *writer, marks).Convert();
    writer->FlushBuffer();
  } catch (...) {
    writer->Free();
    throw;
  }
  writer->Free();
}

// ---------------------------------------------------------------------------------------------
// Binary -> text.

// Extended values: 16 significant digits, shown with 18 decimals while that keeps them all, else
// in exponent form.
std::string FormatExtended(long double v) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
  std::string out;
  // signbit is used rather than a comparison with zero so that negative zero keeps its sign.
  if (std::signbit(v)) {
    out = "-";
    v = -v;
  }
  if (v == 0) return out + "0.000000000000000000";
  char buf[64];
  // Precision 15 means one digit before the point and 15 after it, the 16 significant digits
  // wanted. The result is not terminated by a zero, so its length comes from r.ptr.
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 15);
  std::string_view s(buf, std::size_t(r.ptr - buf));
  std::size_t e = s.find('e');
  std::string digits;
  for (char c : s.substr(0, e))
    if (c != '.') digits.push_back(c);
  int exp = 0;
  // from_chars accepts a minus sign but not a plus, so a "+" has to be skipped first.
  std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), exp);
  // With 1234.5 the digits are "1234500000000000" and exp is 3, which splits into "1234" and
  // "500000000000", padded to "1234.500000000000000000". At the lower limit, 0.0125 has exp -2 and
  // its fraction is one zero plus 16 digits; that is 17, so the resize to 18 only pads and never
  // cuts a digit.
  if (exp >= -2 && exp < 15) {
    std::string intPart, frac;
    if (exp >= 0) {
      intPart = digits.substr(0, std::size_t(exp) + 1);
      frac = digits.substr(std::size_t(exp) + 1);
    } else {
      intPart = "0";
      frac = std::string(std::size_t(-exp - 1), '0') + digits;
    }
    frac.resize(18, '0');
    return out + intPart + "." + frac;
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // Exponent form, reached with trailing zeros already dropped: 1e20 has the one digit "1" and
  // gives "1E+20", while 2.5e-7 gives "2.5E-7".
  out += digits.substr(0, 1);
  if (digits.size() > 1) out += "." + digits.substr(1);
  out += exp < 0 ? "E-" : "E+";
  out += std::to_string(std::abs(exp));
  return out;
}

// to_chars without a precision gives the shortest text that reads back as the same value of type
// F. The type matters: a float 0.1 prints as "0.1", but widened to double first it would show the
// digits of its rounding error.
template <class F>
std::string Shortest(F v) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Uses the value readers of TReader but never ReadRootComponent, so no component is created and
// the classes named in the stream need not be registered. An object serves for one conversion:
// Convert moves the text out and leaves the stream consumed.
class TBinaryToText : public TReader {
  QOR_CLASS(TBinaryToText, TReader)
  explicit TBinaryToText(TStream* s) : TReader(s) {}

  std::string Convert() {
    ReadSignature();
    ConvertObject(0);
    return std::move(FOut);
  }

 private:
  // As in TTextToBinary, the count is undone before throwing. Here ConvertValue takes a level for
  // plain values too, not only for lists and collections.
  struct TDepth {
    int& D;
    explicit TDepth(int& d) : D(d) {
      if (++D > MaxTextDepth) {
        --D;
        throw EReadError("Component stream nested too deeply");
      }
    }
    ~TDepth() { --D; }
  };

  void Indent(int level) { FOut.append(std::size_t(level) * 2, ' '); }
  void NewLine(int level) {
    FOut += "\r\n";
    Indent(level);
  }

  void ConvertObject(int level) {
    TDepth depth(FTextDepth);
    TFilerFlags flags;
    int childPos = 0;
    ReadPrefix(flags, childPos);
    std::string cls = ReadStr();
    std::string name = ReadStr();
    Indent(level);
    if (flags.Contains(ffInherited)) FOut += "inherited ";
    else if (flags.Contains(ffInline)) FOut += "inline ";
    else FOut += "object ";
    if (!name.empty()) FOut += name + ": ";
    FOut += cls;
    if (flags.Contains(ffChildPos)) FOut += " [" + std::to_string(childPos) + "]";
    FOut += "\r\n";
    while (!EndOfList()) ConvertProperty(level + 1);
    // EndOfList only looks at the null byte and leaves it in place; ReadListEnd consumes it.
    // Leaving out this call would make the loop for the children stop at once on the end mark of
    // the properties.
    ReadListEnd();
    while (!EndOfList()) ConvertObject(level + 1);
    ReadListEnd();
    Indent(level);
    FOut += "end\r\n";
  }

  void ConvertProperty(int level) {
    Indent(level);
    FOut += ReadStr();
    FOut += " = ";
    ConvertValue(level);
    FOut += "\r\n";
  }

  // A string as quoted runs and #codes, in pieces of 64 characters joined with " +".
  // Wide strings show every character past ASCII as a code; the others keep their UTF-8 text.
  void WriteText(const std::u32string& chars, bool codes, int level) {
    if (chars.empty()) {
      FOut += "''";
      return;
    }
    // Text that needs more than one piece starts on a line of its own, so that its pieces line up
    // below each other.
    if (chars.size() > 64) NewLine(level + 1);
    // i - lineStart is the length of the current piece in characters, not in printed width:
    // "#1078" counts as one.
    std::size_t i = 0, lineStart = 0;
    while (i < chars.size()) {
      char32_t c = chars[i];
      // A quote is not plain, so it leaves the quoted run and comes out as a code: "it's" becomes
      // 'it'#39's'.
      bool plain = c >= ' ' && c != '\'' && !(codes && c > 127);
      if (plain) {
        FOut += '\'';
        while (i < chars.size()) {
          c = chars[i];
          if (c < ' ' || c == '\'' || (codes && c > 127) || i - lineStart >= 64) break;
          AppendUtf8(FOut, c);
          ++i;
        }
        FOut += '\'';
      } else {
        // Codes are UTF-16 units, so a character past 0xFFFF needs two. For U+1F600, u is 0xF600;
        // its upper bits are 61 and its lower ten bits 512, which gives "#55357#56832".
        if (c > 0xFFFF) {  // a pair of UTF-16 units
          char32_t u = c - 0x10000;
          FOut += '#';
          FOut += std::to_string(0xD800 + (u >> 10));
          FOut += '#';
          FOut += std::to_string(0xDC00 + (u & 0x3FF));
        } else {
          FOut += '#';
          FOut += std::to_string(std::uint32_t(c));
        }
        ++i;
      }
      // The test against the size keeps a text that ends exactly at a piece boundary from getting
      // a " +" with nothing after it. A text of 100 plain characters gives a piece of 64, " +",
      // and a piece of 36 on the next line.
      if (i - lineStart >= 64 && i < chars.size()) {
        FOut += " +";
        NewLine(level + 1);
        lineStart = i;
      }
    }
  }

  // Raw bytes that are not UTF-8 go through as they are, so that a stream survives the trip.
  void WriteUtf8(const std::string& s, int level) {
    if (IsValidUtf8(s)) {
      WriteText(Utf8ToUtf32(s), false, level);
      return;
    }
    // No codes and no splitting into pieces here, as there are no characters to count; only the
    // quote is doubled so that it does not end the string.
    FOut += '\'';
    for (char c : s) {
      if (c == '\'') FOut += "''";
      else FOut += c;
    }
    FOut += '\'';
  }

  void ConvertValue(int level) {
    TDepth depth(FTextDepth);
    // NextValue leaves the tag in the stream. The typed readers take it themselves, whereas the
    // list, set and collection cases must drop it with ReadValue before they read their contents.
    switch (NextValue()) {
      case vaList:
        ReadValue();
        FOut += '(';
        while (!EndOfList()) {
          NewLine(level + 1);
          ConvertValue(level + 1);
        }
        ReadListEnd();
        FOut += ')';
        return;
      case vaInt8:
      case vaInt16:
      case vaInt32:
      case vaInt64: FOut += std::to_string(ReadInt64()); return;
      case vaQWord: FOut += std::to_string(ReadQWord()); return;
      case vaExtended: FOut += FormatExtended(ReadFloat()); return;
      case vaSingle: FOut += Shortest(ReadSingle()) + "s"; return;
      case vaCurrency: FOut += std::to_string(ReadCurrency()) + "c"; return;
      case vaDate: FOut += Shortest(ReadDate()) + "d"; return;
      case vaWString:
      case vaUString: {
        std::string s = ReadString();
        WriteText(Utf8ToUtf32(s), true, level);
        return;
      }
      case vaString:
      case vaLString:
      case vaUTF8String: WriteUtf8(ReadString(), level); return;
      // vaNull can arrive here only as the value of a property; inside a list EndOfList has
      // already taken it for the end.
      case vaIdent:
      case vaFalse:
      case vaTrue:
      case vaNil:
      case vaNull: FOut += ReadIdent(); return;
      case vaBinary: {
        std::string bytes = ReadBinary();
        static const char hex[] = "0123456789ABCDEF";
        FOut += '{';
        for (std::size_t i = 0; i < bytes.size(); ++i) {
          // Starts a new line before every 32nd byte, the first included, so an empty value stays
          // "{}".
          if (i % 32 == 0) NewLine(level + 1);
          auto b = static_cast<unsigned char>(bytes[i]);
          FOut += hex[b >> 4];
          FOut += hex[b & 15];
        }
        FOut += '}';
        return;
      }
      case vaSet: {
        ReadValue();
        FOut += '[';
        bool first = true;
        // The elements are short strings ended by an empty one: "akLeft", "akTop", "" becomes
        // "[akLeft, akTop]".
        for (;;) {
          std::string s = ReadStr();
          if (s.empty()) break;
          if (!first) FOut += ", ";
          FOut += s;
          first = false;
        }
        FOut += ']';
        return;
      }
      case vaCollection: {
        ReadValue();
        FOut += '<';
        while (!EndOfList()) {
          NewLine(level + 1);
          FOut += "item";
          TValueType t = NextValue();
          // The index is optional. When the next tag is no integer it has to be the vaList that
          // opens the item, else ReadListBegin raises.
          if (t == vaInt8 || t == vaInt16 || t == vaInt32) FOut += " [" + std::to_string(ReadInteger()) + "]";
          FOut += "\r\n";
          ReadListBegin();
          while (!EndOfList()) ConvertProperty(level + 2);
          ReadListEnd();
          Indent(level + 1);
          FOut += "end";
        }
        ReadListEnd();
        FOut += '>';
        return;
      }
    }
  }

  std::string FOut;
  int FTextDepth = 0;
};

std::string LineOf(const std::vector<TLineMark>& marks, std::int64_t offset) {
  auto it = std::upper_bound(marks.begin(), marks.end(), offset,
                             [](std::int64_t off, const TLineMark& m) { return off < m.Offset; });
  if (it == marks.begin()) return " on line 1";
  return " on line " + std::to_string(std::prev(it)->Line);
}

// Runs f on a new object and frees the object afterwards, whatever happens.
template <class T, class F>
auto WithObject(T* obj, F&& f) {
  // The result of f is complete before the object is freed, so it must not point into the object.
  // Freeing is also part of the work: a writer hands its bytes to the stream then, and a reader
  // leaves the stream just past what it read.
  TAutoFree<T> owned(obj);
  return f(obj);
}

// An empty factory means a plain TReader. The caller owns the reader and has to free it.
TReader* MakeReaderFor(TStream* s, const TReaderFactory& make) {
  if (!make) return New<TReader>(s);
  TReader* r = make(s);
  if (!r) throw EInvalidArgument("The reader factory made no reader");
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void ObjectTextToBinary(TStream* Input, TStream* Output) {
  if (!Input || !Output) throw EInvalidArgument("ObjectTextToBinary: no stream");
  std::string text = Input->ReadString(Input->Size() - Input->Position());
  TextToBinary(text, Output, nullptr);
}

void ObjectBinaryToText(TStream* Input, TStream* Output) {
  if (!Input || !Output) throw EInvalidArgument("ObjectBinaryToText: no stream");
  // The text is finished before Output is touched, so a stream that fails to convert writes
  // nothing.
  std::string text = WithObject(New<TBinaryToText>(Input), [](TBinaryToText* c) { return c->Convert(); });
  Output->WriteString(text);
}

std::string ObjectTextToBinary(std::string_view Text) {
  return WithObject(New<TMemoryStream>(), [&](TMemoryStream* ms) {
    TextToBinary(Text, ms, nullptr);
    // Copied with an explicit length, because the binary contains zero bytes.
    return std::string(ms->Memory(), std::size_t(ms->Size()));
  });
}

std::string ObjectBinaryToText(std::string_view Binary) {
  return WithObject(New<TStringStream>(Binary), [](TStringStream* in) {
    return WithObject(New<TBinaryToText>(in), [](TBinaryToText* c) { return c->Convert(); });
  });
}

// Writes three fixed bytes, the name with its closing zero, two more fixed bytes and four zero
// bytes that hold the place of the size. FixupInfo becomes the position just past them, where the
// data must begin. For "TForm1" at the start of a stream that is 3 + 7 + 2 + 4 = 16.
// FixupResourceHeader has to follow once the data is written.
void WriteResourceHeader(TStream* Stream, std::string_view ResName, std::int64_t& FixupInfo) {
  std::string h;
  h.push_back(char(0xFF));
  h.push_back(10);
  h.push_back(0);
  std::string name = std::string(ResName.substr(0, 63));
  // Only ASCII letters are raised to upper case. A zero byte within the name would end it early
  // for ReadResHeader, so it is replaced.
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = char(c - 32);
    if (c == 0) c = '_';
  }
  h += name;
  h.push_back(0);
  h.push_back(0x30);
  h.push_back(0x10);
  h.append(4, '\0');
  Stream->WriteBuffer(h.data(), std::int64_t(h.size()));
  FixupInfo = Stream->Position();
}

// Must be called with the stream standing at the end of the data, since the size is taken from
// there. With FixupInfo 16 and the end at 116, the size 100 goes little endian into bytes 12 to
// 15. The position then returns to the end so that more can be appended.
void FixupResourceHeader(TStream* Stream, std::int64_t FixupInfo) {
  std::int64_t end = Stream->Position();
  std::int64_t size = end - FixupInfo;
  if (size < 0 || size > INT32_MAX) throw EWriteError("Resource too large");
  unsigned char b[4] = {(unsigned char)size, (unsigned char)(size >> 8), (unsigned char)(size >> 16),
                        (unsigned char)(size >> 24)};
  Stream->SetPosition(FixupInfo - 4);
  Stream->WriteBuffer(b, 4);
  Stream->SetPosition(end);
}

// Leaves the stream at the first byte of the component data, where ReadSignature expects it. The
// size in the last four bytes is not needed, because the component stream marks its own end.
void ReadResHeader(TStream* Stream) {
  unsigned char h[3] = {0, 0, 0};
  if (Stream->Read(h, 3) != 3 || h[0] != 0xFF || h[1] != 10 || h[2] != 0)
    throw EInvalidImage("Invalid stream format: no resource header");
  unsigned char c = 1;
  int n = 0;
  do {
    // n counts the closing zero too, so a name may have up to 255 bytes. The limit stops a long
    // run of data without a zero from being read through as a name.
    if (Stream->Read(&c, 1) != 1 || ++n > 256) throw EInvalidImage("Invalid stream format: bad resource name");
  } while (c != 0);
  unsigned char rest[6];
  if (Stream->Read(rest, 6) != 6) throw EInvalidImage("Invalid stream format: resource header cut short");
}

void ObjectResourceToText(TStream* Input, TStream* Output) {
  if (!Input || !Output) throw EInvalidArgument("ObjectResourceToText: no stream");
  ReadResHeader(Input);
  ObjectBinaryToText(Input, Output);
}

void ObjectTextToResource(TStream* Input, TStream* Output) {
  if (!Input || !Output) throw EInvalidArgument("ObjectTextToResource: no stream");
  std::string text = Input->ReadString(Input->Size() - Input->Position());
  std::string bin = ObjectTextToBinary(text);
  // The resource is named after the root's class: signature, optional prefix, class name.
  std::size_t p = 4;
  // A first byte of 0xF0 or above is a prefix with the flags in its low bits; otherwise it is
  // already the length of the class name. Bit 2 is ffChildPos, the second flag of TFilerFlag.
  if (p < bin.size() && (static_cast<unsigned char>(bin[p]) & 0xF0) == 0xF0) {
    bool childPos = static_cast<unsigned char>(bin[p]) & 2;
    ++p;
    if (childPos) {
      // Indexed by the value tag: vaInt8, vaInt16 and vaInt32 are 2, 3 and 4 and carry 1, 2 and 4
      // bytes. With F2 02 05 07 after the signature, p goes from 4 to 5 past the prefix, then by 1
      // + 1 to 7, where the 07 is the length of the class name.
      static const std::size_t sizes[] = {0, 0, 1, 2, 4};
      auto t = static_cast<unsigned char>(bin[p]);
      p += 1 + (t < 5 ? sizes[t] : 0);
    }
  }
  std::string cls;
  if (p < bin.size()) cls = bin.substr(p + 1, static_cast<unsigned char>(bin[p]));
  std::int64_t fixup = 0;
  WriteResourceHeader(Output, cls, fixup);
  Output->WriteString(bin);
  FixupResourceHeader(Output, fixup);
}

TComponent* ReadComponent(TStream* Stream, TComponent* Instance, const TReaderFactory& MakeReader) {
  if (!Stream) throw EInvalidArgument("ReadComponent: no stream");
  return WithObject(MakeReaderFor(Stream, MakeReader), [&](TReader* r) { return r->ReadRootComponent(Instance); });
}

void WriteComponent(TStream* Stream, TComponent* Instance) {
  if (!Stream) throw EInvalidArgument("WriteComponent: no stream");
  WithObject(New<TWriter>(Stream), [&](TWriter* w) { w->WriteRootComponent(Instance); });
}

TComponent* ReadComponentRes(TStream* Stream, TComponent* Instance) {
  if (!Stream) throw EInvalidArgument("ReadComponentRes: no stream");
  ReadResHeader(Stream);
  return ReadComponent(Stream, Instance);
}

void WriteComponentRes(TStream* Stream, std::string_view ResName, TComponent* Instance) {
  if (!Stream || !Instance) throw EInvalidArgument("WriteComponentRes: no stream or component");
  std::int64_t fixup = 0;
  WriteResourceHeader(Stream, ResName, fixup);
  // The writer inside is freed before this returns, so the data is in the stream by the time the
  // size is measured.
  WriteComponent(Stream, Instance);
  FixupResourceHeader(Stream, fixup);
}

TComponent* ReadComponentResFile(const std::string& FileName, TComponent* Instance) {
  return WithObject(New<TFileStream>(FileName, fmOpenRead),
                    [&](TFileStream* fs) { return ReadComponentRes(fs, Instance); });
}

void WriteComponentResFile(const std::string& FileName, TComponent* Instance) {
  // Checked before the file is opened, so that nil raises without creating a file.
  if (!Instance) throw EInvalidArgument("WriteComponentResFile: no component");
  WithObject(New<TFileStream>(FileName, fmCreate),
             [&](TFileStream* fs) { WriteComponentRes(fs, Instance->ClassName(), Instance); });
}

TComponent* ReadComponentFromText(std::string_view Text, TComponent* Instance, const TReaderFactory& MakeReader) {
  // Declared outside the lambdas because OnDescribePosition refers to it; it has to outlive the
  // reader.
  std::vector<TLineMark> marks;
  return WithObject(New<TMemoryStream>(), [&](TMemoryStream* ms) {
    TextToBinary(Text, ms, &marks);
    // Writing left the position at the end; the reader starts from the current position, and its
    // offsets match the marks only when that is 0.
    ms->SetPosition(0);
    return WithObject(MakeReaderFor(ms, MakeReader), [&](TReader* r) {
      r->OnDescribePosition = [&marks](std::int64_t offset) { return LineOf(marks, offset); };
      return r->ReadRootComponent(Instance);
    });
  });
}

std::string WriteComponentToText(TComponent* Instance) {
  return WithObject(New<TMemoryStream>(), [&](TMemoryStream* ms) {
    WriteComponent(ms, Instance);
    return ObjectBinaryToText(std::string_view(ms->Memory(), std::size_t(ms->Size())));
  });
}

// Judges by at most 16 bytes and puts the position back, so the stream can be read from the same
// place afterwards. The two binary signatures are tried before the text.
TStreamOriginalFormat TestStreamFormat(TStream* Stream) {
  if (!Stream) return sofUnknown;
  std::int64_t pos = Stream->Position();
  char buf[16] = {};
  std::int64_t n = Stream->Read(buf, sizeof buf);
  Stream->SetPosition(pos);
  std::string_view s(buf, std::size_t(n));
  if (s.size() >= 4 && s.substr(0, 4) == std::string_view(FilerSignature, 4)) return sofBinary;
  if (s.size() >= 3 && static_cast<unsigned char>(s[0]) == 0xFF && s[1] == 10 && s[2] == 0) return sofResource;
  bool bom = s.substr(0, 3) == "\xEF\xBB\xBF";
  // The byte order mark and leading blanks use up part of the 16 bytes. "inherited" needs nine, so
  // it is still recognised after up to seven blanks, or four when the mark is there.
  if (bom) s.remove_prefix(3);
  while (!s.empty() && static_cast<unsigned char>(s[0]) <= ' ') s.remove_prefix(1);
  auto starts = [&](std::string_view kw) {
    if (s.size() < kw.size()) return false;
    // Setting bit 0x20 turns ASCII capitals into small letters, so "OBJECT" matches as well; the
    // keywords passed in must be in lower case.
    for (std::size_t i = 0; i < kw.size(); ++i)
      if ((s[i] | 0x20) != kw[i]) return false;
    return true;
  };
  if (starts("object") || starts("inherited") || starts("inline")) return bom ? sofUTF8Text : sofText;
  return sofUnknown;
}

}  // namespace qor

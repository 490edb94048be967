/*
 * Turns script source text into tokens: character sets and a keyword table classify the text, and
 * a reader walks it from a buffered copy of its stream. Reading a token skips blanks and comments,
 * then decides by the first character what follows. Peeking does the same, keeps the result with
 * its start and end positions and rewinds, so the next read into the reader's own token can take
 * it over. Both share the read position and a flag for a preceding dollar sign, which lets hex
 * digits pass in a number.
 */
#include "script/qorcoder.h"

#include <array>
#include <unordered_map>

#include "platform/classes/classbuilder.h"
#include "platform/classes/streams.h"
#include "platform/rtl/format.h"

namespace qor {

namespace {

// From and To are both included; the default From of -1 adds no range. To must stay within the
// set's 256 entries.
constexpr TCharSet MakeSet(std::string_view Chars, int From = -1, int To = -1) {
  TCharSet s;
  for (char c : Chars) s.Bits[static_cast<unsigned char>(c)] = true;
  if (From >= 0)
    for (int i = From; i <= To; ++i) s.Bits[i] = true;
  return s;
}

// The underscore is left out, so a word runs on through it.
constexpr TCharSet MakeDelimiters() {
  TCharSet s = MakeSet("\"#$%&'()*+,-./:;<=>@[]^{|}~", 0, 32);
  return s;
}

constexpr TCharSet Letters(bool Digits, bool Underscore, bool Lower) {
  TCharSet s;
  for (int c = 'A'; c <= 'Z'; ++c) s.Bits[c] = true;
  if (Lower)
    for (int c = 'a'; c <= 'z'; ++c) s.Bits[c] = true;
  if (Digits)
    for (int c = '0'; c <= '9'; ++c) s.Bits[c] = true;
  if (Underscore) s.Bits[int('_')] = true;
  return s;
}

}  // namespace

// Starts at 1: NUL must not be skipped as a blank, since ReadToken takes it for the end of the
// text.
const TCharSet BlankChars = MakeSet("", 1, 32);
// Quotes and the opening brace are missing because ReadToken gives them their own handling, as
// strings and comments.
const TCharSet SingleChars = MakeSet("#$%&()*+,-./:;<=>@[]^|~");
const TCharSet WordDelimiters = MakeDelimiters();
const TCharSet IdentStartChars = Letters(false, true, true);
const TCharSet IdentChars = Letters(true, true, true);
const TCharSet DecimalDigits = MakeSet("0123456789");
const TCharSet HexDigits = MakeSet("0123456789ABCDEF");

namespace {

struct TKeyword {
  const char* Word;
  std::int32_t Code;
};
// Codes start at 1000, clear of the character codes below 256 that single-character tokens use.
constexpr TKeyword KeywordTable[] = {
    {"Program", 1000}, {"Label", 1001}, {"Goto", 1002}, {"Var", 1003}, {"Begin", 1004}, {"End", 1005},
    {"And", 1006}, {"Or", 1007}, {"Xor", 1008}, {"Not", 1009}, {"Shl", 1010}, {"Shr", 1011},
    {"Div", 1012}, {"Mod", 1013}, {"True", 1014}, {"False", 1015}, {"If", 1016}, {"then", 1017},
    {"else", 1018}, {"While", 1019}, {"Repeat", 1020}, {"Until", 1021}, {"For", 1022}, {"To", 1023},
    {"DownTo", 1024}, {"Do", 1025}, {"Nil", 1027}, {"initialization", 1031}, {"finalization", 1032},
    {"class", 1033}, {"type", 1034}, {"constructor", 1035}, {"destructor", 1036}, {"uses", 1037},
    {"unit", 1038}, {"interface", 1039}, {"implementation", 1040}, {"procedure", 1041},
    {"private", 1042}, {"public", 1043}, {"protected", 1044}, {"published", 1045}, {"function", 1046},
    {"const", 1047}, {"property", 1048}, {"virtual", 1049}, {"override", 1050}, {"dynamic", 1051},
    {"record", 1052}, {"forward", 1053}, {"index", 1054}, {"read", 1055}, {"write", 1056},
    {"stored", 1057}, {"default", 1058}, {"abstract", 1059}, {"inherited", 1060}, {"stdcall", 1069},
    {"Break", 1101}, {"Continue", 1102}, {"Exit", 1103}, {"Return", 1104}};
static_assert(std::size(KeywordTable) == 62);

// Keywords are ASCII words: the table is keyed by the upper-case text.
const std::unordered_map<std::string, std::int32_t>& Keywords() {
  // Built once, on the first lookup.
  static const std::unordered_map<std::string, std::int32_t> map = [] {
    std::unordered_map<std::string, std::int32_t> m;
    for (const TKeyword& k : KeywordTable) {
      std::string w = k.Word;
      for (char& c : w) c = char(std::toupper(static_cast<unsigned char>(c)));
      m.emplace(std::move(w), k.Code);
    }
    return m;
  }();
  return map;
}

}  // namespace

bool KeywordCode(std::string_view Word, std::int32_t& Code) {
  Code = 0;
  // The shortest keywords have 2 letters, the longest ("implementation") 14. The bound also keeps
  // the word inside buf, so a longer keyword needs both raised.
  if (Word.size() < 2 || Word.size() > 14) return false;
  char buf[16];
  for (std::size_t i = 0; i < Word.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(Word[i]);
    if (c >= 0x80) return false;
    buf[i] = char(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
  const auto& m = Keywords();
  auto it = m.find(std::string(buf, Word.size()));
  if (it == m.end()) return false;
  Code = it->second;
  return true;
}

// Bad digits, empty text and values beyond 32 bits all give 0, which a caller can't tell from a
// real zero.
std::int32_t HexToInt(std::string_view Text) {
  if (!Text.empty() && Text.front() == '$') Text.remove_prefix(1);
  if (Text.empty() || Text.size() > 8) {
    // More than eight digits only convert when the leading ones are zeros.
    while (Text.size() > 8 && Text.front() == '0') Text.remove_prefix(1);
    if (Text.empty() || Text.size() > 8) return 0;
  }
  std::uint32_t v = 0;
  for (char c : Text) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else return 0;
    // Each digit shifts in four bits: "1F" gives 1, then 16 + 15 = 31. Eight digits fill the value
    // exactly, so "FFFFFFFF" comes back as -1.
    v = (v << 4) | std::uint32_t(d);
  }
  return static_cast<std::int32_t>(v);
}

// ---------------------------------------------------------------------------------------------

TCodeReader::TCodeReader(TStream* AStream) : TClsCompiler(AStream) {
  if (!AStream) throw ECompilerError("TCodeReader: no source stream");
  std::int64_t start = AStream->Position();
  // The text is loaded from its very start even when reading begins further on, so FPos equals the
  // stream offset and LineNumber counts from the first line.
  AStream->SetPosition(0);
  FBuf = AStream->ReadString(AStream->Size());
  FPos = std::size_t(std::min<std::int64_t>(start, std::int64_t(FBuf.size())));
}

TCodeReader::~TCodeReader() {
  try {
    // Hands the stream back at the first unread byte. An exception must not leave a destructor,
    // hence the catch.
    if (FSource) FSource->SetPosition(std::int64_t(FPos));
  } catch (...) {
    // Leaving the stream where it was is all that is lost.
  }
}

void TCodeReader::ReadToken(TToken& T) {
  if (FPeek.From == FPos && &T == &Token) {
    // The token was peeked just before: take it over. Reading it again would give the same token
    // (only single characters change the dollar flag, and their reading does not depend on it).
    FPos = FPeek.To;
    T = std::move(FPeek.Token);
    if (T.Code > 0 && T.Code < 256) AfterDollar = T.Code == '$';
    // The cached token was moved from, so it must not match a position again.
    FPeek.From = SIZE_MAX;
    return;
  }
  char c;
  // Blanks and comments.
  for (;;) {
    c = ReadChar();
    unsigned char u = static_cast<unsigned char>(c);
    if (BlankChars.Has(u)) continue;
    if (c == '{') {
      // Braces do not nest: the first closing one ends the comment.
      for (;;) {
        char d = ReadChar();
        if (d == '\0') Error(qorcodec::eofincom_err);
        if (d == '}') break;
      }
      continue;
    }
    char n = PeekChar();
    if ((c == '/' && n == '/') || (c == '-' && n == '-')) {
      ReadChar();
      for (;;) {
        unsigned char d = static_cast<unsigned char>(ReadChar());
        // NUL ends the comment too, so one on the last line needs no newline and is no error.
        if (d < 32) break;
      }
      continue;
    }
    if ((c == '(' || c == '/') && n == '*') {
      const char close = c == '(' ? ')' : '/';
      ReadChar();
      for (;;) {
        char d = ReadChar();
        if (d == '\0') Error(qorcodec::eofincom_err);
        // The closing character is peeked, not read: in "**)" the first star is followed by a
        // star, and the second must still be seen as a star.
        if (d == '*' && PeekChar() == close) {
          ReadChar();
          break;
        }
      }
      continue;
    }
    break;
  }
  unsigned char u = static_cast<unsigned char>(c);
  if (SingleChars.Has(u)) {
    AfterDollar = c == '$';
    // The character is its own code, so ":=" arrives as two tokens, 58 and 61.
    T.Code = u;
    T.Value = Variant(0);
    return;
  }
  if (c == '\'' || c == '"' || c == '`') {
    std::size_t from = FPos;
    for (;;) {
      char d = ReadChar();
      if (d == '\0') Error(qorcodec::eofinstring_err);
      if (d == c) break;
    }
    // Backquoted text skips the keyword lookup, so a keyword can serve as a name.
    T.Code = c == '`' ? tkIdent : tkString;
    // FPos is already past the closing quote. With the opening quote of 'ab' at 10, from is 11 and
    // FPos 14, giving length 2. There are no escapes: a doubled quote ends one string and starts
    // another.
    T.Value = Variant(FBuf.substr(from, FPos - 1 - from));
    return;
  }
  if (c == '\0') {
    T.Code = tkEnd;
    T.Value = Variant(0);
    return;
  }
  // A word: up to the next delimiter, which is given back.
  std::size_t from = FPos - 1;
  while (FPos < FBuf.size() && !WordDelimiters.Has(static_cast<unsigned char>(FBuf[FPos]))) ++FPos;
  std::string_view word(FBuf.data() + from, FPos - from);
  if (IdentStartChars.Has(u) || u >= 80) {
    if (u < 80)
      for (std::size_t i = 1; i < word.size(); ++i)
        if (!IdentChars.Has(static_cast<unsigned char>(word[i])))
          Error(Format(qorcodec::bad_idname, {std::string(word)}));
    std::int32_t code = 0;
    // A keyword's value keeps the spelling of the source.
    T.Code = KeywordCode(word, code) ? code : tkIdent;
    T.Value = Variant(std::string(word));
    return;
  }
  if (word.size() >= 2 && (word[1] == 'x' || word[1] == 'X')) {
    T.Code = tkHex;
    // The prefix is dropped, "0x1F" giving "1F"; the digits are not checked here.
    T.Value = Variant(std::string(word.substr(2)));
    return;
  }
  // The point is a delimiter, so "3.14" comes as three tokens. "1F" passes while the dollar flag
  // is set and is an error otherwise.
  for (char d : word) {
    unsigned char du = static_cast<unsigned char>(d);
    if (!DecimalDigits.Has(du) && !(AfterDollar && HexDigits.Has(du)))
      Error(Format(qorcodec::bad_id, {std::string(word)}));
  }
  T.Code = tkNumber;
  T.Value = Variant(std::string(word));
}

void TCodeReader::PeekToken(TToken& T) {
  std::size_t from = FPos;
  if (FPeek.From == from) {
    T = FPeek.Token;
    if (T.Code > 0 && T.Code < 256) AfterDollar = T.Code == '$';
  } else {
    // The dollar flag stays as reading the token left it; only the position goes back.
    ReadToken(T);
    FPeek.Token = T;
    FPeek.To = FPos;
    // Set after the read has succeeded: a token that raised an error is never cached.
    FPeek.From = from;
  }
  FPos = from;
}

std::int32_t TCodeReader::PeekCode() {
  TToken t;
  PeekToken(t);
  return t.Code;
}

// Counts newlines up to the read position, so an unterminated string is reported where the text
// ends, not where it opened. The cost grows with the text before it.
int TCodeReader::LineNumber() const noexcept {
  int n = 1;
  const std::size_t end = std::min(FPos, FBuf.size());
  for (std::size_t i = 0; i < end; ++i) n += FBuf[i] == '\n';
  return n;
}

// Must not return: the comment and string loops in ReadToken rely on the throw to stop at the end
// of the text.
void TCodeReader::Error(const std::string& Msg) const {
  throw ECompilerError(Format(qorcodec::synt_err, {std::to_string(LineNumber()), "\r\n" + Msg}));
}

void InitQorCoderUnit() { DefineClass<TCodeReader>(); }

}  // namespace qor

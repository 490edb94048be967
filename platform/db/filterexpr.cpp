/*
 * Turns the text of a dataset filter, a condition in the style of an SQL where clause, into a tree
 * once, then tests that tree against a dataset's current record. TReader cuts the text into
 * tokens, holding one at a time, and its Read methods descend from or through and and not to
 * single conditions and operands, building TNode objects. Accepts then calls Test on the root:
 * conditions combine the results of their children, while operands go through Eval, which reads
 * fields and yields a TValue. Null makes a comparison Unknown, and only True at the root accepts
 * the record.
 */
#include "platform/db/filterexpr.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "platform/db/db.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/ustrings.h"

namespace qor {

// The types the tree holds (named: the tree's own type is not in an unnamed namespace).
namespace filterexpr {

// A value while a condition is tested: a number, a text or a date (a TDateTime), or Null.
struct TValue {
  // Kind decides which member counts: N for numbers and dates, S for texts. A default TValue is
  // Null.
  enum TKind : std::uint8_t { Null, Num, Str, Date } Kind = Null;
  double N = 0;
  std::string S;
};

// SQL's three truth values.
enum class TTruth : std::uint8_t { False, True, Unknown };

}  // namespace filterexpr

namespace {

using filterexpr::TTruth;
using filterexpr::TValue;

// Unknown stays Unknown, so "not (F = 1)" does not accept a record whose F is Null.
TTruth Not(TTruth T) { return T == TTruth::Unknown ? T : (T == TTruth::True ? TTruth::False : TTruth::True); }

bool IsDateField(TFieldType T) { return T == ftDate || T == ftTime || T == ftDateTime || T == ftTimeStamp; }

bool IsTextField(TFieldType T) {
  return T == ftString || T == ftMemo || T == ftFmtMemo || T == ftFixedChar || T == ftWideString ||
         T == ftFixedWideChar || T == ftWideMemo || T == ftGuid;
}

// 'yyyy-mm-dd' or 'yyyy-mm-dd hh:nn[:ss[.zzz]]'.
bool ReadIsoDate(std::string_view S, double& D) {
  // Reads exactly len digits at a fixed position and checks the length itself, so a short text
  // gives false instead of a read past the end.
  auto num = [&S](std::size_t at, std::size_t len, int& v) {
    if (at + len > S.size()) return false;
    v = 0;
    for (std::size_t i = at; i < at + len; ++i) {
      if (S[i] < '0' || S[i] > '9') return false;
      v = v * 10 + (S[i] - '0');
    }
    return true;
  };
  int y, m, d;
  // The order matters: the size test after the year guards S[4] and S[7]. D is written only when
  // the whole text has been read.
  if (!num(0, 4, y) || S.size() < 10 || S[4] != '-' || !num(5, 2, m) || S[7] != '-' || !num(8, 2, d)) return false;
  TDateTime date;
  if (!TryEncodeDate(y, m, d, date)) return false;
  if (S.size() == 10) {
    D = date;
    return true;
  }
  int hh, nn, ss = 0, zzz = 0;
  if ((S[10] != ' ' && S[10] != 'T') || !num(11, 2, hh) || S.size() < 16 || S[13] != ':' || !num(14, 2, nn))
    return false;
  std::size_t end = 16;
  if (S.size() > 16) {
    if (S[16] != ':' || !num(17, 2, ss)) return false;
    end = 19;
    if (S.size() > 19) {
      if (S[19] != '.' || S.size() == 20 || S.size() > 23) return false;
      int frac = 0;
      if (!num(20, S.size() - 20, frac)) return false;
      // The fraction is scaled by its digit count to milliseconds: in "2024-03-05 14:30:15.5" the
      // size is 21, so 5 becomes 500; ".25" becomes 250 and ".125" stays 125.
      zzz = frac * (S.size() == 21 ? 100 : S.size() == 22 ? 10 : 1);
      end = S.size();
    }
  }
  if (end != S.size()) return false;
  TDateTime time;
  if (!TryEncodeTime(hh, nn, ss, zzz, time)) return false;
  D = date + time;
  return true;
}

bool ReadNumber(std::string_view S, double& N) {
  while (!S.empty() && S.front() == ' ') S.remove_prefix(1);
  while (!S.empty() && S.back() == ' ') S.remove_suffix(1);
  // from_chars takes a minus sign but no plus sign, so the plus is dropped first.
  if (!S.empty() && S[0] == '+') S.remove_prefix(1);
  if (S.empty()) return false;
  auto [p, ec] = std::from_chars(S.data(), S.data() + S.size(), N);
  // The whole text must be consumed, so "12abc" is no number although 12 was read from it.
  return ec == std::errc() && p == S.data() + S.size();
}

// Texts compare by code point (UTF-8 byte order is code point order).
int CompareValues(const TValue& A, const TValue& B, bool& Comparable) {
  // Callers must look at Comparable before trusting the result, since a pair that cannot be
  // compared also returns 0. Null has to be sorted out by the caller beforehand.
  Comparable = true;
  // Two texts are never read as numbers: '10' sorts before '9' here, while the number 10 beside
  // the text '9' compares as 10 with 9.
  if (A.Kind == TValue::Str && B.Kind == TValue::Str) return A.S.compare(B.S) < 0 ? -1 : (A.S == B.S ? 0 : 1);
  double a = A.N, b = B.N;
  // A text beside a date or a number is read as one.
  if (A.Kind == TValue::Str && !(B.Kind == TValue::Date ? ReadIsoDate(A.S, a) : ReadNumber(A.S, a))) Comparable = false;
  if (B.Kind == TValue::Str && !(A.Kind == TValue::Date ? ReadIsoDate(B.S, b) : ReadNumber(B.S, b))) Comparable = false;
  if (!Comparable) return 0;
  return a < b ? -1 : (a > b ? 1 : 0);
}

// like: "*" and "%" any run of characters, "_" exactly one; case as written.
bool LikeMatch(std::string_view Text, std::string_view Pattern) {
  // starP is the pattern position just after the last run sign and starT the text position up to
  // which that run reaches. Going back to the last run alone is enough, because it can take over
  // whatever an earlier run would have had to absorb.
  std::size_t t = 0, p = 0, starP = std::string_view::npos, starT = 0;
  while (t < Text.size()) {
    // Tested before the literal comparison, so a "*" or "%" in the pattern is a run sign even
    // where the text holds the same character.
    if (p < Pattern.size() && (Pattern[p] == '*' || Pattern[p] == '%')) {
      starP = ++p;
      starT = t;
      continue;
    }
    if (p < Pattern.size()) {
      // Both sides are decoded from copies of the positions, which are taken over only on a match.
      // "_" therefore stands for one code point, not one byte.
      std::size_t tt = t, pp = p;
      const char32_t pc = NextChar(Pattern, pp);
      const char32_t tc = NextChar(Text, tt);
      if (pc == U'_' || pc == tc) {
        t = tt;
        p = pp;
        continue;
      }
    }
    if (starP == std::string_view::npos) return false;
    // Let the last run take one more character.
    p = starP;
    // Example: "abcbc" against "*bc" first matches "bc" at 1 and has text left over, so the run
    // grows until "bc" matches again at 3 and both sides end together.
    NextChar(Text, starT);
    t = starT;
  }
  while (p < Pattern.size() && (Pattern[p] == '*' || Pattern[p] == '%')) ++p;
  // With the text used up, only run signs may remain, since they can match nothing. An empty
  // pattern therefore matches only an empty text.
  return p == Pattern.size();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The tree.

struct TFilterExpr::TNode {
  // Operands are computed by Eval and conditions by Test. Each of the two answers Null or Unknown
  // for an operator of the other group.
  enum TOp : std::uint8_t {
    Literal, FieldRef, CastFloat, CastInt, CastDate, DayOf,  // operands
    Cmp, Like, In, IsNull, And, Or, NotOp                      // conditions
  } Op = Literal;
  enum TCmp : std::uint8_t { Eq, Ne, Lt, Le, Gt, Ge } Rel = Eq;
  bool Negated = false;  // not like, not in, is not null
  TValue Value;          // a literal
  std::string Name;      // a field's name
  // Position of the field found last, or -1 before the first lookup. It is mutable because Test
  // and Eval are const.
  mutable int FieldIndex = -1;
  std::vector<std::unique_ptr<TNode>> Kids;

  // Avoids a search by name for each record. The remembered index is trusted only while the field
  // there still has the wanted name, so rebuilt or reordered fields, or another dataset, lead to a
  // new lookup.
  TField* FieldOf(const TDataSet* DS) const {
    TFields* fields = DS->Fields();
    if (FieldIndex >= 0 && FieldIndex < fields->Count()) {
      TField* f = fields->Fields(FieldIndex);
      if (SameText(f->FieldName(), Name)) return f;
    }
    TField* f = fields->FieldByName(Name);
    FieldIndex = fields->IndexOf(f);
    return f;
  }

  TValue Eval(const TDataSet* DS) const {
    switch (Op) {
      case Literal: return Value;
      case FieldRef: {
        TField* f = FieldOf(DS);
        TValue v;
        if (f->IsNull()) return v;
        const TFieldType t = f->DataType();
        if (IsDateField(t)) {
          v.Kind = TValue::Date;
          v.N = f->AsDateTime();
        } else if (IsTextField(t)) {
          v.Kind = TValue::Str;
          v.S = f->AsString();
        } else if (t == ftBoolean) {
          v.Kind = TValue::Num;
          // A boolean field counts as a number, so a filter tests it with "F = 1" or "F = 0".
          v.N = f->AsBoolean() ? 1 : 0;
        } else if (t == ftLargeint) {
          v.Kind = TValue::Num;
          v.N = double(f->AsLargeInt());
        } else {
          v.Kind = TValue::Num;
          v.N = f->AsFloat();
        }
        return v;
      }
      case CastFloat:
      case CastInt:
      case CastDate:
      case DayOf: {
        TValue v = Kids[0]->Eval(DS);
        // A cast of Null stays Null, so the comparison around it becomes Unknown.
        if (v.Kind == TValue::Null) return v;
        if (v.Kind == TValue::Str) {
          double n;
          // The date form is tried before the number, so '2024-03-05' gives its date value and
          // '1.5' gives 1.5. A text that is neither becomes Null, which "is null" then reports as
          // True.
          if (!ReadIsoDate(v.S, n) && !ReadNumber(v.S, n)) return TValue{};
          v.N = n;
          v.Kind = TValue::Num;
        }
        // Dates and numbers share N, so most casts only change Kind. CastInt cuts toward zero and
        // DayOf rounds down: -1.5 gives -1 as an integer but -2 as a day.
        if (Op == CastFloat) v.Kind = TValue::Num;
        else if (Op == CastInt) v.Kind = TValue::Num, v.N = std::trunc(v.N);
        else if (Op == CastDate) v.Kind = TValue::Date;
        else v.Kind = TValue::Date, v.N = std::floor(v.N);
        return v;
      }
      default: return TValue{};
    }
  }

  TTruth Test(const TDataSet* DS) const {
    switch (Op) {
      case Cmp: {
        const TValue a = Kids[0]->Eval(DS), b = Kids[1]->Eval(DS);
        // Holds for "F = null" too: it is Unknown for each record, and only "is null" finds Null.
        if (a.Kind == TValue::Null || b.Kind == TValue::Null) return TTruth::Unknown;
        bool ok;
        const int c = CompareValues(a, b, ok);
        if (!ok) return TTruth::Unknown;
        bool r = false;
        switch (Rel) {
          case Eq: r = c == 0; break;
          case Ne: r = c != 0; break;
          case Lt: r = c < 0; break;
          case Le: r = c <= 0; break;
          case Gt: r = c > 0; break;
          case Ge: r = c >= 0; break;
        }
        return r ? TTruth::True : TTruth::False;
      }
      case Like: {
        const TValue a = Kids[0]->Eval(DS), b = Kids[1]->Eval(DS);
        // Numbers and dates are not turned into texts for like. They give Unknown, with or without
        // "not", because this return comes before Negated is applied.
        if (a.Kind != TValue::Str || b.Kind != TValue::Str) return TTruth::Unknown;
        // Comparing with Negated flips the result: 'abc' like 'a%' is True, and "not like" makes
        // it False.
        return LikeMatch(a.S, b.S) != Negated ? TTruth::True : TTruth::False;
      }
      case In: {
        const TValue a = Kids[0]->Eval(DS);
        if (a.Kind == TValue::Null) return TTruth::Unknown;
        TTruth r = TTruth::False;
        // Kids[0] is the value looked for and the rest is the list. A Null in the list leaves
        // Unknown unless a later entry matches: 3 in (null, 3) is True, but 3 in (1, null) is
        // Unknown, and so is its "not in".
        for (std::size_t i = 1; i < Kids.size() && r != TTruth::True; ++i) {
          const TValue b = Kids[i]->Eval(DS);
          bool ok;
          if (b.Kind == TValue::Null) r = TTruth::Unknown;
          else if (CompareValues(a, b, ok) == 0 && ok) r = TTruth::True;
        }
        return Negated ? Not(r) : r;
      }
      // The one condition that turns Null into True or False; it never yields Unknown.
      case IsNull: return (Kids[0]->Eval(DS).Kind == TValue::Null) != Negated ? TTruth::True : TTruth::False;
      case And: {
        TTruth r = TTruth::True;
        // One False settles the result even after an Unknown, so the loop goes on past Unknown and
        // only remembers it.
        for (const auto& k : Kids) {
          const TTruth t = k->Test(DS);
          if (t == TTruth::False) return t;
          if (t == TTruth::Unknown) r = t;
        }
        return r;
      }
      case Or: {
        TTruth r = TTruth::False;
        // The mirror image of And: True ends the loop, while Unknown is kept in case a later child
        // is True.
        for (const auto& k : Kids) {
          const TTruth t = k->Test(DS);
          if (t == TTruth::True) return t;
          if (t == TTruth::Unknown) r = t;
        }
        return r;
      }
      case NotOp: return Not(Kids[0]->Test(DS));
      default: return TTruth::Unknown;
    }
  }
};

// ---------------------------------------------------------------------------------------------
// The reader.

namespace {

using TNode = TFilterExpr::TNode;
using TNodePtr = std::unique_ptr<TNode>;

struct TToken {
  enum TKind : std::uint8_t { End, Name, Text, Number, Symbol } Kind = End;
  std::string S;  // a name as written, a text without its apostrophes, a symbol
  // Offset of the token's first byte, counted from 0; error messages add 1.
  std::size_t At = 0;
};

// A recursive descent reader with one token of lookahead. FTok is the token not yet consumed and
// FPos lies just behind it; each Read method starts on its first token and leaves FTok on the
// first one it does not own.
class TReader {
 public:
  TReader(std::string_view Text, TDataSet* DS) : FText(Text), FDataSet(DS) { Advance(); }

  TNodePtr ReadAll() {
    TNodePtr n = ReadOr();
    // Without this test, text after a complete condition, as in "A = 1 B = 2", would be silently
    // ignored.
    if (FTok.Kind != TToken::End) Fail("the end of the condition expected");
    return n;
  }

 private:
  [[noreturn]] void Fail(const std::string& What) const { FailAt(FTok.At, What); }
  // Takes the position separately for errors found after the reader has moved on. It must not
  // return: ReadCondition, for one, ends in Fail without a return value.
  [[noreturn]] void FailAt(std::size_t At, const std::string& What) const {
    DatabaseError("Cannot read the filter '" + std::string(FText) + "' at character " + std::to_string(At + 1) +
                      ": " + What,
                  FDataSet);
  }

  // Bytes from 0x80 up belong to names, which keeps the multibyte UTF-8 letters of a field name
  // together.
  static bool NameChar(unsigned char C) {
    return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '_' || C == '$' ||
           C == '#' || C >= 0x80;
  }

  void Advance() {
    std::size_t& i = FPos;
    while (i < FText.size() && (FText[i] == ' ' || FText[i] == '\t' || FText[i] == '\r' || FText[i] == '\n')) ++i;
    FTok = TToken{};
    FTok.At = i;
    // At the end FTok keeps Kind End, and further calls leave it so.
    if (i >= FText.size()) return;
    const char c = FText[i];
    if (c == '\'') {
      std::string s;
      for (++i;; ++i) {
        if (i >= FText.size()) FailAt(FTok.At, "the text has no closing apostrophe");
        if (FText[i] == '\'') {
          // A doubled apostrophe stands for one inside the text: 'O''Neil' is read as O'Neil.
          if (i + 1 < FText.size() && FText[i + 1] == '\'') {
            s += '\'';
            ++i;
            continue;
          }
          ++i;
          break;
        }
        s += FText[i];
      }
      FTok.Kind = TToken::Text;
      FTok.S = std::move(s);
      return;
    }
    if (c == '"' || c == '[') {
      const char close = c == '"' ? '"' : ']';
      const std::size_t end = FText.find(close, i + 1);
      // There is no escape for the closing sign; the first one ends the name. An empty name is
      // refused with the same message.
      if (end == std::string_view::npos || end == i + 1) FailAt(FTok.At, "the quoted field name is not closed");
      FTok.Kind = TToken::Name;
      FTok.S = std::string(FText.substr(i + 1, end - i - 1));
      // Marks the name as quoted so that IsWord rejects it: [in] is a field, in is a keyword.
      FQuotedName = true;
      i = end + 1;
      return;
    }
    FQuotedName = false;
    // A sign directly before a digit or dot belongs to the number, as the grammar has no
    // arithmetic: "F>-5" gives F, > and -5.
    if ((c >= '0' && c <= '9') || (c == '.' && i + 1 < FText.size() && FText[i + 1] >= '0' && FText[i + 1] <= '9') ||
        ((c == '-' || c == '+') && i + 1 < FText.size() &&
         ((FText[i + 1] >= '0' && FText[i + 1] <= '9') || FText[i + 1] == '.'))) {
      std::size_t j = i + 1;
      while (j < FText.size() && ((FText[j] >= '0' && FText[j] <= '9') || FText[j] == '.')) ++j;
      // The exponent is taken only if a digit follows, so "1e5" is one number while "1e" gives the
      // number 1 and the name e.
      if (j < FText.size() && (FText[j] == 'e' || FText[j] == 'E')) {
        std::size_t k = j + 1;
        if (k < FText.size() && (FText[k] == '+' || FText[k] == '-')) ++k;
        if (k < FText.size() && FText[k] >= '0' && FText[k] <= '9') {
          j = k;
          while (j < FText.size() && FText[j] >= '0' && FText[j] <= '9') ++j;
        }
      }
      FTok.Kind = TToken::Number;
      FTok.S = std::string(FText.substr(i, j - i));
      i = j;
      return;
    }
    if (NameChar(static_cast<unsigned char>(c))) {
      std::size_t j = i;
      while (j < FText.size() && NameChar(static_cast<unsigned char>(FText[j]))) ++j;
      FTok.Kind = TToken::Name;
      FTok.S = std::string(FText.substr(i, j - i));
      i = j;
      return;
    }
    // The two-character symbols come first; otherwise "<=" would be read as "<" and "=".
    static const char* const symbols[] = {"<>", "<=", ">=", "!=", "=", "<", ">", "(", ")", ","};
    for (const char* s : symbols)
      if (FText.substr(i).starts_with(s)) {
        FTok.Kind = TToken::Symbol;
        FTok.S = s;
        i += FTok.S.size();
        return;
      }
    FailAt(i, "the character '" + std::string(1, c) + "' is not understood");
  }

  bool IsWord(const char* W) const { return FTok.Kind == TToken::Name && !FQuotedName && SameText(FTok.S, W); }
  bool IsSymbol(const char* S) const { return FTok.Kind == TToken::Symbol && FTok.S == S; }
  void Expect(const char* S) {
    if (!IsSymbol(S)) Fail(std::string("\"") + S + "\" expected");
    Advance();
  }
  void ExpectWord(const char* W) {
    if (!IsWord(W)) Fail(std::string("\"") + W + "\" expected");
    Advance();
  }

  static TNodePtr Make(TNode::TOp Op) {
    auto n = std::make_unique<TNode>();
    n->Op = Op;
    return n;
  }

  TNodePtr Join(TNode::TOp Op, TNodePtr A, TNodePtr B) {
    // Adds to a node of the same operator instead of nesting: "a and b and c" becomes one And with
    // three children. Only the left side is merged, so "a and (b and c)" keeps its inner node.
    if (A->Op != Op) {
      TNodePtr j = Make(Op);
      j->Kids.push_back(std::move(A));
      A = std::move(j);
    }
    A->Kids.push_back(std::move(B));
    return A;
  }

  // Operands joined by one word ("or" over "and" over "not"): one node with every operand.
  TNodePtr ReadChain(const char* Word, TNode::TOp Op, TNodePtr (TReader::*Next)()) {
    // Each level reads its operands through the tighter level, which gives the precedence: "a or b
    // and c" becomes Or(a, And(b, c)).
    TNodePtr n = (this->*Next)();
    while (IsWord(Word)) {
      Advance();
      n = Join(Op, std::move(n), (this->*Next)());
    }
    return n;
  }
  TNodePtr ReadOr() { return ReadChain("or", TNode::Or, &TReader::ReadAnd); }
  TNodePtr ReadAnd() { return ReadChain("and", TNode::And, &TReader::ReadNot); }

  TNodePtr ReadNot() {
    if (IsWord("not")) {
      Advance();
      TNodePtr n = Make(TNode::NotOp);
      // Calls itself rather than ReadOr, so "not" covers just the next condition: "not A = 1 and B
      // = 2" negates only the first comparison.
      n->Kids.push_back(ReadNot());
      return n;
    }
    // A parenthesis here opens a whole condition, never an operand, so "(A) = 1" is refused.
    if (IsSymbol("(")) {
      Advance();
      TNodePtr n = ReadOr();
      Expect(")");
      return n;
    }
    return ReadCondition();
  }

  TNodePtr ReadCondition() {
    TNodePtr left = ReadOperand();
    if (IsWord("is")) {
      Advance();
      TNodePtr n = Make(TNode::IsNull);
      if (IsWord("not")) {
        Advance();
        n->Negated = true;
      }
      ExpectWord("null");
      n->Kids.push_back(std::move(left));
      return n;
    }
    bool negated = false;
    if (IsWord("not")) {
      Advance();
      negated = true;
      // Stops "F not = 3" here, since the comparison below would drop the negation.
      if (!IsWord("like") && !IsWord("in")) Fail("\"like\" or \"in\" expected");
    }
    if (IsWord("like")) {
      Advance();
      TNodePtr n = Make(TNode::Like);
      n->Negated = negated;
      n->Kids.push_back(std::move(left));
      const std::size_t at = FTok.At;
      n->Kids.push_back(ReadOperand());
      // Only a literal can be checked now. A field or cast as the pattern is judged for each
      // record by Test.
      if (n->Kids[1]->Op == TNode::Literal && n->Kids[1]->Value.Kind != TValue::Str)
        FailAt(at, "like takes a text in apostrophes");
      return n;
    }
    if (IsWord("in")) {
      Advance();
      TNodePtr n = Make(TNode::In);
      n->Negated = negated;
      n->Kids.push_back(std::move(left));
      Expect("(");
      for (;;) {
        // Left is the node itself, not its slot in Kids, so the reference survives the vector
        // growing.
        n->Kids.push_back(ReadValueFor(*n->Kids[0]));
        if (!IsSymbol(",")) break;
        Advance();
      }
      Expect(")");
      return n;
    }
    static const std::pair<const char*, TNode::TCmp> ops[] = {{"=", TNode::Eq},  {"<>", TNode::Ne}, {"!=", TNode::Ne},
                                                                {"<", TNode::Lt},  {"<=", TNode::Le}, {">", TNode::Gt},
                                                                {">=", TNode::Ge}};
    for (const auto& [s, rel] : ops)
      if (IsSymbol(s)) {
        Advance();
        TNodePtr n = Make(TNode::Cmp);
        n->Rel = rel;
        n->Kids.push_back(std::move(left));
        n->Kids.push_back(ReadValueFor(*n->Kids[0]));
        return n;
      }
    Fail("a comparison expected");
  }

  // An operand compared with Left: a date text beside a date field must be a date.
  TNodePtr ReadValueFor(const TNode& Left) {
    // Kept before reading, because ReadOperand moves on and the error should point at the value.
    const std::size_t at = FTok.At;
    TNodePtr n = ReadOperand();
    if (n->Op == TNode::Literal && n->Value.Kind == TValue::Str && IsDateOperand(Left)) {
      double d;
      if (!ReadIsoDate(n->Value.S, d)) FailAt(at, "'" + n->Value.S + "' is not a date 'yyyy-mm-dd [hh:nn:ss]'");
      // Converting now reports a bad date while parsing and saves reading the text again for each
      // record. A date text on the left side stays a text and is read in CompareValues.
      n->Value.Kind = TValue::Date;
      n->Value.N = d;
    }
    return n;
  }

  bool IsDateOperand(const TNode& N) const {
    if (N.Op == TNode::CastDate || N.Op == TNode::DayOf) return true;
    // Without a dataset the field's type is not known here, so the text is kept and CompareValues
    // reads it as a date later.
    if (N.Op != TNode::FieldRef || !FDataSet) return false;
    TField* f = FDataSet->FindField(N.Name);
    return f && IsDateField(f->DataType());
  }

  TNodePtr ReadOperand() {
    const std::size_t at = FTok.At;
    switch (FTok.Kind) {
      case TToken::Text: {
        TNodePtr n = Make(TNode::Literal);
        n->Value.Kind = TValue::Str;
        n->Value.S = FTok.S;
        Advance();
        return n;
      }
      case TToken::Number: {
        TNodePtr n = Make(TNode::Literal);
        n->Value.Kind = TValue::Num;
        if (!ReadNumber(FTok.S, n->Value.N)) Fail("'" + FTok.S + "' is not a number");
        Advance();
        return n;
      }
      case TToken::Name: break;
      default: Fail(FTok.Kind == TToken::End ? "the condition ends too early" : "a field or a value expected");
    }
    // A quoted name skips the keyword and function tests below and goes straight to the field
    // reference.
    if (!FQuotedName) {
      if (IsWord("null")) {
        Advance();
        // A new node holds a Null value by default, so nothing needs to be set.
        return Make(TNode::Literal);
      }
      // These words would otherwise be taken for field names. A field with such a name must be
      // quoted.
      static const char* const reserved[] = {"and", "or", "not", "like", "in", "is", "as"};
      for (const char* w : reserved)
        if (IsWord(w)) Fail("a field or a value expected");
      // The day of a date-time in each server's words.
      if (IsWord("cast") && PeekOpenParen()) {
        Advance();
        Expect("(");
        TNodePtr inner = ReadOperand();
        ExpectWord("as");
        TNodePtr n;
        // The type word must be examined before Advance replaces it. "date" drops the time of day
        // through DayOf, while "datetime" and "timestamp" keep it.
        if (IsWord("float") || IsWord("real") || IsWord("double")) n = Make(TNode::CastFloat);
        else if (IsWord("int") || IsWord("integer") || IsWord("bigint")) n = Make(TNode::CastInt);
        else if (IsWord("datetime") || IsWord("timestamp") || IsWord("date")) n = Make(IsWord("date") ? TNode::DayOf : TNode::CastDate);
        else Fail("a type float, int, date or datetime expected");
        Advance();
        Expect(")");
        n->Kids.push_back(std::move(inner));
        return n;
      }
      if (IsWord("date_trunc") && PeekOpenParen()) {
        Advance();
        Expect("(");
        if (FTok.Kind != TToken::Text || !SameText(FTok.S, "day")) Fail("date_trunc reads 'day' only");
        Advance();
        Expect(",");
        TNodePtr n = Make(TNode::DayOf);
        n->Kids.push_back(ReadOperand());
        Expect(")");
        return n;
      }
      if (IsWord("trunc") && PeekOpenParen()) {
        Advance();
        Expect("(");
        TNodePtr n = Make(TNode::DayOf);
        n->Kids.push_back(ReadOperand());
        Expect(")");
        return n;
      }
      // Must come before the field reference, or "upper(F)" would be reported as a missing field
      // named upper. FTok is still the function's name, as nothing has been consumed.
      if (PeekOpenParen()) FailAt(at, "the function " + FTok.S + " is not understood");
    }
    TNodePtr n = Make(TNode::FieldRef);
    n->Name = FTok.S;
    // The name is checked only if the dataset already has fields; otherwise FieldOf looks it up
    // when a record is tested.
    if (FDataSet && FDataSet->FieldCount() > 0 && !FDataSet->FindField(n->Name))
      FailAt(at, "the dataset has no field " + n->Name);
    Advance();
    return n;
  }

  bool PeekOpenParen() const {
    // Looks behind the current token without consuming it, so a field may be called cast or trunc
    // as long as no parenthesis follows.
    std::size_t i = FPos;
    while (i < FText.size() && FText[i] == ' ') ++i;
    return i < FText.size() && FText[i] == '(';
  }

  std::string_view FText;
  TDataSet* FDataSet;
  std::size_t FPos = 0;
  TToken FTok;
  bool FQuotedName = false;
};

}  // namespace

// Defined after TNode, so that the tree is destroyed where its type is complete.
TFilterExpr::~TFilterExpr() = default;

std::shared_ptr<const TFilterExpr> TFilterExpr::Parse(std::string_view Text, TDataSet* DataSet) {
  std::shared_ptr<TFilterExpr> e(new TFilterExpr);
  e->FText = std::string(Text);
  // The reader keeps only a view, so it works on the copy owned by the new object and not on the
  // caller's text. The dataset serves for checks while parsing and is not stored in the tree.
  TReader reader(e->FText, DataSet);
  e->FRoot = reader.ReadAll();
  return e;
}

// False and Unknown both reject the record, so a condition left undecided by a Null hides it.
bool TFilterExpr::Accepts(const TDataSet* DataSet) const { return FRoot->Test(DataSet) == TTruth::True; }

}  // namespace qor

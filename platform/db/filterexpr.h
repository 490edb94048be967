#pragma once
// The dataset's filter expressions: the condition texts a search writes in SQL's own words,
// read once into a tree and tested against each record in the dataset's current state.
//
//   NAME like 'Ив*' and (SUM >= 10.5 or DAY IN ('2024-01-31', '2024-02-01')) and not X IS NULL
//
// Field names in any letter case (or quoted "..." / [...]); texts in apostrophes (an apostrophe
// inside doubled); numbers with "." as the decimal point; dates and date-times as 'yyyy-mm-dd'
// and 'yyyy-mm-dd hh:nn:ss' against date fields; = <> != < <= > >=, like ("*" and "%" any run of
// characters, "_" one), [not] in (...), is [not] null; the day of a date-time as
// cast(cast(cast(F as float) as int) as datetime), date_trunc('day', F) or trunc(F); and, or,
// not, parentheses. Comparisons with Null are unknown, as in SQL: a record shows only when the
// whole condition is true.

#include <memory>
#include <string>
#include <string_view>

namespace qor {

class TDataSet;

class TFilterExpr {
 public:
  struct TNode;
  ~TFilterExpr();
  // Reads the text; a text it cannot read raises EDatabaseError naming the character where
  // reading stopped (with the dataset's name, when given). Field names are checked against the
  // dataset's fields when it has any.
  static std::shared_ptr<const TFilterExpr> Parse(std::string_view Text, TDataSet* DataSet = nullptr);
  // True when the record the dataset's fields read now satisfies the condition.
  bool Accepts(const TDataSet* DataSet) const;
  const std::string& Text() const noexcept { return FText; }

 private:
  TFilterExpr() = default;
  std::string FText;
  std::unique_ptr<TNode> FRoot;
};

}  // namespace qor

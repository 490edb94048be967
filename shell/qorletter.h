#pragma once
// The notification letter of the document card: an HTML template whose markers ("~", an optional
// HTML tag, a code character) take the document's and the recipient's values and the links to the
// web endpoint that serves the documents and the answers.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qor {

// What a notification letter puts in place of its markers. Texts are as the lists give them; the
// builder escapes them for HTML.
struct TLetterValues {
  std::string DocID, DocTypeID;  // the document's address
  std::string RootID, DocDate;   // "~N", "~D" (the date already as dd.mm.yyyy)
  std::string Name1, Name2, Name3;  // "~F", "~O"
  std::string TypeID;               // the recipient row's TYPEID, last part of an answer's address
  // The proposed recipient rows (ID 0) in the list's order: their EVTID and JOBNAME ("~1" to "~3").
  std::vector<std::pair<std::string, std::string>> Answers;
};

// The web endpoint the letters' links point at.
inline constexpr const char* LetterBaseURL = "http://localhost:8077";

// The letter text: every marker of Template ("~", an optional HTML tag, a code character) replaced
// in one pass over the template.
std::string BuildLetterText(std::string_view Template, const TLetterValues& Values);

}  // namespace qor

#pragma once
// Text helpers shared by the key handlers and the writers: escaping texts for report scripts,
// format strings and CSS, marking HTML rows, counting written sheet rows, reading markup tag
// attributes and RTF control-word values, splitting cell texts to a width and call texts into a
// name and arguments. DStr in and out; positions 1-based.

#include <string_view>
#include <vector>

#include "reports/language/dalvostr.h"

namespace qor {

class TStrings;

// A literal for both the format-string interpreter and the script tokenizer.
void EscapeScriptText(DView text, DStr& result);
// The brackets escaped with esc for the format-string interpreter; with keepDoubled a doubled
// escape stays as it is.
void EscapeFormatText(DView text, char esc, bool keepDoubled, DStr& result);
// A text for a quoted CSS value.
void EscapeForCss(DView text, DStr& result);
// A style attribute (hidden and/or an outline level) added to every "<tr" of a fragment.
void AddRowGroupStyle(DStr& text, int outlineLevel, bool hidden);
// Sheet rows of a written fragment: HTML rows with their mso-xlrowspan, or flat ODS rows with
// their repeat counts.
int CountOutputRows(bool flatOds, DView text);
// Reads one attribute name=value from pos on (quotes around the value removed); false when there
// is none.
bool ReadTagAttr(DView tag, int& pos, DStr& name, DStr& value, int& valueStart);
// The value of the named attribute of the tag that starts at start; tagEnd is its closing ">",
// the first outside quoted values (or the length + 1).
bool FindTagAttr(DView tag, int start, DView attrName, DStr& value, int& tagEnd);
// The text cut at sep into lines and each line into pieces of at most limit bytes (at break bytes
// when wrapAtBreaks, the CELLSPLIT WRAP kind); the pieces go to lines when given; returns their
// number, at least 1. A text without sep that fits is not added (the caller uses it as it is). A
// limit below 1 keeps lines whole.
int SplitToWidthLines(TStrings* lines, DView text, DView sep, bool wrapAtBreaks,
                      int limit);
// The same pieces into lines, which always holds them (the whole text when it is not cut); the
// lines keep their buffers from call to call.
int SplitToWidthLines(std::vector<DStr>& lines, DView text, DView sep, bool wrapAtBreaks, int limit);
// The value after the RTF control word, searched from pos; pos moves past its delimiter.
bool ReadRtfWordValue(DView word, DView text, int& pos, DStr& value);
// "Name(args)": the trimmed upper-case name and the text between "(" and the last ")"; false
// when the ")" is missing.
bool SplitCallText(DView text, DStr& name, DStr& arguments);

}  // namespace qor

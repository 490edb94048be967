#pragma once
// The data styles of flat OpenDocument spreadsheets: the number-format language (up to four
// sections "positive|negative|zero|text" of key=value items) and the date-pattern language
// ("DD.MM.YYYY", quoted literals) turned into ODS number and date styles, registered once each in
// the run form's data style list.
//
// Like every text of a flat-ODS document these are Windows-1251 until the document writer turns
// the whole file into UTF-8 as it writes it (once, on one path); here they are escaped for XML.

#include "reports/language/dalvostr.h"

namespace qor {

class TRepStyles;

// The value of key in a format text (case-insensitive, found anywhere in the text; the character
// after the name, normally "=", is skipped unseen) up to the next "," or the end; empty when the
// key is not there. With trim, blanks at both ends go.
DStr ReadFormatKey(DView text, DView key, bool trim);

// Character data the engine escaped already (cell texts with their spans and line breaks):
// only "]]>", which XML does not allow there, is written "]]&gt;".
void AppendMarkupText(DStr& out, DView text);
// "<number:text>literal</number:text>" with the literal escaped.
void AppendFormatText(DStr& out, DView literal);

// One section of a number format as ODS number-style content; with wrap it is wrapped as a
// "<number:{kind}-style>" of name. An empty section gives nothing unless force is set.
DStr FormatNumberSection(DView section, DView name, DView kind, bool force, bool wrap);
// The whole format: the styles {name}P, {name}N, {name}Z and the main text style {name} with its
// maps, lines joined by CR LF.
DStr FormatNumberSections(DView name, DView format);

// "<number:{kind}-style style:name="{name}">content</number:{kind}-style>".
DStr WrapDataStyle(DView kind, DView name, DView content);
// The same, nothing for an empty content.
DStr WrapDataStyleIfAny(DView kind, DView name, DView content);

// The elements of a date pattern: Y year, M month, D day, h hours, n minutes, s seconds (a run of
// one letter is one element), quoted and other characters literal.
DStr DatePatternToXml(DView pattern);
// One element of a date pattern: letter and run length; false for a letter that is none.
bool EmitDatePart(DStr& out, char letter, int run);

// Registers content as a data style of kind unless an equal one (names aside) is registered;
// name gets the style's name, empty for an empty content. With fixedName the content is the whole
// style text registered under that name; else it is wrapped under "cf" + the list's count.
void RegisterDataStyle(TRepStyles* styles, DView content, DView kind, DStr& name, DView fixedName = {});
// The styles of a number format and of a date pattern; name is empty for an empty format.
void MakeFloatStyle(TRepStyles* styles, DView format, DStr& name);
void MakeDateStyle(TRepStyles* styles, DView pattern, DStr& name);
// An "XML:" style: the text up to the first comma is its name, the rest its XML, registered under
// that name unless a style of that name and text is there already. Gives the name.
DStr RegisterXmlStyle(TRepStyles* styles, DView text);

}  // namespace qor

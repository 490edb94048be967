#pragma once
// Texts prepared for the markup formats (escaping, in-cell line breaks, alignment markup, styled
// spans) and the setters with which keys and marks change one aspect of a cell's properties.

#include "reports/language/dalvostr.h"
#include "reports/language/qordalvo_types.h"

namespace qor {

class TRF;
class TReportPart;
class TRepColors;
class TRepStyles;
class TTextSizes;

// "&" → "&amp;", "<" → "&lt;", a blank → "&nbsp;" with nbsp, CR LF / CR / LF → lineBreak.
void EscapeHTMLText(DStr& text, DView lineBreak, bool nbsp);
// EscapeHTMLText with the part's in-cell line break.
void EscapeHTMLForPart(DStr& text, const TReportPart* part);
// A text value escaped for the run form's markup format (RTF or HTML entities); unchanged in
// plain text.
void EscapeOutputText(TRF* rf, DStr& text);
// Repairs an HTML entity cut off at the end of text.
void FixCutEntity(DStr& text);
// "\" "{" "}" escaped, CR LF / CR / LF → "\par ".
void EscapeRTFText(DStr& text);
// The in-cell line break of a format: in use only when wanted and the format is markup.
void GetLineBreakMarkup(TRepType format, bool wanted, bool& use, DStr& markup, bool& isBR);
void HTMLAlignTag(DStr& result, DView letter);
void RTFAlignWord(DStr& result, DView letter);

// Reads a span style ("'font' 10 B $FF0000 red"); true when any word was recognised. With
// doRegister: for RTF the colour and font join the report's tables, for flat ODS a text style
// is found or added to textStyles and its name given in styleName.
bool ParseSpanStyle(TTextSizes* sizes, TCellProp& prop, DView styleText, DStr& styleName,
                    TRepType format, TRepColors* colors, TRepStyles* textStyles, bool doRegister);
void RTFStyleWords(DStr& text, TDalvoFontStyles styles);
void HTMLSpan(const TCellProp& prop, DStr& open, DStr& close);
void ODSSpan(DView styleName, DStr& open, DStr& close);
void RTFSpan(const TCellProp& prop, DView fontNumber, DView colorIndex, DStr& open, DStr& close);
// text wrapped in the span of styleText for the format; the text alone when nothing is set.
DStr StyledSpan(TRepType format, DView styleText, DView text, TRepColors* colors, TTextSizes* sizes,
                TRepStyles* textStyles);

// Setters; sides is a bit set: 1 left, 2 top, 4 right, 8 bottom.
void SetCellPropColor(TCellProp& prop, DView text);
void SetCellPropBgColor(TCellProp& prop, DView text);
void SetCellPropFontName(TCellProp& prop, DView text);
void SetCellPropFontSize(TCellProp& prop, DView text);
void SetCellPropBorderWidth(TCellProp& prop, DView text, int sides);
void SetCellPropBorderColor(TCellProp& prop, DView text, int sides);
void SetCellPropBorderStyle(TCellProp& prop, DView text, int sides);
void SetCellPropMargins(TCellProp& prop, DView text, int sides);
// The same with the value converted already (twips, a colour, a line style).
void SetSides(TMargs& m, std::int16_t twips, int sides);
void SetBorderColors(TCellProp& prop, TRepColor color, int sides);
void SetBorderStyles(TCellProp& prop, TLineStyle style, int sides);

// "#RRGGBB" digits of a colour (red in the lowest byte): "RRGGBB".
DStr ColorToRRGGBB(TRepColor color);
// A number written with "." as the decimal separator; false when the text is none.
bool DTryStrToFloatDot(DView s, double& v);

}  // namespace qor

#include "reports/language/qordalvo_types.h"

#include "platform/rtl/variant.h"

namespace qor {

const TCellProp DefaultCellProp{};

bool SameCellProp(const TCellProp& a, const TCellProp& b) {
  if (a.FontColor != b.FontColor || a.BgColor != b.BgColor || a.FontName != b.FontName ||
      a.FontSize != b.FontSize || a.FontStyleSet != b.FontStyleSet)
    return false;
  if (a.FontStyleSet && !(a.FontStyle == b.FontStyle)) return false;
  return a.Borders == b.Borders && a.Margins == b.Margins && a.HAlign == b.HAlign &&
         a.VAlign == b.VAlign && a.FormatText == b.FormatText && a.Wrap == b.Wrap &&
         a.Rotation == b.Rotation && a.SplitType == b.SplitType && a.SplitLimit == b.SplitLimit;
}

const std::array<const char*, 3> AlignNames = {"Left", "Center", "Right"};

const std::array<TPaperSize, 6> PaperSizes = {{
    {"LETTER", 27940, 21590, -1},
    {"A2", 59400, 42000, 66},
    {"A3", 42000, 29700, 8},
    {"A4", 29700, 21000, 9},
    {"A5", 21000, 14800, 11},
    {"B5", 25700, 18200, 13},
}};

const std::array<TPropRepType, RepTypeCount> RepTypeProps = {{
    {false, "NONE", "", rtNone, ""},
    {true, "EXCEL", "XLS", rtHExcel, "HEXCEL"},
    {false, "DALVO", "DALVO", rtNone, ""},
    {false, "TEXT", "TXT", rtText, "TEXT"},
    {false, "HTML", "HTML", rtHTML, "HTML"},
    {false, "RTF", "RTF", rtRTF, "RTF"},
    {true, "HEXCEL", "XLS", rtHExcel, "HEXCEL"},
    {true, "FLATODS", "FODS", rtFlatODS, "FlatODS"},
}};

const std::array<const char*, MeasUnitCount> MeasureUnits = {"CH", "TW", "PT", "MM", "CM", "IN"};

namespace {
// Twips in one unit; characters count 100 twips.
constexpr double kTwips[MeasUnitCount] = {100.0, 1.0, 20.0, 1440.0 / 25.4, 1440.0 / 2.54, 1440.0};
}  // namespace

#define QOR_F(a, b) (kTwips[a] / kTwips[b])
#define QOR_ROW(a) {QOR_F(a, 0), QOR_F(a, 1), QOR_F(a, 2), QOR_F(a, 3), QOR_F(a, 4), QOR_F(a, 5)}
const double MeasureUnitFactors[MeasUnitCount][MeasUnitCount] = {
    QOR_ROW(0), QOR_ROW(1), QOR_ROW(2), QOR_ROW(3), QOR_ROW(4), QOR_ROW(5),
};
#undef QOR_ROW
#undef QOR_F

const Variant& NullValue() {
  static const Variant v = Null();
  return v;
}

}  // namespace qor

#include "reports/language/qordalvo_types.h"

#include "platform/rtl/variant.h"

namespace qor {

const TCellProp DefaultCellProp{};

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

// Each entry the nearest double to the exact ratio (1 character = 100 twips, 20 twips = 1 point,
// 1440 twips = 1 inch = 25.4 mm = 2.54 cm); dividing the rounded twips per unit would miss some
// by one unit in the last place.
const double MeasureUnitFactors[MeasUnitCount][MeasUnitCount] = {
    {1.0, 100.0, 5.0, 1.7638888888888888, 0.1763888888888889, 0.06944444444444445},
    {0.01, 1.0, 0.05, 0.017638888888888888, 0.0017638888888888888, 0.0006944444444444445},
    {0.2, 20.0, 1.0, 0.3527777777777778, 0.035277777777777776, 0.013888888888888888},
    {0.5669291338582677, 56.69291338582677, 2.8346456692913384, 1.0, 0.1, 0.03937007874015748},
    {5.669291338582677, 566.9291338582677, 28.346456692913385, 10.0, 1.0, 0.3937007874015748},
    {14.4, 1440.0, 72.0, 25.4, 2.54, 1.0},
};

const Variant& NullValue() {
  static const Variant v = Null();
  return v;
}

}  // namespace qor

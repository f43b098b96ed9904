#pragma once

#include <QtGlobal>

#include <cmath>

namespace velmar::reporting {

// What a template may ask of the engine. Templates come from outside: beyond these a file is refused
// with an error that says which limit it broke, instead of exhausting the machine. Each is far above
// what a shop's forms need (the price list of 200 000 goods is about 5 000 pages and 1.3 million items).
namespace limits {
constexpr qsizetype templateBytes = 64 * 1024 * 1024;
constexpr int expressionDepth = 128; // brackets, calls, operators and terms of one expression
constexpr int variableDepth = 64;    // a variable using a variable using a variable…
constexpr int evaluationDepth = 512; // the levels of all those variables' expressions together
constexpr int propDataDepth = 32;    // lists inside lists of the older binary property stream
constexpr double paperMm = 3000;     // either side of a page, roll paper included
constexpr double coordinatePx = 20000; // any position or size of a band or an object
constexpr int rowCount = 10000;      // RowCount of a band without data
constexpr int columns = 100;
constexpr int pages = 50000;
constexpr qint64 dataRows = 2000000; // rows printed by every data band together
constexpr qint64 items = 5000000;    // things placed on all pages together
constexpr int itemsPerPage = 200000;
constexpr int formatWidth = 1000;    // width and precision of a Format directive, digits of a mask
constexpr qint64 imagePixels = 40000000; // one exported page picture (about 160 MB)
constexpr int scriptSteps = 100000;  // statements run by the scripts of one report
constexpr int subreportDepth = 8;    // a subreport in a subreport in a subreport…
constexpr int subreports = 10000;    // subreports printed by one report
constexpr int inheritanceDepth = 8;  // a template inheriting from one that inherits…
} // namespace limits

// A double from a file or an expression as an integer in [lo, hi]; NaN gives `fallback`. Converting
// an out-of-range double straight to an integer is undefined behaviour.
inline qint64 clampToInt(double v, qint64 lo, qint64 hi, qint64 fallback = 0)
{
    if (std::isnan(v))
        return fallback;
    if (v <= static_cast<double>(lo))
        return lo;
    if (v >= static_cast<double>(hi))
        return hi;
    return static_cast<qint64>(v);
}

inline int clampInt(double v, int lo, int hi, int fallback = 0)
{
    return static_cast<int>(clampToInt(v, lo, hi, fallback));
}

} // namespace velmar::reporting

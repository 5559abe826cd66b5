/*
 * Formats numbers with the decimal point of the user's locale, which DecimalPoint looks up on
 * first use and keeps for the rest of the run.
 */
#include "cli/number_text.h"

#include <cstdio>

#include "platform/locale_numbers.h"

namespace quob::cli {
namespace {

const std::string& DecimalPoint() {
    static const std::string point = LocaleDecimalPoint();
    return point;
}

}  // namespace

std::string OneDecimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);  // the process's own locale is "C": a point
    std::string shown = text;
    // "inf" and "nan" hold no point and pass unchanged.
    if (const std::size_t point = shown.find('.'); point != std::string::npos) {
        shown.replace(point, 1, DecimalPoint());
    }
    return shown;
}

std::string Ratio(std::uint64_t stored, std::uint64_t original) {
    if (original == 0) {
        return "—";
    }
    // Adding half of original rounds to the nearest tenth: 2 of 3 gives 2001 / 3 = 667, shown as
    // 66.7 %.
    const std::uint64_t tenths = (stored * 1000 + original / 2) / original;
    return std::to_string(tenths / 10) + DecimalPoint() + std::to_string(tenths % 10) + " %";
}

}  // namespace quob::cli

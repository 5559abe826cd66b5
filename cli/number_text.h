#pragma once

// Numbers as the tool shows them to a person: with the decimal point of their locale.

#include <cstdint>
#include <string>

namespace quob::cli {

// value with one decimal ("12.5", or "12,5" under ru_RU).
std::string OneDecimal(double value);

// stored as a share of original, one decimal ("12.5 %"); "—" when original is 0.
std::string Ratio(std::uint64_t stored, std::uint64_t original);

}  // namespace quob::cli

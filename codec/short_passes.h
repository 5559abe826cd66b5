#pragma once

// The decoder's passes whose literal length c (1 to 16) and repeat count r fit one 16-byte store
// together (c + r <= 16): each pass is one byte shuffle of the next 16 data bytes, chosen by c and
// r from a table, and one store. Needs a byte shuffle, so it exists only on the wider paths.

#include <cstddef>
#include <cstdint>

namespace quob::rle_detail {

struct ShortPasses {
    const std::uint8_t* from;  // next data byte; 16 may be read
    std::uint8_t* to;          // next output byte; 16 may be written
    unsigned c;                // the pass's counts in hand
    unsigned r;
};

// Runs passes while they are short, at most n of them; pass k ends by taking lp[k] and rp[k] as
// the next counts. Returns how many ran.
using ShortPassesFunction = std::size_t (*)(const std::uint8_t* lp, const std::uint8_t* rp,
                                            std::size_t n, ShortPasses& state);

// The function for the path in use; nullptr where there is none.
ShortPassesFunction ChosenShortPasses();

}  // namespace quob::rle_detail

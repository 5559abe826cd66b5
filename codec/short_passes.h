#pragma once

// The decoder's passes over short segments, on the wider paths. Once one pass has run, the next
// counts are the count bytes in hand, so sixteen passes whose output fits 254 bytes are expanded
// at once: the literal bytes' places are a mask, and each output byte takes the data byte that
// the mask's bit count up to it names (a repeat the literal before it). AVX-512 does this 64
// output bytes at a time and takes other passes of one-byte counts one by one in 64-byte stores;
// AVX2 does it 16 bytes at a time (a byte shuffle reads one 16-byte table), and takes a pass
// whose counts fit one 16-byte store together (c of 1 to 16, c + r up to 16) as one shuffle of
// the next 16 data bytes, chosen by c and r from a table.

#include <cstddef>
#include <cstdint>

namespace quob::rle_detail {

struct ShortPasses {
    const std::uint8_t* from;     // next data byte; up to fromEnd + 127 may be read
    const std::uint8_t* fromEnd;  // the passes leave at least the byte here unread
    std::uint8_t* to;             // next output byte; up to toEnd + 63 may be written
    std::uint8_t* toEnd;          // the passes write their output before this
    unsigned c;                   // the pass's counts in hand
    unsigned r;
};

// Runs passes while they are short, at most n of them; pass k ends by taking lp[k] and rp[k] as
// the next counts, and lp[0, n + 16) and rp[0, n + 16) may be read. Returns how many ran.
using ShortPassesFunction = std::size_t (*)(const std::uint8_t* lp, const std::uint8_t* rp,
                                            std::size_t n, ShortPasses& state);

// The function for the path in use; nullptr where there is none.
ShortPassesFunction ChosenShortPasses();

}  // namespace quob::rle_detail

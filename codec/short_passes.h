#pragma once

// The decoder's passes over short segments, on the wider paths. Once one pass has run, the next
// counts are the count bytes in hand, so sixteen passes are expanded at once: the literal bytes'
// places are a mask, and each output byte takes the data byte that the mask's bit count up to it
// names (a repeat the literal before it). AVX-512 does this 64 output bytes at a time for
// batches of up to 254 bytes, and takes other passes of one-byte counts one by one in 64-byte
// stores. AVX2 does it for batches of up to 64 bytes, 16 bytes at a time (a byte shuffle reads
// one 16-byte table); other passes go one by one, as one shuffle of the next 16 data bytes where
// c and r fit one 16-byte store together, else in 32-byte stores.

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

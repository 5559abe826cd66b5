#pragma once

// The decoder's passes over short segments, on the wider paths. With AVX2, a pass whose literal
// length c (1 to 16) and repeat count r fit one 16-byte store together (c + r <= 16) is one byte
// shuffle of the next 16 data bytes, chosen by c and r from a table, and one store. With AVX-512,
// sixteen passes whose output fits 254 bytes are expanded at once, 64 output bytes at a time:
// the literal bytes' places are a mask, and each output byte takes the data byte that the mask's
// bit count up to it names (a repeat the literal before it); other passes of one-byte counts go
// one by one in 64-byte stores.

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

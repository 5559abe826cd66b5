#pragma once

// Splits an input into the encoder's segments: a literal stretch of L bytes (the first byte of
// the following long run included) and R further copies of that byte.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "codec/block_io.h"
#include "codec/rle_stream.h"
#include "codec/run_scan.h"

namespace quob::rle_detail {

struct ParseTotals {
    std::uint64_t segments = 0;
    std::uint8_t zeroCount = 0;  // literal lengths that are multiples of 255
    std::uint64_t trailingLiterals = 0;
};

inline constexpr std::uint64_t kProgressStep = std::uint64_t{4} << 20;

// Calls onSegment(L, R) for every segment in input order and returns the totals.
//
// The zero count is one byte: a decoder finds the end of the literal lengths by counting bytes
// 00, so at most 255 lengths may be multiples of 255. Any further such segment takes one more
// byte of its run as a literal (L + 1, R - 1); R is at least 2, so R - 1 is still a valid count.
//
// progress(done) is called about every few MiB with the input bytes parsed so far.
template <class OnSegment, class OnProgress>
ParseTotals ParseSegments(ByteSource& in, OnSegment&& onSegment, OnProgress&& progress) {
    const std::uint64_t size = in.Size();
    const std::size_t windowSize =
        static_cast<std::size_t>(std::min<std::uint64_t>(std::uint64_t{1} << 20, size + 3));
    std::unique_ptr<std::uint8_t[]> window(new std::uint8_t[windowSize]);
    std::uint64_t windowStart = 0;
    std::size_t have = 0;
    std::size_t i = 0;
    std::uint64_t nextProgress = kProgressStep;

    // Keeps window[i, have) at the front and reads as much as fits behind it.
    auto refill = [&] {
        std::memmove(window.get(), window.get() + i, have - i);
        windowStart += i;
        have -= i;
        i = 0;
        const std::uint64_t left = size - (windowStart + have);
        const std::size_t n =
            left < windowSize - have ? static_cast<std::size_t>(left) : windowSize - have;
        ReadExact(in, windowStart + have, window.get() + have, n);
        have += n;
        if (windowStart >= nextProgress) {
            progress(windowStart);
            nextProgress = windowStart + kProgressStep;
        }
    };
    auto atEnd = [&] { return windowStart + have == size; };

    ParseTotals totals;
    std::uint64_t literals = 0;
    for (;;) {
        const std::size_t avail = have - i;
        if (avail < 3) {
            if (atEnd()) {
                literals += avail;
                break;
            }
            refill();
            continue;
        }
        const std::size_t found = FindRunStart(window.get() + i, avail);
        if (found == avail) {
            // The last two bytes may still start a run with bytes not read yet.
            literals += avail - 2;
            i += avail - 2;
            if (atEnd()) {
                literals += 2;
                break;
            }
            refill();
            continue;
        }
        literals += found + 1;
        const std::uint8_t value = window[i + found];
        std::uint64_t runLength = 3;
        i += found + 3;
        for (;;) {
            const std::size_t more = CountLeading(window.get() + i, have - i, value);
            runLength += more;
            i += more;
            if (i < have || atEnd()) {
                break;
            }
            refill();
        }
        std::uint64_t repeats = runLength - 1;
        if (literals % 255 == 0) {
            if (totals.zeroCount == 255) {
                ++literals;
                --repeats;
            } else {
                ++totals.zeroCount;
            }
        }
        onSegment(literals, repeats);
        ++totals.segments;
        literals = 0;
    }
    totals.trailingLiterals = literals;
    return totals;
}

}  // namespace quob::rle_detail

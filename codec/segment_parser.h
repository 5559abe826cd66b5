#pragma once

// Splits an input into the encoder's segments: a literal stretch of L bytes (the first byte of
// the following long run included) and R further copies of that byte.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "codec/block_io.h"
#include "codec/rle_stream.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quob::rle_detail {

struct ParseTotals {
    std::uint64_t segments = 0;
    std::uint8_t zeroCount = 0;  // literal lengths that are multiples of 255
    std::uint64_t trailingLiterals = 0;
    std::uint64_t lengthsSize = 0;    // section 1 without Z and terminator
    std::uint64_t repeatsSize = 0;    // section 2
    std::uint64_t repeatedBytes = 0;  // input bytes not in the data section
};

inline constexpr std::uint64_t kProgressStep = std::uint64_t{4} << 20;

// Where ParseSegments puts the segments. Most have both counts below 255, one byte each in the
// stream; those are stored in place:
//   std::size_t Reserve(std::uint8_t*& lengths, std::uint8_t*& repeats)
//       room for that many one-byte counts of each kind (0 when the emitter wants every
//       segment through Long);
//   void Commit(std::size_t n)  the first n of the room were filled;
//   void Long(std::uint64_t literals, std::uint64_t repeats)  any other segment, after a Commit.
// Reserve is called again after every Long and whenever the room is used up.

namespace scan_detail {

// Bit j set when p[j] == p[j + 1], for j in [0, 64); reads p[0, 65).
inline std::uint64_t EqualToNext(const std::uint8_t* p) {
#if defined(__SSE2__)
    const auto equal16 = [p](int q) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * q));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * q + 1));
        return static_cast<std::uint64_t>(
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b))));
    };
    return equal16(0) | (equal16(1) << 16) | (equal16(2) << 32) | (equal16(3) << 48);
#else
    std::uint64_t mask = 0;
    for (int j = 0; j < 64; ++j) {
        mask |= static_cast<std::uint64_t>(p[j] == p[j + 1]) << j;
    }
    return mask;
#endif
}

}  // namespace scan_detail

// Gives every segment to emit in input order and returns the totals.
//
// The input is taken 64 bytes at a time. With E[j] = (byte j equals byte j + 1), a long run (three
// or more equal bytes) starts where E[j] and E[j + 1] hold but E[j - 1] does not, and ends at the
// j where E[j - 2] and E[j - 1] hold but E[j] does not; both are bit masks of the block, and their
// set bits alternate start, end, start, ... across blocks. Everything else is literal.
//
// The zero count is one byte: a decoder finds the end of the literal lengths by counting bytes
// 00, so at most 255 lengths may be multiples of 255. Any further such segment takes one more
// byte of its run as a literal (L + 1, R - 1); R is at least 2, so R - 1 is still a valid count.
//
// progress(done) is called about every few MiB with the input bytes parsed so far.
template <class Emitter, class OnProgress>
ParseTotals ParseSegments(ByteSource& in, Emitter& emit, OnProgress&& progress) {
    // A block's masks need the two bytes after it, so a window ends with a block's worth of bytes
    // that the next window reads again, unless it ends the input.
    constexpr std::size_t kWindow = std::size_t{256} << 10;
    constexpr std::size_t kLookAhead = 2;
    const std::uint64_t size = in.Size();
    const AlignedBuffer window =
        AllocateBuffer(static_cast<std::size_t>(std::min<std::uint64_t>(kWindow, size)));

    std::uint64_t segments = 0;
    std::uint64_t shortSegments = 0;  // both counts one byte
    std::uint64_t longLengthsSize = 0;
    std::uint64_t longRepeatsSize = 0;
    std::uint64_t repeatedBytes = 0;
    unsigned zeroCount = 0;
    std::uint64_t literalStart = 0;  // first byte of the current literal stretch
    std::uint64_t runStart = 0;
    bool inRun = false;
    std::uint64_t previousEqual = 0;  // E of the block before; bits 62 and 63 are used
    std::uint64_t nextProgress = kProgressStep;
    std::uint8_t* lengthsOut = nullptr;
    std::uint8_t* repeatsOut = nullptr;
    std::size_t room = emit.Reserve(lengthsOut, repeatsOut);
    std::size_t used = 0;

    // Where the source shows its bytes in place, every window but the last is a view of them; the
    // last is copied, since the blocks there read past the input's end into the buffer's slack.
    bool viewable = true;
    std::unique_ptr<SourceView> view;
    for (std::uint64_t windowStart = 0; windowStart < size;) {
        view.reset();  // the pages passed are let go before the next window is taken
        std::size_t length = 0;
        const std::uint8_t* p = window.get();
        if (viewable && size - windowStart > kWindow) {
            // At least one byte stays for a later window, so this one is never the last.
            length = static_cast<std::size_t>(
                std::min<std::uint64_t>(kViewWindow, size - windowStart - kBufferSlack - 1));
            view = ViewWithSlack(in, windowStart, length);
            viewable = view != nullptr;
        }
        if (view) {
            p = view->Data();
        } else {
            length = static_cast<std::size_t>(std::min<std::uint64_t>(kWindow, size - windowStart));
            ReadExact(in, windowStart, window.get(), length);
        }
        const bool last = windowStart + length == size;
        // Blocks whose look-ahead lies in this window; at the end of the input all of them.
        const std::size_t end = last ? length : length - 64 - kLookAhead;
        std::size_t b = 0;
        for (; b < end; b += 64) {
            std::uint64_t equal = scan_detail::EqualToNext(p + b);
            std::uint64_t equalAfter = p[b + 64] == p[b + 65];  // E[64]
            if (last && length - b <= 65) {
                // The last byte has no next one, and the bytes past it (slack) are no input.
                const std::size_t valid = length - b - 1;
                equal &= valid >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << valid) - 1;
                equalAfter = 0;
            }
            const std::uint64_t triple = equal & ((equal >> 1) | (equalAfter << 63));
            const std::uint64_t equalBefore = (equal << 1) | (previousEqual >> 63);
            const std::uint64_t equalTwoBefore = (equal << 2) | (previousEqual >> 62);
            previousEqual = equal;
            std::uint64_t edges = (triple & ~equalBefore) | (~equal & equalBefore & equalTwoBefore);
            const std::uint64_t base = windowStart + b;
            while (edges != 0) {
                if (!inRun) {
                    runStart = base + static_cast<unsigned>(__builtin_ctzll(edges));
                    edges &= edges - 1;
                    inRun = true;
                    if (edges == 0) {
                        break;
                    }
                }
                const std::uint64_t runEnd = base + static_cast<unsigned>(__builtin_ctzll(edges));
                edges &= edges - 1;
                inRun = false;
                std::uint64_t literals = runStart - literalStart + 1;
                std::uint64_t repeats = runEnd - runStart;
                literalStart = runEnd + 1;
                repeatedBytes += repeats;
                ++segments;
                if ((literals | repeats) < 255 && used < room) {
                    lengthsOut[used] = static_cast<std::uint8_t>(literals);
                    repeatsOut[used] = static_cast<std::uint8_t>(repeats);
                    ++used;
                    continue;
                }
                if (literals % 255 == 0) {
                    if (zeroCount == 255) {
                        ++literals;
                        --repeats;
                        --repeatedBytes;
                    } else {
                        ++zeroCount;
                    }
                }
                emit.Commit(used);
                shortSegments += used;
                used = 0;
                if ((literals | repeats) < 255) {
                    room = emit.Reserve(lengthsOut, repeatsOut);
                    if (room > 0) {
                        lengthsOut[0] = static_cast<std::uint8_t>(literals);
                        repeatsOut[0] = static_cast<std::uint8_t>(repeats);
                        used = 1;
                        continue;
                    }
                }
                longLengthsSize += literals / 255 + 1;
                longRepeatsSize += repeats / 255 + 1;
                emit.Long(literals, repeats);
                room = emit.Reserve(lengthsOut, repeatsOut);
            }
        }
        windowStart += b;
        if (windowStart >= nextProgress) {
            progress(windowStart);
            nextProgress = windowStart + kProgressStep;
        }
    }
    emit.Commit(used);
    shortSegments += used;

    ParseTotals totals;
    totals.segments = segments;
    totals.zeroCount = static_cast<std::uint8_t>(zeroCount);
    totals.trailingLiterals = size - literalStart;
    totals.lengthsSize = shortSegments + longLengthsSize;
    totals.repeatsSize = shortSegments + longRepeatsSize;
    totals.repeatedBytes = repeatedBytes;
    return totals;
}

}  // namespace quob::rle_detail

#pragma once

// The scan's loop, compiled once per instruction set: each scan_path_*.cpp defines
// QUOB_SCAN_TARGET (the function attribute of its instruction set) and an Ops type before it
// includes this header. Everything here has internal linkage, so the copies never meet.
//
// Ops gives, for a block q[0, 64) that may be read to q[66]:
//   Count(m)  the number of bits set in m;
//   EqualToNext(q)  bit j set when q[j] == q[j + 1];
//   Compact(q, keep, out)  stores the bytes whose bit is set in keep, in order, from out, and
//       returns the end of what it stored (it may store up to 64 bytes more);
//   kStagesCounts  whether the counts go through memory: then Positions(edges, at) stores the
//       positions of the set bits, in order, from at (and up to 8 bytes more), and
//       Split(at, n, first, evens, odds) deals the counts at[j] - at[j - 1] for j in [0, n) out,
//       the even ones to evens and the odd ones to odds (count 0 replaced by *first when first is
//       not null), storing up to a vector's width past what it counts; otherwise
//       EmitCounts(edges, shift, first, long0, startFirst, lengths, repeats) writes them at once.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codec/segment_scan.h"

#ifndef QUOB_SCAN_TARGET
#error "QUOB_SCAN_TARGET must name the instruction set of the including file"
#endif

namespace quob::rle_detail {
namespace {

inline constexpr std::size_t kLookAhead = 2;
// An input read in place comes from memory, not from a buffer the kernel's copy has just brought
// into the cache: lines asked for this far ahead arrive in time. A hint only, so it may point past
// the window.
inline constexpr std::size_t kPrefetchDistance = 4096;

// A block's counts whose edge positions are in memory. The counts are taken from there one block
// later: loaded at once, the positions would wait for the smaller stores that just wrote them.
// Count i is at[i] - at[i - 1]; count 0 is `first` unless long0, which drops it (it went out on
// its own); the counts alternate between the sections, the first to lengths when startFirst. A
// staged block is written before the next block's counts or long count and at the window's end,
// each time into room that a block's start found there.
struct StagedCounts {
    const std::uint8_t* at = nullptr;  // nullptr: none staged
    unsigned k = 0;                    // edges
    std::uint8_t first = 0;
    bool long0 = false;
    bool startFirst = false;
};

// Positions of two blocks, used in turn: at = positions[i] + 16 may be read from at - 1 and
// written up to at + 72.
struct StagedPositions {
    alignas(64) std::uint8_t positions[2][128];
    unsigned next = 0;
    std::uint8_t* Take() {
        std::uint8_t* const at = positions[next] + 16;
        next ^= 1;
        return at;
    }
};

template <class Ops>
QUOB_SCAN_TARGET inline void WriteStaged(StagedCounts& staged, std::uint8_t*& lengths,
                                         std::uint8_t*& repeats) {
    if (staged.at == nullptr) {
        return;
    }
    const unsigned from = staged.long0 ? 1 : 0;
    // Count j is a start when j is even and the counts start with a start, or odd otherwise.
    const bool evenIsStart = staged.startFirst == (from == 0);
    const unsigned n = staged.k - from;
    Ops::Split(staged.at + from, n, from == 0 ? &staged.first : nullptr,
               evenIsStart ? lengths : repeats, evenIsStart ? repeats : lengths);
    const unsigned evenCount = (n + 1) / 2;
    const unsigned oddCount = n / 2;
    lengths += evenIsStart ? evenCount : oddCount;
    repeats += evenIsStart ? oddCount : evenCount;
    staged.at = nullptr;
}

// Counts the block's bytes whose bit is set in keep as literals and, with kData, appends them;
// a block kept whole is a plain copy.
template <class Ops, bool kData>
QUOB_SCAN_TARGET inline void TakeLiterals(const std::uint8_t* q, std::uint64_t keep,
                                          std::uint64_t& dataSize, std::uint8_t*& da) {
    if (keep == ~std::uint64_t{0}) {
        dataSize += 64;
        if constexpr (kData) {
            std::memcpy(da, q, 64);
            da += 64;
        }
        return;
    }
    dataSize += static_cast<std::uint64_t>(Ops::Count(keep));
    if constexpr (kData) {
        da = Ops::Compact(q, keep, da);
    }
}

// Scans the blocks of p[0, length) at input offset base; see ScanWindowFunction.
//
// With E[j] = (byte j equals byte j + 1), a long run starts where E[j] and E[j + 1] hold but
// E[j - 1] does not, and ends at the j where E[j - 2] and E[j - 1] hold but E[j] does not. A byte
// is a repeated one when E[j - 1] holds and E[j - 2] or E[j] does: it is inside a run of three or
// more. The first edge of a block is measured from the last edge before it, which may lie far back:
// a distance of 255 or more is a count of several bytes, written on its own. Within a block every
// distance is below 64, one byte each.
//
// kLiteralsOnly: see ScanOutputs::literalsOnly; the counts are not written (kCounts is false).
template <class Ops, bool kCounts, bool kData, bool kLiteralsOnly = false>
QUOB_SCAN_TARGET std::size_t ScanBlocks(ScanState& state, const std::uint8_t* p, std::size_t length,
                                        std::uint64_t base, bool last, ScanOutputs& out) {
    std::size_t end = length;
    if (!last) {
        end = length > 64 + kLookAhead ? length - 64 - kLookAhead : 0;
    }
    std::uint64_t lastEdge = state.lastEdge;
    std::uint64_t previousEqual = state.previousEqual;
    std::uint64_t keepNext = state.keepNext;
    bool inRun = state.inRun;
    unsigned zeroCount = state.totals.zeroCount;
    std::uint64_t segments = 0;
    std::uint64_t lengthsSize = 0;
    std::uint64_t repeatsSize = 0;
    std::uint64_t dataSize = 0;
    std::uint8_t* la = out.lengths.at;
    std::uint8_t* ra = out.repeats.at;
    std::uint8_t* da = out.data.at;
    StagedCounts staged;
    StagedPositions positions;

    std::size_t b = 0;
    for (; b < end; b += 64) {
        const std::uint8_t* const q = p + b;
        __builtin_prefetch(q + kPrefetchDistance);
        if constexpr (kCounts) {
            if (static_cast<std::size_t>(out.lengths.end - la) < kScanRoom) {
                out.lengths.at = la;
                out.lengths.target->Drain(out.lengths);
                la = out.lengths.at;
            }
            if (static_cast<std::size_t>(out.repeats.end - ra) < kScanRoom) {
                out.repeats.at = ra;
                out.repeats.target->Drain(out.repeats);
                ra = out.repeats.at;
            }
        }
        if constexpr (kData) {
            if (static_cast<std::size_t>(out.data.end - da) < kScanRoom) {
                out.data.at = da;
                out.data.target->Drain(out.data);
                da = out.data.at;
            }
        }
        std::uint64_t equal = Ops::EqualToNext(q);
        std::uint64_t equalAfter = q[64] == q[65];  // E[64]
        std::uint64_t valid = ~std::uint64_t{0};
        if (last && length - b <= 65) {
            // The last byte has no next one, and the bytes past it (slack) are no input.
            const std::size_t comparable = length - b - 1;
            equal &= comparable >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << comparable) - 1;
            equalAfter = 0;
            const std::size_t bytes = length - b;
            valid = bytes >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bytes) - 1;
        }
        if constexpr (kLiteralsOnly) {
            const std::uint64_t equalBefore = (equal << 1) | (previousEqual >> 63);
            const std::uint64_t equalTwoBefore = (equal << 2) | (previousEqual >> 62);
            previousEqual = equal;
            segments += Ops::Count(~equal & equalBefore & equalTwoBefore);
            TakeLiterals<Ops, kData>(q, ~(equalBefore & (equalTwoBefore | equal)) & valid, dataSize,
                                     da);
            continue;
        }
        const std::uint64_t triple = equal & ((equal >> 1) | (equalAfter << 63));
        if (!inRun && triple == 0) {
            // No long run starts here and none goes on into the block: no edge, and every
            // byte is a literal (the common block of inputs with few runs).
            previousEqual = equal;
            keepNext = 0;
            TakeLiterals<Ops, kData>(q, valid, dataSize, da);
            continue;
        }
        const std::uint64_t equalBefore = (equal << 1) | (previousEqual >> 63);
        const std::uint64_t equalTwoBefore = (equal << 2) | (previousEqual >> 62);
        previousEqual = equal;
        const std::uint64_t starts = triple & ~equalBefore;
        const std::uint64_t ends = ~equal & equalBefore & equalTwoBefore;
        const std::uint64_t edges = starts | ends;
        std::uint64_t keep = (~(equalBefore & (equalTwoBefore | equal)) & valid) | keepNext;
        keepNext = 0;
        if (edges != 0) {
            const auto pos0 = static_cast<unsigned>(__builtin_ctzll(edges));
            const bool startFirst = !inRun;
            std::uint64_t first = base + b + pos0 - lastEdge;
            unsigned shift = 0;
            const bool long0 = first >= 255;
            if (long0) {
                if (startFirst && first % 255 == 0) {
                    if (zeroCount == 255) {
                        ++first;
                        shift = 1;
                        if (pos0 == 63) {
                            keepNext = 1;
                        } else {
                            keep |= std::uint64_t{2} << pos0;
                        }
                    } else {
                        ++zeroCount;
                    }
                }
                (startFirst ? lengthsSize : repeatsSize) += first / 255;
                if constexpr (kCounts) {
                    if constexpr (Ops::kStagesCounts) {
                        WriteStaged<Ops>(staged, la, ra);
                    }
                    SectionCursor& cursor = startFirst ? out.lengths : out.repeats;
                    out.lengths.at = la;
                    out.repeats.at = ra;
                    PutChunkedCount(cursor, first);
                    la = out.lengths.at;
                    ra = out.repeats.at;
                }
            }
            const auto k = static_cast<unsigned>(Ops::Count(edges));
            const auto startCount = static_cast<unsigned>(Ops::Count(starts));
            lengthsSize += startCount;
            repeatsSize += k - startCount;
            segments += k - startCount;
            const unsigned lastPos =
                k == 1 ? pos0 + shift : 63 - static_cast<unsigned>(__builtin_clzll(edges));
            lastEdge = base + b + lastPos;
            if constexpr (kCounts) {
                if constexpr (Ops::kStagesCounts) {
                    std::uint8_t* const at = positions.Take();
                    Ops::Positions(edges, at);
                    if (shift != 0) {
                        at[0] = static_cast<std::uint8_t>(at[0] + shift);
                    }
                    WriteStaged<Ops>(staged, la, ra);
                    staged = {at, k, static_cast<std::uint8_t>(first), long0, startFirst};
                } else {
                    Ops::EmitCounts(edges, shift, static_cast<std::uint8_t>(first), long0,
                                    startFirst, la, ra);
                }
            }
            inRun ^= (k & 1) != 0;
        }
        TakeLiterals<Ops, kData>(q, keep, dataSize, da);
    }

    if constexpr (kCounts && Ops::kStagesCounts) {
        WriteStaged<Ops>(staged, la, ra);
    }
    state.lastEdge = lastEdge;
    state.previousEqual = previousEqual;
    state.keepNext = keepNext;
    state.inRun = inRun;
    state.totals.zeroCount = static_cast<std::uint8_t>(zeroCount);
    state.totals.segments += segments;
    state.totals.lengthsSize += lengthsSize;
    state.totals.repeatsSize += repeatsSize;
    state.totals.dataSize += dataSize;
    out.lengths.at = la;
    out.repeats.at = ra;
    out.data.at = da;
    return b;
}

template <class Ops>
QUOB_SCAN_TARGET std::size_t ScanWindowWith(ScanState& state, const std::uint8_t* p,
                                            std::size_t length, std::uint64_t base, bool last,
                                            ScanOutputs& outputs) {
    const bool counts = outputs.lengths.target != nullptr;
    const bool data = outputs.data.target != nullptr;
    if (counts && data) {
        return ScanBlocks<Ops, true, true>(state, p, length, base, last, outputs);
    }
    if (counts) {
        return ScanBlocks<Ops, true, false>(state, p, length, base, last, outputs);
    }
    if (data && outputs.literalsOnly) {
        return ScanBlocks<Ops, false, true, true>(state, p, length, base, last, outputs);
    }
    if (data) {
        return ScanBlocks<Ops, false, true>(state, p, length, base, last, outputs);
    }
    return ScanBlocks<Ops, false, false>(state, p, length, base, last, outputs);
}

}  // namespace
}  // namespace quob::rle_detail

#pragma once

// Splits an input into the encoder's segments and writes what the caller asks for of the three
// sections: the literal lengths, the repeat counts and the literal bytes. One pass of the vector
// loops per call, whatever is asked for.
//
// A segment is a literal stretch of L bytes (the first byte of the following long run included)
// and R further copies of that byte. Runs are found 64 bytes at a time from the mask of bytes
// equal to their successor; a long run's first and last byte are its edges. Edges alternate
// start, end, start, ... and the distance from one edge to the next is, in turn, a literal length
// and a repeat count, so the counts come from differences of edge positions. The literal bytes are
// the block's bytes without the repeated ones, compacted by mask.
//
// The zero count is one byte: a decoder finds the end of the literal lengths by counting bytes
// 00, so at most 255 lengths may be multiples of 255. Any further such segment takes one more
// byte of its run as a literal (L + 1, R - 1); R is at least 2, so R - 1 is still a valid count.

#include <cstddef>
#include <cstdint>

#include "codec/rle_stream.h"
#include "codec/vector_isa.h"

namespace quob::rle_detail {

struct ScanTotals {
    std::uint64_t segments = 0;
    std::uint8_t zeroCount = 0;     // literal lengths that are multiples of 255
    std::uint64_t lengthsSize = 0;  // section 1 without Z and terminator
    std::uint64_t repeatsSize = 0;  // section 2
    std::uint64_t dataSize = 0;     // section 3
};

// The loops store whole vectors: every cursor has at least this much room when a block starts.
inline constexpr std::size_t kScanRoom = 256;

class SectionTarget;

// Where one section's bytes go next: [at, end) is room, with kBufferSlack writable bytes behind.
struct SectionCursor {
    std::uint8_t* at = nullptr;
    std::uint8_t* end = nullptr;
    SectionTarget* target = nullptr;
};

class SectionTarget {
  public:
    virtual ~SectionTarget() = default;
    // Takes the bytes written since the room was given (up to cursor.at) and gives new room of at
    // least kScanRoom bytes.
    virtual void Drain(SectionCursor& cursor) = 0;
    // Takes the last bytes; the cursor is not used after this.
    virtual void Finish(SectionCursor& cursor) = 0;
};

// Appends the chunked count c, however long.
void PutChunkedCount(SectionCursor& cursor, std::uint64_t c);

// What a scan writes: the sections whose cursor has a target.
struct ScanOutputs {
    SectionCursor lengths;
    SectionCursor repeats;
    SectionCursor data;
    // The data section alone, of an input already measured to have no segment shifted by the
    // zero count's limit (its zero count is below 255): its literal bytes then follow from the
    // masks alone, with no run edges. Only the segments and the data size are totalled.
    bool literalsOnly = false;
};

// The carry from one window to the next.
struct ScanState {
    std::uint64_t lastEdge = ~std::uint64_t{0};  // position of the last edge; the byte before 0
    std::uint64_t previousEqual = 0;             // the last block's mask; bits 62 and 63 are used
    std::uint64_t keepNext = 0;  // bit 0: the next block's first byte is kept as a literal
    bool inRun = false;
    ScanTotals totals;
};

// Scans `in` from its start and writes the sections that `outputs` has targets for (none: only
// measures). progress(done) about every few MiB.
ScanTotals ScanSegments(ByteSource& in, ScanOutputs& outputs, const RleProgress& progress);

// One window of the scan: p[0, length) at input offset `base`, readable for kBufferSlack bytes
// past it. Unless `last`, blocks whose look-ahead lies beyond the window are left for the next one;
// returns the bytes scanned.
using ScanWindowFunction = std::size_t (*)(ScanState& state, const std::uint8_t* p,
                                           std::size_t length, std::uint64_t base, bool last,
                                           ScanOutputs& outputs);

std::size_t ScanWindowSse2(ScanState& state, const std::uint8_t* p, std::size_t length,
                           std::uint64_t base, bool last, ScanOutputs& outputs);
#if defined(QUOB_X86_PATHS)
#define QUOB_SCAN_WIDE_PATHS 1
std::size_t ScanWindowAvx2(ScanState& state, const std::uint8_t* p, std::size_t length,
                           std::uint64_t base, bool last, ScanOutputs& outputs);
std::size_t ScanWindowAvx512(ScanState& state, const std::uint8_t* p, std::size_t length,
                             std::uint64_t base, bool last, ScanOutputs& outputs);
#endif

}  // namespace quob::rle_detail

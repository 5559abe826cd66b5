/*
 * Two encoders build the same layout by different routes, and a decoder reads it back or reports
 * failure. A stream holds one byte counting the literal lengths that end in 00, the lengths, a
 * terminating 00, the repeat counts and the data. A length and its repeat count make a segment:
 * copy that many data bytes, then repeat the last one. Literals after the last run get no length,
 * so 41 41 41 42 becomes 00 01 00 02 41 42.
 */
#pragma once

// A plain, byte-at-a-time model of the encoder and decoder to compare the fast engine with.

#include <cstdint>
#include <optional>
#include <vector>

#include "codec/rle.h"
#include "tests/support/byte_builders.h"

namespace quob::test {

// The encoder as one loop over the bytes, the zero-count limit kept by shifting a segment
// boundary by one byte.
inline ByteBuffer ModelEncode(const ByteBuffer& input, bool& hasRuns) {
    ByteBuffer lengths{0};
    ByteBuffer repeats;
    ByteBuffer data;
    auto putCount = [](ByteBuffer& section, std::uint64_t c) {
        // A byte below 255 must close the count, so 255 becomes FF 00 and 510 becomes FF FF 00.
        for (; c >= 255; c -= 255) {
            section.push_back(0xFF);
        }
        section.push_back(static_cast<std::uint8_t>(c));
    };
    int zeroCount = 0;
    std::uint64_t literals = 0;
    std::size_t i = 0;
    while (i < input.size()) {
        std::size_t k = 1;
        while (i + k < input.size() && input[i + k] == input[i]) {
            ++k;
        }
        if (k < 3) {
            data.insert(data.end(), input.begin() + static_cast<long>(i),
                        input.begin() + static_cast<long>(i + k));
            literals += k;
        } else {
            // The first byte of the run counts as the segment's last literal, which leaves k - 1
            // repeats.
            std::uint64_t l = literals + 1;
            std::uint64_t r = k - 1;
            data.push_back(input[i]);
            if (l % 255 == 0) {
                // With 255 zeros used up, 254 literals before a run of five give l = 255 and r =
                // 4. Moving one repeat into the literals writes 256 as FF 01, free of a 00, and r
                // = 3. A run has at least three bytes, so r stays positive.
                if (zeroCount == 255) {
                    ++l;
                    --r;
                    data.push_back(input[i]);
                } else {
                    ++zeroCount;
                }
            }
            putCount(lengths, l);
            putCount(repeats, r);
            literals = 0;
        }
        i += k;
    }
    hasRuns = lengths.size() > 1;
    lengths[0] = static_cast<std::uint8_t>(zeroCount);
    lengths.push_back(0);
    return Concat({lengths, repeats, data});
}

// The encoder exactly as described, one byte per step with prev, repeats and literals, and no
// zero-count limit: nullopt when more than 255 literal lengths are multiples of 255, where the
// one-byte zero count cannot describe the stream.
inline std::optional<ByteBuffer> LiteralEncode(const ByteBuffer& input, bool& hasRuns) {
    ByteBuffer lengths{0};
    ByteBuffer repeatCounts;
    ByteBuffer data;
    auto putCount = [](ByteBuffer& section, std::uint64_t c) {
        for (std::uint64_t k = 0; k < c / 255; ++k) {
            section.push_back(0xFF);
        }
        section.push_back(static_cast<std::uint8_t>(c % 255));
    };
    std::uint8_t prev = 0;
    std::uint64_t repeats = 0;
    std::uint64_t literals = 0;
    unsigned zeroCount = 0;
    bool same = false;
    auto writeSegment = [&] {
        if (literals % 255 == 0) {
            ++zeroCount;
        }
        putCount(lengths, literals);
        putCount(repeatCounts, repeats);
        literals = 0;
        repeats = 0;
    };
    for (std::size_t i = 0; i < input.size(); ++i) {
        // Without the index test, a first byte of 00 would match the initial prev.
        same = i > 0 && input[i] == prev;
        if (same) {
            ++repeats;
        } else {
            // A single repeat is only a pair, so it goes back into the literals before the new
            // byte.
            if (repeats == 1) {
                data.push_back(prev);
                ++literals;
                repeats = 0;
            } else if (repeats >= 2) {
                writeSegment();
            }
            data.push_back(input[i]);
            ++literals;
        }
        prev = input[i];
    }
    if (same) {
        if (repeats >= 2) {
            writeSegment();
        } else {
            // No length is written for trailing literals, so the counter need not follow.
            data.push_back(prev);
        }
    }
    if (zeroCount > 255) {
        return std::nullopt;
    }
    lengths[0] = static_cast<std::uint8_t>(zeroCount);
    hasRuns = lengths.size() > 1;
    lengths.push_back(0);
    return Concat({lengths, repeatCounts, data});
}

// The decoder read for read as described: nullopt wherever a read leaves the buffer.
inline std::optional<ByteBuffer> ModelDecode(const ByteBuffer& s) {
    const std::size_t n = s.size();
    if (n == 0) {
        return std::nullopt;
    }
    const unsigned z = s[0];
    unsigned zerosSeen = 0;
    std::size_t entries = 0;
    std::size_t term = 0;
    for (std::size_t i = 1;; ++i) {
        if (i >= n) {
            return std::nullopt;
        }
        // A 00 closing an FF chain uses up one of the z zeros; the next 00 after those is the
        // terminator.
        if (s[i] == 0 && zerosSeen == z) {
            term = i;
            break;
        }
        if (s[i] == 0) {
            ++zerosSeen;
        }
        if (s[i] != 0xFF) {
            ++entries;
        }
    }
    std::size_t dataStart = term + 1;
    for (std::size_t passed = 0, i = term + 1; passed < entries; ++i) {
        if (i >= n) {
            return std::nullopt;
        }
        if (s[i] != 0xFF && ++passed == entries) {
            dataStart = i + 1;
        }
    }
    std::size_t litPos = 1;
    std::size_t repPos = term + 1;
    std::size_t dataRead = dataStart;
    ByteBuffer out;
    bool failed = false;
    auto readAt = [&](std::size_t& pos) -> std::uint8_t {
        // Only the buffer's end limits a read, so a malformed count can run on into the next
        // section.
        if (pos >= n) {
            failed = true;
            return 0;
        }
        return s[pos++];
    };
    std::uint8_t last = 0;
    auto copy = [&](unsigned count) {
        for (unsigned j = 0; j < count && !failed; ++j) {
            last = readAt(dataRead);
            out.push_back(last);
        }
    };
    std::uint8_t c = readAt(litPos);
    // This read happens even without segments, where it lands on the first data byte. A stream
    // with no data, such as 00 00, therefore fails.
    std::uint8_t r = readAt(repPos);
    do {
        if (failed) {
            return std::nullopt;
        }
        // A 00 where a length should start ends the segments, even if the scan above counted it
        // among the z zeros.
        if (c == 0) {
            out.insert(out.end(), s.begin() + static_cast<long>(dataRead), s.end());
            dataRead = n;
            break;
        }
        copy(c);
        while (c == 0xFF && !failed) {
            c = readAt(litPos);
            copy(c);
        }
        // The next length is fetched before the repeats are written, so a failure here still
        // discards the output.
        c = readAt(litPos);
        out.insert(out.end(), r, last);
        while (r == 0xFF && !failed) {
            r = readAt(repPos);
            out.insert(out.end(), r, last);
        }
        r = readAt(repPos);
    } while (!failed && dataRead < n);
    if (failed) {
        return std::nullopt;
    }
    return out;
}

}  // namespace quob::test

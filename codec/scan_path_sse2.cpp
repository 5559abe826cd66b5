// The scan on the instruction set every x86-64 CPU has (plain loops elsewhere).

#include "codec/vector_isa.h"

#define QUOB_SCAN_TARGET

#include <bit>
#include <cstring>

#if defined(QUOB_SSE2_LOOPS)
#include <emmintrin.h>
#endif

#include "codec/segment_scan_kernel.h"

namespace quob::rle_detail {

namespace {

// For each byte value: how many bits it has set, and their positions, one a byte, in order.
struct GroupTables {
    std::uint8_t count[256] = {};
    std::uint64_t positions[256] = {};
    constexpr GroupTables() {
        for (unsigned m = 0; m < 256; ++m) {
            unsigned n = 0;
            for (unsigned j = 0; j < 8; ++j) {
                if ((m >> j) & 1) {
                    positions[m] |= static_cast<std::uint64_t>(j) << (8 * n++);
                }
            }
            count[m] = static_cast<std::uint8_t>(n);
        }
    }
};
constexpr GroupTables kGroups;

// For each byte value m: the bytes of a 64-bit word whose bit is set in m moved down over the
// others in three steps, of one, two and four bytes: in step k, the bytes (at their places then)
// with bit k set in the number of dropped bytes below them. Moving the low bits first, no byte
// lands on one still kept where it is.
struct CompactionSteps {
    std::uint64_t kept[256] = {};
    std::uint64_t moved[256][3] = {};
    constexpr CompactionSteps() {
        for (unsigned m = 0; m < 256; ++m) {
            unsigned dropped = 0;
            for (unsigned j = 0; j < 8; ++j) {
                if (((m >> j) & 1) == 0) {
                    ++dropped;
                    continue;
                }
                kept[m] |= std::uint64_t{0xFF} << (8 * j);
                unsigned at = j;
                for (unsigned k = 0; k < 3; ++k) {
                    if ((dropped >> k) & 1) {
                        moved[m][k] |= std::uint64_t{0xFF} << (8 * at);
                        at -= 1u << k;
                    }
                }
            }
        }
    }
};
constexpr CompactionSteps kSteps;

// The kept bytes of the eight at q, in order, from the low byte on.
inline std::uint64_t CompactEight(const std::uint8_t* q, unsigned m) {
    std::uint64_t x = 0;
    std::memcpy(&x, q, 8);
    x &= kSteps.kept[m];
    for (unsigned k = 0; k < 3; ++k) {
        const std::uint64_t moving = kSteps.moved[m][k];
        x = (x & ~moving) | ((x & moving) >> (8u << k));
    }
    return x;
}

struct Sse2Ops {
    static std::uint64_t EqualToNext(const std::uint8_t* q) {
#if defined(QUOB_SSE2_LOOPS)
        std::uint64_t mask = 0;
        for (int i = 0; i < 4; ++i) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16 * i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16 * i + 1));
            mask |= static_cast<std::uint64_t>(
                        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b))))
                    << (16 * i);
        }
        return mask;
#else
        std::uint64_t mask = 0;
        for (int j = 0; j < 64; ++j) {
            mask |= static_cast<std::uint64_t>(q[j] == q[j + 1]) << j;
        }
        return mask;
#endif
    }

    // Without a population-count instruction: the bits of each byte from a table.
    static unsigned Count(std::uint64_t m) {
        unsigned n = 0;
        for (int g = 0; g < 8; ++g) {
            n += kGroups.count[(m >> (8 * g)) & 0xFF];
        }
        return n;
    }

    // Eight bytes at a time: the kept ones moved together in one word (on a big-endian CPU
    // fetched one by one by their positions), unused slots filled with anything, the output
    // moved on by how many were kept.
    static std::uint8_t* Compact(const std::uint8_t* q, std::uint64_t keep, std::uint8_t* out) {
        if (keep == ~std::uint64_t{0}) {
            std::memcpy(out, q, 64);
            return out + 64;
        }
        for (int g = 0; g < 8; ++g, q += 8) {
            const auto m = static_cast<unsigned>((keep >> (8 * g)) & 0xFF);
            if constexpr (std::endian::native == std::endian::little) {
                const std::uint64_t packed = CompactEight(q, m);
                std::memcpy(out, &packed, 8);
            } else {
                const std::uint64_t at = kGroups.positions[m];
                for (int j = 0; j < 8; ++j) {
                    out[j] = q[(at >> (8 * j)) & 7];
                }
            }
            out += kGroups.count[m];
        }
        return out;
    }

    // Eight bits at a time: their positions from a table, moved to the group's place.
    static unsigned Positions(std::uint64_t edges, std::uint8_t* pos) {
        unsigned n = 0;
        std::uint64_t offset = 0;
        for (int g = 0; g < 8; ++g, offset += 0x0808080808080808ull) {
            const auto m = static_cast<unsigned>((edges >> (8 * g)) & 0xFF);
            const std::uint64_t packed = kGroups.positions[m] + offset;
            std::memcpy(pos + n, &packed, 8);
            n += kGroups.count[m];
        }
        return n;
    }

    static constexpr bool kStagesCounts = true;

    static void Split(const std::uint8_t* at, [[maybe_unused]] unsigned n,
                      const std::uint8_t* first, std::uint8_t* evens, std::uint8_t* odds) {
#if defined(QUOB_SSE2_LOOPS)
        const __m128i low = _mm_set1_epi16(0x00FF);
        const __m128i lane0 = _mm_cvtsi32_si128(0xFF);
        for (int h = 0; h < 2; ++h) {
            const std::uint8_t* const q = at + 32 * h;
            __m128i v0 = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(q - 1)));
            const __m128i v1 =
                _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16)),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 15)));
            if (h == 0 && first != nullptr) {
                v0 = _mm_or_si128(_mm_andnot_si128(lane0, v0),
                                  _mm_and_si128(lane0, _mm_cvtsi32_si128(*first)));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(evens + 16 * h),
                             _mm_packus_epi16(_mm_and_si128(v0, low), _mm_and_si128(v1, low)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(odds + 16 * h),
                             _mm_packus_epi16(_mm_srli_epi16(v0, 8), _mm_srli_epi16(v1, 8)));
        }
#else
        for (unsigned j = 0; j < n; ++j) {
            const std::uint8_t* const q = at + j;
            const auto count =
                j == 0 && first != nullptr ? *first : static_cast<std::uint8_t>(q[0] - q[-1]);
            ((j & 1) == 0 ? evens : odds)[j / 2] = count;
        }
#endif
    }
};

}  // namespace

std::size_t ScanWindowSse2(ScanState& state, const std::uint8_t* p, std::size_t length,
                           std::uint64_t base, bool last, ScanOutputs& outputs) {
    return ScanWindowWith<Sse2Ops>(state, p, length, base, last, outputs);
}

}  // namespace quob::rle_detail

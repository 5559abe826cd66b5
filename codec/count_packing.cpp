/*
 * Turns a block of count bytes into bit planes of their differences from the smallest count, and
 * back. ChooseCountPacking() scans the block's range and fixes the base and the number of planes;
 * PackCounts() and UnpackCounts() must then be given that same result, since the packed bytes do
 * not describe themselves. The loops are written per instruction set as Ops structs, FormsOf()
 * turns each struct into a table of function pointers indexed by plane count, and ActiveForms()
 * settles on one table for the process.
 */
#include "codec/count_packing.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "codec/codec_path.h"
#include "codec/vector_isa.h"

#if defined(QUOB_X86_PATHS)
#define QUOB_PACKING_WIDE_PATHS 1
#include <immintrin.h>
// The target is set per function, so the rest of the file still compiles for the build's baseline
// CPU, and the wide code is reached only through the table that ActiveForms() picks.
#define QUOB_AVX2_TARGET __attribute__((target("avx2")))
#define QUOB_AVX512_TARGET __attribute__((target("avx512f,avx512bw")))
#endif

namespace quob::rle_detail {

namespace {

constexpr std::size_t kGroup = CountPacking::kGroup;
// Multiplying a byte value by this copies it into all eight bytes: 3 becomes 0x0303030303030303.
constexpr std::uint64_t kEveryByte = 0x0101010101010101ull;

// Byte k is bit k of the index.
constexpr std::array<std::uint64_t, 256> MakeSpread() {
    std::array<std::uint64_t, 256> table{};
    for (unsigned m = 0; m < 256; ++m) {
        for (unsigned k = 0; k < 8; ++k) {
            // Index 5 (bits 0 and 2) gives 0x10001. The cast has to come before the shift, because
            // 8 * k reaches 56, beyond the width of an int.
            table[m] |= static_cast<std::uint64_t>((m >> k) & 1) << (8 * k);
        }
    }
    return table;
}
constexpr std::array<std::uint64_t, 256> kSpread = MakeSpread();

// Plane j holds bit j of each count less the base; byte g of a plane holds counts 8g to 8g + 7,
// count 8g + k in bit k.

#if !defined(QUOB_PACKING_WIDE_PATHS)

struct PlainOps {
    // Stops at n exactly, so unlike the vector forms it does not look at the fill after the
    // counts.
    static void Range(const std::uint8_t* c, std::size_t n, std::uint8_t& low, std::uint8_t& high) {
        std::uint8_t lo = 0xFF;
        std::uint8_t hi = 0;
        for (std::size_t i = 0; i < n; ++i) {
            lo = std::min(lo, c[i]);
            hi = std::max(hi, c[i]);
        }
        low = lo;
        high = hi;
    }
    // Byte k's bit 0 becomes bit k.
    static std::uint8_t GatherLowBits(std::uint64_t w) {
        // Byte k's bit sits at position 8k, and the multiplier has a bit at 56 - 7k that lifts it
        // to 56 + k. No two partial products land on the same position, so no carry reaches the
        // top byte. For w = 0x10001 the result is 5.
        return static_cast<std::uint8_t>(((w & kEveryByte) * 0x0102040810204080ull) >> 56);
    }

    template <unsigned kBits>
    static void Pack(const std::uint8_t* c, std::uint8_t base, std::uint8_t* out,
                     std::size_t stride) {
        for (std::size_t b = 0; b < kGroup / 8; ++b) {
            // No count is below the base, so the subtraction borrows across no count (a byte past
            // the last count may be, and borrows only from those after it).
            std::uint64_t w;
            std::memcpy(&w, c + 8 * b, 8);
            w -= base * kEveryByte;
            for (unsigned j = 0; j < kBits; ++j) {
                // The shift also moves the next byte's low bits into the top of each byte;
                // GatherLowBits() masks them away.
                out[j * stride + b] = GatherLowBits(w >> j);
            }
        }
    }
    static constexpr bool kUnpacksByTable = true;
};

#else

struct Sse2Ops {
    static void Range(const std::uint8_t* c, std::size_t n, std::uint8_t& low, std::uint8_t& high) {
        // -1 is 0xFF in each byte, the largest unsigned value, so the first minimum is the counts
        // themselves.
        __m128i lo = _mm_set1_epi8(-1);
        __m128i hi = _mm_setzero_si128();
        // The last load may run past n. ChooseCountPacking() has filled those bytes with a copy of
        // a real count, so they cannot widen the range.
        for (std::size_t i = 0; i < n; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + i));
            lo = _mm_min_epu8(lo, v);
            hi = _mm_max_epu8(hi, v);
        }
        alignas(16) std::uint8_t l[16];
        alignas(16) std::uint8_t h[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(l), lo);
        _mm_store_si128(reinterpret_cast<__m128i*>(h), hi);
        low = *std::min_element(l, l + 16);
        high = *std::max_element(h, h + 16);
    }

    template <unsigned kBits>
    static void Pack(const std::uint8_t* c, std::uint8_t base, std::uint8_t* out,
                     std::size_t stride) {
        const __m128i offset = _mm_set1_epi8(static_cast<char>(base));
        for (std::size_t q = 0; q < kGroup / 16; ++q) {
            // Byte lanes are subtracted separately, so a byte past n that is below the base
            // disturbs no neighbour.
            const __m128i v =
                _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c + 16 * q)), offset);
            for (unsigned j = 0; j < kBits; ++j) {
                // Bit j moved to the top of its byte (a 16-bit shift carries nothing into it).
                const auto m = static_cast<std::uint16_t>(
                    _mm_movemask_epi8(_mm_slli_epi16(v, static_cast<int>(7 - j))));
                // Sixteen counts make two bytes of each plane, with the first count in the mask's
                // lowest bit.
                std::memcpy(out + j * stride + 2 * q, &m, 2);
            }
        }
    }
    // Spreading a mask into bytes takes several steps without a byte shuffle: the table
    // measured faster.
    static constexpr bool kUnpacksByTable = true;
};

struct Avx2Ops {
    static constexpr bool kUnpacksByTable = false;
    QUOB_AVX2_TARGET static void Range(const std::uint8_t* c, std::size_t n, std::uint8_t& low,
                                       std::uint8_t& high) {
        __m256i lo = _mm256_set1_epi8(-1);
        __m256i hi = _mm256_setzero_si256();
        // kGroup is a multiple of 32, so the fill up to a whole group covers the last load here
        // too.
        for (std::size_t i = 0; i < n; i += 32) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + i));
            lo = _mm256_min_epu8(lo, v);
            hi = _mm256_max_epu8(hi, v);
        }
        alignas(32) std::uint8_t l[32];
        alignas(32) std::uint8_t h[32];
        _mm256_store_si256(reinterpret_cast<__m256i*>(l), lo);
        _mm256_store_si256(reinterpret_cast<__m256i*>(h), hi);
        low = *std::min_element(l, l + 32);
        high = *std::max_element(h, h + 32);
    }

    template <unsigned kBits>
    QUOB_AVX2_TARGET static void Pack(const std::uint8_t* c, std::uint8_t base, std::uint8_t* out,
                                      std::size_t stride) {
        const __m256i offset = _mm256_set1_epi8(static_cast<char>(base));
        for (std::size_t q = 0; q < kGroup / 32; ++q) {
            const __m256i v = _mm256_sub_epi8(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + 32 * q)), offset);
            for (unsigned j = 0; j < kBits; ++j) {
                // Bit j goes to the top of each byte, where movemask collects it: one bit per
                // count, 32 counts at a time.
                const auto m = static_cast<std::uint32_t>(
                    _mm256_movemask_epi8(_mm256_slli_epi16(v, static_cast<int>(7 - j))));
                std::memcpy(out + j * stride + 4 * q, &m, 4);
            }
        }
    }
    template <unsigned kBits>
    QUOB_AVX2_TARGET static void Unpack(const std::uint8_t* planes, std::size_t stride,
                                        std::uint8_t base, std::uint8_t* dst) {
        // Of each eight bytes, the first tests bit 0 (0x01) and the eighth tests bit 7 (0x80).
        const __m256i select = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201ull));
        // Copies each mask byte eight times, once for each count it describes. The shuffle works
        // within 128-bit halves, but m is repeated in every 32-bit lane, so the upper half finds
        // mask bytes 2 and 3 as well.
        const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2,
                                                2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3);
        for (std::size_t q = 0; q < kGroup / 32; ++q) {
            __m256i w = _mm256_set1_epi8(static_cast<char>(base));
            for (unsigned j = 0; j < kBits; ++j) {
                std::uint32_t m;
                std::memcpy(&m, planes + j * stride + 4 * q, 4);
                const __m256i t =
                    _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(m)), spread);
                // The compare makes 0xFF of a set bit and 0 of a clear one, which then lets the
                // plane's weight 1 << j through or not. With base 1, a count of 4 is built as 1 +
                // 1 + 2.
                const __m256i set = _mm256_cmpeq_epi8(_mm256_and_si256(t, select), select);
                w = _mm256_add_epi8(
                    w, _mm256_and_si256(set, _mm256_set1_epi8(static_cast<char>(1 << j))));
            }
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 32 * q), w);
        }
    }
};

struct Avx512Ops {
    static constexpr bool kUnpacksByTable = false;
    QUOB_AVX512_TARGET static void Range(const std::uint8_t* c, std::size_t n, std::uint8_t& low,
                                         std::uint8_t& high) {
        __m512i lo = _mm512_set1_epi8(-1);
        __m512i hi = _mm512_setzero_si512();
        for (std::size_t i = 0; i < n; i += 64) {
            const __m512i v = _mm512_loadu_si512(c + i);
            lo = _mm512_min_epu8(lo, v);
            hi = _mm512_max_epu8(hi, v);
        }
        alignas(64) std::uint8_t l[64];
        alignas(64) std::uint8_t h[64];
        _mm512_store_si512(l, lo);
        _mm512_store_si512(h, hi);
        low = *std::min_element(l, l + 64);
        high = *std::max_element(h, h + 64);
    }
    template <unsigned kBits>
    QUOB_AVX512_TARGET static void Pack(const std::uint8_t* c, std::uint8_t base, std::uint8_t* out,
                                        std::size_t stride) {
        // One register holds a whole group, so there is no loop over parts of it as in the
        // narrower forms.
        const __m512i v =
            _mm512_sub_epi8(_mm512_loadu_si512(c), _mm512_set1_epi8(static_cast<char>(base)));
        for (unsigned j = 0; j < kBits; ++j) {
            // Mask bit i is set where count i's difference has bit j, so the 64-bit mask is this
            // group's entire share of plane j.
            const std::uint64_t m =
                _mm512_test_epi8_mask(v, _mm512_set1_epi8(static_cast<char>(1 << j)));
            std::memcpy(out + j * stride, &m, 8);
        }
    }
    template <unsigned kBits>
    QUOB_AVX512_TARGET static void Unpack(const std::uint8_t* planes, std::size_t stride,
                                          std::uint8_t base, std::uint8_t* dst) {
        __m512i w = _mm512_set1_epi8(static_cast<char>(base));
        for (unsigned j = 0; j < kBits; ++j) {
            std::uint64_t m;
            std::memcpy(&m, planes + j * stride, 8);
            // The plane's bits serve directly as the lane mask; lanes whose bit is clear keep
            // their value.
            w = _mm512_mask_add_epi8(w, m, w, _mm512_set1_epi8(static_cast<char>(1 << j)));
        }
        _mm512_storeu_si512(dst, w);
    }
};

#endif

using RangeFunction = void (*)(const std::uint8_t* counts, std::size_t n, std::uint8_t& low,
                               std::uint8_t& high);
using PackFunction = void (*)(const std::uint8_t* counts, std::size_t groups, std::uint8_t base,
                              std::uint8_t* out, std::size_t stride);
using UnpackFunction = void (*)(const std::uint8_t* planes, std::size_t stride, std::size_t groups,
                                std::uint8_t base, std::uint8_t* dst);

template <class Ops, unsigned kBits>
void PackGroups(const std::uint8_t* counts, std::size_t groups, std::uint8_t base,
                std::uint8_t* out, std::size_t stride) {
    for (std::size_t g = 0; g < groups; ++g) {
        // A group takes kGroup / 8 = 8 bytes of each plane, so group g starts 8g bytes into plane
        // 0, and the stride leads from there to the same group in the other planes.
        Ops::template Pack<kBits>(counts + kGroup * g, base, out + kGroup / 8 * g, stride);
    }
}

// Vectorising this loop's eight steps made it two and a half times slower.
#if defined(__GNUC__) && !defined(__clang__)
#define QUOB_NO_LOOP_VECTORS __attribute__((optimize("no-tree-loop-vectorize")))
#else
#define QUOB_NO_LOOP_VECTORS
#endif

template <unsigned kBits>
QUOB_NO_LOOP_VECTORS void UnpackByTable(const std::uint8_t* planes, std::size_t stride,
                                        std::size_t groups, std::uint8_t base, std::uint8_t* dst) {
    for (std::size_t b = 0; b < groups * (kGroup / 8); ++b) {
        std::uint64_t w = base * kEveryByte;
        for (unsigned j = 0; j < kBits; ++j) {
            // Plane byte 5 at j = 1 adds 2 to counts 0 and 2 of these eight. Base plus difference
            // is the original count, at most 255, so the sum for a count never carries into the
            // next byte.
            w += kSpread[planes[j * stride + b]] << j;
        }
        std::memcpy(dst + 8 * b, &w, 8);
    }
}

template <class Ops, unsigned kBits>
void UnpackGroups(const std::uint8_t* planes, std::size_t stride, std::size_t groups,
                  std::uint8_t base, std::uint8_t* dst) {
    for (std::size_t g = 0; g < groups; ++g) {
        Ops::template Unpack<kBits>(planes + kGroup / 8 * g, stride, base, dst + kGroup * g);
    }
}

// One instruction set's loops. Zero planes have no entry: PackCounts() and UnpackCounts() deal
// with that case before they index the arrays.
struct PackingForms {
    RangeFunction range;
    // Index: planes - 1.
    std::array<PackFunction, CountPacking::kMostPlanes> pack;
    std::array<UnpackFunction, CountPacking::kMostPlanes> unpack;
};

template <class Ops>
constexpr PackingForms FormsOf() {
    PackingForms forms{
        Ops::Range,
        {PackGroups<Ops, 1>, PackGroups<Ops, 2>, PackGroups<Ops, 3>, PackGroups<Ops, 4>},
        {UnpackByTable<1>, UnpackByTable<2>, UnpackByTable<3>, UnpackByTable<4>}};
    // The table forms above serve as the default. An Ops struct without an Unpack member still
    // compiles, because this branch is then discarded.
    if constexpr (!Ops::kUnpacksByTable) {
        forms.unpack = {UnpackGroups<Ops, 1>, UnpackGroups<Ops, 2>, UnpackGroups<Ops, 3>,
                        UnpackGroups<Ops, 4>};
    }
    return forms;
}

const PackingForms& ActiveForms() {
#if defined(QUOB_PACKING_WIDE_PATHS)
    static constexpr PackingForms sse2 = FormsOf<Sse2Ops>();
    static constexpr PackingForms avx2 = FormsOf<Avx2Ops>();
    static constexpr PackingForms avx512 = FormsOf<Avx512Ops>();
    // Addresses are passed so that no table is copied, and the static reference keeps the answer
    // for later calls.
    static const PackingForms& forms = *ForActivePath(&sse2, &avx2, &avx512);
#else
    static constexpr PackingForms forms = FormsOf<PlainOps>();
#endif
    return forms;
}

}  // namespace

// An empty block, or one whose range needs more than kMostPlanes bits, gets the default packing,
// which means the counts as they are. Counts of 1 and 2 give base 1 and one plane. Counts from 7
// to 22 differ by up to 15 and still fit four planes; 7 to 23 do not.
CountPacking ChooseCountPacking(std::uint8_t* counts, std::size_t n) {
    CountPacking packing;
    // The fill below copies counts[0], which an empty block does not have.
    if (n == 0) {
        return packing;
    }
    // The vector loops read whole groups: the rest of the last one repeats a count.
    std::memset(counts + n, counts[0], (n + kGroup - 1) / kGroup * kGroup - n);
    std::uint8_t low = 0xFF;
    std::uint8_t high = 0;
    ActiveForms().range(counts, n, low, high);
    // The width of 0 is 0, so equal counts need no plane; a difference of 4 needs three.
    const auto bits = static_cast<unsigned>(std::bit_width(static_cast<unsigned>(high - low)));
    if (bits <= CountPacking::kMostPlanes) {
        packing.base = low;
        packing.bits = static_cast<std::uint8_t>(bits);
    }
    return packing;
}

void PackCounts(const std::uint8_t* counts, std::size_t n, CountPacking packing,
                std::uint8_t* out) {
    if (!packing.Packed()) {
        std::memcpy(out, counts, n);
        return;
    }
    // The base alone describes equal counts, so out is left untouched, and pack[bits - 1] would
    // have no entry for them.
    if (packing.bits == 0) {
        return;
    }
    // The last group's bytes past n pack into bits that no unpacking returns. (A byte below the
    // base borrows only from the bytes after it.)
    ActiveForms().pack[packing.bits - 1](counts, (n + kGroup - 1) / kGroup, packing.base, out,
                                         CountPacking::PlaneSize(n));
}

void UnpackCounts(const std::uint8_t* packed, std::size_t total, CountPacking packing,
                  std::size_t first, std::size_t n, std::uint8_t* dst) {
    if (!packing.Packed()) {
        std::memcpy(dst, packed + first, n);
    } else if (packing.bits == 0) {
        // This branch and the one above write exactly n bytes; only the plane form rounds up to
        // whole groups.
        std::memset(dst, packing.base, n);
    } else {
        // A plane byte holds eight counts, so first = 128 starts 16 bytes into each plane. The
        // stride comes from total, not n, because the planes were laid out for the whole block.
        ActiveForms().unpack[packing.bits - 1](packed + first / 8, CountPacking::PlaneSize(total),
                                               (n + kGroup - 1) / kGroup, packing.base, dst);
    }
}

}  // namespace quob::rle_detail

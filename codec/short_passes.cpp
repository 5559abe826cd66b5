#include "codec/short_passes.h"

#include "codec/codec_path.h"
#include "codec/vector_isa.h"

#if defined(QUOB_X86_PATHS)
#include <immintrin.h>

#include <algorithm>
#include <array>

// GCC 12 takes the undefined vectors inside its own AVX-512 intrinsics for uninitialised values.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace quob::rle_detail {

namespace {

// Entry (c - 1) * 16 + r: byte j takes data byte j for j < c, else byte c - 1.
struct ShuffleTable {
    alignas(16) std::array<std::uint8_t, 256 * 16> bytes{};
    constexpr ShuffleTable() {
        for (unsigned c = 1; c <= 16; ++c) {
            for (unsigned r = 0; r < 16; ++r) {
                for (unsigned j = 0; j < 16; ++j) {
                    bytes[((c - 1) * 16 + r) * 16 + j] =
                        static_cast<std::uint8_t>(j < c ? j : c - 1);
                }
            }
        }
    }
};
constexpr ShuffleTable kShuffles;

// Built without the compiler's packing of neighbouring scalars into vectors: it would carry c and
// r from one pass to the next through vector registers, several cycles per pass.
#if defined(__clang__)
#define QUOB_NO_SCALAR_PACKING
#else
#define QUOB_NO_SCALAR_PACKING __attribute__((optimize("no-tree-slp-vectorize")))
#endif

#define QUOB_EXPAND_TARGET                                                                        \
    __attribute__((                                                                               \
        target("avx512f,avx512bw,avx512dq,avx512vl,avx512vbmi,avx512vbmi2,avx512bitalg,bmi,bmi2," \
               "popcnt")))

// One pass whose counts are one byte each (c of 1 to 254, r up to 254), in 64-byte stores, if its
// bytes are within bounds.
QUOB_EXPAND_TARGET inline bool WidePass(const std::uint8_t*& from, std::uint8_t*& to,
                                        const ShortPasses& bounds, std::size_t c, std::size_t r) {
    if (!(c - 1 < 254 && r < 255 && c <= static_cast<std::size_t>(bounds.fromEnd - from) &&
          c + r <= static_cast<std::size_t>(bounds.toEnd - to))) {
        return false;
    }
    for (std::size_t j = 0; j < c; j += 64) {
        _mm512_storeu_si512(to + j, _mm512_loadu_si512(from + j));
    }
    to += c;
    from += c;
    const __m512i repeated = _mm512_set1_epi8(static_cast<char>(from[-1]));
    for (std::size_t j = 0; j < r; j += 64) {
        _mm512_storeu_si512(to + j, repeated);
    }
    to += r;
    return true;
}

// Lane j of the result counts the bits set in literals[0, j]: one more than the index, among the
// literal bytes, of output byte j's literal or, for a repeat, of the literal before it. With
// kLessOne the index itself (lanes that count none take 255).
template <bool kLessOne>
QUOB_EXPAND_TARGET inline __m512i LiteralIndex(std::uint64_t literals) {
    // Lane j looks at byte j / 8 of the mask (every 128-bit lane holds all eight of them) and
    // counts its bits up to j's own; the bytes before add their counts, summed by a multiply.
    const __m512i byteOfLane = _mm512_set_epi64(
        0x0707070707070707, 0x0606060606060606, 0x0505050505050505, 0x0404040404040404,
        0x0303030303030303, 0x0202020202020202, 0x0101010101010101, 0x0000000000000000);
    const __m512i bitsUpToLane = _mm512_set1_epi64(static_cast<long long>(0xFF7F3F1F0F070301));
    const __m512i mask = _mm512_set1_epi64(static_cast<long long>(literals));
    // Each byte's own count, then by a multiply the counts of the bytes before it.
    __m512i before =
        _mm512_mullo_epi64(_mm512_popcnt_epi8(mask), _mm512_set1_epi64(0x0101010101010100));
    if constexpr (kLessOne) {
        before = _mm512_sub_epi8(before, _mm512_set1_epi8(1));
    }
    const __m512i own =
        _mm512_popcnt_epi8(_mm512_and_si512(_mm512_shuffle_epi8(mask, byteOfLane), bitsUpToLane));
    return _mm512_add_epi8(own, _mm512_shuffle_epi8(before, byteOfLane));
}

// Eight lanes of 2^p, each the sum of two of the 16 byte positions p (64 or more add 0).
QUOB_EXPAND_TARGET inline __m512i PowersOfTwo(__m128i positions) {
    const __m512i one = _mm512_set1_epi64(1);
    return _mm512_add_epi64(
        _mm512_sllv_epi64(one, _mm512_cvtepu8_epi64(positions)),
        _mm512_sllv_epi64(one, _mm512_cvtepu8_epi64(_mm_srli_si128(positions, 8))));
}

// The literal bytes' places among 64 output bytes: for every pass i in `lanes`, the bits from
// starts[i] up to repeatStarts[i] (64 or more: to the end). The intervals never overlap, so their
// union is the sum of the differences 2^repeatStart - 2^start, taken modulo 2^64.
QUOB_EXPAND_TARGET inline std::uint64_t LiteralBits(__m128i starts, __m128i repeatStarts,
                                                    __mmask16 lanes) {
    const __m128i outside = _mm_set1_epi8(64);
    starts = _mm_mask_mov_epi8(outside, lanes, starts);
    repeatStarts = _mm_mask_mov_epi8(outside, lanes, repeatStarts);
    const __m512i eight = _mm512_sub_epi64(PowersOfTwo(repeatStarts), PowersOfTwo(starts));
    const __m256i four =
        _mm256_add_epi64(_mm512_castsi512_si256(eight), _mm512_extracti64x4_epi64(eight, 1));
    const __m128i two =
        _mm_add_epi64(_mm256_castsi256_si128(four), _mm256_extracti128_si256(four, 1));
    return static_cast<std::uint64_t>(
        _mm_cvtsi128_si64(_mm_add_epi64(two, _mm_unpackhi_epi64(two, two))));
}

#define QUOB_AVX2_TARGET __attribute__((target("avx2,bmi,bmi2,popcnt")))

// The literal bits among 64 output bytes as LiteralBits gives them, for all sixteen passes, four
// 64-bit lanes at a time.
QUOB_AVX2_TARGET inline std::uint64_t LiteralBitsAvx2(__m128i starts, __m128i repeatStarts) {
    const __m256i one = _mm256_set1_epi64x(1);
    const __m256i s = _mm256_broadcastsi128_si256(starts);
    const __m256i rs = _mm256_broadcastsi128_si256(repeatStarts);
    __m256i sum = _mm256_setzero_si256();
    for (int g = 0; g < 16; g += 4) {
        // Bytes g to g + 3, one to each 64-bit lane.
        const char z = -1;
        const __m256i pick =
            _mm256_setr_epi8(static_cast<char>(g), z, z, z, z, z, z, z, static_cast<char>(g + 1), z,
                             z, z, z, z, z, z, static_cast<char>(g + 2), z, z, z, z, z, z, z,
                             static_cast<char>(g + 3), z, z, z, z, z, z, z);
        sum = _mm256_add_epi64(
            sum, _mm256_sub_epi64(_mm256_sllv_epi64(one, _mm256_shuffle_epi8(rs, pick)),
                                  _mm256_sllv_epi64(one, _mm256_shuffle_epi8(s, pick))));
    }
    const __m128i two =
        _mm_add_epi64(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
    return static_cast<std::uint64_t>(
        _mm_cvtsi128_si64(_mm_add_epi64(two, _mm_unpackhi_epi64(two, two))));
}

// 32 output bytes whose literal places are the bits of m, as two 16-byte halves (a byte shuffle
// takes one 16-byte table). A half whose first byte is a literal reads from that literal on, one
// that starts with a repeat from the literal before it, so no index passes 15. `before` counts
// the literals ahead of the 32 bytes, at least one unless m's first bit is set.
QUOB_AVX2_TARGET inline void Expand32(const std::uint8_t* data, std::size_t before, std::uint32_t m,
                                      std::uint8_t* out) {
    const std::size_t beforeHigh = before + static_cast<std::size_t>(_mm_popcnt_u32(m & 0xFFFF));
    const std::uint8_t* const low = data + before - 1 + (m & 1);
    const std::uint8_t* const high = data + beforeHigh - 1 + ((m >> 16) & 1);
    const __m256i bytes = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(high),
                                              reinterpret_cast<const __m128i*>(low));
    // Byte j of each half takes the mask byte it lies in, keeps the bits up to its own and counts
    // them (by nibbles); the second eight then add the first eight's count.
    const __m256i byteOfLane = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2,
                                                2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3);
    const __m256i bitsUpToLane = _mm256_set1_epi64x(static_cast<long long>(0xFF7F3F1F0F070301));
    const __m256i nibbleCounts = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0,
                                                  1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i bits = _mm256_and_si256(
        _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(m)), byteOfLane), bitsUpToLane);
    __m256i count = _mm256_add_epi8(
        _mm256_shuffle_epi8(nibbleCounts, _mm256_and_si256(bits, nibble)),
        _mm256_shuffle_epi8(nibbleCounts, _mm256_and_si256(_mm256_srli_epi16(bits, 4), nibble)));
    const char z = -1;
    const __m256i firstEight = _mm256_setr_epi8(z, z, z, z, z, z, z, z, 7, 7, 7, 7, 7, 7, 7, 7, z,
                                                z, z, z, z, z, z, z, 7, 7, 7, 7, 7, 7, 7, 7);
    count = _mm256_add_epi8(count, _mm256_shuffle_epi8(count, firstEight));
    // Lane 0's count is the half's first bit: the index is the count less it.
    const __m256i index =
        _mm256_sub_epi8(count, _mm256_shuffle_epi8(count, _mm256_setzero_si256()));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_shuffle_epi8(bytes, index));
}

// One pass whose counts are one byte each (c of 1 to 254, r up to 254), in 32-byte stores, if its
// bytes are within bounds. The AVX-512 passes keep their own in 64-byte stores: taking this one
// made them 8 % slower on the disk image.
QUOB_AVX2_TARGET inline bool WidePassAvx2(const std::uint8_t*& from, std::uint8_t*& to,
                                          const ShortPasses& bounds, std::size_t c, std::size_t r) {
    if (!(c - 1 < 254 && r < 255 && c <= static_cast<std::size_t>(bounds.fromEnd - from) &&
          c + r <= static_cast<std::size_t>(bounds.toEnd - to))) {
        return false;
    }
    for (std::size_t j = 0; j < c; j += 32) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + j),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + j)));
    }
    to += c;
    from += c;
    const __m256i repeated = _mm256_set1_epi8(static_cast<char>(from[-1]));
    for (std::size_t j = 0; j < r; j += 32) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + j), repeated);
    }
    to += r;
    return true;
}

// Sixteen passes' count bytes from lp and rp, with T = c + r and E its running sum.
struct Batch {
    __m128i lengths;
    __m128i repeats;
    __m128i total;
    __m128i end;
};

// Lane j of the result is the sum of lanes 0 to j of x, or 255 where that is more.
QUOB_AVX2_TARGET inline __m128i RunningSum(__m128i x) {
    x = _mm_adds_epu8(x, _mm_slli_si128(x, 1));
    x = _mm_adds_epu8(x, _mm_slli_si128(x, 2));
    x = _mm_adds_epu8(x, _mm_slli_si128(x, 4));
    return _mm_adds_epu8(x, _mm_slli_si128(x, 8));
}

QUOB_AVX2_TARGET inline Batch LoadBatch(const std::uint8_t* lp, const std::uint8_t* rp) {
    Batch batch;
    batch.lengths = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lp));
    batch.repeats = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rp));
    batch.total = _mm_adds_epu8(batch.lengths, batch.repeats);
    batch.end = RunningSum(batch.total);
    return batch;
}

// One pass by a byte shuffle of the next 16 data bytes, for counts that fit one 16-byte store
// together (c of 1 to 16, c + r up to 16).
QUOB_AVX2_TARGET inline void ShufflePass(const std::uint8_t*& from, std::uint8_t*& to,
                                         std::size_t c, std::size_t r) {
    const __m128i data = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i shuffle = _mm_load_si128(
        reinterpret_cast<const __m128i*>(kShuffles.bytes.data() + (c * 16 + r - 16) * 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_shuffle_epi8(data, shuffle));
    to += c + r;
    from += c;
}

// Pass k's counts are lp[k - 1] and rp[k - 1] once one pass has run, so from then on passes are
// taken from the count bytes as vectors: sixteen at a time when their output fits 64 bytes (a
// batch of more windows costs more than its passes one by one), expanded 32 bytes at a time.
// Other passes go in runs of up to sixteen, each a byte shuffle where its counts fit one 16-byte
// store, else copied and filled in 32-byte stores; chains of FF and the terminator are left to
// the caller.
QUOB_AVX2_TARGET QUOB_NO_SCALAR_PACKING std::size_t RunBatchedPasses(const std::uint8_t* lp,
                                                                     const std::uint8_t* rp,
                                                                     std::size_t n,
                                                                     ShortPasses& state) {
    const std::uint8_t* from = state.from;
    std::uint8_t* to = state.to;
    std::size_t c = state.c;
    std::size_t r = state.r;
    const __m128i zero = _mm_setzero_si128();
    std::size_t k = 0;
    while (k < n) {
        if (k > 0 && k + 16 <= n) {
            const auto [lengths, repeats, total, end] = LoadBatch(lp + k - 1, rp + k - 1);
            const auto written = static_cast<std::size_t>(_mm_extract_epi8(end, 15));
            // No terminator (length 00) among them; a count FF saturates the sums past 64.
            const bool fits =
                written <= 64 && _mm_movemask_epi8(_mm_cmpeq_epi8(lengths, zero)) == 0;
            if (fits && static_cast<std::size_t>(state.toEnd - to) >= written) {
                const std::uint64_t bits =
                    LiteralBitsAvx2(_mm_sub_epi8(end, total), _mm_sub_epi8(end, repeats));
                const auto used = static_cast<std::size_t>(_mm_popcnt_u64(bits));
                if (used <= static_cast<std::size_t>(state.fromEnd - from)) {
                    const auto low = static_cast<std::uint32_t>(bits);
                    Expand32(from, 0, low, to);
                    Expand32(from, static_cast<std::size_t>(_mm_popcnt_u32(low)),
                             static_cast<std::uint32_t>(bits >> 32), to + 32);
                    from += used;
                    to += written;
                    k += 16;
                    c = lp[k - 1];
                    r = rp[k - 1];
                    continue;
                }
            }
        }
        // Up to sixteen passes one by one; with room for all of them, their bounds are tested
        // once. c - 1 wraps for c = 0 (the terminator), so one test keeps it out too.
        const std::size_t stop = std::min(n, k + 16);
        if (static_cast<std::size_t>(state.fromEnd - from) >= 16 * 16 &&
            static_cast<std::size_t>(state.toEnd - to) >= 16 * 16) {
            for (; k < stop && c - 1 < 16 && c + r <= 16; ++k) {
                ShufflePass(from, to, c, r);
                c = lp[k];
                r = rp[k];
            }
            if (k == stop) {
                continue;
            }
        } else if (c - 1 < 16 && c + r <= 16 &&
                   static_cast<std::size_t>(state.fromEnd - from) >= 16 &&
                   static_cast<std::size_t>(state.toEnd - to) >= 16) {
            ShufflePass(from, to, c, r);
            c = lp[k];
            r = rp[k];
            ++k;
            continue;
        }
        if (!WidePassAvx2(from, to, state, c, r)) {
            break;
        }
        c = lp[k];
        r = rp[k];
        ++k;
    }
    state.from = from;
    state.to = to;
    state.c = static_cast<unsigned>(c);
    state.r = static_cast<unsigned>(r);
    return k;
}

constexpr unsigned kFewestExpanded = 3;

// Pass k's counts are lp[k - 1] and rp[k - 1] once one pass has run, so from then on passes are
// taken from the count bytes as vectors: with T = c + r and E its running sum, sixteen passes at
// a time while E stays below 255, or else those that end within the first 64 output bytes when
// there are at least kFewestExpanded of them. Bytes 00 (the terminator) and FF (a longer count,
// whose sum saturates) stop a batch; single passes of one-byte counts fill the gaps, and anything
// else is left to the caller.
QUOB_EXPAND_TARGET QUOB_NO_SCALAR_PACKING std::size_t RunExpandedPasses(const std::uint8_t* lp,
                                                                        const std::uint8_t* rp,
                                                                        std::size_t n,
                                                                        ShortPasses& state) {
    const std::uint8_t* from = state.from;
    std::uint8_t* to = state.to;
    std::size_t c = state.c;
    std::size_t r = state.r;
    std::size_t k = 0;
    const __m128i zero = _mm_setzero_si128();
    while (k < n) {
        // Sixteen passes at a time while their output fits 254 bytes, in 64-byte windows: a fixed
        // step, so that each batch's loads need nothing of the batch before.
        for (; k > 0 && k + 16 <= n; k += 16) {
            const auto [lengths, repeats, total, end] = LoadBatch(lp + k - 1, rp + k - 1);
            // 255 is where the sums saturate.
            if ((_mm_cmpeq_epi8_mask(lengths, zero) |
                 _mm_cmpeq_epi8_mask(end, _mm_set1_epi8(static_cast<char>(255)))) != 0) {
                break;
            }
            const auto written = static_cast<std::size_t>(_mm_extract_epi8(end, 15));
            const __m128i sums = _mm_sad_epu8(lengths, zero);
            const auto used = static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                              static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
            if (used > static_cast<std::size_t>(state.fromEnd - from) ||
                written > static_cast<std::size_t>(state.toEnd - to)) {
                break;
            }
            const __m128i starts = _mm_sub_epi8(end, total);
            const __m128i repeatStarts = _mm_sub_epi8(end, repeats);
            const std::uint64_t first = LiteralBits(starts, repeatStarts, 0xFFFF);
            _mm512_storeu_si512(
                to, _mm512_permutexvar_epi8(LiteralIndex<true>(first), _mm512_loadu_si512(from)));
            auto before = static_cast<std::size_t>(_mm_popcnt_u64(first));
            for (std::size_t window = 64; window < written; window += 64) {
                // The next 64 bytes, read from the last literal before them on.
                const __m128i shift = _mm_set1_epi8(static_cast<char>(window));
                const std::uint64_t bits = LiteralBits(_mm_subs_epu8(starts, shift),
                                                       _mm_subs_epu8(repeatStarts, shift), 0xFFFF);
                // Index 64 is taken when all 64 bytes are literals: two tables of 64.
                const std::uint8_t* const last = from + before - 1;
                _mm512_storeu_si512(
                    to + window,
                    _mm512_permutex2var_epi8(_mm512_loadu_si512(last), LiteralIndex<false>(bits),
                                             _mm512_loadu_si512(last + 64)));
                before += static_cast<std::size_t>(_mm_popcnt_u64(bits));
            }
            from += used;
            to += written;
        }
        if (k > 0) {
            c = lp[k - 1];
            r = rp[k - 1];
        }
        if (k == n) {
            break;
        }
        if (k > 0) {
            const auto [lengths, repeats, total, end] = LoadBatch(lp + k - 1, rp + k - 1);
            // A count byte FF makes its pass's sum saturate, so it never fits.
            const std::uint32_t terminators = _mm_cmpeq_epi8_mask(lengths, zero);
            const std::size_t left = n - k;
            const std::uint32_t present = left >= 16 ? 0xFFFF : (std::uint32_t{1} << left) - 1;
            const std::uint32_t fits = _mm_cmple_epu8_mask(end, _mm_set1_epi8(64));
            const std::uint32_t ok = fits & present & ~terminators;
            const auto m = static_cast<unsigned>(_tzcnt_u32(~ok));
            // Fewer passes than this go faster one by one.
            if (m >= kFewestExpanded) {
                const auto lanes = static_cast<__mmask16>((std::uint32_t{1} << m) - 1);
                const std::uint64_t literals =
                    LiteralBits(_mm_sub_epi8(end, total), _mm_sub_epi8(end, repeats), lanes);
                const auto used = static_cast<std::size_t>(_mm_popcnt_u64(literals));
                const auto written = static_cast<std::size_t>(
                    static_cast<std::uint8_t>(_mm_cvtsi128_si32(_mm_maskz_permutexvar_epi8(
                        0xFFFF, _mm_set1_epi8(static_cast<char>(m - 1)), end))));
                if (used <= static_cast<std::size_t>(state.fromEnd - from) &&
                    written <= static_cast<std::size_t>(state.toEnd - to)) {
                    _mm512_storeu_si512(to, _mm512_permutexvar_epi8(LiteralIndex<true>(literals),
                                                                    _mm512_loadu_si512(from)));
                    from += used;
                    to += written;
                    k += m;
                    c = lp[k - 1];
                    r = rp[k - 1];
                    continue;
                }
            }
        }
        if (!WidePass(from, to, state, c, r)) {
            break;
        }
        c = lp[k];
        r = rp[k];
        ++k;
    }
    state.from = from;
    state.to = to;
    state.c = static_cast<unsigned>(c);
    state.r = static_cast<unsigned>(r);
    return k;
}

}  // namespace

ShortPassesFunction ChosenShortPasses() {
    return ForActivePath<ShortPassesFunction>(nullptr, RunBatchedPasses, RunExpandedPasses);
}

}  // namespace quob::rle_detail

#else

namespace quob::rle_detail {

ShortPassesFunction ChosenShortPasses() {
    return nullptr;
}

}  // namespace quob::rle_detail

#endif

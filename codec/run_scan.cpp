/*
 * Counts the bytes of a block that differ from FF, each of which ends a chunked count: FF FF 03 05
 * holds two ends. The entry point picks one of the implementations on its first call and goes
 * through that pointer from then on. The wide versions take whole blocks of 64 or 128 bytes and
 * pass the remainder to the SSE2 function, whose byte loop finishes it, so the result does not
 * depend on the path chosen.
 */
#include "codec/run_scan.h"

#include "codec/codec_path.h"
#include "codec/vector_isa.h"

#if defined(QUOB_SSE2_LOOPS)
#include <emmintrin.h>
#endif
#if defined(QUOB_X86_PATHS)
#include <immintrin.h>
#define QUOB_WIDE_PATHS 1
#endif

namespace quob::rle_detail {

namespace {

// Also the tail of the wider loops; kept out of them, where clang 14 cannot build its vectorized
// form for AVX-512.
__attribute__((noinline)) std::size_t CountCountEndsSse2(const std::uint8_t* p, std::size_t n) {
    std::size_t count = 0;
    std::size_t i = 0;
#if defined(QUOB_SSE2_LOOPS)
    const __m128i ff = _mm_set1_epi8(static_cast<char>(0xFF));
    // i never passes n, so the unsigned difference cannot wrap.
    while (n - i >= 16) {
        // Byte lanes count at most 255 FF bytes each before they are summed.
        const std::size_t vectors = (n - i) / 16 < 255 ? (n - i) / 16 : 255;
        const std::size_t stop = i + vectors * 16;
        __m128i ffCount = _mm_setzero_si128();
        for (; i < stop; i += 16) {
            // An equal lane compares to FF, which is -1, so subtracting it adds one to that lane's
            // counter.
            ffCount = _mm_sub_epi8(
                ffCount,
                _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), ff));
        }
        // Sums each half's eight counters into a 64-bit lane. The most is 8 * 255 = 2040, so the
        // 16-bit extract below loses nothing of the upper sum.
        const __m128i sums = _mm_sad_epu8(ffCount, _mm_setzero_si128());
        const std::size_t ffs = static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                                static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
        // FF bytes were counted, so the ends are the rest: 2 vectors with 5 FF bytes give 32 - 5 =
        // 27.
        count += vectors * 16 - ffs;
    }
#endif
    // Takes the last 0 to 15 bytes, or the whole block when the SSE2 loop is not built.
    for (; i < n; ++i) {
        count += p[i] != 0xFF;
    }
    return count;
}

#if defined(QUOB_WIDE_PATHS)

// Compiled for AVX2 whatever the rest of the file targets, so it may run only on a CPU that has
// it.
__attribute__((target("avx2,popcnt"))) std::size_t CountCountEndsAvx2(const std::uint8_t* p,
                                                                      std::size_t n) {
    std::size_t count = 0;
    std::size_t i = 0;
    const __m256i ff = _mm256_set1_epi8(static_cast<char>(0xFF));
    for (; n - i >= 64; i += 64) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32));
        // The mask comes back as a signed int; without the unsigned cast, a set top bit would
        // spread into the upper 32 bits when widened and spoil the count.
        const auto low = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, ff)));
        const auto high =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, ff)));
        count += 64 - static_cast<std::size_t>(
                          _mm_popcnt_u64(low | (static_cast<std::uint64_t>(high) << 32)));
    }
    return count + CountCountEndsSse2(p + i, n - i);
}

__attribute__((target("avx512f,avx512bw,popcnt"))) std::size_t CountCountEndsAvx512(
    const std::uint8_t* p, std::size_t n) {
    std::size_t count = 0;
    std::size_t i = 0;
    const __m512i ff = _mm512_set1_epi8(static_cast<char>(0xFF));
    for (; n - i >= 128; i += 128) {
        // Compares for inequality, so the mask bits are the ends themselves and need no
        // subtraction.
        const std::uint64_t a = _mm512_cmpneq_epi8_mask(_mm512_loadu_si512(p + i), ff);
        const std::uint64_t b = _mm512_cmpneq_epi8_mask(_mm512_loadu_si512(p + i + 64), ff);
        count += static_cast<std::size_t>(_mm_popcnt_u64(a) + _mm_popcnt_u64(b));
    }
    return count + CountCountEndsSse2(p + i, n - i);
}

#endif

using CountFunction = std::size_t (*)(const std::uint8_t*, std::size_t);

CountFunction ChosenCount() {
#if defined(QUOB_WIDE_PATHS)
    return ForActivePath<CountFunction>(CountCountEndsSse2, CountCountEndsAvx2,
                                        CountCountEndsAvx512);
#else
    return CountCountEndsSse2;
#endif
}

}  // namespace

std::size_t CountCountEnds(const std::uint8_t* p, std::size_t n) {
    // Initialised once, even with several threads calling; a later change of the active path has
    // no effect here.
    static const CountFunction count = ChosenCount();
    return count(p, n);
}

}  // namespace quob::rle_detail

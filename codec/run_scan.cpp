#include "codec/run_scan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quob::rle_detail {

namespace {

#if defined(__SSE2__)
inline __m128i Load(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
#endif

}  // namespace

std::size_t CountCountEnds(const std::uint8_t* p, std::size_t n) {
    std::size_t count = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i ff = _mm_set1_epi8(static_cast<char>(0xFF));
    while (n - i >= 16) {
        // Byte lanes count at most 255 FF bytes each before they are summed.
        const std::size_t vectors = (n - i) / 16 < 255 ? (n - i) / 16 : 255;
        const std::size_t stop = i + vectors * 16;
        __m128i ffCount = _mm_setzero_si128();
        for (; i < stop; i += 16) {
            ffCount = _mm_sub_epi8(ffCount, _mm_cmpeq_epi8(Load(p + i), ff));
        }
        const __m128i sums = _mm_sad_epu8(ffCount, _mm_setzero_si128());
        const std::size_t ffs = static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                                static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
        count += vectors * 16 - ffs;
    }
#endif
    for (; i < n; ++i) {
        count += p[i] != 0xFF;
    }
    return count;
}

}  // namespace quob::rle_detail

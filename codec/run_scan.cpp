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

// Bit j set when p[j] == p[j + 1] == p[j + 2], for j in [0, 16).
inline unsigned TripleMask(const std::uint8_t* p) {
    const __m128i b = Load(p + 1);
    const __m128i same = _mm_and_si128(_mm_cmpeq_epi8(Load(p), b), _mm_cmpeq_epi8(b, Load(p + 2)));
    return static_cast<unsigned>(_mm_movemask_epi8(same));
}
#endif

}  // namespace

std::size_t FindRunStart(const std::uint8_t* p, std::size_t n) {
    std::size_t i = 0;
#if defined(__SSE2__)
    // Runs often follow each other closely; one narrow test first keeps those cheap.
    if (n >= 18) {
        const unsigned m = TripleMask(p);
        if (m != 0) {
            return static_cast<std::size_t>(__builtin_ctz(m));
        }
        i = 16;
    }
    // Most blocks hold no run at all, so test 64 positions per branch.
    for (; i + 66 <= n; i += 64) {
        const unsigned m0 = TripleMask(p + i);
        const unsigned m1 = TripleMask(p + i + 16);
        const unsigned m2 = TripleMask(p + i + 32);
        const unsigned m3 = TripleMask(p + i + 48);
        if ((m0 | m1 | m2 | m3) != 0) {
            const std::uint64_t all = std::uint64_t{m0} | (std::uint64_t{m1} << 16) |
                                      (std::uint64_t{m2} << 32) | (std::uint64_t{m3} << 48);
            return i + static_cast<std::size_t>(__builtin_ctzll(all));
        }
    }
    for (; i + 18 <= n; i += 16) {
        const unsigned m = TripleMask(p + i);
        if (m != 0) {
            return i + static_cast<std::size_t>(__builtin_ctz(m));
        }
    }
#endif
    for (; i + 2 < n; ++i) {
        if (p[i] == p[i + 1] && p[i + 1] == p[i + 2]) {
            return i;
        }
    }
    return n;
}

std::size_t CountLeading(const std::uint8_t* p, std::size_t n, std::uint8_t value) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(static_cast<char>(value));
    if (n >= 16) {
        const unsigned m =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(Load(p), wanted)));
        if (m != 0xFFFF) {
            return static_cast<std::size_t>(__builtin_ctz(~m));
        }
        i = 16;
    }
    for (; i + 64 <= n; i += 64) {
        const __m128i all = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(Load(p + i), wanted),
                                                        _mm_cmpeq_epi8(Load(p + i + 16), wanted)),
                                          _mm_and_si128(_mm_cmpeq_epi8(Load(p + i + 32), wanted),
                                                        _mm_cmpeq_epi8(Load(p + i + 48), wanted)));
        if (_mm_movemask_epi8(all) != 0xFFFF) {
            break;
        }
    }
    for (; i + 16 <= n; i += 16) {
        const unsigned m =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(Load(p + i), wanted)));
        if (m != 0xFFFF) {
            return i + static_cast<std::size_t>(__builtin_ctz(~m));
        }
    }
#endif
    while (i < n && p[i] == value) {
        ++i;
    }
    return i;
}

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

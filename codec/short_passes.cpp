#include "codec/short_passes.h"

#include "codec/codec_path.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

#include <array>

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

__attribute__((target("ssse3"))) QUOB_NO_SCALAR_PACKING std::size_t RunShortPasses(
    const std::uint8_t* lp, const std::uint8_t* rp, std::size_t n, ShortPasses& state) {
    const std::uint8_t* from = state.from;
    std::uint8_t* to = state.to;
    std::size_t c = state.c;
    std::size_t r = state.r;
    const std::uint8_t* const table = kShuffles.bytes.data();
    std::size_t k = 0;
    // c - 1 wraps for c = 0 (the terminator), so one test keeps it out too.
    for (; k < n && c - 1 < 16 && c + r <= 16; ++k) {
        const __m128i data = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i shuffle =
            _mm_load_si128(reinterpret_cast<const __m128i*>(table + (c * 16 + r - 16) * 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_shuffle_epi8(data, shuffle));
        to += c + r;
        from += c;
        c = lp[k];
        r = rp[k];
    }
    state.from = from;
    state.to = to;
    state.c = static_cast<unsigned>(c);
    state.r = static_cast<unsigned>(r);
    return k;
}

}  // namespace

ShortPassesFunction ChosenShortPasses() {
    return ActiveCodecPath() == CodecPath::kSse2 ? nullptr : RunShortPasses;
}

}  // namespace quob::rle_detail

#else

namespace quob::rle_detail {

ShortPassesFunction ChosenShortPasses() {
    return nullptr;
}

}  // namespace quob::rle_detail

#endif

// The scan with AVX-512 (BW, VBMI, VBMI2): positions, counts and literal bytes gathered by
// compression of whole 64-byte registers.

#include "codec/vector_isa.h"

#if defined(QUOB_X86_PATHS)

#define QUOB_SCAN_TARGET \
    __attribute__((      \
        target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt,lzcnt")))

#include <immintrin.h>

// GCC 12 takes the undefined vectors inside its own AVX-512 intrinsics for uninitialised values.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "codec/segment_scan_kernel.h"

namespace quob::rle_detail {

namespace {

struct Avx512Ops {
    QUOB_SCAN_TARGET static unsigned Count(std::uint64_t m) {
        return static_cast<unsigned>(_mm_popcnt_u64(m));
    }

    QUOB_SCAN_TARGET static std::uint64_t EqualToNext(const std::uint8_t* q) {
        return _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(q), _mm512_loadu_si512(q + 1));
    }

    QUOB_SCAN_TARGET static std::uint8_t* Compact(const std::uint8_t* q, std::uint64_t keep,
                                                  std::uint8_t* out) {
        // Compressing into a register and storing it whole is much faster than compressing to
        // memory on some CPUs.
        _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(keep, _mm512_loadu_si512(q)));
        return out + _mm_popcnt_u64(keep);
    }

    static constexpr bool kStagesCounts = false;

    QUOB_SCAN_TARGET static void EmitCounts(std::uint64_t edges, unsigned shift, std::uint8_t first,
                                            bool long0, bool startFirst, std::uint8_t*& lengths,
                                            std::uint8_t*& repeats) {
        const __m512i indices = _mm512_set_epi8(
            63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42,
            41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20,
            19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
        // Lane j takes lane j - 1 (lane 0 itself, which is replaced).
        const __m512i previous =
            _mm512_maskz_sub_epi8(~std::uint64_t{1}, indices, _mm512_set1_epi8(1));
        __m512i positions = _mm512_maskz_compress_epi8(edges, indices);
        positions = _mm512_mask_add_epi8(positions, 1, positions,
                                         _mm512_set1_epi8(static_cast<char>(shift)));
        __m512i d = _mm512_sub_epi8(
            positions, _mm512_maskz_permutexvar_epi8(~std::uint64_t{0}, previous, positions));
        d = _mm512_mask_set1_epi8(d, 1, static_cast<char>(first));
        auto lanes = static_cast<unsigned>(_mm_popcnt_u64(edges));
        bool startsEven = startFirst;
        if (long0) {
            // Lane 0's long count went out on its own.
            d = _mm512_permutexvar_epi8(_mm512_add_epi8(indices, _mm512_set1_epi8(1)), d);
            --lanes;
            startsEven = !startFirst;
        }
        // Lanes alternate length, repeat: one permutation puts the lengths in the low half and
        // the repeats in the high half (at most 22 of each: an edge pair takes three bytes).
        const __m512i evenFirst = _mm512_set_epi8(
            63, 61, 59, 57, 55, 53, 51, 49, 47, 45, 43, 41, 39, 37, 35, 33, 31, 29, 27, 25, 23, 21,
            19, 17, 15, 13, 11, 9, 7, 5, 3, 1, 62, 60, 58, 56, 54, 52, 50, 48, 46, 44, 42, 40, 38,
            36, 34, 32, 30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0);
        // Lanes from an odd one first: each index with its lowest bit flipped (no branch: the
        // parity changes from block to block at random).
        const __m512i split = _mm512_permutexvar_epi8(
            _mm512_xor_si512(evenFirst, _mm512_set1_epi8(static_cast<char>(!startsEven))), d);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(lengths), _mm512_castsi512_si256(split));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(repeats),
                            _mm512_extracti64x4_epi64(split, 1));
        const unsigned lengthCount = (lanes + (startsEven ? 1 : 0)) / 2;
        lengths += lengthCount;
        repeats += lanes - lengthCount;
    }
};

}  // namespace

std::size_t ScanWindowAvx512(ScanState& state, const std::uint8_t* p, std::size_t length,
                             std::uint64_t base, bool last, ScanOutputs& outputs) {
    return ScanWindowWith<Avx512Ops>(state, p, length, base, last, outputs);
}

}  // namespace quob::rle_detail

#endif

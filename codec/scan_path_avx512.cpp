// The scan with AVX-512 (BW, VBMI, VBMI2): positions, counts and literal bytes gathered by
// compression of whole 64-byte registers.

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#define QUOB_SCAN_TARGET \
    __attribute__((      \
        target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt,lzcnt")))

#include <immintrin.h>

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
        const unsigned k = static_cast<unsigned>(_mm_popcnt_u64(edges));
        const std::uint64_t lanes = ((std::uint64_t{1} << k) - 1) & ~std::uint64_t{long0};
        const std::uint64_t startLanes =
            lanes & (startFirst ? 0x5555555555555555ull : 0xAAAAAAAAAAAAAAAAull);
        const std::uint64_t endLanes = lanes & ~startLanes;
        _mm512_storeu_si512(lengths, _mm512_maskz_compress_epi8(startLanes, d));
        _mm512_storeu_si512(repeats, _mm512_maskz_compress_epi8(endLanes, d));
        lengths += _mm_popcnt_u64(startLanes);
        repeats += _mm_popcnt_u64(endLanes);
    }
};

}  // namespace

std::size_t ScanWindowAvx512(ScanState& state, const std::uint8_t* p, std::size_t length,
                             std::uint64_t base, bool last, ScanOutputs& outputs) {
    return ScanWindowWith<Avx512Ops>(state, p, length, base, last, outputs);
}

}  // namespace quob::rle_detail

#endif

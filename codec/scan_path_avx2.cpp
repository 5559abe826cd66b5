// The scan with AVX2 and BMI2: positions of edges and literal bytes gathered eight at a time by
// bit extraction.

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#define QUOB_SCAN_TARGET __attribute__((target("avx2,bmi,bmi2,popcnt,lzcnt")))

#include <immintrin.h>

#include <cstring>

#include "codec/segment_scan_kernel.h"

namespace quob::rle_detail {

namespace {

// Byte k of the result is FF when bit k of m is set.
QUOB_SCAN_TARGET inline std::uint64_t ByteMask(std::uint64_t m) {
    return _pdep_u64(m, 0x0101010101010101ull) * 0xFF;
}

struct Avx2Ops {
    QUOB_SCAN_TARGET static unsigned Count(std::uint64_t m) {
        return static_cast<unsigned>(_mm_popcnt_u64(m));
    }

    QUOB_SCAN_TARGET static std::uint64_t EqualToNext(const std::uint8_t* q) {
        const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
        const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 1));
        const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 32));
        const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 33));
        const auto low =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a0, b0)));
        const auto high =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a1, b1)));
        return low | (static_cast<std::uint64_t>(high) << 32);
    }

    QUOB_SCAN_TARGET static std::uint8_t* Compact(const std::uint8_t* q, std::uint64_t keep,
                                                  std::uint8_t* out) {
        if (keep == ~std::uint64_t{0}) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q)));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32),
                                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 32)));
            return out + 64;
        }
        if (keep == 0) {
            return out;
        }
        for (int g = 0; g < 8; ++g) {
            const std::uint64_t m = (keep >> (8 * g)) & 0xFF;
            std::uint64_t word = 0;
            std::memcpy(&word, q + 8 * g, 8);
            const std::uint64_t packed = _pext_u64(word, ByteMask(m));
            std::memcpy(out, &packed, 8);
            out += _mm_popcnt_u64(m);
        }
        return out;
    }

    QUOB_SCAN_TARGET static unsigned Positions(std::uint64_t edges, std::uint8_t* pos) {
        unsigned n = 0;
        std::uint64_t indices = 0x0706050403020100ull;
        for (int g = 0; g < 8; ++g, indices += 0x0808080808080808ull) {
            const std::uint64_t m = (edges >> (8 * g)) & 0xFF;
            const std::uint64_t packed = _pext_u64(indices, ByteMask(m));
            std::memcpy(pos + n, &packed, 8);
            n += static_cast<unsigned>(_mm_popcnt_u64(m));
        }
        return n;
    }

    QUOB_SCAN_TARGET static void Differences(const std::uint8_t* at, std::uint8_t* d) {
        const __m256i now0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        const __m256i before0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at - 1));
        const __m256i now1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
        const __m256i before1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 31));
        _mm256_store_si256(reinterpret_cast<__m256i*>(d), _mm256_sub_epi8(now0, before0));
        _mm256_store_si256(reinterpret_cast<__m256i*>(d + 32), _mm256_sub_epi8(now1, before1));
    }

    QUOB_SCAN_TARGET static void Split(const std::uint8_t* d, unsigned n, bool evenIsStart,
                                       std::uint8_t*& lengths, std::uint8_t*& repeats) {
        const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
        const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + 32));
        const __m256i low = _mm256_set1_epi16(0x00FF);
        // The packs work within 128-bit lanes; the permute puts the four quarters in order.
        const __m256i evens = _mm256_permute4x64_epi64(
            _mm256_packus_epi16(_mm256_and_si256(v0, low), _mm256_and_si256(v1, low)), 0xD8);
        const __m256i odds = _mm256_permute4x64_epi64(
            _mm256_packus_epi16(_mm256_srli_epi16(v0, 8), _mm256_srli_epi16(v1, 8)), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(evenIsStart ? lengths : repeats), evens);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(evenIsStart ? repeats : lengths), odds);
        const unsigned evenCount = (n + 1) / 2;
        const unsigned oddCount = n / 2;
        lengths += evenIsStart ? evenCount : oddCount;
        repeats += evenIsStart ? oddCount : evenCount;
    }

    QUOB_SCAN_TARGET static void EmitCounts(std::uint64_t edges, unsigned shift, std::uint8_t first,
                                            bool long0, bool startFirst, std::uint8_t*& lengths,
                                            std::uint8_t*& repeats) {
        EmitCountsThroughMemory<Avx2Ops>(edges, shift, first, long0, startFirst, lengths, repeats);
    }
};

}  // namespace

std::size_t ScanWindowAvx2(ScanState& state, const std::uint8_t* p, std::size_t length,
                           std::uint64_t base, bool last, ScanOutputs& outputs) {
    return ScanWindowWith<Avx2Ops>(state, p, length, base, last, outputs);
}

}  // namespace quob::rle_detail

#endif

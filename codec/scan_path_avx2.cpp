// The scan with AVX2: positions of edges gathered eight at a time and literal bytes sixteen at a
// time, by a table of the places of each byte's set bits.

#include "codec/vector_isa.h"

#if defined(QUOB_X86_PATHS)

#define QUOB_SCAN_TARGET __attribute__((target("avx2,bmi,bmi2,popcnt,lzcnt")))

#include <immintrin.h>

#include <array>
#include <cstring>

#include "codec/segment_scan_kernel.h"

namespace quob::rle_detail {

namespace {

// Entry m: the places of m's set bits in order, one a byte, then zeros. A table, not bit deposit
// and extraction: those take hundreds of cycles on some AVX2 CPUs.
struct SetBitPlaces {
    std::array<std::uint64_t, 256> places{};
    constexpr SetBitPlaces() {
        for (unsigned m = 0; m < 256; ++m) {
            unsigned n = 0;
            for (unsigned bit = 0; bit < 8; ++bit) {
                if ((m >> bit) & 1) {
                    places[m] |= std::uint64_t{bit} << (8 * n++);
                }
            }
        }
    }
};
constexpr SetBitPlaces kSetBitPlaces;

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
        // Sixteen bytes at a time: each half's kept bytes shuffled to its front, and stored one
        // half after the other.
        const __m128i secondHalf = _mm_set_epi64x(0x0808080808080808, 0);
        for (int h = 0; h < 64; h += 16) {
            const auto m0 = static_cast<unsigned>((keep >> h) & 0xFF);
            const auto m1 = static_cast<unsigned>((keep >> (h + 8)) & 0xFF);
            const __m128i order =
                _mm_add_epi8(_mm_set_epi64x(static_cast<long long>(kSetBitPlaces.places[m1]),
                                            static_cast<long long>(kSetBitPlaces.places[m0])),
                             secondHalf);
            const __m128i packed =
                _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + h)), order);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), packed);
            out += _mm_popcnt_u32(m0);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_unpackhi_epi64(packed, packed));
            out += _mm_popcnt_u32(m1);
        }
        return out;
    }

    QUOB_SCAN_TARGET static unsigned Positions(std::uint64_t edges, std::uint8_t* pos) {
        unsigned n = 0;
        std::uint64_t base = 0;
        for (int g = 0; g < 8; ++g, base += 0x0808080808080808ull) {
            const auto m = static_cast<unsigned>((edges >> (8 * g)) & 0xFF);
            // Places below 8 plus 8g stay below 64: no byte carries into the next.
            const std::uint64_t places = kSetBitPlaces.places[m] + base;
            std::memcpy(pos + n, &places, 8);
            n += static_cast<unsigned>(_mm_popcnt_u32(m));
        }
        return n;
    }

    static constexpr bool kStagesCounts = true;

    QUOB_SCAN_TARGET static void Split(const std::uint8_t* at, unsigned /*n*/,
                                       const std::uint8_t* first, std::uint8_t* evens,
                                       std::uint8_t* odds) {
        __m256i v0 = _mm256_sub_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)),
                                     _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at - 1)));
        const __m256i v1 =
            _mm256_sub_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32)),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 31)));
        if (first != nullptr) {
            v0 = _mm256_blendv_epi8(
                v0, _mm256_set1_epi8(static_cast<char>(*first)),
                _mm256_setr_epi8(-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
        }
        const __m256i low = _mm256_set1_epi16(0x00FF);
        // The packs work within 128-bit lanes; the permute puts the four quarters in order.
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(evens),
            _mm256_permute4x64_epi64(
                _mm256_packus_epi16(_mm256_and_si256(v0, low), _mm256_and_si256(v1, low)), 0xD8));
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(odds),
            _mm256_permute4x64_epi64(
                _mm256_packus_epi16(_mm256_srli_epi16(v0, 8), _mm256_srli_epi16(v1, 8)), 0xD8));
    }
};

}  // namespace

std::size_t ScanWindowAvx2(ScanState& state, const std::uint8_t* p, std::size_t length,
                           std::uint64_t base, bool last, ScanOutputs& outputs) {
    return ScanWindowWith<Avx2Ops>(state, p, length, base, last, outputs);
}

}  // namespace quob::rle_detail

#endif

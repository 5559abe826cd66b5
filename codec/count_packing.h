#pragma once

// A compact form for blocks of count bytes that take few distinct values, as the counts of dense
// inputs do (runs of 2 or 3 bytes give repeat counts of 1 and 2 only): each count is stored as its
// difference from the block's smallest one, in `bits` bit planes of one bit per count. A block
// whose counts are all equal takes no bytes at all. The form lives only as long as the process
// (in memory or a scratch file), so it is free to differ between builds.

#include <cstddef>
#include <cstdint>

namespace quob::rle_detail {

struct CountPacking {
    // Beyond this many planes a block is kept as it is: the planes would save too little to pay
    // for making them and reading them back.
    static constexpr unsigned kMostPlanes = 4;
    // Packing and unpacking write whole groups of this many counts.
    static constexpr std::size_t kGroup = 64;

    std::uint8_t base = 0;
    std::uint8_t bits = 8;  // 0..kMostPlanes planes; 8: the counts as they are

    bool Packed() const { return bits <= kMostPlanes; }
    // The size of the packed form of n counts.
    std::size_t Size(std::size_t n) const { return Packed() ? bits * PlaneSize(n) : n; }
    static std::size_t PlaneSize(std::size_t n) { return (n + kGroup - 1) / kGroup * (kGroup / 8); }
};

// The packing for counts[0, n). Up to kGroup - 1 bytes past counts[n] are overwritten.
CountPacking ChooseCountPacking(std::uint8_t* counts, std::size_t n);

// Writes the packed form of counts[0, n) (packing.Size(n) bytes) to out. Up to kGroup - 1 bytes
// past counts[n] are read.
void PackCounts(const std::uint8_t* counts, std::size_t n, CountPacking packing, std::uint8_t* out);

// Writes counts [first, first + n) of a packed block of `total` counts to dst; first is a
// multiple of kGroup. Up to kGroup - 1 bytes past dst[n] may be overwritten.
void UnpackCounts(const std::uint8_t* packed, std::size_t total, CountPacking packing,
                  std::size_t first, std::size_t n, std::uint8_t* dst);

}  // namespace quob::rle_detail

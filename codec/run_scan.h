#pragma once

// The encoder's hot loops: locating long runs in a block of bytes.

#include <cstddef>
#include <cstdint>

namespace quob::rle_detail {

// Smallest i with p[i] == p[i + 1] == p[i + 2] and i + 2 < n; n when there is none.
std::size_t FindRunStart(const std::uint8_t* p, std::size_t n);

// Number of leading bytes of p[0, n) equal to value.
std::size_t CountLeading(const std::uint8_t* p, std::size_t n, std::uint8_t value);

// Number of bytes of p[0, n) that are not FF, that is, chunked counts ended in the range.
std::size_t CountCountEnds(const std::uint8_t* p, std::size_t n);

}  // namespace quob::rle_detail

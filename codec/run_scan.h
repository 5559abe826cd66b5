#pragma once

// Counting the ends of chunked counts in a block of bytes, for finding the stream's sections.

#include <cstddef>
#include <cstdint>

namespace quob::rle_detail {

// Number of bytes of p[0, n) that are not FF, that is, chunked counts ended in the range.
std::size_t CountCountEnds(const std::uint8_t* p, std::size_t n);

}  // namespace quob::rle_detail

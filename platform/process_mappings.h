#pragma once

// Mappings of this process placed for huge pages, and what the kernel's account of its mappings
// says about one of them. POSIX side only: the callers are POSIX files themselves.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quob {

inline constexpr std::size_t kHugePage = std::size_t{2} << 20;

// `length` bytes of address space that start at a huge page's boundary, mapped inaccessible, for
// the caller to map over (MAP_FIXED) and later unmap; nullptr when there is no room.
std::uint8_t* ReserveHugeAligned(std::size_t length);

// The bytes given in `field` (a line of /proc/self/smaps counted in kB, such as "AnonHugePages"
// or "FilePmdMapped") for the mapping that starts at `start`; 0 where the system has no such
// account, mapping or field.
std::uint64_t MappedBytesOf(const void* start, std::string_view field);

}  // namespace quob

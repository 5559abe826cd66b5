/*
 * Finds huge-page-aligned address space by reserving too much and trimming both ends, and reads a
 * mapping's page counts by scanning the text of /proc/self/smaps.
 */
#include "platform/process_mappings.h"

#include <sys/mman.h>

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <string>

namespace quob {

std::uint8_t* ReserveHugeAligned(std::size_t length) {
    // A huge page more than asked for, so that an aligned range lies within; the rest goes back.
    const std::size_t reserved = length + kHugePage;
    void* const mapping =
        ::mmap(nullptr, reserved, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapping == MAP_FAILED) {
        return nullptr;
    }
    auto* const start = static_cast<std::uint8_t*>(mapping);
    const auto misalignment = reinterpret_cast<std::uintptr_t>(start) % kHugePage;
    // For 2 MiB reserved at address 3 MiB, the reservation spans 3 to 7 MiB; the aligned range is
    // 4 to 6, and the two ends are unmapped.
    std::uint8_t* const aligned = misalignment == 0 ? start : start + (kHugePage - misalignment);
    if (aligned > start) {
        ::munmap(start, static_cast<std::size_t>(aligned - start));
    }
    if (aligned + length < start + reserved) {
        ::munmap(aligned + length, static_cast<std::size_t>(start + reserved - aligned - length));
    }
    return aligned;
}

std::uint64_t MappedBytesOf(const void* start, std::string_view field) {
    char prefix[32];
    // A mapping's first line begins with its start address in hex and a dash. An address inside a
    // mapping therefore matches nothing and gives 0.
    std::snprintf(prefix, sizeof prefix, "%" PRIxPTR "-", reinterpret_cast<std::uintptr_t>(start));
    std::ifstream maps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(maps, line)) {
        if (!inside) {
            inside = line.rfind(prefix, 0) == 0;
            continue;
        }
        // Stopping here keeps a missing field from being read out of the next mapping.
        if (line.rfind("VmFlags", 0) == 0) {
            return 0;  // the mapping's last line
        }
        // The colon rules out longer names: "Pss" must not match "Pss_Anon".
        if (line.size() > field.size() && line.compare(0, field.size(), field) == 0 &&
            line[field.size()] == ':') {
            unsigned long long kib = 0;
            return std::sscanf(line.c_str() + field.size() + 1, "%llu kB", &kib) == 1 ? kib * 1024
                                                                                      : 0;
        }
    }
    return 0;
}

}  // namespace quob

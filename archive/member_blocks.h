#pragma once

// Reading an archive of many small members one member at a time would cost several reads for
// each (a check pass and a write pass, three cursors each); small members that lie back to back
// are read a block at a time instead.

#include <cstdint>
#include <span>
#include <vector>

#include "archive/catalog_reader.h"

namespace quob {

class SmallMemberBlocks {
  public:
    // members must stay alive and unchanged while this object is used.
    SmallMemberBlocks(ByteSource& archive, const std::vector<CatalogMember>& members);

    // The stored bytes of members[index] when the member is small; an empty span for a larger or
    // empty one, which the caller reads as a stream. An archive in memory is never copied.
    // Throws on a read failure.
    std::span<const std::uint8_t> Find(std::size_t index);

  private:
    void LoadFrom(std::size_t index);

    ByteSource& archive_;
    const std::uint8_t* inMemory_ = nullptr;
    const std::vector<CatalogMember>& members_;
    std::vector<std::uint8_t> block_;
    std::uint64_t blockStart_ = 0;
};

}  // namespace quob

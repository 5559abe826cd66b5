#pragma once

// Reading and checking everything an archive says about its members, before anything is created.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/byte_stream.h"

namespace quob {

struct CatalogMember {
    std::string name;              // UTF-8, a plain file name
    std::uint64_t fileOffset = 0;  // of the member's first byte in the archive
    std::uint64_t storedSize = 0;  // 0 for an entry whose end is not above its start
};

struct ArchiveCatalog {
    std::uint8_t methodCode = 0;
    std::vector<CatalogMember> members;  // catalog order
};

// Reads the archive from its first byte: signature, method code (handed to
// onMethod before the catalog is read), catalog. Throws quob::Error, naming archivePath, for a
// missing signature or catalog, a method code without a codec, a catalog cut off by the end of
// the file, a malformed entry, a name that is not a plain file name, a name given twice or a
// member range outside the data region. Reads only.
ArchiveCatalog ReadCatalog(ByteSource& archive, const std::string& archivePath,
                           const std::function<void(std::uint8_t)>& onMethod = {});

}  // namespace quob

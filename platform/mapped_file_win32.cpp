#include "platform/mapped_file.h"

namespace quob {

// Read with ReadAt only: a mapping's views would need a section object per window.
std::unique_ptr<SourceView> MappedFileSource::View(std::uint64_t, std::size_t) {
    return nullptr;
}

}  // namespace quob

#include "platform/mapped_file.h"

namespace quob {

// Windows files are read with copies: no view checked to pay for itself.
std::unique_ptr<SourceView> MappedFileSource::View(std::uint64_t, std::size_t) {
    return nullptr;
}

}  // namespace quob

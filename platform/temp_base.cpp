#include "platform/temp_base.h"

#include <cstdlib>

namespace quob {
namespace {

// The value without trailing "/", or empty when it is unusable as a base.
std::string UsableFolder(std::string value) {
    while (!value.empty() && value.back() == '/') {
        value.pop_back();
    }
    return value;
}

std::string FromVariable(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : UsableFolder(value);
}

}  // namespace

std::string TempFolderBase() {
    for (const char* name : {"TMP", "tmp", "TMPDIR"}) {
        std::string folder = FromVariable(name);
        if (!folder.empty()) {
            return folder;
        }
    }
    return "/tmp";
}

}  // namespace quob

#include "tests/support/temp_folder.h"

#include <stdlib.h>

#include <filesystem>
#include <random>
#include <stdexcept>
#include <system_error>

#include "tests/support/file_contents.h"

namespace quob::test {
namespace {

namespace fs = std::filesystem;

// Gives the owner every right on each folder below `folder`, parents first, so that all of it
// can be listed and removed.
void OpenUpFolders(const fs::path& folder) {
    std::error_code ignored;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (fs::directory_iterator it(folder, ignored), end; it != end; it.increment(ignored)) {
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
            OpenUpFolders(it->path());
        }
    }
}

}  // namespace

#ifdef _WIN32
// The C library there has no mkdtemp: a random name, created exclusively, does the same.
TempFolder::TempFolder() {
    std::random_device seed;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate =
            fs::temp_directory_path() / ("quob-test-" + std::to_string(seed()));
        if (fs::create_directory(candidate)) {
            path_ = Utf8Of(candidate);
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}
#else
TempFolder::TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "quob-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder from " + pattern);
    }
    path_ = pattern;
}
#endif

TempFolder::~TempFolder() {
    std::error_code ignored;
    const fs::path folder = PathArg(path_).Get();
    OpenUpFolders(folder);
    fs::remove_all(folder, ignored);
}

std::string TempFolder::Make(const std::string& name) const {
    const std::string path = path_ + "/" + name;
    fs::create_directories(PathArg(path).Get());
    return path;
}

}  // namespace quob::test

// Any bytes as an archive: extracting them into a folder either succeeds or fails with one
// message; nothing appears beside that folder, no temporary file is left in it, a refused archive
// leaves it empty, a successful one leaves exactly the listed members, and the archive test
// passes whatever extracts.

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "archive/archive.h"
#include "base/error.h"

namespace {

class CountingObserver final : public quob::ArchiveObserver {
  public:
    void ShowError(const std::string&) override { ++errors; }
    void OnKeptAsStored(const std::string&) override { ++keptAsStored; }
    int errors = 0;
    int keptAsStored = 0;
};

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

std::set<std::string> EntriesOf(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
        Require(entry.is_regular_file() || entry.path().filename() == "out");
    }
    return names;
}

const std::string& Workspace() {
    static const std::string folder = [] {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/quob-fuzz-XXXXXX";
        Require(::mkdtemp(pattern.data()) != nullptr);
        return pattern;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 16) {
        return -1;
    }
    const std::string archive = Workspace() + "/a.quob";
    const std::string out = Workspace() + "/out";
    {
        std::ofstream file(archive, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        Require(file.good());
    }

    CountingObserver observer;
    const bool extracted = quob::ExtractArchive(archive, out, observer);
    Require(observer.errors == (extracted ? 0 : 1));
    // The destination is created only once the archive has passed its checks.
    const std::set<std::string> beside = EntriesOf(Workspace());
    Require(beside == std::set<std::string>{"a.quob", "out"} ||
            (!extracted && beside == std::set<std::string>{"a.quob"}));

    bool tested = true;
    try {
        // An extraction keeps exactly the members the test names as stored.
        const std::size_t named = quob::TestArchive(archive).size();
        Require(!extracted || named == static_cast<std::size_t>(observer.keptAsStored));
    } catch (const quob::Error&) {
        tested = false;
    }
    // The test knows nothing of the file system, which may still refuse a name (too long).
    Require(tested || !extracted);

    const std::set<std::string> written =
        beside.count("out") != 0 ? EntriesOf(out) : std::set<std::string>{};
    if (extracted) {
        std::set<std::string> listed;
        for (const quob::MemberInfo& member : quob::ReadArchiveCatalog(archive).members) {
            listed.insert(member.name);
        }
        Require(written == listed);
    } else {
        Require(written.empty());
    }
    std::filesystem::remove_all(out);
    return 0;
}

#include "cli/archive_commands.h"

#include <cstdio>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "messages/error_texts.h"
#include "platform/shown_text.h"

namespace quob::cli {
namespace {

// Quiet: only failures and warnings are printed.
class StderrObserver final : public ArchiveObserver {
  public:
    void ShowError(const Error& failure) override {
        std::fprintf(stderr, "%s\n", ShownText(DescribeError(failure)).c_str());
    }
    void OnKeptAsStored(const std::string& name) override {
        std::fprintf(stderr,
                     "Предупреждение: файл «%s» в архиве не является правильным сжатым потоком; "
                     "он извлечён без распаковки, как записан в архиве.\n",
                     ShownText(name).c_str());
    }
};

}  // namespace

int RunPack(const std::string& sourceFolder, const std::string& archivePath,
            std::uint8_t methodCode) {
    StderrObserver observer;
    return CreateArchive(sourceFolder, archivePath, methodCode, observer) ? 0 : 1;
}

int RunUnpack(const std::string& archivePath, const std::string& destFolder) {
    StderrObserver observer;
    return ExtractArchive(archivePath, destFolder, observer) ? 0 : 1;
}

int RunList(const std::string& archivePath) {
    const ArchiveListing listing = ReadArchiveCatalog(archivePath);
    for (const MemberInfo& member : listing.members) {
        std::printf("%llu\t%s\n", static_cast<unsigned long long>(member.storedSize),
                    member.name.c_str());
    }
    return 0;
}

int RunTest(const std::string& archivePath) {
    const std::vector<std::string> keptAsStored = TestArchive(archivePath);
    for (const std::string& name : keptAsStored) {
        std::fprintf(stderr,
                     "Файл «%s» в архиве не является правильным сжатым потоком: при распаковке "
                     "он будет извлечён как записан в архиве.\n",
                     ShownText(name).c_str());
    }
    return keptAsStored.empty() ? 0 : 1;
}

}  // namespace quob::cli

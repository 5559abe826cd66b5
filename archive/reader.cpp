#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <new>
#include <vector>

#include "archive/archive.h"
#include "archive/catalog_reader.h"
#include "archive/compression.h"
#include "archive/format.h"
#include "archive/progress_meter.h"
#include "platform/errno_text.h"
#include "platform/error.h"
#include "platform/fd_io.h"
#include "platform/files.h"

namespace quob {

namespace {

[[noreturn]] void ThrowBadStream(const std::string& archivePath, const std::string& name) {
    throw Error(kErrorBadMemberStream, "Архив «" + archivePath + "» повреждён: файл «" + name +
                                           "» не является правильным сжатым потоком.");
}

// Under a transforming method: checks every member and returns the lengths they decode to.
std::vector<std::uint64_t> CheckMembers(int archiveFd, const ArchiveCatalog& catalog,
                                        const MemberCodec& codec, const std::string& archivePath,
                                        ArchiveObserver* observer) {
    std::vector<std::uint64_t> decodedSizes;
    for (const CatalogMember& member : catalog.members) {
        if (observer != nullptr) {
            observer->OnItem(member.name);
        }
        std::uint64_t decoded = 0;
        if (member.storedSize > 0) {
            FileRangeSource stored(archiveFd, member.fileOffset, member.storedSize, archivePath);
            try {
                decoded = codec.check(stored);
            } catch (const RleStreamError&) {
                ThrowBadStream(archivePath, member.name);
            }
        }
        decodedSizes.push_back(decoded);
    }
    return decodedSizes;
}

// Every member's path must be usable and hold nothing but a file or a link we may replace, found
// out before the first file is written (a name too long for the file system shows up here too).
void CheckDestinationPaths(const ArchiveCatalog& catalog, const std::string& destFolder) {
    for (const CatalogMember& member : catalog.members) {
        const std::string path = JoinPath(destFolder, member.name);
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) {
            if (errno != ENOENT) {
                ThrowErrno(errno, path);
            }
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            throw Error(kErrorMemberIsFolder, "В папке «" + destFolder +
                                                  "» уже есть папка с именем «" + member.name +
                                                  "»: файл из архива нельзя записать на её место.");
        }
    }
}

void WriteMembers(int archiveFd, const ArchiveCatalog& catalog, const MemberCodec& codec,
                  const std::vector<std::uint64_t>& decodedSizes, const std::string& archivePath,
                  const std::string& destFolder, ArchiveObserver& observer) {
    std::uint64_t phaseTotal = 0;
    for (const CatalogMember& member : catalog.members) {
        phaseTotal += member.storedSize;
    }
    ProgressMeter meter(observer, phaseTotal);
    const unsigned mode = DefaultFileMode();
    std::uint64_t phaseDone = 0;
    for (std::size_t index = 0; index < catalog.members.size(); ++index) {
        const CatalogMember& member = catalog.members[index];
        const std::string target = JoinPath(destFolder, member.name);
        observer.OnItem(member.name);
        TemporaryFile output(destFolder);
        FdSink sink(output.Fd(), target);
        if (codec.storesBytesUnchanged) {
            sink.CopyFrom(archiveFd, member.fileOffset, member.storedSize, archivePath,
                          meter.ForItem(phaseDone));
        } else if (member.storedSize > 0) {
            FileRangeSource stored(archiveFd, member.fileOffset, member.storedSize, archivePath);
            std::uint64_t decoded = 0;
            try {
                decoded = codec.decode(stored, sink, meter.ForItem(phaseDone));
            } catch (const RleStreamError&) {
                ThrowBadStream(archivePath, member.name);
            }
            if (decoded != decodedSizes[index]) {
                ThrowBadStream(archivePath, member.name);
            }
        }
        sink.Flush();
        output.CommitAs(target, mode, false);
        phaseDone += member.storedSize;
        meter.Reach(phaseDone);
    }
}

// Reads and checks the whole archive, then asks for the destination and writes every member
// there. makeDestination runs only once nothing is left to refuse.
void Extract(const std::string& archivePath, ArchiveObserver& observer,
             const std::function<std::string()>& makeDestination) {
    observer.OnPhase(kPhaseUnpack);
    UniqueFd archive = OpenForReading(archivePath);
    const ArchiveCatalog catalog =
        ReadCatalog(archive.Get(), archivePath,
                    [&observer](std::uint8_t methodCode) { observer.OnMethod(methodCode); });
    const MemberCodec& codec = *MemberCodecFor(catalog.methodCode);
    std::vector<std::uint64_t> decodedSizes;
    if (!codec.storesBytesUnchanged) {
        decodedSizes = CheckMembers(archive.Get(), catalog, codec, archivePath, &observer);
    }
    const std::string destFolder = makeDestination();
    CheckDestinationPaths(catalog, destFolder);
    if (!codec.storesBytesUnchanged) {
        observer.OnPhase(kPhaseDecompress);
    }
    WriteMembers(archive.Get(), catalog, codec, decodedSizes, archivePath, destFolder, observer);
}

template <typename Work>
bool RunReporting(ArchiveObserver& observer, const std::string& archivePath, Work work) {
    observer.OnBegin();
    bool done = false;
    try {
        work();
        done = true;
    } catch (const Error& failure) {
        observer.ShowError(failure.description());
    } catch (const std::bad_alloc&) {
        observer.ShowError("Недостаточно памяти, чтобы распаковать архив «" + archivePath + "».");
    } catch (const std::exception& failure) {
        observer.ShowError("Не удалось распаковать архив «" + archivePath + "»: " + failure.what());
    }
    observer.OnEnd();
    return done;
}

std::string TemporaryFolderBase() {
    for (const char* variable : {"TMP", "TMPDIR"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return "/tmp";
}

std::string MakeExtractionFolder() {
    std::string pattern = JoinPath(TemporaryFolderBase(), "QUOBARCHIVE-XXXXXX");
    if (::mkdtemp(pattern.data()) == nullptr) {
        ThrowErrno(errno, TemporaryFolderBase());
    }
    return pattern;
}

}  // namespace

bool ExtractArchiveTo(const std::string& archivePath, const std::string& destFolder,
                      ArchiveObserver& observer) {
    bool created = false;
    const bool done = RunReporting(observer, archivePath, [&] {
        Extract(archivePath, observer, [&destFolder, &created] {
            if (!FolderExists(destFolder)) {
                CreateFolders(destFolder);
                created = true;
            }
            return destFolder;
        });
    });
    if (!done && created) {
        // Only while still empty: a write that failed part-way keeps the members before it.
        ::rmdir(destFolder.c_str());
    }
    return done;
}

std::string ExtractArchive(const std::string& archivePath, ArchiveObserver& observer) {
    std::string extractionFolder;
    const bool done = RunReporting(observer, archivePath, [&] {
        Extract(archivePath, observer, [&extractionFolder] {
            extractionFolder = MakeExtractionFolder();
            return extractionFolder;
        });
    });
    if (!done && !extractionFolder.empty()) {
        try {
            RemoveFolderTree(extractionFolder);
        } catch (const Error&) {
            // The failure that brought us here has been shown; a leftover folder is harmless.
        }
        extractionFolder.clear();
    }
    return extractionFolder;
}

ArchiveListing ReadArchiveCatalog(const std::string& archivePath) {
    UniqueFd archive = OpenForReading(archivePath);
    const ArchiveCatalog catalog = ReadCatalog(archive.Get(), archivePath);
    ArchiveListing listing;
    listing.methodCode = catalog.methodCode;
    for (const CatalogMember& member : catalog.members) {
        listing.members.push_back({member.name, member.storedSize});
    }
    return listing;
}

void TestArchive(const std::string& archivePath) {
    UniqueFd archive = OpenForReading(archivePath);
    const ArchiveCatalog catalog = ReadCatalog(archive.Get(), archivePath);
    const MemberCodec& codec = *MemberCodecFor(catalog.methodCode);
    if (!codec.storesBytesUnchanged) {
        CheckMembers(archive.Get(), catalog, codec, archivePath, nullptr);
    }
}

}  // namespace quob

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <vector>

#include "archive/archive.h"
#include "archive/catalog_reader.h"
#include "archive/compression.h"
#include "archive/format.h"
#include "archive/member_blocks.h"
#include "archive/observed_run.h"
#include "archive/progress_meter.h"
#include "base/error.h"
#include "codec/rle_stream.h"
#include "platform/errno_text.h"
#include "platform/fd_io.h"
#include "platform/files.h"

namespace quob {

namespace {

[[noreturn]] void ThrowBadStream(const std::string& archivePath, const std::string& name) {
    throw Error(kErrorBadMemberStream, "Архив «" + archivePath + "» повреждён: файл «" + name +
                                           "» не является правильным сжатым потоком.");
}

std::uint64_t StoredTotal(const ArchiveCatalog& catalog) {
    std::uint64_t total = 0;
    for (const CatalogMember& member : catalog.members) {
        total += member.storedSize;
    }
    return total;
}

// Checks nothing but the archive itself: nobody watches, failures are thrown.
class UnwatchedObserver final : public ArchiveObserver {
  public:
    void ShowError(const std::string&) override {}
    void OnKeptAsStored(const std::string&) override {}
};

// What the check pass found for each member, in catalog order.
struct CheckedMembers {
    std::vector<std::uint64_t> decodedSizes;
    // Not a consistent stream: extracted as stored. Archives hold such members where a file
    // could not be compressed when the archive was written, and were always read that way.
    std::vector<bool> keptAsStored;
};

// Checks one stored member and returns the length it decodes to, or nothing when it is not a
// consistent stream.
std::optional<std::uint64_t> CheckMember(std::span<const std::uint8_t> small, int archiveFd,
                                         const CatalogMember& member, const MemberCodec& codec,
                                         const std::string& archivePath,
                                         const RleProgress& progress) {
    try {
        if (!small.empty()) {
            MemorySource stored(small.data(), small.size());
            return codec.check(stored, progress);
        }
        FileRangeSource stored(archiveFd, member.fileOffset, member.storedSize, archivePath);
        return codec.check(stored, progress);
    } catch (const RleStreamError&) {
        return std::nullopt;
    }
}

// Under a transforming method: checks every member, finding the lengths they decode to and the
// members that are kept as stored.
CheckedMembers CheckMembers(int archiveFd, const ArchiveCatalog& catalog, const MemberCodec& codec,
                            const std::string& archivePath, ArchiveObserver& observer) {
    SmallMemberBlocks blocks(archiveFd, catalog.members, archivePath);
    ProgressMeter meter(observer, StoredTotal(catalog));
    std::uint64_t phaseDone = 0;
    CheckedMembers checked;
    for (std::size_t index = 0; index < catalog.members.size(); ++index) {
        const CatalogMember& member = catalog.members[index];
        observer.OnItem(member.name);
        std::optional<std::uint64_t> decoded = 0;
        if (member.storedSize != 0) {
            decoded = CheckMember(blocks.Find(index), archiveFd, member, codec, archivePath,
                                  meter.ForItem(phaseDone));
        }
        checked.decodedSizes.push_back(decoded.value_or(member.storedSize));
        checked.keptAsStored.push_back(!decoded);
        phaseDone += member.storedSize;
        meter.Reach(phaseDone);
    }
    return checked;
}

// Every member's path must be usable and hold nothing but a file or a link we may replace, found
// out before the first file is written (a name too long for the file system shows up here too).
// Returns, for each member, whether something stands at its path now.
std::vector<bool> CheckDestinationPaths(const ArchiveCatalog& catalog,
                                        const std::string& destFolder) {
    std::vector<bool> taken;
    for (const CatalogMember& member : catalog.members) {
        const std::string path = JoinPath(destFolder, member.name);
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) {
            if (errno != ENOENT) {
                ThrowErrno(errno, path);
            }
            taken.push_back(false);
            continue;
        }
        taken.push_back(true);
        if (S_ISDIR(info.st_mode)) {
            throw Error(kErrorMemberIsFolder, "В папке «" + destFolder +
                                                  "» уже есть папка с именем «" + member.name +
                                                  "»: файл из архива нельзя записать на её место.");
        }
    }
    return taken;
}

// Where one member is written: straight under its name when nothing stands there (the new file
// is ours, so a failure simply removes it), else beside it and renamed over it when complete.
class MemberOutput {
  public:
    MemberOutput(const std::string& destFolder, const std::string& target, bool taken)
        : target_(target) {
        if (!taken) {
            direct_ = NewFile::TryCreate(target);
        }
        if (!direct_) {
            replacement_ = std::make_unique<TemporaryFile>(destFolder);
        }
    }
    int Fd() const { return direct_ ? direct_->Fd() : replacement_->Fd(); }
    void Commit(unsigned mode) {
        if (direct_) {
            direct_->Commit();
        } else {
            replacement_->CommitAs(target_, mode, false);
        }
    }

  private:
    std::string target_;
    std::unique_ptr<NewFile> direct_;
    std::unique_ptr<TemporaryFile> replacement_;
};

// Writes one member, decoded under methodCode to decodedSize bytes (kMethodStored: its stored bytes
// unchanged).
void WriteMember(std::span<const std::uint8_t> small, int archiveFd, const CatalogMember& member,
                 std::uint8_t methodCode, std::uint64_t decodedSize, const std::string& archivePath,
                 FdSink& sink, const CopyProgress& progress) {
    if (member.storedSize == 0) {
        return;
    }
    std::uint64_t decoded = 0;
    try {
        if (!small.empty()) {
            MemorySource stored(small.data(), small.size());
            decoded = ApplyCompression(stored, sink, methodCode, false, progress);
        } else {
            FileRangeSource stored(archiveFd, member.fileOffset, member.storedSize, archivePath);
            decoded = ApplyCompression(stored, sink, methodCode, false, progress);
        }
    } catch (const RleStreamError&) {
        // It was a consistent stream when checked: the archive changed under us.
        ThrowBadStream(archivePath, member.name);
    }
    if (decoded != decodedSize) {
        ThrowBadStream(archivePath, member.name);
    }
}

void WriteMembers(int archiveFd, const ArchiveCatalog& catalog, const MemberCodec& codec,
                  const CheckedMembers& checked, const std::vector<bool>& taken,
                  const std::string& archivePath, const std::string& destFolder,
                  ExistingFiles existing, ArchiveObserver& observer) {
    ProgressMeter meter(observer, StoredTotal(catalog));
    SmallMemberBlocks blocks(archiveFd, catalog.members, archivePath);
    const unsigned mode = DefaultFileMode();
    std::uint64_t phaseDone = 0;
    for (std::size_t index = 0; index < catalog.members.size(); ++index) {
        const CatalogMember& member = catalog.members[index];
        if (existing == ExistingFiles::Keep && taken[index]) {
            observer.OnKeptExisting(member.name);
            phaseDone += member.storedSize;
            meter.Reach(phaseDone);
            continue;
        }
        const std::string target = JoinPath(destFolder, member.name);
        observer.OnItem(member.name);
        MemberOutput output(destFolder, target, taken[index]);
        FdSink sink(output.Fd(), target);
        const bool keptAsStored = checked.keptAsStored[index];
        WriteMember(blocks.Find(index), archiveFd, member,
                    codec.storesBytesUnchanged || keptAsStored ? kMethodStored : catalog.methodCode,
                    checked.decodedSizes[index], archivePath, sink, meter.ForItem(phaseDone));
        sink.Flush();
        output.Commit(mode);
        if (keptAsStored) {
            observer.OnKeptAsStored(member.name);
        }
        phaseDone += member.storedSize;
        meter.Reach(phaseDone);
    }
}

// Reads and checks the whole archive, then asks for the destination and writes every member
// there. makeDestination runs only once nothing is left to refuse.
void Extract(const std::string& archivePath, ExistingFiles existing, ArchiveObserver& observer,
             const std::function<std::string()>& makeDestination) {
    observer.OnPhase(kPhaseUnpack);
    UniqueFd archive = OpenForReading(archivePath);
    const ArchiveCatalog catalog =
        ReadCatalog(archive.Get(), archivePath,
                    [&observer](std::uint8_t methodCode) { observer.OnMethod(methodCode); });
    const MemberCodec& codec = *MemberCodecFor(catalog.methodCode);
    CheckedMembers checked{{}, std::vector<bool>(catalog.members.size())};
    for (const CatalogMember& member : catalog.members) {
        checked.decodedSizes.push_back(member.storedSize);
    }
    if (!codec.storesBytesUnchanged) {
        checked = CheckMembers(archive.Get(), catalog, codec, archivePath, observer);
    }
    const std::string destFolder = makeDestination();
    const std::vector<bool> taken = CheckDestinationPaths(catalog, destFolder);
    if (!codec.storesBytesUnchanged) {
        observer.OnPhase(kPhaseDecompress);
    }
    WriteMembers(archive.Get(), catalog, codec, checked, taken, archivePath, destFolder, existing,
                 observer);
}

}  // namespace

bool ExtractArchive(const std::string& archivePath, const std::string& destFolder,
                    ArchiveObserver& observer, ExistingFiles existing) {
    bool created = false;
    const bool done = RunObserved(observer, "распаковать", archivePath, [&] {
        Extract(archivePath, existing, observer, [&destFolder, &created] {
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

ArchiveListing ReadArchiveCatalog(const std::string& archivePath, bool withOriginalSizes) {
    UniqueFd archive = OpenForReading(archivePath);
    const ArchiveCatalog catalog = ReadCatalog(archive.Get(), archivePath);
    ArchiveListing listing;
    listing.methodCode = catalog.methodCode;
    for (const CatalogMember& member : catalog.members) {
        listing.members.push_back({member.name, member.storedSize, member.storedSize, false});
    }
    const MemberCodec& codec = *MemberCodecFor(catalog.methodCode);
    if (withOriginalSizes && !codec.storesBytesUnchanged) {
        UnwatchedObserver unwatched;
        const CheckedMembers checked =
            CheckMembers(archive.Get(), catalog, codec, archivePath, unwatched);
        for (std::size_t index = 0; index < catalog.members.size(); ++index) {
            listing.members[index].originalSize = checked.decodedSizes[index];
            listing.members[index].keptAsStored = checked.keptAsStored[index];
        }
    }
    return listing;
}

std::vector<std::string> TestArchive(const std::string& archivePath) {
    UniqueFd archive = OpenForReading(archivePath);
    const ArchiveCatalog catalog = ReadCatalog(archive.Get(), archivePath);
    const MemberCodec& codec = *MemberCodecFor(catalog.methodCode);
    std::vector<std::string> keptAsStored;
    if (!codec.storesBytesUnchanged) {
        UnwatchedObserver unwatched;
        const CheckedMembers checked =
            CheckMembers(archive.Get(), catalog, codec, archivePath, unwatched);
        for (std::size_t index = 0; index < catalog.members.size(); ++index) {
            if (checked.keptAsStored[index]) {
                keptAsStored.push_back(catalog.members[index].name);
            }
        }
    }
    return keptAsStored;
}

}  // namespace quob

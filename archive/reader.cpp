/*
 * Reads an archive's catalog, then lists, tests or extracts the members it names. A reader holds
 * the catalog; KeepOnly may narrow it and has to run before the work that uses it. Lengths come
 * from CheckMembers, whose results pair with the catalog by index, and Extract then decodes a
 * second time into an ExtractionTarget. The extraction functions meet in ExtractInto, where
 * RunObserved turns failures into a call on the observer and a false result. Listing and testing
 * have no caller's observer, so their failures are thrown.
 */
#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "archive/archive.h"
#include "archive/archive_reader.h"
#include "archive/catalog_reader.h"
#include "archive/compression.h"
#include "archive/folder_target.h"
#include "archive/format.h"
#include "archive/member_blocks.h"
#include "archive/member_name.h"
#include "archive/observed_run.h"
#include "archive/progress_meter.h"
#include "base/error.h"
#include "codec/rle_stream.h"
#include "platform/fd_io.h"
#include "platform/files.h"

namespace quob {

namespace {

[[noreturn]] void ThrowBadStream(const std::string& archivePath, const std::string& name) {
    throw Error(kErrorBadMemberStream, {.path = archivePath, .name = name});
}

// The progress total of both passes. It counts stored bytes, as phaseDone does in their loops, so
// the last Reach lands exactly on the total and is reported.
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
    void ShowError(const Error&) override {}
    void OnKeptAsStored(const std::string&) override {}
};

// The stored bytes of one member: in place when they are in memory, else read from the archive.
std::unique_ptr<ByteSource> StoredBytes(std::span<const std::uint8_t> small, ByteSource& archive,
                                        const CatalogMember& member) {
    // An empty span means the blocks do not hold this member. A zero-length member would look the
    // same, so both callers leave those out before asking.
    if (!small.empty()) {
        return std::make_unique<MemorySource>(small.data(), small.size());
    }
    return archive.Slice(member.fileOffset, member.storedSize);
}

// Checks one stored member and returns the length it decodes to, or nothing when it is not a
// consistent stream.
std::optional<std::uint64_t> CheckMember(ByteSource& stored, const MemberCodec& codec,
                                         const ByteProgress& progress) {
    // Only a bad stream becomes an empty result. A failure to read the archive passes through, so
    // it is not mistaken for a member to be kept as stored.
    try {
        return codec.check(stored, progress);
    } catch (const RleStreamError&) {
        return std::nullopt;
    }
}

// An archive opened from the file system, as a source of bytes.
class ArchiveFile {
  public:
    explicit ArchiveFile(const std::string& archivePath)
        : fd_(OpenRegularFileForReading(archivePath)),
          bytes_(fd_.Get(), 0, FileSizeOf(fd_.Get(), archivePath), archivePath) {}
    ByteSource& Bytes() { return bytes_; }

  private:
    // Must stay declared before bytes_, which is built from this descriptor and is destroyed
    // before it closes.
    UniqueFd fd_;
    FileRangeSource bytes_;
};

}  // namespace

// What the check pass found for each member, in catalog order.
struct ArchiveReader::CheckedMembers {
    // The decoded length, or the stored length for a member in keptAsStored.
    std::vector<std::uint64_t> decodedSizes;
    // Not a consistent stream: extracted as stored. Archives hold such members where a file
    // could not be compressed when the archive was written, and were always read that way.
    std::vector<bool> keptAsStored;
};

// catalog_ is read through bytes_ and archivePath_, so the class must declare those two first. The
// source is read again by later calls and has to outlive the reader.
ArchiveReader::ArchiveReader(ByteSource& bytes, std::string archivePath,
                             const std::function<void(std::uint8_t)>& onMethod)
    : bytes_(bytes),
      archivePath_(std::move(archivePath)),
      catalog_(ReadCatalog(bytes_, archivePath_, onMethod)) {}

// Marks the wanted members, then drops the rest for good. Repeating a name that matches marks the
// same member again; repeating one that does not match returns it as often as it was given, which
// ExtractInto's count relies on.
std::vector<std::string> ArchiveReader::KeepOnly(const std::vector<std::string>& names) {
    std::vector<bool> wanted(catalog_.members.size());
    std::vector<std::string> notFound;
    for (const std::string& name : names) {
        const auto named = [&](bool exact) {
            return std::find_if(
                catalog_.members.begin(), catalog_.members.end(), [&](const CatalogMember& member) {
                    return exact ? member.name == name : SameMemberName(member.name, name);
                });
        };
        // The exact spelling wins over a match that ignores case. With "A.txt" and "a.txt" stored
        // in that order, "a.txt" picks the second, while "A.TXT" has no exact match and picks the
        // first.
        auto member = named(true);
        if (member == catalog_.members.end()) {
            member = named(false);
        }
        if (member == catalog_.members.end()) {
            notFound.push_back(name);
        } else {
            wanted[static_cast<std::size_t>(member - catalog_.members.begin())] = true;
        }
    }
    // Walking the catalog, not the names, keeps the members in catalog order whatever order they
    // were asked for in.
    std::vector<CatalogMember> kept;
    for (std::size_t index = 0; index < catalog_.members.size(); ++index) {
        if (wanted[index]) {
            kept.push_back(std::move(catalog_.members[index]));
        }
    }
    catalog_.members = std::move(kept);
    return notFound;
}

ArchiveListing ArchiveReader::List(bool withOriginalSizes) const {
    ArchiveListing listing;
    listing.methodCode = catalog_.methodCode;
    for (const CatalogMember& member : catalog_.members) {
        // Both sizes start as the stored length, and remain so unless original sizes are wanted;
        // the catalog alone is enough for that, with no member read.
        listing.members.push_back({member.name, member.storedSize, member.storedSize, false});
    }
    if (withOriginalSizes) {
        UnwatchedObserver unwatched;
        const CheckedMembers checked = CheckMembers(unwatched);
        for (std::size_t index = 0; index < catalog_.members.size(); ++index) {
            listing.members[index].originalSize = checked.decodedSizes[index];
            listing.members[index].keptAsStored = checked.keptAsStored[index];
        }
    }
    return listing;
}

// Finds the decoded lengths without writing anything, so that Extract knows them before it touches
// its target.
ArchiveReader::CheckedMembers ArchiveReader::CheckMembers(ArchiveObserver& observer) const {
    const MemberCodec& codec = *MemberCodecFor(catalog_.methodCode);
    CheckedMembers checked;
    // Nothing to decode: the stored length is the original one, and resize fills the flags with
    // false. The observer hears of no items or progress from this pass.
    if (codec.storesBytesUnchanged) {
        for (const CatalogMember& member : catalog_.members) {
            checked.decodedSizes.push_back(member.storedSize);
        }
        checked.keptAsStored.resize(catalog_.members.size());
        return checked;
    }
    SmallMemberBlocks blocks(bytes_, catalog_.members);
    ProgressMeter meter(observer, StoredTotal(catalog_));
    std::uint64_t phaseDone = 0;
    for (std::size_t index = 0; index < catalog_.members.size(); ++index) {
        const CatalogMember& member = catalog_.members[index];
        observer.OnItem(member.name);
        // Starts as a present zero, so an empty member counts as consistent with length 0 and
        // never reaches the codec.
        std::optional<std::uint64_t> decoded = 0;
        if (member.storedSize != 0) {
            const std::unique_ptr<ByteSource> stored =
                StoredBytes(blocks.Find(index), bytes_, member);
            decoded = CheckMember(*stored, codec, meter.ForItem(phaseDone));
        }
        // The flag tests whether there is a length, not whether it is zero. A 10-byte member that
        // is no stream gets size 10 and true; a stream that decodes to nothing gets 0 and false.
        checked.decodedSizes.push_back(decoded.value_or(member.storedSize));
        checked.keptAsStored.push_back(!decoded);
        // Advances by the whole stored size even if the check stopped early, so the next item
        // starts at the right place. With members of 3 and 2 MiB, 1 MiB into the second makes 4
        // MiB, a full step; the end at 5 MiB is reported because it is the total.
        phaseDone += member.storedSize;
        meter.Reach(phaseDone);
    }
    return checked;
}

// Names the members that extraction would write as stored; under a method that stores bytes
// unchanged the result is empty.
std::vector<std::string> ArchiveReader::Test() const {
    UnwatchedObserver unwatched;
    const CheckedMembers checked = CheckMembers(unwatched);
    std::vector<std::string> keptAsStored;
    for (std::size_t index = 0; index < catalog_.members.size(); ++index) {
        if (checked.keptAsStored[index]) {
            keptAsStored.push_back(catalog_.members[index].name);
        }
    }
    return keptAsStored;
}

// The target is called in a fixed order: Reserve, Prepare, then Wants, Begin and Commit member by
// member, and Finish last. A failure leaves by exception, so the member in progress is not
// committed and Finish is not called.
void ArchiveReader::Extract(ExtractionTarget& target, ArchiveObserver& observer) const {
    const CheckedMembers checked = CheckMembers(observer);
    std::vector<std::string> names;
    for (const CatalogMember& member : catalog_.members) {
        names.push_back(member.name);
    }
    // Includes members the target may decline later, since Wants is asked only after Prepare.
    std::uint64_t decodedTotal = 0;
    for (const std::uint64_t size : checked.decodedSizes) {
        decodedTotal += size;
    }
    target.Reserve(decodedTotal, names.size());
    target.Prepare(names);
    observer.OnMembersChecked(names);
    // Under either method: the person sees the members being written, decoded or not.
    observer.OnPhase(ArchivePhase::kDecompress);
    ProgressMeter meter(observer, StoredTotal(catalog_));
    SmallMemberBlocks blocks(bytes_, catalog_.members);
    std::uint64_t phaseDone = 0;
    for (std::size_t index = 0; index < catalog_.members.size(); ++index) {
        const CatalogMember& member = catalog_.members[index];
        if (!target.Wants(index)) {
            observer.OnKeptExisting(member.name);
            // A member that is skipped still counts as done, or the meter would never reach its
            // total.
            phaseDone += member.storedSize;
            meter.Reach(phaseDone);
            continue;
        }
        observer.OnItem(member.name);
        const bool keptAsStored = checked.keptAsStored[index];
        // Begin and Commit run for an empty member too; only the decoding between them is left
        // out.
        ByteSink& sink = target.Begin(index, checked.decodedSizes[index]);
        if (member.storedSize != 0) {
            const std::unique_ptr<ByteSource> stored =
                StoredBytes(blocks.Find(index), bytes_, member);
            std::uint64_t decoded = 0;
            try {
                decoded = ApplyCompression(*stored, sink,
                                           keptAsStored ? kMethodStored : catalog_.methodCode,
                                           false, meter.ForItem(phaseDone));
            } catch (const RleStreamError&) {
                // It was a consistent stream when checked: the archive changed under us.
                ThrowBadStream(archivePath_, member.name);
            }
            // Data can change and still be a valid stream, so the length is compared as well. If
            // the check found 100 bytes and 90 come out now, this throws before Commit.
            if (decoded != checked.decodedSizes[index]) {
                ThrowBadStream(archivePath_, member.name);
            }
        }
        target.Commit();
        if (keptAsStored) {
            observer.OnKeptAsStored(member.name);
        }
        phaseDone += member.storedSize;
        meter.Reach(phaseDone);
    }
    target.Finish();
}

namespace {

// Reads the archive and extracts the members of onlyNames (all when it is empty) into target;
// the names that match no member are reported once the others are written.
bool ExtractInto(const std::function<ByteSource&()>& openArchive, const std::string& archiveName,
                 ExtractionTarget& target, ArchiveObserver& observer,
                 const std::vector<std::string>& onlyNames) {
    // openArchive is called inside the observed work, so a failure to open is shown to the
    // observer like any other.
    return RunObserved(observer, kErrorExtractFailed, archiveName, [&] {
        observer.OnPhase(ArchivePhase::kUnpack);
        ArchiveReader reader(openArchive(), archiveName, [&observer](std::uint8_t methodCode) {
            observer.OnMethod(methodCode);
        });
        std::vector<std::string> notFound;
        if (!onlyNames.empty()) {
            notFound = reader.KeepOnly(onlyNames);
        }
        // When no name matched, the target is left untouched: with two names, two not found gives
        // 2 < 2 and skips, one not found gives 1 < 2 and extracts. An empty list needs its own
        // test, as 0 < 0 would skip too.
        if (onlyNames.empty() || notFound.size() < onlyNames.size()) {
            reader.Extract(target, observer);
        }
        // A missing name is only reported; the work still counts as done.
        for (const std::string& name : notFound) {
            observer.OnNotInArchive(name);
        }
    });
}

// archiveFile: the file the archive is read from, when it is one.
bool ExtractFrom(const std::function<ByteSource&()>& openArchive, const std::string& archiveName,
                 const std::function<PathStatus()>& archiveFile, const std::string& destFolder,
                 ArchiveObserver& observer, ExtractedFilesAre extracted, ExistingFiles existing,
                 const std::vector<std::string>& onlyNames) {
    FolderTarget target(destFolder, archiveName, extracted, existing == ExistingFiles::Keep);
    const auto open = [&]() -> ByteSource& {
        // Asked before the archive is opened, so the target knows the archive's own file before
        // any member is written.
        target.SetArchiveFile(archiveFile());
        return openArchive();
    };
    const bool done = ExtractInto(open, archiveName, target, observer, onlyNames);
    if (!done && target.Created()) {
        // Only while still empty: a write that failed part-way keeps the members before it.
        RemoveFolderIfEmpty(destFolder);
    }
    return done;
}

// Every member, one after the other, into one sink.
class StreamTarget final : public ExtractionTarget {
  public:
    explicit StreamTarget(ByteSink& sink) : sink_(sink) {}
    void Prepare(const std::vector<std::string>&) override {}
    // The index and size are ignored: members follow one another with nothing between them, and
    // what was written before a failure stays in the sink.
    ByteSink& Begin(std::size_t, std::uint64_t) override { return sink_; }
    void Commit() override {}

  private:
    ByteSink& sink_;
};

}  // namespace

bool ExtractArchive(const std::string& archivePath, const std::string& destFolder,
                    ArchiveObserver& observer, ExtractedFilesAre extracted, ExistingFiles existing,
                    const std::vector<std::string>& onlyNames) {
    // Filled by the opener below once the observer is listening, and declared out here so that the
    // file stays open until the extraction ends.
    std::optional<ArchiveFile> archive;
    return ExtractFrom([&]() -> ByteSource& { return archive.emplace(archivePath).Bytes(); },
                       archivePath, [&] { return StatusOf(archivePath, true); }, destFolder,
                       observer, extracted, existing, onlyNames);
}

bool ExtractArchive(ByteSource& archive, const std::string& archiveName,
                    const std::string& destFolder, ArchiveObserver& observer,
                    ExistingFiles existing, const std::vector<std::string>& onlyNames,
                    const PathStatus& archiveFile) {
    return ExtractFrom([&]() -> ByteSource& { return archive; }, archiveName,
                       [&] { return archiveFile; }, destFolder, observer, ExtractedFilesAre::Kept,
                       existing, onlyNames);
}

// There is no folder to prepare or remove, so this goes straight to ExtractInto.
bool WriteArchiveMembers(ByteSource& archive, const std::string& archiveName, ByteSink& sink,
                         ArchiveObserver& observer, const std::vector<std::string>& onlyNames) {
    StreamTarget target(sink);
    return ExtractInto([&]() -> ByteSource& { return archive; }, archiveName, target, observer,
                       onlyNames);
}

ArchiveListing ReadArchiveCatalog(const std::string& archivePath, bool withOriginalSizes) {
    // A named variable, since the reader on the next line reads through it until List returns.
    ArchiveFile archive(archivePath);
    return ArchiveReader(archive.Bytes(), archivePath).List(withOriginalSizes);
}

ArchiveListing ReadArchiveCatalog(ByteSource& archive, const std::string& archiveName,
                                  bool withOriginalSizes) {
    return ArchiveReader(archive, archiveName).List(withOriginalSizes);
}

std::vector<std::string> TestArchive(const std::string& archivePath) {
    ArchiveFile archive(archivePath);
    return ArchiveReader(archive.Bytes(), archivePath).Test();
}

std::vector<std::string> TestArchive(ByteSource& archive, const std::string& archiveName) {
    return ArchiveReader(archive, archiveName).Test();
}

}  // namespace quob

/*
 * Walks an archive from its first byte and turns its catalog into members with absolute file
 * offsets, throwing at the first thing that does not hold. ReadCatalog takes one BlockReader
 * through signature, method code and start byte; ReadEntries carries on from there and has
 * CheckEntry parse and check each entry text. Ranges wait for LocateMember in a second pass, since
 * they count from the byte after the catalog, which is known only once the catalog has been read.
 * All steps share the reader's position, so their order is fixed.
 */
#include "archive/catalog_reader.h"

#include <unordered_set>

#include "archive/compression.h"
#include "archive/format.h"
#include "archive/member_name.h"
#include "base/error.h"
#include "platform/codepage.h"

namespace quob {

namespace {

// Sequential reads through a block buffer, so the catalog costs one read of the source per
// 64 KiB; an archive in memory is read in place.
class BlockReader {
  public:
    explicit BlockReader(ByteSource& archive) : archive_(archive) {
        // Memory counts as one block that is already filled, so Next indexes the source's own
        // bytes and Refill has nothing to add.
        if (const auto* memory = dynamic_cast<const MemorySource*>(&archive)) {
            data_ = memory->Data();
            filled_ = static_cast<std::size_t>(memory->Size());
            inPlace_ = true;
        }
    }

    // The next byte, or -1 at the end of the archive.
    int Next() {
        if (next_ == filled_ && !Refill()) {
            return -1;
        }
        return data_[next_++];
    }

    std::uint64_t Position() const { return blockStart_ + next_; }

  private:
    bool Refill() {
        if (inPlace_) {
            return false;
        }
        // filled_ still holds the length of the block just used up, so it must be added before the
        // read overwrites it. On the first call it is 0, and reading starts at offset 0.
        blockStart_ += filled_;
        next_ = 0;
        filled_ = archive_.ReadAt(blockStart_, block_, sizeof block_);
        data_ = block_;
        return filled_ > 0;
    }

    ByteSource& archive_;
    const std::uint8_t* data_ = block_;
    bool inPlace_ = false;
    std::uint8_t block_[64 * 1024];
    std::uint64_t blockStart_ = 0;
    std::size_t next_ = 0;
    std::size_t filled_ = 0;
};

[[noreturn]] void ThrowDamaged(int number, const std::string& archivePath,
                               const std::string& name = std::string()) {
    throw Error(number, {.path = archivePath, .name = name});
}

struct NamedEntry {
    std::string name;  // UTF-8, checked
    std::int32_t start = 0;
    std::int32_t end = 0;
};

NamedEntry CheckEntry(const std::string& entryText, const std::string& archivePath) {
    const CatalogEntry entry = ParseEntryText(entryText, archivePath);
    const std::optional<std::string> name = Windows1251ToUtf8(entry.name1251);
    if (!name) {
        throw NameError(kErrorBadName, archivePath, DisplayName(entry.name1251),
                        {NameProblem::kUnknownByte});
    }
    if (const std::optional<NameRefusal> refusal = MemberNameProblem(*name)) {
        throw NameError(kErrorBadName, archivePath, *name, *refusal);
    }
    return {*name, entry.start, entry.end};
}

// Each entry is checked as soon as its terminator is read, and only its first three fields are
// kept, so a damaged catalog costs memory only for the entries that are sound.
std::vector<NamedEntry> ReadEntries(BlockReader& reader, const std::string& archivePath) {
    constexpr std::size_t kLongestKeptText = 64 * 1024;
    std::vector<NamedEntry> entries;
    std::unordered_set<std::string> seen;
    std::string accumulator;
    int separators = 0;
    for (;;) {
        const int byte = reader.Next();
        if (byte < 0) {
            ThrowDamaged(kErrorCatalogUnfinished, archivePath);
        }
        if (byte == kCatalogEndByte) {
            // Text after the last terminator belongs to no entry.
            return entries;
        }
        if (byte == kEntryTerminator) {
            NamedEntry entry = CheckEntry(accumulator, archivePath);
            // Names are compared exactly here, so two that differ only in case both pass. The set
            // keeps its own copy, which leaves the entry free to be moved into the list.
            if (!seen.insert(entry.name).second) {
                ThrowDamaged(kErrorDuplicateName, archivePath, entry.name);
            }
            entries.push_back(std::move(entry));
            accumulator.clear();
            separators = 0;
            continue;
        }
        // Stops keeping text at the third separator: "a.txt?1?11?x" leaves "a.txt?1?11", and since
        // the count stays above 2 until the terminator, the x is skipped as well.
        if (byte == kFieldSeparator && ++separators > 2) {
            continue;
        }
        if (separators < 3) {
            if (accumulator.size() == kLongestKeptText) {
                throw Error(kErrorBadEntry, {.path = archivePath,
                                             .reason = static_cast<int>(EntryProblem::kTooLong)});
            }
            accumulator += static_cast<char>(byte);
        }
    }
}

CatalogMember LocateMember(NamedEntry entry, std::uint64_t dataStart, std::uint64_t fileSize,
                           const std::string& archivePath) {
    CatalogMember member;
    member.name = std::move(entry.name);
    // An empty or reversed range gives a member of size 0 at offset 0; its numbers are not held
    // against the file size.
    if (entry.end <= entry.start) {
        return member;
    }
    // File offset just past the member's last byte. With the data at 40, the range 1 to 11 covers
    // bytes 40 to 49, so this is 50 and the file needs at least 50 bytes. A negative end can wrap
    // here, but its start is then below 1 and is refused by the next test.
    const std::uint64_t lastByteEnd =
        dataStart + static_cast<std::uint64_t>(static_cast<std::int64_t>(entry.end) - 1);
    if (entry.start < 1 || lastByteEnd > fileSize) {
        ThrowDamaged(kErrorMemberOutsideData, archivePath, member.name);
    }
    member.fileOffset = dataStart + static_cast<std::uint64_t>(entry.start) - 1;
    // With start at least 1 and end above it, the 32-bit subtraction cannot overflow.
    member.storedSize = static_cast<std::uint64_t>(entry.end - entry.start);
    return member;
}

}  // namespace

ArchiveCatalog ReadCatalog(ByteSource& archive, const std::string& archivePath,
                           const std::function<void(std::uint8_t)>& onMethod) {
    const std::uint64_t fileSize = archive.Size();
    BlockReader reader(archive);
    for (const char expected : kSignature) {
        if (reader.Next() != static_cast<unsigned char>(expected)) {
            throw Error(kErrorNotAnArchive, {.path = archivePath});
        }
    }
    ArchiveCatalog catalog;
    // A file that ends right after the signature reads as method 0 and then has no catalog.
    const int method = reader.Next();
    catalog.methodCode = static_cast<std::uint8_t>(method < 0 ? 0 : method);
    if (onMethod) {
        // Called before the codec lookup, so the caller hears a code that is about to be refused
        // too.
        onMethod(catalog.methodCode);
    }
    if (MemberCodecFor(catalog.methodCode) == nullptr) {
        throw Error(kErrorUnknownMethod,
                    {.path = archivePath, .detail = std::to_string(catalog.methodCode)});
    }
    if (reader.Next() != kCatalogStartByte) {
        throw Error(kErrorNoCatalog, {.path = archivePath});
    }
    std::vector<NamedEntry> entries = ReadEntries(reader, archivePath);
    // ReadEntries has just consumed the end byte, so the position is that of the first data byte.
    const std::uint64_t dataStart = reader.Position();
    for (NamedEntry& entry : entries) {
        catalog.members.push_back(LocateMember(std::move(entry), dataStart, fileSize, archivePath));
    }
    return catalog;
}

}  // namespace quob

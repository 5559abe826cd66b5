#include "archive/catalog_reader.h"

#include <unistd.h>

#include <cerrno>
#include <unordered_set>

#include "archive/compression.h"
#include "archive/format.h"
#include "archive/member_name.h"
#include "platform/codepage.h"
#include "platform/errno_text.h"
#include "platform/error.h"
#include "platform/fd_io.h"

namespace quob {

namespace {

// Sequential reads through a block buffer, so the catalog costs one system call per 64 KiB.
class BlockReader {
  public:
    BlockReader(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

    // The next byte, or -1 at the end of the file.
    int Next() {
        if (next_ == filled_ && !Refill()) {
            return -1;
        }
        return static_cast<unsigned char>(block_[next_++]);
    }

    std::uint64_t Position() const { return blockStart_ + next_; }

  private:
    bool Refill() {
        blockStart_ += filled_;
        next_ = 0;
        filled_ = 0;
        for (;;) {
            const ssize_t got =
                ::pread(fd_, block_, sizeof block_, static_cast<off_t>(blockStart_));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                ThrowErrno(errno, path_);
            }
            filled_ = static_cast<std::size_t>(got);
            return filled_ > 0;
        }
    }

    int fd_;
    std::string path_;
    char block_[64 * 1024];
    std::uint64_t blockStart_ = 0;
    std::size_t next_ = 0;
    std::size_t filled_ = 0;
};

[[noreturn]] void ThrowDamaged(int number, const std::string& archivePath,
                               const std::string& what) {
    throw Error(number, "Архив «" + archivePath + "» повреждён: " + what);
}

std::vector<std::string> ReadEntryTexts(BlockReader& reader, const std::string& archivePath) {
    std::vector<std::string> entries;
    std::string accumulator;
    for (;;) {
        const int byte = reader.Next();
        if (byte < 0) {
            ThrowDamaged(kErrorCatalogUnfinished, archivePath,
                         "файл кончается внутри каталога файлов.");
        }
        if (byte == kCatalogEndByte) {
            // Text after the last terminator belongs to no entry.
            return entries;
        }
        if (byte == kEntryTerminator) {
            entries.push_back(std::move(accumulator));
            accumulator.clear();
        } else {
            accumulator += static_cast<char>(byte);
        }
    }
}

CatalogMember LocateMember(const std::string& entryText, std::uint64_t dataStart,
                           std::uint64_t fileSize, const std::string& archivePath) {
    const CatalogEntry entry = ParseEntryText(entryText, archivePath);
    const std::optional<std::string> name = Windows1251ToUtf8(entry.name1251);
    if (!name) {
        ThrowDamaged(kErrorBadName, archivePath,
                     "в имени файла «" + DisplayName(entry.name1251) + "» есть неизвестный знак.");
    }
    if (const std::optional<std::string> problem = MemberNameProblem(*name)) {
        ThrowDamaged(kErrorBadName, archivePath, *problem);
    }
    CatalogMember member;
    member.name = *name;
    if (entry.end <= entry.start) {
        return member;
    }
    const std::uint64_t lastByteEnd =
        dataStart + static_cast<std::uint64_t>(static_cast<std::int64_t>(entry.end) - 1);
    if (entry.start < 1 || lastByteEnd > fileSize) {
        ThrowDamaged(kErrorMemberOutsideData, archivePath,
                     "данные файла «" + member.name + "» лежат за пределами архива.");
    }
    member.fileOffset = dataStart + static_cast<std::uint64_t>(entry.start) - 1;
    member.storedSize = static_cast<std::uint64_t>(entry.end - entry.start);
    return member;
}

}  // namespace

ArchiveCatalog ReadCatalog(int archiveFd, const std::string& archivePath,
                           const std::function<void(std::uint8_t)>& onMethod) {
    const std::uint64_t fileSize = FileSizeOf(archiveFd, archivePath);
    BlockReader reader(archiveFd, archivePath);
    for (const char expected : kSignature) {
        if (reader.Next() != static_cast<unsigned char>(expected)) {
            throw Error(kErrorNotAnArchive, kTextNotAnArchive);
        }
    }
    ArchiveCatalog catalog;
    // A file that ends right after the signature reads as method 0 and then has no catalog.
    const int method = reader.Next();
    catalog.methodCode = static_cast<std::uint8_t>(method < 0 ? 0 : method);
    if (onMethod) {
        onMethod(catalog.methodCode);
    }
    if (MemberCodecFor(catalog.methodCode) == nullptr) {
        throw Error(kErrorUnknownMethod, "Архив «" + archivePath +
                                             "» сжат неизвестным методом (код " +
                                             std::to_string(catalog.methodCode) + ").");
    }
    if (reader.Next() != kCatalogStartByte) {
        throw Error(kErrorNoCatalog, kTextNoCatalog);
    }
    const std::vector<std::string> entryTexts = ReadEntryTexts(reader, archivePath);
    const std::uint64_t dataStart = reader.Position();

    std::unordered_set<std::string> seen;
    for (const std::string& entryText : entryTexts) {
        CatalogMember member = LocateMember(entryText, dataStart, fileSize, archivePath);
        if (!seen.insert(member.name).second) {
            ThrowDamaged(kErrorDuplicateName, archivePath,
                         "файл «" + member.name + "» записан в нём дважды.");
        }
        catalog.members.push_back(std::move(member));
    }
    return catalog;
}

}  // namespace quob

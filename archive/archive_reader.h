#pragma once

// Reading an archive from any byte source: the catalog is read and checked once, and listing,
// testing and extracting all work from it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/catalog_reader.h"
#include "base/byte_stream.h"

namespace quob {

// Where an extraction puts its members.
class ExtractionTarget {
  public:
    virtual ~ExtractionTarget() = default;
    // Called before Prepare with what the members will take once decoded: `bytes` in `files`
    // files (ranges may overlap, so this can far exceed the archive). Throws to refuse.
    virtual void Reserve(std::uint64_t /*bytes*/, std::size_t /*files*/) {}
    // Called once every check of the archive has passed and before any member is begun, with the
    // members' names (plain file names, all distinct) in catalog order. Throws to refuse.
    virtual void Prepare(const std::vector<std::string>& names) = 0;
    // Whether the member at index is to be written at all; one that is not is left out, after the
    // checks, and reported through observer.OnKeptExisting.
    virtual bool Wants(std::size_t /*index*/) { return true; }
    // The sink for the member at index, which will receive `size` bytes.
    virtual ByteSink& Begin(std::size_t index, std::uint64_t size) = 0;
    // The member begun last has received all its bytes.
    virtual void Commit() = 0;
    // Every member has been committed.
    virtual void Finish() {}
};

class ArchiveReader {
  public:
    // Reads and checks the signature, method and catalog of the archive in `bytes`, which must
    // outlive the reader; archivePath names it in messages. onMethod hears the method code
    // before the catalog is read. Throws quob::Error with the reader's messages.
    ArchiveReader(ByteSource& bytes, std::string archivePath,
                  const std::function<void(std::uint8_t)>& onMethod = {});

    // Narrows the reader to the members named in names, compared as SameMemberName compares them
    // (an exact match first); they keep their catalog order. Returns the names that match none.
    std::vector<std::string> KeepOnly(const std::vector<std::string>& names);

    // withOriginalSizes: each member's length when extracted too, found as Test checks it (under
    // method 1 from the counts of its stream; the data is not decoded).
    ArchiveListing List(bool withOriginalSizes = false) const;

    // Checks, under method 1, whether every member is a consistent stream; writes nothing.
    // Returns the names, in catalog order, of the members that are not (an extraction keeps them
    // as stored). Throws quob::Error when the archive cannot be read.
    std::vector<std::string> Test() const;

    // Checks every member as Test does, then hands them to target, decoded; nothing reaches
    // target when a check fails. A member kept as stored is reported through
    // observer.OnKeptAsStored once committed. Progress goes to observer; failures are thrown.
    void Extract(ExtractionTarget& target, ArchiveObserver& observer) const;

  private:
    struct CheckedMembers;
    CheckedMembers CheckMembers(ArchiveObserver& observer) const;

    ByteSource& bytes_;
    std::string archivePath_;
    ArchiveCatalog catalog_;
};

}  // namespace quob

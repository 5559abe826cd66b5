#pragma once

// The archive container: a flat folder of files in one "QUOB1" file.
// Layout: "QUOB1", method byte, 01, entries "name?start?end" each ended by 02, 01, member data.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/byte_stream.h"
#include "base/error.h"
#include "platform/files.h"

namespace quob {

inline constexpr std::uint8_t kMethodStored = 0;
inline constexpr std::uint8_t kMethodRle = 1;

// The phases of writing and reading an archive, each shown with its status text.
enum class ArchivePhase {
    kCompress,    // the writer measures (and under method 1 compresses) every member
    kPack,        // the writer stores the members
    kUnpack,      // the reader reads the catalog and checks the members
    kDecompress,  // the reader writes the members, decoding them
};

// What a writer or reader tells the person watching it. Every call happens on the caller's
// thread; the window repaints from these, so they come once per item and every few MiB.
class ArchiveObserver {
  public:
    virtual ~ArchiveObserver() = default;
    virtual void OnBegin() {}  // disable the window, show progress
    virtual void OnPhase(ArchivePhase /*phase*/) {}
    virtual void OnItem(const std::string& /*name*/) {}  // the member being worked on
    virtual void OnBytes(std::uint64_t /*done*/, std::uint64_t /*total*/) {}  // of the phase
    virtual void OnMethod(std::uint8_t /*methodCode*/) {}  // reader only, before the catalog
    // Reader only: the whole archive is checked, and its members (names in catalog order) are
    // about to be written; only the writing itself (a full disk, a stop) can still fail.
    virtual void OnMembersChecked(const std::vector<std::string>& /*names*/) {}
    // Writer only: the archive is complete and on disk, about to take its name; the last
    // moment at which a throw (a stop) still leaves the previous archive.
    virtual void OnWritten() {}
    virtual void OnEnd() {}  // after success and failure alike
    virtual void ShowError(const Error& failure) = 0;
    // Reader only: the member, under method 1, is not a consistent stream and was written as
    // stored. The person must be told; the read goes on.
    virtual void OnKeptAsStored(const std::string& name) = 0;
    // Reader only, when existing files are kept: a file of the member's name was there and is
    // left as it was; the member is not written.
    virtual void OnKeptExisting(const std::string& /*name*/) {}
    // Reader only, when only named members are wanted: no member has this name. Called after the
    // members that have one are written.
    virtual void OnNotInArchive(const std::string& /*name*/) {}
};

// Writes every ordinary file of sourceFolder (a regular file whose name does not start with ".")
// as an archive at archivePath with methodCode 0 or 1. sourceFolder is only read.
// The archive is written unnamed (or under a locked temporary name) beside archivePath, flushed
// to disk and put in its place in one step, then the folder is flushed: on failure, or when the
// process is killed, the previous file at archivePath is untouched and nothing is left behind
// (a temporary of a killed run is removed by the next write into that folder).
// Files are stored sorted by name; the archive being replaced is never stored in itself. The save
// is refused, before anything is written, for a name the archive cannot hold (MemberNameProblem),
// a method code other than 0 and 1, an archive that would reach 2^31 bytes, or an archivePath
// (followed through symbolic links) that names a folder, device, FIFO or socket, a read-only file,
// or a link in a shared sticky folder (such as /tmp) that belongs to someone else. A member that
// is not a regular file when it is read (a FIFO put in its place) fails the save, never waits.
// Failures are shown through observer.ShowError; returns true on success.
bool CreateArchive(const std::string& sourceFolder, const std::string& archivePath,
                   std::uint8_t methodCode, ArchiveObserver& observer);

// A file to store, and the name it has in the archive.
struct MemberFile {
    std::string name;  // UTF-8
    std::string path;
    bool followLink = true;  // false: a symbolic link at path fails the save (a folder's file)
};

// The ordinary files of folder as CreateArchive stores them.
std::vector<MemberFile> FolderMembers(const std::string& folder);

// The archive of the files given, as CreateArchive writes that of a folder, with the same rules
// (stored sorted by name; the archive being replaced is never stored in itself). Two files of one
// name are refused (kErrorSameMemberTwice) before anything is written.
bool CreateArchive(const std::vector<MemberFile>& files, const std::string& archivePath,
                   std::uint8_t methodCode, ArchiveObserver& observer);
// The same archive written at archiveFd's current position (an anonymous file), archiveName
// naming it in messages; the file leftOut (where the archive goes next, such as standard
// output's file) is not stored when it is among the files. Nothing is published or removed:
// after a failure the caller discards what was written.
bool CreateArchiveInto(const std::string& sourceFolder, int archiveFd,
                       const std::string& archiveName, std::uint8_t methodCode,
                       ArchiveObserver& observer, const PathStatus& leftOut = PathStatus());
bool CreateArchiveInto(const std::vector<MemberFile>& files, int archiveFd,
                       const std::string& archiveName, std::uint8_t methodCode,
                       ArchiveObserver& observer, const PathStatus& leftOut = PathStatus());

// One member of an archive that an edit writes anew: a file to store (path), or the member that
// the archive being edited holds under keptName, under name (the same, or a new one).
struct EditedMember {
    std::string name;
    std::string path;      // empty for a kept member
    std::string keptName;  // empty for a file
};

// Writes the archive at archivePath anew with members, under methodCode or, when it is not
// given, the archive's own method; a kept member's stored bytes are copied as they are when the
// method stays, else it is decoded (as an extraction would) and stored anew. It is written and
// put in place exactly as CreateArchive does it, with its rules and refusals: until the new
// archive takes its name in one step the previous one is untouched, also when the process is
// killed. A kept name the archive does not hold fails the edit (the archive changed).
// Failures are shown through observer.ShowError; returns true on success.
bool RewriteArchive(const std::string& archivePath, const std::vector<EditedMember>& members,
                    std::optional<std::uint8_t> methodCode, ArchiveObserver& observer);

// Reads the archive into destFolder (created when missing), decoding every member; a member under
// method 1 that is not a consistent stream is written as stored and reported through
// observer.OnKeptAsStored once it is written. A member replaces a file or symbolic link of its name
// in destFolder; nothing is written outside destFolder. The whole archive is checked first (catalog
// and, under method 1, every member's stream), and a folder of a member's name in destFolder is an
// error found then too, so a bad archive writes nothing (a destFolder made for it is removed
// again). Nothing is written either when the decoded members would not fit into the free space of
// destFolder's file system. Each member appears under its name only when complete; only a failure
// while writing (a full disk) can leave the members written before it. Under Kept the members
// are flushed to disk once, after the last one.
// With ExistingFiles::Keep a member whose name is already taken in destFolder (by a file or a
// symbolic link) is not written: the file stays as it was and observer.OnKeptExisting names it.
// With onlyNames given, only the members of those names are read and written (compared as
// SameMemberName compares them, an exact match first); each name no member has is reported
// through observer.OnNotInArchive at the end, which is no failure.
// Failures are shown through observer.ShowError; returns true on success.
enum class ExtractedFilesAre { Kept, Scratch };
enum class ExistingFiles { Replace, Keep };
bool ExtractArchive(const std::string& archivePath, const std::string& destFolder,
                    ArchiveObserver& observer,
                    ExtractedFilesAre extracted = ExtractedFilesAre::Kept,
                    ExistingFiles existing = ExistingFiles::Replace,
                    const std::vector<std::string>& onlyNames = {});
// The same for an archive already open as bytes (standard input); archiveName names it in
// messages, archiveFile is the file the bytes are read from (when they are), which no member
// may replace. The members are kept.
bool ExtractArchive(ByteSource& archive, const std::string& archiveName,
                    const std::string& destFolder, ArchiveObserver& observer,
                    ExistingFiles existing = ExistingFiles::Replace,
                    const std::vector<std::string>& onlyNames = {},
                    const PathStatus& archiveFile = PathStatus());

// Writes the decoded members (those of onlyNames, as for ExtractArchive, or all) one after the
// other, in catalog order, to sink. The whole archive is checked first, so a bad archive writes
// nothing; only the writing itself can then fail part-way. Failures are shown through
// observer.ShowError; returns true on success.
bool WriteArchiveMembers(ByteSource& archive, const std::string& archiveName, ByteSink& sink,
                         ArchiveObserver& observer, const std::vector<std::string>& onlyNames = {});

struct MemberInfo {
    std::string name;              // UTF-8
    std::uint64_t storedSize = 0;  // bytes in the data region (end - start, or 0 when end <= start)
    std::uint64_t originalSize = 0;  // with withOriginalSizes only: the length it extracts to
    bool keptAsStored = false;       // with withOriginalSizes only: not a consistent stream
};

struct ArchiveListing {
    std::uint8_t methodCode = 0;
    std::vector<MemberInfo> members;  // catalog order
};

// Reads and checks the signature, method and catalog (names, ranges, duplicates) without
// extracting. withOriginalSizes also finds each member's length when extracted: under method 1
// from the counts of its stream, checked as TestArchive checks it, without decoding the data.
// Throws quob::Error with the reader's messages.
ArchiveListing ReadArchiveCatalog(const std::string& archivePath, bool withOriginalSizes = false);
ArchiveListing ReadArchiveCatalog(ByteSource& archive, const std::string& archiveName,
                                  bool withOriginalSizes = false);

// Checks the whole archive: the catalog as above and, under method 1, whether every member is a
// consistent stream. Writes nothing. Returns the names, in catalog order, of the members that are
// not (an extraction keeps them as stored); throws quob::Error for a malformed archive.
std::vector<std::string> TestArchive(const std::string& archivePath);
std::vector<std::string> TestArchive(ByteSource& archive, const std::string& archiveName);

}  // namespace quob

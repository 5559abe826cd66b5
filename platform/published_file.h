#pragma once

// The one way a file of ours gets its name: written unnamed (O_TMPFILE) in the target's folder,
// or, where the file system cannot do that, under a locked temporary name there
// (".quob-XXXXXX"); then flushed to disk, given the target's name in one step (link or rename),
// and the folder flushed too. Whatever happens before that step, the target's old content stays
// as it was and no one sees a partial file under its name.
//
// A temporary name is listed with ListInProgressFile while it exists, marked as ours and locked
// (flock) for as long as its writer lives, so the first file of a run published into a folder
// first removes the temporaries in it that the same user's dead runs left there (see
// RemoveDeadTemporaries).

#include <cstdint>
#include <string>

#include "base/error_numbers.h"
#include "platform/fd_io.h"

namespace quob {

// What a symbolic link at the target stands for.
enum class LinkAtTarget {
    // The file the link names is replaced and the link stays (a path the person named). A link
    // in a sticky folder that others may write to (such as /tmp) is refused unless it belongs to
    // us or to the folder's owner, as the kernel's protected_symlinks rule does. A dangling link
    // is replaced itself.
    Follow,
    // The link itself is replaced, never followed (members written into a folder).
    Replace,
};

struct PublishRules {
    LinkAtTarget links = LinkAtTarget::Follow;
    // A regular file at the target that we may not write (read-only) is refused, not replaced.
    bool refuseReadOnly = true;
    // Flush the file before it gets its name and the folder after. Without it the caller makes
    // a whole batch durable at once with MakeFolderDurable.
    bool durable = true;
    // What the refusals say was not done: kReasonFileNotWritten or kReasonArchiveNotSaved.
    int notDone = kReasonFileNotWritten;
};

// For a copy that takes the place of whatever file is at its target (a member extracted, a file
// added or copied): a link or a read-only file there is replaced, and the caller makes the whole
// batch durable at once.
inline constexpr PublishRules kReplacingCopy{
    .links = LinkAtTarget::Replace, .refuseReadOnly = false, .durable = false};

// Throws quob::Error (kErrorForeignLink, notDone saying what was not done) when a symbolic link
// met on the way to path, at any of its parts and inside what links lead to, lies in a sticky
// folder that everyone may write to (such as /tmp) and belongs to neither us nor the folder's
// owner: the kernel's protected_symlinks rule, whatever the system's setting, for the whole path.
// Changes nothing.
void CheckLinksOnTheWay(const std::string& path, int notDone);

// The path a file written for target would replace: target itself, or under Follow what its
// links lead to. Throws quob::Error when the rule for links refuses one, on the way to target's
// folder or (under Follow) at target.
std::string WriteTarget(const std::string& target, const PublishRules& rules);

// A file being written for target. Throws quob::Error, leaving nothing behind, when the target's
// folder cannot take a file, the target is refused by the rules, or names something other than a
// regular file (a folder, device, FIFO or socket).
class PendingFile {
  public:
    PendingFile(const std::string& target, PublishRules rules = {});
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    // Removes the file unless published.
    ~PendingFile();

    int Fd() const { return fd_.Get(); }
    // The path that gets the file: the target, or the file a followed link names.
    const std::string& Destination() const { return destination_; }
    // Whether a file stands at the destination now (it is replaced).
    bool Replaces() const { return replaces_; }

    // Flushes what is written so far to disk (only when durable), so that a Publish after it has
    // little left to wait for: a caller that may still give up waits here, before the step that
    // cannot be taken back.
    void FlushToDisk();

    // Gives the file the permission bits mode (by default those of the file it replaces, else
    // 0666 less the umask), flushes it, puts it under the destination's name in one step and
    // flushes the folder (both flushes only when durable). On failure the destination is as it
    // was and the file is still owned here.
    void Publish();
    void Publish(unsigned mode);

  private:
    void OpenUnnamed(const std::string& folder);
    void OpenNamed(const std::string& folder);
    void LinkUnnamed();
    void RenameNamedIntoPlace();

    PublishRules rules_;
    std::string destination_;
    std::string folder_;
    bool replaces_ = false;
    unsigned keptMode_ = 0;
    unsigned unnamedMode_ = 0600;  // the mode the file was created with
    unsigned keptOwner_ = 0;
    unsigned keptGroup_ = 0;
    UniqueFd fd_;
    std::string temporaryName_;  // empty while the file has no name
    int listed_ = -1;
    bool marked_ = false;  // the temporary carries the mark a later run's clean-up looks for
    bool published_ = false;
};

// Removes the temporaries that runs of this user left in folder when they died: names
// ".quob-" and six characters, regular files of ours that carry the mark PendingFile gives its
// temporaries (an extended attribute naming the file's own inode) and whose lock nobody holds.
// Never touches a file without the mark (whatever its name), another user's file, or one whose
// writer still runs. Runs once per folder per process; never throws.
void RemoveDeadTemporaries(const std::string& folder);

// Flushes everything written into folder to disk (syncfs of its file system, then the folder):
// for a batch of files published without `durable`. Throws quob::Error naming folder.
void MakeFolderDurable(const std::string& folder);

// Throws quob::Error (kErrorNoSpace or kErrorTooManyFiles, saying that nothing was written) when
// fileCount files of bytes in all would not fit into the file system of folder (or of its nearest
// existing parent, for a folder still to be made). purpose (kReasonExtracting,
// kReasonCopyingFolder) and subject (the archive, the folder) say what the room is for.
void RequireFreeSpace(const std::string& folder, std::uint64_t bytes, std::uint64_t fileCount,
                      int purpose, const std::string& subject);

}  // namespace quob

/*
 * Looks up, lists, copies, renames, creates and removes files and folders through POSIX calls.
 * Status lookups pass through StatusFrom and KindOfMode, while listings walk a DirHandle, which
 * owns the open folder and asks for an entry's status relative to it. Most failures become
 * ThrowErrno with the path concerned, but a missing path, or an entry that vanishes during a
 * listing, is an ordinary result. Copying writes into a PendingFile through an FdSink and
 * publishes only after the flush.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "base/error.h"
#include "base/error_numbers.h"
#include "platform/errno_error.h"
#include "platform/fd_io.h"
#include "platform/published_file.h"

namespace quob {

namespace {

bool IsHiddenName(const std::string& name) {
    return !name.empty() && name.front() == '.';
}

PathKind KindOfMode(mode_t mode) {
    return S_ISREG(mode)   ? PathKind::kRegular
           : S_ISDIR(mode) ? PathKind::kFolder
           : S_ISLNK(mode) ? PathKind::kLink
                           : PathKind::kOther;
}

// An open folder listing that yields its entries but "." and "..".
class DirHandle {
  public:
    explicit DirHandle(const std::string& folder)
        : folder_(folder), dir_(::opendir(folder.c_str())) {
        if (dir_ == nullptr) {
            // A throw here skips the destructor, so closedir never gets a null pointer.
            ThrowErrno(errno, folder);
        }
    }
    DirHandle(const DirHandle&) = delete;
    DirHandle& operator=(const DirHandle&) = delete;
    ~DirHandle() { ::closedir(dir_); }

    // The next entry, or nullptr after the last.
    const dirent* Next() {
        for (;;) {
            // readdir returns nullptr both at the end and on failure, and only errno tells them
            // apart. A value left from an earlier call would turn the end into an error.
            errno = 0;
            // The entry belongs to the open listing and may be overwritten by the next readdir, so
            // callers copy the name before they go on.
            const dirent* entry = ::readdir(dir_);
            if (entry == nullptr) {
                if (errno != 0) {
                    ThrowErrno(errno, folder_);
                }
                return nullptr;
            }
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..") {
                return entry;
            }
        }
    }

    // What entry is, links not followed; false when it was removed while we listed.
    bool EntryStatus(const dirent& entry, struct stat& info) const {
        if (::fstatat(::dirfd(dir_), entry.d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
            return true;
        }
        if (errno != ENOENT) {
            ThrowErrno(errno, JoinPath(folder_, entry.d_name));
        }
        return false;
    }

  private:
    std::string folder_;
    DIR* dir_;
};

// The regular files directly inside folder (links not followed), hidden ones or the others.
std::vector<std::string> ListRegularFiles(const std::string& folder, bool hidden) {
    DirHandle dir(folder);
    std::vector<std::string> names;
    while (const dirent* entry = dir.Next()) {
        const std::string name = entry->d_name;
        if (IsHiddenName(name) != hidden) {
            continue;
        }
        bool regular = entry->d_type == DT_REG;
        // Some file systems don't report the type in the listing; only then is a separate status
        // call spent on the entry.
        if (entry->d_type == DT_UNKNOWN) {
            struct stat info {};
            regular = dir.EntryStatus(*entry, info) && S_ISREG(info.st_mode);
        }
        if (regular) {
            names.push_back(name);
        }
    }
    // readdir promises no order. This one is by bytes, so "B" comes before "a".
    std::sort(names.begin(), names.end());
    return names;
}

PathStatus StatusFrom(const struct stat& info) {
    PathStatus result;
    result.kind = KindOfMode(info.st_mode);
    result.size = static_cast<std::uint64_t>(info.st_size);
    result.mode = static_cast<unsigned>(info.st_mode & 07777);
    result.device = static_cast<std::uint64_t>(info.st_dev);
    result.inode = static_cast<std::uint64_t>(info.st_ino);
    // Asked once, at the first call: a later change of the effective user is not noticed.
    static const uid_t user = ::geteuid();
    result.ownedByUs = info.st_uid == user;
    return result;
}

}  // namespace

PathStatus StatusOf(const std::string& path, bool followLinks) {
    struct stat info {};
    const int status = followLinks ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
    if (status != 0) {
        // ENOTDIR means that a parent in the path is not a folder, as in "file.txt/x", so nothing
        // can exist there either.
        if (errno == ENOENT || errno == ENOTDIR) {
            return PathStatus();
        }
        ThrowErrno(errno, path);
    }
    return StatusFrom(info);
}

PathStatus StatusOfOpenFile(int fd, const std::string& pathForMessages) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ThrowErrno(errno, pathForMessages);
    }
    return StatusFrom(info);
}

// False covers every failure, such as a missing folder or no permission, not just a folder with
// entries in it.
bool RemoveFolderIfEmpty(const std::string& path) {
    return ::rmdir(path.c_str()) == 0;
}

bool IsNamedFile(const std::string& path) {
    return StatusOf(path, true).kind == PathKind::kRegular;
}

std::vector<std::string> ListOrdinaryFiles(const std::string& folder) {
    return ListRegularFiles(folder, false);
}

std::vector<std::string> ListHiddenFiles(const std::string& folder) {
    return ListRegularFiles(folder, true);
}

// Unlike the lists of regular files, this one holds every kind of entry and keeps the order in
// which the system gives them.
std::vector<FolderEntry> ListFolderEntries(const std::string& folder) {
    DirHandle dir(folder);
    std::vector<FolderEntry> entries;
    while (const dirent* entry = dir.Next()) {
        struct stat info {};
        if (!dir.EntryStatus(*entry, info)) {
            continue;
        }
        FolderEntry found;
        found.name = entry->d_name;
        found.kind = KindOfMode(info.st_mode);
        found.hidden = IsHiddenName(found.name);
        found.size =
            found.kind == PathKind::kRegular ? static_cast<std::uint64_t>(info.st_size) : 0;
        entries.push_back(std::move(found));
    }
    return entries;
}

void CopyFileReplacing(const std::string& source, const std::string& destination,
                       const std::function<void(std::uint64_t bytesDone)>& progress) {
    UniqueFd input = OpenRegularFileForReading(source);
    struct stat info {};
    // Size and mode come from the open descriptor, so they belong to the file being read even if
    // its name is given to another meanwhile.
    if (::fstat(input.Get(), &info) != 0) {
        ThrowErrno(errno, source);
    }
    PendingFile copy(destination, kReplacingCopy);
    FdSink sink(copy.Fd(), destination);
    sink.StartWritebackAsWritten();
    sink.CopyFrom(input.Get(), 0, static_cast<std::uint64_t>(info.st_size), source, progress);
    // The sink's destructor does not flush. A 10 KiB file fits wholly in the buffer, so without
    // this call an empty copy would be published.
    sink.Flush();
    // Passes on the permission bits only: 04755 becomes 0755, without set-user-ID.
    copy.Publish(info.st_mode & 0777);
}

void RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return;
    }
    // EINVAL and ENOSYS can mean that the flag is not supported here; other errors are final.
    // EEXIST concerns the target, so that name is reported.
    if (errno != EINVAL && errno != ENOSYS) {
        ThrowErrno(errno, errno == EEXIST ? to : from);
    }
    // File systems without RENAME_NOREPLACE: link() refuses an existing name just the same.
    if (::link(from.c_str(), to.c_str()) != 0) {
        ThrowErrno(errno, errno == EEXIST ? to : from);
    }
    // Both names exist until this succeeds. If it fails, the new name is taken back, and errno is
    // saved first because that second unlink may change it.
    if (::unlink(from.c_str()) != 0) {
        const int error = errno;
        ::unlink(to.c_str());
        ThrowErrno(error, from);
    }
}

void RemoveFile(const std::string& path) {
    if (::unlink(path.c_str()) != 0) {
        ThrowErrno(errno, path);
    }
}

void CreateFolder(const std::string& path, unsigned mode) {
    if (::mkdir(path.c_str(), static_cast<mode_t>(mode)) != 0) {
        ThrowErrno(errno, path);
    }
}

void CreateFolders(const std::string& path) {
    if (path.empty()) {
        ThrowErrno(ENOENT, path);
    }
    std::size_t end = 0;
    while (end != std::string::npos) {
        // Searching from end + 1 passes over a leading slash: "/a/b" gives "/a", then "/a/b".
        // Prefixes ending in a slash, as from "a//b" or "a/", are skipped.
        end = path.find('/', end + 1);
        const std::string prefix = path.substr(0, end);
        if (prefix.empty() || prefix.back() == '/') {
            continue;
        }
        if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) {
            ThrowErrno(errno, prefix);
        }
    }
    // EEXIST was accepted above, but a plain file of that name causes it too. A link to a folder
    // passes.
    if (!FolderExists(path)) {
        ThrowErrno(ENOTDIR, path);
    }
}

void RemoveFolderTree(const std::string& path) {
    std::error_code error;
    // A missing path is no error, and links are removed rather than followed. A failure can leave
    // the tree partly deleted.
    std::filesystem::remove_all(path, error);
    if (error) {
        ThrowErrno(error.value(), path);
    }
}

bool FolderExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) {
        return name;
    }
    if (folder.back() == '/') {
        return folder + name;
    }
    return folder + "/" + name;
}

std::string FileNameKey(const std::string& name) {
    return name;
}

std::optional<FileNameRefusal> FileNameProblem(const std::string&) {
    return std::nullopt;  // every name an archive may hold is a file name here
}

}  // namespace quob

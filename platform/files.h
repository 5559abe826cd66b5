#pragma once

// Our layer over the file system (POSIX). Paths are UTF-8 text joined with "/".
// Every function throws quob::Error with a Russian description naming the path on failure.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quob {

enum class PathKind { kMissing, kRegular, kFolder, kLink, kOther };

struct PathStatus {
    PathKind kind = PathKind::kMissing;
    std::uint64_t size = 0;
    unsigned mode = 0;  // permission bits
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    // The program's own user owns it; true where the file system keeps no owner we compare.
    bool ownedByUs = true;

    bool Exists() const { return kind != PathKind::kMissing; }
    bool IsSameFileAs(const PathStatus& other) const {
        return Exists() && other.Exists() && device == other.device && inode == other.inode;
    }
};

// What stands at path: followLinks reads through symbolic links (kLink only without it). A path
// that does not exist (or runs through a file) is kMissing; any other failure throws.
PathStatus StatusOf(const std::string& path, bool followLinks);

// What the open descriptor fd stands for (a regular file, or kOther for a pipe, terminal or
// device); throws naming pathForMessages when the system cannot say.
PathStatus StatusOfOpenFile(int fd, const std::string& pathForMessages);

// Removes the folder when it is empty; returns whether it did.
bool RemoveFolderIfEmpty(const std::string& path);

// For a path a person named (an archive, a file to add): a regular file there, reached through
// symbolic links, whatever its name. Naming a hidden file is a choice, not an accident.
bool IsNamedFile(const std::string& path);

// Names (not paths) of the ordinary files directly inside folder: regular files (symbolic links
// are not followed) whose names do not start with "." (hidden); folders, devices, FIFOs and
// sockets are not ordinary files. Sorted by their bytes so that
// every listing of the same folder has the same order.
std::vector<std::string> ListOrdinaryFiles(const std::string& folder);

// Names of the regular files directly inside folder whose names start with "." (hidden), sorted
// by their bytes.
std::vector<std::string> ListHiddenFiles(const std::string& folder);

// One entry directly inside a folder, as a listing sees it: links are not followed.
struct FolderEntry {
    std::string name;
    PathKind kind = PathKind::kOther;  // kRegular, kFolder, kLink or kOther
    // Hidden by the system's rule: a name starting with "." here, the hidden or system mark on
    // Windows.
    bool hidden = false;
    std::uint64_t size = 0;  // of a regular file
};

// Every entry of folder but "." and "..", in no particular order.
std::vector<FolderEntry> ListFolderEntries(const std::string& folder);

// Copies source (a regular file) to destination, replacing a file or symbolic link there (never
// following it). The copy gets its name only when complete (PendingFile), so a failure leaves
// destination as it was; it is not flushed to disk (see MakeFolderDurable). progress, when given,
// is called with the bytes copied so far, every few MiB.
void CopyFileReplacing(const std::string& source, const std::string& destination,
                       const std::function<void(std::uint64_t bytesDone)>& progress = {});

// Renames within one file system; fails (and changes nothing) when `to` already exists.
void RenameNoReplace(const std::string& from, const std::string& to);

void RemoveFile(const std::string& path);

// Creates one folder level with the given mode; fails when it exists.
void CreateFolder(const std::string& path, unsigned mode = 0777);

// Creates the folder and its missing parents.
void CreateFolders(const std::string& path);

// Removes a folder with everything in it; symbolic links inside are removed, never followed.
// A path that does not exist is not a failure.
void RemoveFolderTree(const std::string& path);

bool FolderExists(const std::string& path);

std::string JoinPath(const std::string& folder, const std::string& name);

// Why the file system would not keep a name as the name of a file exactly as it is.
enum class FileNameRefusal {
    // A device name of Windows (CON, PRN, AUX, NUL, COM0 to COM9, LPT0 to LPT9, CONIN$,
    // CONOUT$, in any letter case, with or without an extension): it would open the device.
    kDeviceName = 1,
    // A name ending in a dot or a space, which Windows would silently shorten.
    kTrailingDotOrSpace,
    // A name that differs from another's only in letter case, which Windows takes for the same
    // file.
    kSameFileAsAnother,
    // Longer than the 255 UTF-16 units of a name on Windows.
    kTooLong,
};

// Empty when the file system keeps name as it is (every name that an archive may hold, but on
// Windows).
std::optional<FileNameRefusal> FileNameProblem(const std::string& name);

// The form of a name under which the file system tells files apart: the name itself where
// letter case matters; on Windows, where "A" and "a" are one file, its upper case.
std::string FileNameKey(const std::string& name);

}  // namespace quob

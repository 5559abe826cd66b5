#pragma once

// Our layer over the file system (POSIX). Paths are UTF-8 text joined with "/".
// Every function throws quob::Error with a Russian description naming the path on failure.

#include <string>
#include <vector>

namespace quob {

// An ordinary file: a regular file (symbolic links are not followed) whose name does not start
// with "." (hidden). Folders, devices, FIFOs and sockets are not ordinary files.
bool IsOrdinaryFile(const std::string& path);

// For a path a person named (an archive, a file to add): a regular file there, reached through
// symbolic links, whatever its name. Naming a hidden file is a choice, not an accident.
bool IsNamedFile(const std::string& path);

// Names (not paths) of the ordinary files directly inside folder, sorted by their bytes so that
// every listing of the same folder has the same order.
std::vector<std::string> ListOrdinaryFiles(const std::string& folder);

// Copies source (a regular file) to destination, replacing a file or symbolic link there (never
// following it). The copy gets its name only when complete (PendingFile), so a failure leaves
// destination as it was; it is not flushed to disk (see MakeFolderDurable).
void CopyFileReplacing(const std::string& source, const std::string& destination);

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

}  // namespace quob

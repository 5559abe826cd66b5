#include "platform/folder_copy.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "base/error.h"
#include "base/error_numbers.h"
#include "platform/errno_error.h"
#include "platform/files.h"
#include "platform/published_file.h"
#include "platform/replaceable.h"
#ifdef _WIN32
#include "platform/win32_support.h"
#endif

namespace quob {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void ThrowFilesystem(const std::error_code& failure, const std::string& path) {
    ThrowErrno(failure.value(), path);
}

// A UTF-8 path as the library takes it: narrow text on Windows would be read in the ANSI code page.
fs::path LibraryPath(const std::string& path) {
#ifdef _WIN32
    return fs::path(win32::Wide(path));
#else
    return fs::path(path);
#endif
}

// Whether `inner` is `outer` or lies somewhere below it, judged on resolved paths.
bool IsSameOrInside(const std::string& outer, const std::string& inner) {
    std::error_code failure;
    const fs::path resolvedOuter = fs::weakly_canonical(LibraryPath(outer), failure);
    if (failure) {
        ThrowFilesystem(failure, outer);
    }
    const fs::path resolvedInner = fs::weakly_canonical(LibraryPath(inner), failure);
    if (failure) {
        ThrowFilesystem(failure, inner);
    }
    auto outerPart = resolvedOuter.begin();
    auto innerPart = resolvedInner.begin();
    for (; outerPart != resolvedOuter.end(); ++outerPart, ++innerPart) {
        if (outerPart->empty()) {
            continue;  // the empty element after a trailing separator
        }
        if (innerPart == resolvedInner.end() || *outerPart != *innerPart) {
            return false;
        }
    }
    return true;
}

struct FolderSize {
    std::uint64_t bytes = 0;
    std::uint64_t files = 0;
};

// The regular files a copy of folder would write, in all its sub-folders.
void MeasureFolder(const std::string& folder, FolderSize& size) {
    for (const FolderEntry& entry : ListFolderEntries(folder)) {
        if (entry.kind == PathKind::kRegular) {
            size.bytes += entry.size;
            ++size.files;
        } else if (entry.kind == PathKind::kFolder) {
            MeasureFolder(JoinPath(folder, entry.name), size);
        }
    }
}

// Fails, naming it, on the first file of source that would take the place of what it cannot
// replace in destination.
void CheckEveryFileMayBeReplaced(const std::string& source, const std::string& destination,
                                 const PathStatus& intact, const std::string& intactPath) {
    for (const FolderEntry& entry : ListFolderEntries(source)) {
        if (entry.kind == PathKind::kRegular) {
            RequireReplaceable(destination, entry.name, intact, intactPath);
        } else if (entry.kind == PathKind::kFolder) {
            const std::string to = JoinPath(destination, entry.name);
            if (StatusOf(to, false).kind == PathKind::kFolder) {
                CheckEveryFileMayBeReplaced(JoinPath(source, entry.name), to, intact, intactPath);
            }
        }
    }
}

void CopyFolderContents(const std::string& source, const std::string& destination) {
    for (const FolderEntry& entry : ListFolderEntries(source)) {
        const std::string from = JoinPath(source, entry.name);
        const std::string to = JoinPath(destination, entry.name);
        if (entry.kind == PathKind::kRegular) {
            CopyFileReplacing(from, to);
        } else if (entry.kind == PathKind::kFolder) {
            if (!FolderExists(to)) {
                CreateFolder(to);
            }
            CopyFolderContents(from, to);
        }
        // Links, pipes and devices are not members' content; copying a pipe would block.
    }
}

}  // namespace

void CopyFolderTree(const std::string& source, const std::string& destination,
                    const std::string& keepIntact) {
    if (!FolderExists(source)) {
        ThrowErrno(ENOENT, source);
    }
    if (IsSameOrInside(source, destination)) {
        throw Error(kErrorCopyIntoItself, {.path = source, .name = destination});
    }
    CheckLinksOnTheWay(destination, kReasonNothingWritten);
    FolderSize size;
    MeasureFolder(source, size);
    RequireFreeSpace(destination, size.bytes, size.files, kReasonCopyingFolder, source);
    if (FolderExists(destination)) {
        CheckEveryFileMayBeReplaced(source, destination,
                                    keepIntact.empty() ? PathStatus() : StatusOf(keepIntact, true),
                                    keepIntact);
    } else {
        CreateFolders(destination);
    }
    CopyFolderContents(source, destination);
    MakeFolderDurable(destination);
}

}  // namespace quob

#include "platform/folder_copy.h"

#include <cerrno>
#include <filesystem>
#include <functional>
#include <system_error>

#include "base/error.h"
#include "base/error_numbers.h"
#include "platform/errno_error.h"
#include "platform/files.h"
#include "platform/published_file.h"
#include "platform/replaceable.h"

namespace quob {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void ThrowFilesystem(const std::error_code& failure, const std::string& path) {
    ThrowErrno(failure.value(), path);
}

// Whether `inner` is `outer` or lies somewhere below it, judged on resolved paths.
bool IsSameOrInside(const fs::path& outer, const fs::path& inner) {
    std::error_code failure;
    const fs::path resolvedOuter = fs::weakly_canonical(outer, failure);
    if (failure) {
        ThrowFilesystem(failure, outer.string());
    }
    const fs::path resolvedInner = fs::weakly_canonical(inner, failure);
    if (failure) {
        ThrowFilesystem(failure, inner.string());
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
FolderSize MeasureFolder(const std::string& folder) {
    FolderSize size;
    std::error_code failure;
    for (auto entry = fs::recursive_directory_iterator(folder, failure);
         !failure && entry != fs::recursive_directory_iterator(); entry.increment(failure)) {
        const fs::file_status status = entry->symlink_status(failure);
        if (!failure && fs::is_regular_file(status)) {
            size.bytes += entry->file_size(failure);
            ++size.files;
        }
    }
    if (failure) {
        ThrowFilesystem(failure, folder);
    }
    return size;
}

// Calls visit with the name and the kind (a link not followed) of every entry of folder.
void ForEachEntry(const std::string& folder,
                  const std::function<void(const std::string&, const fs::file_status&)>& visit) {
    std::error_code failure;
    fs::directory_iterator entries(folder, failure);
    if (failure) {
        ThrowFilesystem(failure, folder);
    }
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        const fs::file_status status = entry.symlink_status(failure);
        if (failure) {
            ThrowFilesystem(failure, JoinPath(folder, name));
        }
        visit(name, status);
    }
}

// Fails, naming it, on the first file of source that would take the place of what it cannot
// replace in destination.
void CheckEveryFileMayBeReplaced(const std::string& source, const std::string& destination,
                                 const PathStatus& intact, const std::string& intactPath) {
    ForEachEntry(source, [&](const std::string& name, const fs::file_status& status) {
        if (fs::is_regular_file(status)) {
            RequireReplaceable(destination, name, intact, intactPath);
        } else if (fs::is_directory(status) &&
                   StatusOf(JoinPath(destination, name), false).kind == PathKind::kFolder) {
            CheckEveryFileMayBeReplaced(JoinPath(source, name), JoinPath(destination, name), intact,
                                        intactPath);
        }
    });
}

void CopyFolderContents(const std::string& source, const std::string& destination) {
    ForEachEntry(source, [&](const std::string& name, const fs::file_status& status) {
        const std::string from = JoinPath(source, name);
        const std::string to = JoinPath(destination, name);
        if (fs::is_regular_file(status)) {
            CopyFileReplacing(from, to);
        } else if (fs::is_directory(status)) {
            if (!FolderExists(to)) {
                CreateFolder(to);
            }
            CopyFolderContents(from, to);
        }
        // Links, pipes and devices are not members' content; copying a pipe would block.
    });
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
    const FolderSize size = MeasureFolder(source);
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

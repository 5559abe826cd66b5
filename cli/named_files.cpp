/*
 * Decides which files may be stored and says on standard error why others may not. NamedFiles
 * builds a list from explicit paths, while LeaveOutExcluded and LeaveOutUnstorable thin out a list
 * that already exists. Names are judged by Storable, which prints the problem as it tests, so
 * testing a file twice would print its message twice. The skipped counters are added to and never
 * reset here; the caller sets the starting value.
 */
#include "cli/named_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "archive/member_name.h"
#include "base/error.h"
#include "base/error_numbers.h"
#include "cli/error_line.h"
#include "cli/name_pattern.h"
#include "messages/member_edits.h"
#include "platform/files.h"
#include "platform/shown_text.h"

namespace quob::cli {
namespace {

void SayError(const Error& failure) {
    std::fprintf(stderr, "%s\n", ErrorLine(failure).c_str());
}

// Why a path named as a file to store is none: missing, a folder, or neither file nor folder.
Error NoFileAt(const std::string& path) {
    const PathKind kind = StatusOf(path, true).kind;
    const int why = kind == PathKind::kMissing  ? ENOENT
                    : kind == PathKind::kFolder ? EISDIR
                                                : kErrorNotAFile;
    return Error(why, {.path = path});
}

// Says why file cannot be stored, if it cannot; returns whether it can.
bool Storable(const MemberFile& file, bool skipUnstorable) {
    const std::optional<std::string> problem = NewMemberNameProblem(file.name);
    if (problem) {
        std::fprintf(stderr, "quob: %s: %s\n", ShownText(file.path).c_str(),
                     ShownText(UnstorableFileText(*problem, skipUnstorable)).c_str());
    }
    return !problem;
}

}  // namespace

std::string FileNameOf(const std::string& path) {
#ifdef _WIN32
    const std::size_t slash = path.find_last_of("/\\");
#else
    const std::size_t slash = path.find_last_of('/');
#endif
    // A path without a separator is returned whole; one that ends in a separator gives an empty
    // name.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void LeaveOutExcluded(std::vector<MemberFile>& files, const std::vector<std::string>& patterns) {
    // Patterns are tried on the member name, not on the path. With no patterns any_of is false and
    // nothing is removed.
    std::erase_if(files, [&patterns](const MemberFile& file) {
        return std::any_of(patterns.begin(), patterns.end(), [&file](const std::string& pattern) {
            return NameMatches(pattern, file.name);
        });
    });
}

bool LeaveOutUnstorable(std::vector<MemberFile>& files, bool skipUnstorable, std::size_t& skipped) {
    const std::size_t before = files.size();
    // Unstorable files are erased in both modes; only the result differs. With 2 bad names among 5
    // files, skipUnstorable adds 2 to skipped and returns true; without it skipped stays as it was
    // and the result is false.
    std::erase_if(files, [&](const MemberFile& file) { return !Storable(file, skipUnstorable); });
    skipped += skipUnstorable ? before - files.size() : 0;
    return skipUnstorable || files.size() == before;
}

std::optional<std::vector<MemberFile>> NamedFiles(const std::vector<std::string>& paths,
                                                  const std::string& archivePath,
                                                  bool skipUnstorable, std::size_t& skipped) {
    PathStatus archive;
    try {
        // With an empty archivePath, or when the status cannot be read, archive stays a default
        // PathStatus and the loop still runs.
        archive = archivePath.empty() ? PathStatus{} : StatusOf(archivePath, true);
    } catch (const Error&) {
        // Whatever is wrong with it, the writer says.
    }
    std::vector<MemberFile> files;
    bool refused = false;
    for (const std::string& path : paths) {
        const std::string name = FileNameOf(path);
        // Looks only among the files accepted so far, so the message for a duplicate can name the
        // path that took the name first.
        const auto same = std::find_if(files.begin(), files.end(), [&](const MemberFile& file) {
            return SameMemberName(file.name, name);
        });
        // IsNamedFile comes first, so that a missing path or a folder gets its own message before
        // its status is asked for.
        if (!IsNamedFile(path)) {
            SayError(NoFileAt(path));
        } else if (StatusOf(path, true).IsSameFileAs(archive)) {
            SayError(Error(kErrorArchiveIntoItself, {.path = path}));
        } else if (!Storable({name, path, true}, skipUnstorable)) {
            if (skipUnstorable) {
                ++skipped;
                continue;
            }
        } else if (same != files.end()) {
            SayError(
                Error(kErrorSameMemberTwice, {.path = same->path, .name = name, .detail = path}));
        } else {
            files.push_back({name, path, true});
            continue;
        }
        // Reached by each branch that did not continue. The loop carries on regardless, so later
        // paths get their messages too.
        refused = true;
    }
    if (refused) {
        return std::nullopt;
    }
    return files;
}

}  // namespace quob::cli

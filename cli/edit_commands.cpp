#include "cli/edit_commands.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/member_name.h"
#include "base/error.h"
#include "base/error_numbers.h"
#include "cli/error_line.h"
#include "cli/tool_observer.h"
#include "messages/member_edits.h"
#include "platform/files.h"
#include "platform/shown_text.h"

namespace quob::cli {
namespace {

constexpr int kExitFailure = 1;

// The last component of path: the name a file is added under.
std::string FileNameOf(const std::string& path) {
#ifdef _WIN32
    const std::size_t slash = path.find_last_of("/\\");
#else
    const std::size_t slash = path.find_last_of('/');
#endif
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void SayProblem(const std::string& path, const std::string& text) {
    std::fprintf(stderr, "quob: %s: %s\n", ShownText(path).c_str(), ShownText(text).c_str());
}

void SayError(const Error& failure) {
    std::fprintf(stderr, "%s\n", ErrorLine(failure).c_str());
}

// The member that name stands for: the one of exactly that name, else the first of the same name
// but for letter case (as the window's list finds an entry).
std::optional<std::size_t> FindMember(const ArchiveListing& listing, const std::string& name) {
    const auto& members = listing.members;
    auto found = std::find_if(members.begin(), members.end(),
                              [&](const MemberInfo& member) { return member.name == name; });
    if (found == members.end()) {
        found = std::find_if(members.begin(), members.end(), [&](const MemberInfo& member) {
            return SameMemberName(member.name, name);
        });
    }
    if (found == members.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - members.begin());
}

std::vector<EditedMember> KeptMembers(const ArchiveListing& listing) {
    std::vector<EditedMember> members;
    for (const MemberInfo& member : listing.members) {
        members.push_back({member.name, "", member.name});
    }
    return members;
}

int Rewrite(const CliRequest& request, const std::vector<EditedMember>& members) {
    const std::string& archive = request.operands[0];
    Reporting reporting{request.quiet, request.verbose, stdout};
    ToolObserver observer(reporting, ArchivePhase::kPack, ArchivePhase::kPack);
    return RewriteArchive(archive, members, request.methodCode, observer) ? 0 : kExitFailure;
}

// The files to add, checked as the window checks a file chosen in its dialog; every refusal is
// said. Returns nothing when any file is refused.
std::optional<std::vector<MemberFile>> FilesToAdd(const std::vector<std::string>& paths,
                                                  const std::string& archive) {
    PathStatus archiveStatus;
    try {
        archiveStatus = StatusOf(archive, true);
    } catch (const Error&) {
        // Whatever is wrong with it, the rewrite says.
    }
    std::vector<MemberFile> files;
    bool refused = false;
    for (const std::string& path : paths) {
        const std::string name = FileNameOf(path);
        if (!IsNamedFile(path)) {
            const PathKind kind = StatusOf(path, true).kind;
            const int why = kind == PathKind::kMissing  ? ENOENT
                            : kind == PathKind::kFolder ? EISDIR
                                                        : kErrorNotAFile;
            SayError(Error(why, {.path = path}));
            refused = true;
        } else if (const std::optional<std::string> problem = NewMemberNameProblem(name)) {
            SayProblem(path, *problem);
            refused = true;
        } else if (StatusOf(path, true).IsSameFileAs(archiveStatus)) {
            SayError(Error(kErrorArchiveIntoItself, {.path = path}));
            refused = true;
        } else {
            const auto same = std::find_if(files.begin(), files.end(), [&](const MemberFile& f) {
                return SameMemberName(f.name, name);
            });
            if (same != files.end()) {
                SayError(Error(kErrorSameMemberTwice,
                               {.path = same->path, .name = name, .detail = path}));
                refused = true;
            } else {
                files.push_back({name, path, true});
            }
        }
    }
    if (refused) {
        return std::nullopt;
    }
    return files;
}

}  // namespace

int RunAdd(const CliRequest& request) {
    const std::string& archive = request.operands[0];
    const std::vector<std::string> paths(request.operands.begin() + 1, request.operands.end());
    const std::optional<std::vector<MemberFile>> files = FilesToAdd(paths, archive);
    if (!files) {
        return kExitFailure;
    }
    if (StatusOf(archive, true).kind == PathKind::kMissing) {
        Reporting reporting{request.quiet, request.verbose, stdout};
        ToolObserver observer(reporting, ArchivePhase::kPack, ArchivePhase::kPack);
        return CreateArchive(*files, archive, request.methodCode.value_or(kMethodRle), observer)
                   ? 0
                   : kExitFailure;
    }
    const ArchiveListing listing = ReadArchiveCatalog(archive);
    std::vector<EditedMember> members = KeptMembers(listing);
    for (const MemberFile& file : *files) {
        if (const std::optional<std::size_t> listed = FindMember(listing, file.name)) {
            members[*listed].path = file.path;  // the listed name stays
            members[*listed].keptName.clear();
        } else {
            members.push_back({file.name, file.path, ""});
        }
    }
    return Rewrite(request, members);
}

int RunDelete(const CliRequest& request) {
    const std::string& archive = request.operands[0];
    const ArchiveListing listing = ReadArchiveCatalog(archive);
    std::vector<bool> deleted(listing.members.size());
    bool allFound = true;
    for (auto name = request.operands.begin() + 1; name != request.operands.end(); ++name) {
        if (const std::optional<std::size_t> listed = FindMember(listing, *name)) {
            deleted[*listed] = true;
        } else {
            SayError(Error(kErrorNotInArchive, {.path = archive, .name = *name}));
            allFound = false;
        }
    }
    if (std::find(deleted.begin(), deleted.end(), true) == deleted.end()) {
        return kExitFailure;  // nothing to delete: the archive is not written anew
    }
    std::vector<EditedMember> members;
    for (std::size_t index = 0; index < listing.members.size(); ++index) {
        if (!deleted[index]) {
            const std::string& name = listing.members[index].name;
            members.push_back({name, "", name});
        }
    }
    const int code = Rewrite(request, members);
    return code == 0 && !allFound ? kExitFailure : code;
}

int RunRename(const CliRequest& request) {
    const std::string& archive = request.operands[0];
    const std::string& oldName = request.operands[1];
    const std::string& newName = request.operands[2];
    const ArchiveListing listing = ReadArchiveCatalog(archive);
    const std::optional<std::size_t> listed = FindMember(listing, oldName);
    if (!listed) {
        SayError(Error(kErrorNotInArchive, {.path = archive, .name = oldName}));
        return kExitFailure;
    }
    if (listing.members[*listed].name == newName && !request.methodCode) {
        return 0;  // as the window: nothing to do
    }
    if (const std::optional<std::string> problem = NewMemberNameProblem(newName)) {
        SayProblem(archive, *problem);
        return kExitFailure;
    }
    // Another member of the same name but for letter case is in the way; the member itself may
    // change the case of its letters.
    for (std::size_t other = 0; other < listing.members.size(); ++other) {
        if (other != *listed && SameMemberName(listing.members[other].name, newName)) {
            SayProblem(archive, NameTakenText(newName));
            return kExitFailure;
        }
    }
    std::vector<EditedMember> members = KeptMembers(listing);
    members[*listed].name = newName;
    return Rewrite(request, members);
}

}  // namespace quob::cli

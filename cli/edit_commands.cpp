/*
 * Changes an archive by describing the members it should end up with and having RewriteArchive
 * write it anew. Each command reads the catalog, finds the named members with FindMember, builds a
 * list of EditedMember and hands it to Rewrite. An entry with keptName keeps stored content, while
 * one with a path takes its content from that file. Problems found before Rewrite return without
 * touching the archive. Only add can do without a catalog, when the archive does not exist yet.
 */
#include "cli/edit_commands.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/member_name.h"
#include "base/error.h"
#include "base/error_numbers.h"
#include "cli/error_line.h"
#include "cli/named_files.h"
#include "cli/tool_observer.h"
#include "messages/member_edits.h"
#include "platform/files.h"
#include "platform/shown_text.h"

namespace quob::cli {
namespace {

constexpr int kExitFailure = 1;

void SayProblem(const std::string& path, const std::string& text) {
    std::fprintf(stderr, "quob: %s: %s\n", ShownText(path).c_str(), ShownText(text).c_str());
}

void SayError(const Error& failure) {
    std::fprintf(stderr, "%s\n", ErrorLine(failure).c_str());
}

// The member that name stands for: the one of exactly that name, else the first of the same name
// but for letter case (as the window's list finds an entry).
std::optional<std::size_t> FindMember(const ArchiveListing& listing, const std::string& name) {
    // The exact pass runs over the whole list first: with "README" and "readme" both stored,
    // "readme" finds the second, not the first that differs only in case. The index returned is a
    // position in listing.members.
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

// Keeps the order and number of the listing, so an index from FindMember is good for this list
// too. RunAdd and RunRename rely on that.
std::vector<EditedMember> KeptMembers(const ArchiveListing& listing) {
    std::vector<EditedMember> members;
    for (const MemberInfo& member : listing.members) {
        members.push_back({member.name, "", member.name});
    }
    return members;
}

// The method is passed on as given, possibly empty; no default is filled in here.
int Rewrite(const CliRequest& request, const std::vector<EditedMember>& members) {
    const std::string& archive = request.operands[0];
    Reporting reporting{request.quiet, request.verbose, stdout};
    ToolObserver observer(reporting, ArchivePhase::kPack, ArchivePhase::kPack);
    return RewriteArchive(archive, members, request.methodCode, observer) ? 0 : kExitFailure;
}

}  // namespace

int RunAdd(const CliRequest& request) {
    const std::string& archive = request.operands[0];
    const std::vector<std::string> paths(request.operands.begin() + 1, request.operands.end());
    std::size_t skipped = 0;
    const std::optional<std::vector<MemberFile>> files = NamedFiles(paths, archive, false, skipped);
    // Without a usable list the command ends before the archive is looked at.
    if (!files) {
        return kExitFailure;
    }
    // A new archive has no members to merge with, so the files go straight to CreateArchive, with
    // RLE when no method was named.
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
        // Searches the catalog as read, not the growing members list. New entries are only
        // appended, so the indexes found stay right.
        if (const std::optional<std::size_t> listed = FindMember(listing, file.name)) {
            members[*listed].path = file.path;  // the listed name stays
            // The entry now takes its content from path, so the reference to the stored member has
            // to go.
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
    // One flag per member, so naming a member twice, or in two letter cases, marks it just once
    // and no index shifts while names are looked up.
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
    // Built from the unmarked members in catalog order; it is empty when all of them were named.
    std::vector<EditedMember> members;
    for (std::size_t index = 0; index < listing.members.size(); ++index) {
        if (!deleted[index]) {
            const std::string& name = listing.members[index].name;
            members.push_back({name, "", name});
        }
    }
    const int code = Rewrite(request, members);
    // A failed rewrite keeps its own code. If x is stored and y is not, "delete a.quob x y"
    // removes x and still returns 1.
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
    // With --method the same name is no empty request: the rewrite goes ahead to apply the method.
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
    // Only name changes; keptName still holds the stored name, which ties the renamed entry to its
    // old content.
    members[*listed].name = newName;
    return Rewrite(request, members);
}

}  // namespace quob::cli

#pragma once

// The files the tool is to store, as add and pack take them: checked by the rules the window's
// add follows, every refusal said at once, before anything is written.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive.h"

namespace quob::cli {

// The last component of path: the name a file named on its own is stored under.
std::string FileNameOf(const std::string& path);

// Leaves out of files those whose member name matches one of the shell patterns (NameMatches).
void LeaveOutExcluded(std::vector<MemberFile>& files, const std::vector<std::string>& patterns);

// Names, on standard error in the "quob: FILE: text" form, every file whose member name cannot
// be stored (NewMemberNameProblem). Without skipUnstorable that refuses them all and returns
// false; with it they are left out of files, each with a warning, and counted in skipped.
bool LeaveOutUnstorable(std::vector<MemberFile>& files, bool skipUnstorable, std::size_t& skipped);

// The files at paths, each to be stored under its own file name: a file there (links followed),
// not the archive at archivePath itself, a name that can be stored (or, with skipUnstorable, left
// out as LeaveOutUnstorable does it) and no two of one name (letter case aside). Every refusal is
// said, in the order of paths; returns nothing when there was one.
std::optional<std::vector<MemberFile>> NamedFiles(const std::vector<std::string>& paths,
                                                  const std::string& archivePath,
                                                  bool skipUnstorable, std::size_t& skipped);

}  // namespace quob::cli

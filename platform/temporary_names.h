#pragma once

// The names under which files are written before they are published, the same on every system:
// ".quob-" and six random letters or digits, hidden from listings of ordinary files.

#include <cstddef>
#include <string>
#include <string_view>

namespace quob {

inline constexpr std::string_view kTemporaryPrefix = ".quob-";
inline constexpr std::size_t kTemporaryRandomLength = 6;
inline constexpr int kMaxNameAttempts = 100;

// folder joined with a fresh random temporary name; nothing is created.
std::string RandomTemporaryName(const std::string& folder);

// Whether name (a file name, not a path) has the shape of one of ours. A shape proves nothing:
// a person's file or an extracted member may have it too.
bool HasTemporaryShape(std::string_view name);

// True the first time it is asked about folder in this process, false afterwards: dead
// temporaries are looked for once per folder and run, not before every file.
bool FirstCleanupOf(const std::string& folder);

}  // namespace quob

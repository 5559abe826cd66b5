#pragma once

// Every file the program is writing under a name of its own (a temporary beside its target) is
// listed here from its creation until it is published or removed, so that a signal handler can
// remove them all before the process ends. Safe to use from several threads.

#include <cstddef>

#ifndef _WIN32
#include <signal.h>
#endif

namespace quob {

#ifndef _WIN32
// The signals on which the tool removes the listed files and ends; they are held back while a
// temporary name is made and listed, so no handler runs between the two. SIGBUS: an input read in
// place was cut short by another program.
inline constexpr int kTerminationSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGBUS};
#endif

// Lists path; returns a token for ForgetInProgressFile, or -1 when the list is full (the file then
// depends on the next run's clean-up alone). Paths longer than the list's room are not listed.
int ListInProgressFile(const char* path) noexcept;

// Drops the entry of token (no-op for -1). Call it once the file is renamed or removed.
void ForgetInProgressFile(int token) noexcept;

// Unlinks every listed file. Async-signal-safe: only atomics and unlink(2), no allocation, no
// locks. Entries are left listed, so a second call (a second signal) repeats the unlinks
// harmlessly.
void RemoveInProgressFiles() noexcept;

// How many files are listed now (for tests).
std::size_t InProgressFileCount() noexcept;

}  // namespace quob

// On Windows the console, not a signal, ends the tool: Ctrl+C and Ctrl+Break, closing the console
// window, logging off and shutting down each call the handler on a thread of its own.

#include <windows.h>

#include "cli/termination.h"
#include "platform/in_progress_files.h"

namespace quob::cli {
namespace {

// The exit status the POSIX side gives for the matching signal: 128 + SIGINT, 128 + SIGTERM.
constexpr UINT kInterruptedStatus = 128 + 2;
constexpr UINT kTerminatedStatus = 128 + 15;

BOOL WINAPI RemoveAndExit(DWORD event) {
    RemoveInProgressFiles();
    ::ExitProcess(event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? kInterruptedStatus
                                                                     : kTerminatedStatus);
}

}  // namespace

void RemoveTemporariesOnTermination() {
    ::SetConsoleCtrlHandler(RemoveAndExit, TRUE);
}

}  // namespace quob::cli

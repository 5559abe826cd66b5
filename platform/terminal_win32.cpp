/*
 * Puts both questions to the Windows console API: GetConsoleMode fails for a file or pipe, which
 * gives the answer, and the width comes from the visible window, not the buffer behind it.
 */
#include <windows.h>

#include "platform/terminal.h"
#include "platform/win32_support.h"

namespace quob {

bool IsTerminal(int fd) {
    DWORD mode = 0;
    return ::GetConsoleMode(win32::HandleOf(fd), &mode) != 0;
}

std::size_t TerminalColumns(int fd) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (::GetConsoleScreenBufferInfo(win32::HandleOf(fd), &info)) {
        const int columns = info.srWindow.Right - info.srWindow.Left + 1;
        if (columns > 0) {
            return static_cast<std::size_t>(columns);
        }
    }
    return 80;
}

}  // namespace quob

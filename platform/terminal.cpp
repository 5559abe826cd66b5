/*
 * Tells whether a descriptor is a terminal and how wide it is, with one pair of functions for
 * Windows and one for other systems. A width that cannot be had becomes kDefaultColumns.
 */
#include "platform/terminal.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace quob {

namespace {
constexpr std::size_t kDefaultColumns = 80;
}  // namespace

#ifdef _WIN32

bool IsTerminal(int fd) {
    return ::_isatty(fd) != 0;
}

std::size_t TerminalColumns(int fd) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    const HANDLE console = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (console != INVALID_HANDLE_VALUE && ::GetConsoleScreenBufferInfo(console, &info)) {
        // Both edges belong to the window: 0 and 119 make 120 columns.
        const int columns = info.srWindow.Right - info.srWindow.Left + 1;
        return columns > 0 ? static_cast<std::size_t>(columns) : kDefaultColumns;
    }
    return kDefaultColumns;
}

#else

bool IsTerminal(int fd) {
    return ::isatty(fd) == 1;
}

std::size_t TerminalColumns(int fd) {
    winsize size{};
    // The call can succeed and still report 0 columns.
    if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return kDefaultColumns;
}

#endif

}  // namespace quob

// clang-format off
#include <windows.h>
#include <shellapi.h>  // needs windows.h first
// clang-format on

#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "platform/console.h"
#include "platform/win32_support.h"

namespace quob {

std::vector<std::string> ToolArguments(int, char**) {
    ::SetConsoleOutputCP(CP_UTF8);
    // Lines end in "\n" as on every other system: a listing or a stream piped elsewhere gets
    // the same bytes.
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> result;
    if (arguments == nullptr) {
        return result;
    }
    for (int i = 1; i < count; ++i) {
        result.push_back(win32::Utf8(arguments[i]));
    }
    ::LocalFree(arguments);
    return result;
}

}  // namespace quob

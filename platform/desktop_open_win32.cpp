#include <windows.h>
// windows.h first: the shell's header needs its types.
#include <shellapi.h>

#include "platform/desktop_open.h"
#include "platform/win32_support.h"

namespace quob {
namespace {

// ShellExecuteW's result: a value above 32 is success, anything else an SE_ERR_ code.
bool Succeeded(HINSTANCE result) {
    return reinterpret_cast<INT_PTR>(result) > 32;
}

bool IsNoAssociation(HINSTANCE result) {
    const INT_PTR code = reinterpret_cast<INT_PTR>(result);
    return code == SE_ERR_NOASSOC || code == SE_ERR_ASSOCINCOMPLETE;
}

}  // namespace

bool OpenWithDesktop(const std::string& path) {
    // The plain path, not the long form: some applications do not take "\\?\" names.
    std::wstring file = win32::Wide(path);
    for (wchar_t& c : file) {
        if (c == L'/') {
            c = L'\\';
        }
    }
    HINSTANCE result =
        ::ShellExecuteW(nullptr, nullptr, file.c_str(), nullptr, L"C:\\", SW_SHOWNORMAL);
    if (IsNoAssociation(result)) {
        // A type no application is registered for: the shell's own "Open with" choice, as
        // Explorer offers it.
        result = ::ShellExecuteW(nullptr, L"openas", file.c_str(), nullptr, L"C:\\", SW_SHOWNORMAL);
    }
    return Succeeded(result);
}

}  // namespace quob

#include <windows.h>

#include "platform/temp_base.h"
#include "platform/win32_support.h"

namespace quob {
namespace {

// The value of a variable read as UTF-16 (the narrow environment is in the ANSI code page),
// without trailing separators; empty when unset, empty, or a drive's root.
std::string FromVariable(const wchar_t* name) {
    const DWORD needed = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (needed == 0) {
        return std::string();
    }
    std::wstring value(needed, L'\0');
    const DWORD length = ::GetEnvironmentVariableW(name, value.data(), needed);
    value.resize(length < needed ? length : 0);
    while (!value.empty() && (value.back() == L'\\' || value.back() == L'/')) {
        value.pop_back();
    }
    if (value.size() == 2 && value[1] == L':') {
        return std::string();
    }
    return win32::Utf8(value);
}

}  // namespace

std::string TempFolderBase() {
    for (const wchar_t* name : {L"TMP", L"TEMP"}) {
        std::string folder = FromVariable(name);
        if (!folder.empty()) {
            return folder;
        }
    }
    wchar_t path[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, path);
    std::wstring folder(path, length > 0 && length <= MAX_PATH ? length : 0);
    while (!folder.empty() && folder.back() == L'\\') {
        folder.pop_back();
    }
    return folder.empty() ? std::string("C:\\Windows\\Temp") : win32::Utf8(folder);
}

}  // namespace quob

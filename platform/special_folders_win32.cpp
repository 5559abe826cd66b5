#include <windows.h>
// windows.h first: the shell's headers need its types.
#include <knownfolders.h>
#include <shlobj.h>

#include "platform/special_folders.h"
#include "platform/win32_support.h"

namespace quob {

std::string DesktopFolder() {
    PWSTR path = nullptr;
    const HRESULT result =
        ::SHGetKnownFolderPath(FOLDERID_Desktop, KF_FLAG_DEFAULT, nullptr, &path);
    std::string folder;
    if (SUCCEEDED(result) && path != nullptr) {
        folder = win32::Utf8(path);
    }
    ::CoTaskMemFree(path);
    return folder;
}

}  // namespace quob

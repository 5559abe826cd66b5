#pragma once

// What the Windows side of the file layer shares: UTF-8 text to and from the wide (UTF-16)
// API, paths without the 260-character limit, and Windows error codes as the layer's errno
// values. Windows only.

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace quob::win32 {

std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

// utf8Path as the wide API takes it: "/" turned into "\", made absolute against the current
// folder, and marked "\\?\" (a share "\\?\UNC\"), so that no 260-character limit applies. Device
// paths ("\\.\", or NUL and CON, which the system turns into them) are left as they are.
std::wstring LongPath(const std::string& utf8Path);

// The errno value that says the same as a Windows error code (EIO for codes without one).
int ErrnoOf(DWORD error);

// Throws quob::Error for a failed call on path: the errno value, with the Windows code in the
// facts' detail.
[[noreturn]] void ThrowError(DWORD error, const std::string& path);
[[noreturn]] void ThrowLastError(const std::string& path);

// The handle behind a descriptor of the C runtime, which the layer's descriptors are.
HANDLE HandleOf(int fd);

// A descriptor owning handle (closed with it); closes the handle and throws when there is none.
int AdoptHandle(HANDLE handle, const std::string& pathForMessages);

// Attributes of what stands at path, without following a link there; INVALID_FILE_ATTRIBUTES
// with GetLastError() set when nothing can be read.
DWORD AttributesOf(const std::string& path);

// A file or folder that the system marks hidden or as its own: not one of the ordinary files.
inline bool IsHiddenOrSystem(DWORD attributes) {
    return (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
}

// A missing file or folder on the way, as opposed to a failure to look.
inline bool IsMissing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
           error == ERROR_BAD_NETPATH || error == ERROR_BAD_NET_NAME ||
           error == ERROR_INVALID_DRIVE || error == ERROR_DIRECTORY;
}

}  // namespace quob::win32

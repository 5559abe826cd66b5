/*
 * Bridges UTF-8 paths, C runtime descriptors and errno values to the Windows API. Wide and Utf8
 * convert text, and LongPath builds on Wide to give the form that AttributesOf passes on. Failures
 * go through ErrnoOf, which ThrowError uses to fill the exception.
 */
#include "platform/win32_support.h"

#include <io.h>

#include <cerrno>

#include "base/error.h"
#include "platform/errno_error.h"

namespace quob::win32 {

std::wstring Wide(std::string_view utf8) {
    // MultiByteToWideChar treats a length of 0 as an error, so empty text is answered here.
    if (utf8.empty()) {
        return std::wstring();
    }
    const int size = static_cast<int>(utf8.size());
    // The first call only measures, the second fills. With an explicit size no closing null is
    // needed or counted, and with flags 0 invalid bytes become replacement characters instead of
    // failing.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    return wide;
}

std::string Utf8(std::wstring_view wide) {
    if (wide.empty()) {
        return std::string();
    }
    const int size = static_cast<int>(wide.size());
    // Measured and then filled, as in Wide. An unpaired surrogate becomes a replacement character,
    // so such a name does not survive the way there and back.
    const int length =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

std::wstring LongPath(const std::string& utf8Path) {
    std::wstring path = Wide(utf8Path);
    // Needed before the prefix goes on: behind "\\?\" the system no longer takes "/" as a
    // separator.
    for (wchar_t& character : path) {
        if (character == L'/') {
            character = L'\\';
        }
    }
    if (path.empty() || path.rfind(L"\\\\?\\", 0) == 0 || path.rfind(L"\\\\.\\", 0) == 0) {
        return path;
    }
    // With no buffer the result includes the closing null; a successful second call returns the
    // length without it.
    const DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) {
        return path;
    }
    std::wstring full(needed, L'\0');
    const DWORD length = ::GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    // The current folder may change between the two calls. A length that is not below needed means
    // the result did not fit, and the path goes back without a prefix.
    if (length == 0 || length >= needed) {
        return path;
    }
    full.resize(length);
    // Tested before the share case, because a device path also starts with two backslashes.
    if (full.rfind(L"\\\\.\\", 0) == 0) {
        return full;
    }
    if (full.rfind(L"\\\\", 0) == 0) {
        // "\\server\share\a" becomes "\\?\UNC\server\share\a"; substr(2) drops the leading
        // backslashes.
        return L"\\\\?\\UNC\\" + full.substr(2);
    }
    return L"\\\\?\\" + full;
}

int ErrnoOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_NO_MORE_FILES:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_PRIVILEGE_NOT_HELD:
        case ERROR_CANNOT_MAKE:
            return EACCES;
        case ERROR_WRITE_PROTECT:
            return EROFS;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_BUSY:
            return EBUSY;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_DIR_NOT_EMPTY:
            return ENOTEMPTY;
        case ERROR_DIRECTORY:
            return ENOTDIR;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_BUFFER_OVERFLOW:
            return ENAMETOOLONG;
        case ERROR_NOT_SAME_DEVICE:
            return EXDEV;
        case ERROR_TOO_MANY_OPEN_FILES:
            return EMFILE;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        case ERROR_CANT_RESOLVE_FILENAME:
            return ELOOP;
        case ERROR_FILE_TOO_LARGE:
            return EFBIG;
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_INVALID_PARAMETER:
        case ERROR_NEGATIVE_SEEK:
            return EINVAL;
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA:
            return EPIPE;
        default:
            return EIO;
    }
}

void ThrowError(DWORD error, const std::string& path) {
    // The Windows code stays among the facts for whoever looks into a failure.
    throw Error(ErrnoOf(error), {.path = path, .detail = "Windows " + std::to_string(error)});
}

void ThrowLastError(const std::string& path) {
    // To be called straight after the failed call, since another API call may overwrite the code.
    ThrowError(::GetLastError(), path);
}

HANDLE HandleOf(int fd) {
    // The descriptor still owns the handle, so it is not to be closed through the value returned.
    return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

int AdoptHandle(HANDLE handle, const std::string& pathForMessages) {
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), 0);
    // No descriptor took the handle over, so it is closed here; either way the caller has no
    // handle left to release.
    if (fd < 0) {
        ::CloseHandle(handle);
        ThrowErrno(EMFILE, pathForMessages);
    }
    return fd;
}

DWORD AttributesOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(LongPath(path).c_str(), GetFileExInfoStandard, &data)) {
        return INVALID_FILE_ATTRIBUTES;
    }
    return data.dwFileAttributes;
}

}  // namespace quob::win32

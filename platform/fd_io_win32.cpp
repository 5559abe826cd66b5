// The descriptors on Windows: descriptors of the C runtime over handles that CreateFileW opened,
// so that the layer's interface is the same as on POSIX systems.

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <stdexcept>

#include "base/error.h"
#include "base/error_numbers.h"
#include "platform/errno_error.h"
#include "platform/fd_io.h"
#include "platform/fd_io_system.h"
#include "platform/files.h"
#include "platform/io_faults.h"
#include "platform/temp_base.h"
#include "platform/win32_support.h"

namespace quob {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kLargestTransfer = 1u << 30;

BY_HANDLE_FILE_INFORMATION InformationOf(HANDLE handle, const std::string& path) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(handle, &information)) {
        win32::ThrowLastError(path);
    }
    return information;
}

// A folder cannot be opened as a file: say so rather than "no access".
[[noreturn]] void ThrowOpenFailure(const std::string& path) {
    const DWORD error = ::GetLastError();
    const DWORD attributes = win32::AttributesOf(path);
    if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        ThrowErrno(EISDIR, path);
    }
    win32::ThrowError(error, path);
}

HANDLE OpenHandleForReading(const std::string& path, bool followLinks) {
    const DWORD flags = FILE_ATTRIBUTE_NORMAL | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    const HANDLE handle = ::CreateFileW(win32::LongPath(path).c_str(), GENERIC_READ, kShareAll,
                                        nullptr, OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        ThrowOpenFailure(path);
    }
    return handle;
}

}  // namespace

int CloseDescriptor(int fd) {
    return ::_close(fd);
}

UniqueFd OpenForReading(const std::string& path, bool followLinks) {
    const HANDLE handle = OpenHandleForReading(path, followLinks);
    UniqueFd fd(win32::AdoptHandle(handle, path));
    if (!followLinks &&
        (InformationOf(handle, path).dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        ThrowErrno(ELOOP, path);
    }
    return fd;
}

UniqueFd OpenRegularFileForReading(const std::string& path, bool followLinks, std::uint64_t* size) {
    UniqueFd fd = OpenForReading(path, followLinks);
    const HANDLE handle = win32::HandleOf(fd.Get());
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        throw Error(kErrorNotAFile, {.path = path});
    }
    if ((InformationOf(handle, path).dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        ThrowErrno(EISDIR, path);
    }
    if (size != nullptr) {
        *size = FileSizeOf(fd.Get(), path);
    }
    return fd;
}

std::uint64_t FileSizeOf(int fd, const std::string& pathForMessages) {
    const HANDLE handle = win32::HandleOf(fd);
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        return 0;
    }
    if ((InformationOf(handle, pathForMessages).dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        ThrowErrno(EISDIR, pathForMessages);
    }
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handle, &size)) {
        win32::ThrowLastError(pathForMessages);
    }
    return static_cast<std::uint64_t>(size.QuadPart);
}

int StandardInputFd() {
    ::_setmode(0, _O_BINARY);
    return 0;
}

int StandardOutputFd() {
    ::_setmode(1, _O_BINARY);
    return 1;
}

void WidenPipe(int) {
    // A pipe's buffer is fixed by whoever made it.
}

OpenFileFacts FactsOf(int fd, const std::string& pathForMessages) {
    const HANDLE handle = win32::HandleOf(fd);
    OpenFileFacts facts;
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        return facts;
    }
    facts.isFolder =
        (InformationOf(handle, pathForMessages).dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    facts.isRegular = !facts.isFolder;
    LARGE_INTEGER size{};
    LARGE_INTEGER position{};
    const LARGE_INTEGER zero{};
    if (facts.isRegular && (!::GetFileSizeEx(handle, &size) ||
                            !::SetFilePointerEx(handle, zero, &position, FILE_CURRENT))) {
        win32::ThrowLastError(pathForMessages);
    }
    facts.size = static_cast<std::uint64_t>(size.QuadPart);
    facts.position = static_cast<std::uint64_t>(position.QuadPart);
    return facts;
}

std::size_t ReadSome(int fd, std::uint8_t* dst, std::size_t n, const std::string& pathForMessages) {
    DWORD got = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(n, kLargestTransfer));
    if (!::ReadFile(win32::HandleOf(fd), dst, chunk, &got, nullptr)) {
        const DWORD error = ::GetLastError();
        // The writer of a pipe closed its end: the input is over.
        if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) {
            return 0;
        }
        win32::ThrowError(error, pathForMessages);
    }
    return got;
}

UniqueFd OpenStreamForWriting(const std::string& path) {
    const HANDLE handle = ::CreateFileW(win32::LongPath(path).c_str(), GENERIC_WRITE, kShareAll,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        win32::ThrowLastError(path);
    }
    return UniqueFd(win32::AdoptHandle(handle, path));
}

void WriteAll(int fd, const std::uint8_t* data, std::size_t n, const std::string& pathForMessages) {
    const HANDLE handle = win32::HandleOf(fd);
    while (n > 0) {
        if (const int injected = InjectedFault(FaultyCall::Write)) {
            ThrowErrno(injected, pathForMessages);
        }
        DWORD put = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(n, kLargestTransfer));
        if (!::WriteFile(handle, data, chunk, &put, nullptr)) {
            win32::ThrowLastError(pathForMessages);
        }
        data += put;
        n -= put;
    }
}

// Files are written in order here: the writers that would write ahead append instead.
std::int64_t PositionForWritesAhead(int) {
    return -1;
}

void WriteAllAt(int, std::uint64_t, const std::uint8_t*, std::size_t, const std::string&) {
    throw std::logic_error("files are not written ahead on this system");
}

void MoveWritePosition(int, std::uint64_t, const std::string&) {
    throw std::logic_error("files are not written ahead on this system");
}

// The system's own lazy writer starts soon enough; a flush waits for the rest.
void StartWriteback(int) {}

UniqueFd CreateAnonymousFile() {
    const std::string folder = TempFolderBase();
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kLetters) - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = ".quob-anonymous-";
        for (int i = 0; i < 8; ++i) {
            name += kLetters[pick(generator)];
        }
        // Deleted by the system when the last handle closes, however the process ends.
        const HANDLE handle = ::CreateFileW(
            win32::LongPath(JoinPath(folder, name)).c_str(), GENERIC_READ | GENERIC_WRITE,
            FILE_SHARE_DELETE, nullptr, CREATE_NEW,
            FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            return UniqueFd(win32::AdoptHandle(handle, folder));
        }
        if (::GetLastError() != ERROR_FILE_EXISTS) {
            win32::ThrowLastError(folder);
        }
    }
    ThrowErrno(EEXIST, folder);
}

std::size_t FileRangeSource::ReadAt(std::uint64_t offset, std::uint8_t* dst, std::size_t n) {
    if (offset >= size_) {
        return 0;
    }
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - offset));
    const HANDLE handle = win32::HandleOf(fd_);
    // A read at an offset moves the file pointer, which pread leaves alone: later writes at the
    // current position (a scratch file is appended to between reads) must not notice.
    LARGE_INTEGER position{};
    const LARGE_INTEGER zero{};
    if (!::SetFilePointerEx(handle, zero, &position, FILE_CURRENT)) {
        win32::ThrowLastError(path_);
    }
    std::size_t done = 0;
    while (done < wanted) {
        const std::uint64_t at = offset_ + offset + done;
        OVERLAPPED where{};
        where.Offset = static_cast<DWORD>(at);
        where.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD got = 0;
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(wanted - done, kLargestTransfer));
        if (!::ReadFile(handle, dst + done, chunk, &got, &where)) {
            const DWORD error = ::GetLastError();
            if (error != ERROR_HANDLE_EOF) {
                win32::ThrowError(error, path_);
            }
            got = 0;
        }
        if (got == 0) {
            ThrowShorterThanExpected(path_);
        }
        done += got;
    }
    ::SetFilePointerEx(handle, position, nullptr, FILE_BEGIN);
    return done;
}

std::uint64_t KernelCopy(int, std::uint64_t, int, std::uint64_t, const std::string&,
                         const std::string&, const CopyProgress&, KernelCopyWay& way) {
    // CopyFileEx copies whole files only; a range goes through the buffer.
    way = KernelCopyWay::kNone;
    return 0;
}

unsigned DefaultFileMode() {
    // No umask here: a new file may be read and written by whoever the folder lets.
    return 0666;
}

std::string ParentFolder(const std::string& path) {
    const std::size_t separator = path.find_last_of("/\\");
    if (separator == std::string::npos) {
        // "C:name" lies in the current folder of drive C.
        return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : std::string(".");
    }
    // The root of a drive ("C:\") or of the current drive ("\") keeps its separator.
    if (separator == 0 || (separator == 2 && path[1] == ':')) {
        return path.substr(0, separator + 1);
    }
    return path.substr(0, separator);
}

}  // namespace quob

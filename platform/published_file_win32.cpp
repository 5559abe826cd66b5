// Publication on Windows: the file is written under a hidden temporary name in the target's
// folder (".quob-XXXXXX"), flushed (FlushFileBuffers), and moved over the target in one step
// (MoveFileExW with MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH). A temporary is open for
// as long as its writer lives and carries a mark naming the file itself; one that carries its
// mark and that nobody holds open was left by a dead run.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/error_numbers.h"
#include "platform/errno_error.h"
#include "platform/files.h"
#include "platform/in_progress_files.h"
#include "platform/io_faults.h"
#include "platform/published_file.h"
#include "platform/temporary_names.h"
#include "platform/win32_support.h"

namespace quob {
namespace {

// The share of a temporary while it is written: others may read it, and the signal clean-up
// (RemoveInProgressFiles) may delete it, but nobody may open it for deletion alone, which is
// how a dead run's temporary is told from a live one's.
constexpr DWORD kTemporaryShare = FILE_SHARE_READ | FILE_SHARE_DELETE;

bool IsOurTemporaryName(std::wstring_view name) {
    return HasTemporaryShape(win32::Utf8(name));
}

// The mark a temporary of ours carries while it has a name, a stream of its own holding the
// file's index on its volume: a person's file of the same name has none, and a copy of a
// temporary (which copies its streams) has another index. File systems without streams (FAT)
// keep no mark: a dead run's temporary there is left.
constexpr wchar_t kMarkStream[] = L":quob.temporary";

std::string IndexOf(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(file, &information)) {
        return std::string();
    }
    return std::to_string(information.dwVolumeSerialNumber) + ":" +
           std::to_string((std::uint64_t{information.nFileIndexHigh} << 32) |
                          information.nFileIndexLow);
}

// Whether the volume of file keeps streams beside a file's data; elsewhere a stream's name would
// be taken for a file's own.
bool KeepsStreams(HANDLE file) {
    DWORD flags = 0;
    return ::GetVolumeInformationByHandleW(file, nullptr, 0, nullptr, nullptr, &flags, nullptr,
                                           0) &&
           (flags & FILE_NAMED_STREAMS) != 0;
}

bool Mark(HANDLE file, const std::wstring& path) {
    const std::string index = IndexOf(file);
    if (index.empty() || !KeepsStreams(file)) {
        return false;
    }
    const HANDLE stream = ::CreateFileW((path + kMarkStream).c_str(), GENERIC_WRITE, 0, nullptr,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (stream == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    const bool marked =
        ::WriteFile(stream, index.data(), static_cast<DWORD>(index.size()), &written, nullptr) &&
        written == index.size();
    ::CloseHandle(stream);
    return marked;
}

bool CarriesOurMark(const std::wstring& path) {
    const HANDLE file = ::CreateFileW(
        path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    const std::string index = KeepsStreams(file) ? IndexOf(file) : std::string();
    ::CloseHandle(file);
    if (index.empty()) {
        return false;
    }
    const HANDLE stream = ::CreateFileW((path + kMarkStream).c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (stream == INVALID_HANDLE_VALUE) {
        return false;
    }
    char mark[64];
    DWORD read = 0;
    const bool readable = ::ReadFile(stream, mark, sizeof mark, &read, nullptr) != 0;
    ::CloseHandle(stream);
    return readable && std::string_view(mark, read) == index;
}

// A call through the fault seam: false with the injected error set, or the call's own result.
template <typename Call>
bool Checked(FaultyCall kind, Call&& call) {
    if (const int injected = InjectedFault(kind)) {
        errno = injected;
        ::SetLastError(ERROR_SUCCESS);
        return false;
    }
    errno = 0;
    return call();
}

[[noreturn]] void ThrowFailed(const std::string& path) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_SUCCESS && errno != 0) {
        ThrowErrno(errno, path);
    }
    win32::ThrowError(error, path);
}

std::wstring SearchPattern(const std::string& folder) {
    std::wstring pattern = win32::LongPath(folder);
    if (!pattern.empty() && pattern.back() != L'\\') {
        pattern += L'\\';
    }
    return pattern + L"*";
}

// The path with every link resolved, or empty text when it cannot be resolved.
std::string ResolvedPath(const std::string& path) {
    const HANDLE handle =
        ::CreateFileW(win32::LongPath(path).c_str(), FILE_READ_ATTRIBUTES,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::string();
    }
    std::wstring resolved(MAX_PATH, L'\0');
    DWORD length = 0;
    for (;;) {
        length = ::GetFinalPathNameByHandleW(
            handle, resolved.data(), static_cast<DWORD>(resolved.size()), FILE_NAME_NORMALIZED);
        if (length == 0 || length < resolved.size()) {
            break;
        }
        resolved.resize(length + 1);
    }
    ::CloseHandle(handle);
    if (length == 0) {
        return std::string();
    }
    resolved.resize(length);
    if (resolved.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        return win32::Utf8(L"\\\\" + resolved.substr(8));
    }
    if (resolved.rfind(L"\\\\?\\", 0) == 0) {
        resolved.erase(0, 4);
    }
    return win32::Utf8(resolved);
}

}  // namespace

// Windows has no sticky folders: whoever may write into a folder may replace its links anyway.
void CheckLinksOnTheWay(const std::string&, int) {}

std::string WriteTarget(const std::string& target, const PublishRules& rules) {
    if (rules.links == LinkAtTarget::Replace || StatusOf(target, false).kind != PathKind::kLink) {
        return target;
    }
    // A dangling link is replaced itself rather than creating what it names.
    const std::string resolved = ResolvedPath(target);
    return resolved.empty() ? target : resolved;
}

PendingFile::PendingFile(const std::string& target, PublishRules rules)
    : rules_(std::move(rules)), destination_(WriteTarget(target, rules_)) {
    const PathStatus status = StatusOf(destination_, false);
    replaces_ = status.Exists();
    if (status.kind == PathKind::kFolder) {
        ThrowErrno(EISDIR, destination_);
    }
    if (status.kind == PathKind::kRegular) {
        if (rules_.refuseReadOnly && (status.mode & 0222) == 0) {
            throw Error(kErrorReadOnlyTarget, {.path = destination_, .reason = rules_.notDone});
        }
        keptMode_ = status.mode;
    } else if (status.kind == PathKind::kOther) {
        throw Error(kErrorTargetNotAFile, {.path = destination_, .reason = rules_.notDone});
    }
    folder_ = ParentFolder(destination_);
    RemoveDeadTemporaries(folder_);
    OpenNamed(folder_);
}

PendingFile::~PendingFile() {
    if (!published_ && !temporaryName_.empty()) {
        fd_ = UniqueFd();
        ::DeleteFileW(win32::LongPath(temporaryName_).c_str());
    }
    ForgetInProgressFile(listed_);
}

void PendingFile::OpenNamed(const std::string& folder) {
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
        std::string name = RandomTemporaryName(folder);
        // Hidden, so that no listing of the folder's ordinary files takes it for a file.
        const HANDLE handle = ::CreateFileW(
            win32::LongPath(name).c_str(), GENERIC_READ | GENERIC_WRITE, kTemporaryShare, nullptr,
            CREATE_NEW, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            if (::GetLastError() == ERROR_FILE_EXISTS) {
                continue;
            }
            win32::ThrowLastError(folder);
        }
        marked_ = Mark(handle, win32::LongPath(name));
        fd_ = UniqueFd(win32::AdoptHandle(handle, name));
        temporaryName_ = std::move(name);
        listed_ = ListInProgressFile(temporaryName_.c_str());
        return;
    }
    ThrowErrno(EEXIST, JoinPath(folder, std::string(kTemporaryPrefix) + "XXXXXX"));
}

void PendingFile::FlushToDisk() {
    const HANDLE handle = win32::HandleOf(fd_.Get());
    if (rules_.durable &&
        !Checked(FaultyCall::Fsync, [handle] { return ::FlushFileBuffers(handle) != 0; })) {
        ThrowFailed(destination_);
    }
}

void PendingFile::Publish() {
    Publish(replaces_ && keptMode_ != 0 ? keptMode_ : DefaultFileMode());
}

void PendingFile::Publish(unsigned mode) {
    const HANDLE handle = win32::HandleOf(fd_.Get());
    if (marked_) {
        // Under its own name it is no temporary; a read-only file would keep the mark.
        ::DeleteFileW((win32::LongPath(temporaryName_) + kMarkStream).c_str());
        marked_ = false;
    }
    // The temporary's hidden mark goes; a mode without write bits is the read-only mark.
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = (mode & 0222) == 0 ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
    if (!::SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic)) {
        win32::ThrowLastError(destination_);
    }
    if (rules_.durable &&
        !Checked(FaultyCall::Fsync, [handle] { return ::FlushFileBuffers(handle) != 0; })) {
        ThrowFailed(destination_);
    }
    // Closed first: a move of an open file fails where the system keeps others from it.
    fd_.Close(destination_);
    RenameNamedIntoPlace();
    published_ = true;
}

void PendingFile::RenameNamedIntoPlace() {
    const std::wstring from = win32::LongPath(temporaryName_);
    const std::wstring to = win32::LongPath(destination_);
    const DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    const auto move = [&] {
        return Checked(FaultyCall::Rename,
                       [&] { return ::MoveFileExW(from.c_str(), to.c_str(), flags) != 0; });
    };
    bool moved = move();
    // A read-only file is replaced as a rename replaces it on other systems, where the rules
    // let it be (members written into a folder).
    if (!moved && ::GetLastError() == ERROR_ACCESS_DENIED && !rules_.refuseReadOnly) {
        const DWORD attributes = ::GetFileAttributesW(to.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
            ::SetFileAttributesW(to.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY})) {
            moved = move();
            if (!moved) {
                const DWORD error = ::GetLastError();
                ::SetFileAttributesW(to.c_str(), attributes);
                ::SetLastError(error);
            }
        }
    }
    if (!moved) {
        ThrowFailed(destination_);
    }
    ForgetInProgressFile(listed_);
    listed_ = -1;
}

void RemoveDeadTemporaries(const std::string& folder) {
    if (!FirstCleanupOf(folder)) {
        return;
    }
    WIN32_FIND_DATAW found{};
    const std::wstring pattern = SearchPattern(folder);
    const HANDLE search =
        ::FindFirstFileExW((pattern.substr(0, pattern.size() - 1) + L".quob-*").c_str(),
                           FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        if (!IsOurTemporaryName(found.cFileName) ||
            (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) !=
                0) {
            continue;
        }
        // Opening without any sharing fails while its writer holds it; a file nobody holds is
        // deleted when this handle closes.
        const std::wstring path = pattern.substr(0, pattern.size() - 1) + found.cFileName;
        if (!CarriesOurMark(path)) {
            continue;
        }
        const HANDLE handle =
            ::CreateFileW(path.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                          FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            ::CloseHandle(handle);
        }
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

void MakeFolderDurable(const std::string& folder) {
    if (const int injected = InjectedFault(FaultyCall::Fsync)) {
        ThrowErrno(injected, folder);
    }
    // Flushing a whole volume needs an administrator; the folder's files are flushed one by one.
    const std::wstring pattern = SearchPattern(folder);
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                             FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        win32::ThrowLastError(folder);
    }
    do {
        if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT |
                                       FILE_ATTRIBUTE_READONLY)) != 0) {
            continue;
        }
        const std::wstring path = pattern.substr(0, pattern.size() - 1) + found.cFileName;
        const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            continue;  // held by another program, which is the one to flush it
        }
        const bool flushed = ::FlushFileBuffers(file) != 0;
        const DWORD error = ::GetLastError();
        ::CloseHandle(file);
        if (!flushed) {
            ::FindClose(search);
            win32::ThrowError(error, folder);
        }
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

void RequireFreeSpace(const std::string& folder, std::uint64_t bytes, std::uint64_t fileCount,
                      int purpose, const std::string& subject) {
    std::string probe = folder;
    ULARGE_INTEGER available{};
    while (!::GetDiskFreeSpaceExW(win32::LongPath(probe).c_str(), &available, nullptr, nullptr)) {
        const std::string parent = ParentFolder(probe);
        if (!win32::IsMissing(::GetLastError()) || parent == probe) {
            return;  // nothing to measure; the writes themselves will say what is wrong
        }
        probe = parent;
    }
    // Each file's last cluster is only partly used; 4 KiB is the usual cluster.
    constexpr std::uint64_t kCluster = 4096;
    const std::uint64_t needed = ((bytes + kCluster - 1) / kCluster + fileCount) * kCluster;
    if (needed > available.QuadPart) {
        throw Error(kErrorNoSpace, {.path = folder,
                                    .name = subject,
                                    .detail = std::to_string(needed),
                                    .more = std::to_string(available.QuadPart),
                                    .reason = purpose});
    }
}

}  // namespace quob

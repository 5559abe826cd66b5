// The file layer on Windows: wide (UTF-16) paths without the 260-character limit. Hidden and
// system files are not ordinary files, whatever their names; links (reparse points) are never
// followed by a listing or a removal.

#include <algorithm>
#include <cerrno>

#include "base/error.h"
#include "platform/errno_error.h"
#include "platform/fd_io.h"
#include "platform/files.h"
#include "platform/published_file.h"
#include "platform/win32_support.h"

namespace quob {

namespace {

// Symbolic links and junctions both carry this mark. A link to a folder carries the folder mark as
// well, so code that would descend into folders has to ask this first.
bool IsLink(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool IsFolder(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Opens what stands at path for its attributes only; INVALID_HANDLE_VALUE when it cannot.
HANDLE OpenForInformation(const std::string& path, bool followLinks) {
    // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS.
    // FILE_FLAG_OPEN_REPARSE_POINT makes the handle stand for a link itself instead of its target.
    const DWORD flags =
        FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    // Asking for attributes alone and sharing everything keeps this short look from getting in the
    // way of programs that read, write or delete the file.
    return ::CreateFileW(win32::LongPath(path).c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, flags, nullptr);
}

// Owns one handle from CreateFileW and closes it at the end of the scope, also when an exception
// leaves it. Copying is forbidden because two owners would close the same handle twice. Not for
// the searches of FindFirstFileExW, which need FindClose.
class Handle {
  public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (Valid()) {
            ::CloseHandle(handle_);
        }
    }
    // CreateFileW reports failure as INVALID_HANDLE_VALUE, not as null, so a test against nullptr
    // would take a failed open for a good handle.
    bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return handle_; }

  private:
    HANDLE handle_;
};

// Every entry of folder, for FindFirstFileExW.
std::wstring SearchPattern(const std::string& folder) {
    std::wstring pattern = win32::LongPath(folder);
    // A drive root already ends in a backslash: "C:\" becomes "C:\*", while "C:\a" becomes
    // "C:\a\*".
    if (!pattern.empty() && pattern.back() != L'\\') {
        pattern += L'\\';
    }
    return pattern + L"*";
}

// Removes a file, read-only or not.
bool DeleteAnyFile(const std::wstring& path) {
    // DeleteFileW refuses a read-only file with ERROR_ACCESS_DENIED, so only that error leads to a
    // second attempt with the mark taken off. On false the reason is left in GetLastError, where
    // the callers read it.
    if (::DeleteFileW(path.c_str())) {
        return true;
    }
    if (::GetLastError() != ERROR_ACCESS_DENIED) {
        return false;
    }
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    // Access was denied for a reason other than the read-only mark. The error is set again because
    // GetFileAttributesW may have replaced it.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    ::SetFileAttributesW(path.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
    return ::DeleteFileW(path.c_str()) != 0;
}

// Removes folder and what it holds; a link inside (to a folder or a file) goes as itself.
DWORD RemoveTree(const std::wstring& folder) {
    // Returns 0 or the Windows error of the first entry that would not go; what was removed before
    // it stays removed. It goes depth first, since RemoveDirectoryW takes only empty folders, and
    // each level keeps its search open while the levels below it are worked through.
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &found,
                                             FindExSearchNameMatch, nullptr, 0);
    // A search that cannot start is not reported here: the RemoveDirectoryW at the end then either
    // succeeds or supplies the error.
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") {
                continue;
            }
            const std::wstring path = folder + L"\\" + name;
            const DWORD attributes = found.dwFileAttributes;
            // Only a real folder is entered. A link to a folder is taken off with RemoveDirectoryW
            // in the next branch, which leaves its target and the files there untouched.
            if (IsFolder(attributes) && !IsLink(attributes)) {
                if (const DWORD error = RemoveTree(path)) {
                    ::FindClose(search);
                    return error;
                }
            } else if (IsFolder(attributes)) {
                if (!::RemoveDirectoryW(path.c_str())) {
                    // Read before FindClose, which may set an error of its own.
                    const DWORD error = ::GetLastError();
                    ::FindClose(search);
                    return error;
                }
            } else if (!DeleteAnyFile(path)) {
                const DWORD error = ::GetLastError();
                ::FindClose(search);
                return error;
            }
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
    }
    // The search must be closed by now, because a folder disappears only when the last handle on
    // it is closed. A folder that is already missing counts as removed.
    if (!::RemoveDirectoryW(folder.c_str())) {
        const DWORD error = ::GetLastError();
        return win32::IsMissing(error) ? 0 : error;
    }
    return 0;
}

}  // namespace

// Looks at the handle behind fd without taking it over, so the caller still closes fd. ownedByUs
// keeps its default of true, as no owner is compared here.
PathStatus StatusOfOpenFile(int fd, const std::string& pathForMessages) {
    PathStatus result;
    const HANDLE handle = win32::HandleOf(fd);
    BY_HANDLE_FILE_INFORMATION information{};
    // Asked first because a pipe or console has no file information, and
    // GetFileInformationByHandle would fail on it.
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        result.kind = PathKind::kOther;
        return result;
    }
    if (!::GetFileInformationByHandle(handle, &information)) {
        win32::ThrowLastError(pathForMessages);
    }
    result.kind = IsFolder(information.dwFileAttributes) ? PathKind::kFolder : PathKind::kRegular;
    // The size comes in two 32-bit halves. The high one is widened before the shift, as shifting a
    // 32-bit value by 32 is undefined. High 1 and low 5 give 4294967296 + 5 = 4294967301.
    result.size = (std::uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow;
    // Windows keeps no permission bits, so they are made up from the read-only mark: 0444 with it,
    // 0666 without.
    result.mode = (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
    // Volume serial number and file index together identify a file as device and inode do on
    // POSIX, which is what IsSameFileAs compares.
    result.device = information.dwVolumeSerialNumber;
    result.inode = (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
    return result;
}

PathStatus StatusOf(const std::string& path, bool followLinks) {
    PathStatus result;
    const Handle handle(OpenForInformation(path, followLinks));
    if (!handle.Valid()) {
        const DWORD error = ::GetLastError();
        // The untouched result already says kMissing, so a path that is not there is an answer and
        // not a failure.
        if (win32::IsMissing(error)) {
            return result;
        }
        // A file that a running program holds without sharing still has attributes.
        WIN32_FILE_ATTRIBUTE_DATA data{};
        // The attributes are asked for by path here, without opening the file. This call gives no
        // volume or file index, so device and inode stay 0.
        if (error == ERROR_SHARING_VIOLATION &&
            ::GetFileAttributesExW(win32::LongPath(path).c_str(), GetFileExInfoStandard, &data)) {
            result.kind = IsFolder(data.dwFileAttributes) ? PathKind::kFolder : PathKind::kRegular;
            result.size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
            result.mode = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
            return result;
        }
        win32::ThrowError(error, path);
    }
    // A device (NUL, CON) or pipe has no file information to ask for.
    if (::GetFileType(handle.Get()) != FILE_TYPE_DISK) {
        result.kind = PathKind::kOther;
        return result;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(handle.Get(), &information)) {
        win32::ThrowLastError(path);
    }
    const DWORD attributes = information.dwFileAttributes;
    // Tested before IsFolder because a link to a folder has both marks. With followLinks the
    // handle stands for the target, so kLink is not reported.
    if (!followLinks && IsLink(attributes)) {
        result.kind = PathKind::kLink;
    } else if (IsFolder(attributes)) {
        result.kind = PathKind::kFolder;
    } else {
        result.kind = PathKind::kRegular;
    }
    result.size = (std::uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow;
    result.mode = (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
    result.device = information.dwVolumeSerialNumber;
    result.inode = (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
    return result;
}

// RemoveDirectoryW itself refuses a folder that holds anything, so no separate check is made that
// another program could overtake. Every failure, a missing folder included, gives false and does
// not throw.
bool RemoveFolderIfEmpty(const std::string& path) {
    return ::RemoveDirectoryW(win32::LongPath(path).c_str()) != 0;
}

// A missing path gives false, but other failures, such as denied access, still throw from
// StatusOf. The hidden mark is not looked at.
bool IsNamedFile(const std::string& path) {
    return StatusOf(path, true).kind == PathKind::kRegular;
}

std::vector<std::string> ListOrdinaryFiles(const std::string& folder) {
    WIN32_FIND_DATAW found{};
    const HANDLE search =
        ::FindFirstFileExW(SearchPattern(folder).c_str(), FindExInfoBasic, &found,
                           FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // An empty drive root has no "." to find.
        if (error == ERROR_FILE_NOT_FOUND && FolderExists(folder)) {
            return {};
        }
        win32::ThrowError(error, folder);
    }
    std::vector<std::string> names;
    do {
        const DWORD attributes = found.dwFileAttributes;
        // The folder test also drops "." and "..", which is why they are not compared by name
        // here.
        if (IsFolder(attributes) || IsLink(attributes) || win32::IsHiddenOrSystem(attributes) ||
            (attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
            continue;
        }
        names.push_back(win32::Utf8(found.cFileName));
    } while (::FindNextFileW(search, &found));
    // FindNextFileW returns false both at the end and on failure; only the error tells them apart.
    // It is read before FindClose can change it. A listing that broke off throws, so a partial one
    // is not taken for the whole folder.
    const DWORD error = ::GetLastError();
    ::FindClose(search);
    if (error != ERROR_NO_MORE_FILES) {
        win32::ThrowError(error, folder);
    }
    // Sorted after conversion, so the order is that of the UTF-8 bytes and does not depend on the
    // file system or the locale.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<FolderEntry> ListFolderEntries(const std::string& folder) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileExW(SearchPattern(folder).c_str(), FindExInfoBasic, &found,
                                             FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // A missing folder must throw and not look empty, so the empty answer is given only once
        // FolderExists confirms the folder.
        if (error == ERROR_FILE_NOT_FOUND && FolderExists(folder)) {
            return {};
        }
        win32::ThrowError(error, folder);
    }
    std::vector<FolderEntry> entries;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") {
            continue;
        }
        const DWORD attributes = found.dwFileAttributes;
        FolderEntry entry;
        entry.name = win32::Utf8(name);
        // The order of the tests matters: a link to a folder has the folder mark too. Were it
        // listed as kFolder, the recursive copy in folder_copy.cpp would walk into its target, and
        // a link to a parent folder could make it go round in circles.
        entry.kind = IsLink(attributes)                          ? PathKind::kLink
                     : IsFolder(attributes)                      ? PathKind::kFolder
                     : (attributes & FILE_ATTRIBUTE_DEVICE) != 0 ? PathKind::kOther
                                                                 : PathKind::kRegular;
        entry.hidden = win32::IsHiddenOrSystem(attributes);
        // For other kinds the size stays 0, so only regular files carry a size into the sum that
        // MeasureFolder makes.
        if (entry.kind == PathKind::kRegular) {
            entry.size = (std::uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow;
        }
        entries.push_back(std::move(entry));
    } while (::FindNextFileW(search, &found));
    const DWORD error = ::GetLastError();
    ::FindClose(search);
    if (error != ERROR_NO_MORE_FILES) {
        win32::ThrowError(error, folder);
    }
    return entries;
}

void CopyFileReplacing(const std::string& source, const std::string& destination,
                       const std::function<void(std::uint64_t bytesDone)>& progress) {
    UniqueFd input = OpenRegularFileForReading(source);
    // The size is taken once, from the open file, and sets how many bytes CopyFrom is asked for.
    const std::uint64_t size = FileSizeOf(input.Get(), source);
    const unsigned mode = StatusOf(source, true).mode;
    PendingFile copy(destination, kReplacingCopy);
    FdSink sink(copy.Fd(), destination);
    sink.StartWritebackAsWritten();
    sink.CopyFrom(input.Get(), 0, size, source, progress);
    // Flush comes before Publish so that the file receives its name only after its content is
    // written. An exception anywhere above skips Publish, and destination keeps what it had.
    sink.Flush();
    copy.Publish(mode);
}

// With no flags, MoveFileExW also refuses to move a file to another volume, where it would
// otherwise have to copy it.
void RenameNoReplace(const std::string& from, const std::string& to) {
    // Without MOVEFILE_REPLACE_EXISTING the move fails on an existing name.
    if (!::MoveFileExW(win32::LongPath(from).c_str(), win32::LongPath(to).c_str(), 0)) {
        const DWORD error = ::GetLastError();
        // The failure names the path that caused it: `to` when that name is taken, otherwise
        // `from`.
        const bool taken = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
        win32::ThrowError(error, taken ? to : from);
    }
}

void RemoveFile(const std::string& path) {
    if (!DeleteAnyFile(win32::LongPath(path))) {
        win32::ThrowLastError(path);
    }
}

// The mode is ignored: with no security descriptor given, the new folder inherits its access
// rights from its parent. An existing folder is a failure here, unlike in CreateFolders.
void CreateFolder(const std::string& path, unsigned) {
    if (!::CreateDirectoryW(win32::LongPath(path).c_str(), nullptr)) {
        win32::ThrowLastError(path);
    }
}

void CreateFolders(const std::string& path) {
    if (path.empty()) {
        ThrowErrno(ENOENT, path);
    }
    // Each round cuts the path at the next separator and creates that prefix, parents first. For
    // "C:\a\b" the prefixes are "C:", which is skipped, then "C:\a" and "C:\a\b". The last round
    // has end at npos, where substr yields the whole path.
    std::size_t end = 0;
    while (end != std::string::npos) {
        end = path.find_first_of("/\\", end + 1);
        const std::string prefix = path.substr(0, end);
        // Nothing to make for the root of a drive or a share's first levels.
        if (prefix.empty() || prefix.back() == '/' || prefix.back() == '\\' ||
            prefix.back() == ':' || prefix.rfind("\\\\", 0) == 0) {
            continue;
        }
        // Trying to create and accepting ERROR_ALREADY_EXISTS, without looking first, also works
        // when another program makes the same folder at that moment.
        if (!::CreateDirectoryW(win32::LongPath(prefix).c_str(), nullptr) &&
            ::GetLastError() != ERROR_ALREADY_EXISTS) {
            win32::ThrowLastError(prefix);
        }
    }
    // ERROR_ALREADY_EXISTS is also what a regular file of that name gives, so the end result is
    // checked once more.
    if (!FolderExists(path)) {
        ThrowErrno(ENOTDIR, path);
    }
}

void RemoveFolderTree(const std::string& path) {
    const std::wstring folder = win32::LongPath(path);
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    // Only a missing path ends quietly. Other errors, such as denied access, throw, so the caller
    // does not take the tree for removed.
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        if (win32::IsMissing(error)) {
            return;
        }
        win32::ThrowError(error, path);
    }
    // GetFileAttributesW describes a link and not its target, so a link to a folder is caught here
    // and RemoveTree never starts inside the target.
    if (!IsFolder(attributes) || IsLink(attributes)) {
        // What std::filesystem::remove_all does with a file or a link: it alone goes.
        const bool removed =
            IsFolder(attributes) ? ::RemoveDirectoryW(folder.c_str()) != 0 : DeleteAnyFile(folder);
        if (!removed) {
            win32::ThrowLastError(path);
        }
        return;
    }
    if (const DWORD error = RemoveTree(folder)) {
        win32::ThrowError(error, path);
    }
}

// Any failure to read the attributes, not only a missing path, gives false. A link to a folder
// counts as a folder, as it has the folder mark itself.
bool FolderExists(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(win32::LongPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && IsFolder(attributes);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    // An empty folder means the current one; putting a backslash before the name would turn it
    // into a path from the root of the drive.
    if (folder.empty()) {
        return name;
    }
    if (folder.back() == '\\' || folder.back() == '/') {
        return folder + name;
    }
    return folder + "\\" + name;
}

// Two names with equal keys are one file to Windows: "Readme.txt" and "README.TXT" both give
// "README.TXT". The key is for comparing only. When the name is empty or cannot be mapped, it is
// its own key.
std::string FileNameKey(const std::string& name) {
    const std::wstring wide = win32::Wide(name);
    if (wide.empty()) {
        return name;
    }
    // The invariant upper case is the one NTFS compares names by.
    std::wstring upper(wide.size(), L'\0');
    const int length = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(),
                                       static_cast<int>(wide.size()), upper.data(),
                                       static_cast<int>(upper.size()), nullptr, nullptr, 0);
    if (length <= 0) {
        return name;
    }
    // The source length was passed explicitly, so the result has no terminating zero and length
    // counts just the characters written.
    upper.resize(static_cast<std::size_t>(length));
    return win32::Utf8(upper);
}

// Gives the first refusal that applies, so "nul." is reported for its trailing dot and not as a
// device. kSameFileAsAnother cannot come from here, because it takes a second name to compare
// with.
std::optional<FileNameRefusal> FileNameProblem(const std::string& name) {
    constexpr std::size_t kLongestName = 255;
    // Counted in UTF-16 units, not bytes: 200 Cyrillic letters are 400 bytes of UTF-8 but only 200
    // units, and fit. A character outside the basic plane counts as two.
    if (win32::Wide(name).size() > kLongestName) {
        return FileNameRefusal::kTooLong;
    }
    if (!name.empty() && (name.back() == '.' || name.back() == ' ')) {
        return FileNameRefusal::kTrailingDotOrSpace;
    }
    // The device names stand before the first dot, spaces before it aside ("nul .txt" too).
    std::string stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') {
        stem.pop_back();
    }
    // Only ASCII letters are raised, by hand, so the result does not depend on the locale and the
    // bytes of other UTF-8 characters pass unchanged.
    std::string upper;
    for (const char character : stem) {
        upper += character >= 'a' && character <= 'z' ? static_cast<char>(character - 'a' + 'A')
                                                      : character;
    }
    static constexpr std::string_view kDevices[] = {"CON", "PRN",    "AUX",
                                                    "NUL", "CONIN$", "CONOUT$"};
    bool device = std::find(std::begin(kDevices), std::end(kDevices), upper) != std::end(kDevices);
    // COM and LPT with one digit, the superscripts 1, 2 and 3 included.
    if ((upper.rfind("COM", 0) == 0 || upper.rfind("LPT", 0) == 0) && upper.size() > 3) {
        // "com1.tar.gz" has the stem "COM1" and leaves "1", a device. "COM10" leaves "10" and
        // "COMMON" leaves "MON", which are ordinary names. The superscripts are compared as their
        // two UTF-8 bytes.
        const std::string_view number = std::string_view(upper).substr(3);
        device = (number.size() == 1 && number[0] >= '0' && number[0] <= '9') ||
                 number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
    }
    if (device) {
        return FileNameRefusal::kDeviceName;
    }
    return std::nullopt;
}

}  // namespace quob

#include "platform/published_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <deque>
#include <string_view>

#include "base/error.h"
#include "base/error_numbers.h"
#include "platform/errno_error.h"
#include "platform/files.h"
#include "platform/in_progress_files.h"
#include "platform/io_faults.h"
#include "platform/temporary_names.h"

namespace quob {
namespace {

constexpr int kMaxLinkHops = 40;

// The mark a temporary of ours carries while it has a name: its own inode number. A name alone
// proves nothing (a person's file or an extracted member may have it), and a copy of a temporary
// (cp -a, an archive that keeps attributes) has another inode, so only the file we made matches.
constexpr const char* kTemporaryMark = "user.quob.temporary";

// A call through the fault seam: the injected errno, or the call's own result.
template <typename Call>
int Checked(FaultyCall kind, Call&& call) {
    if (const int injected = InjectedFault(kind)) {
        errno = injected;
        return -1;
    }
    return call();
}

void Fsync(int fd, const std::string& pathForMessages) {
    if (Checked(FaultyCall::Fsync, [fd] { return ::fsync(fd); }) != 0) {
        ThrowErrno(errno, pathForMessages);
    }
}

// Holds the termination signals back while a temporary name is made and listed, so that a
// handler never runs between the two and misses the name. Nothing read in place is touched while
// SIGBUS is held.
class SignalsHeldBack {
  public:
    SignalsHeldBack() {
        sigset_t held;
        sigemptyset(&held);
        for (const int signalNumber : kTerminationSignals) {
            sigaddset(&held, signalNumber);
        }
        ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
    }
    ~SignalsHeldBack() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsHeldBack(const SignalsHeldBack&) = delete;
    SignalsHeldBack& operator=(const SignalsHeldBack&) = delete;

  private:
    sigset_t previous_;
};

std::string MarkOf(const struct stat& info) {
    return std::to_string(static_cast<unsigned long long>(info.st_ino));
}

// Marks the file open at fd as a temporary of ours. Where the file system keeps no extended
// attributes the file stays unmarked: this run still removes it, a later one never does.
bool Mark(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return false;
    }
    const std::string mark = MarkOf(info);
    return ::fsetxattr(fd, kTemporaryMark, mark.data(), mark.size(), 0) == 0;
}

bool CarriesOurMark(int fd, const struct stat& info) {
    const std::string expected = MarkOf(info);
    char mark[32];
    const ssize_t length = ::fgetxattr(fd, kTemporaryMark, mark, sizeof mark);
    return length >= 0 && std::string_view(mark, static_cast<std::size_t>(length)) == expected;
}

uid_t EffectiveUser() {
    static const uid_t user = ::geteuid();
    return user;
}

bool ProcFdWorks() {
    static const bool works = ::access("/proc/self/fd", X_OK) == 0;
    return works;
}

// The kernel's protected_symlinks rule, applied whatever the system's setting: in a sticky
// folder that everyone may write to, only a link of ours or of the folder's owner is followed.
void CheckLinkMayBeFollowed(const std::string& link, const struct stat& linkInfo, int notDone) {
    const std::string folder = ParentFolder(link);
    struct stat folderInfo {};
    if (::stat(folder.c_str(), &folderInfo) != 0) {
        ThrowErrno(errno, folder);
    }
    const bool shared = (folderInfo.st_mode & S_ISVTX) != 0 && (folderInfo.st_mode & S_IWOTH) != 0;
    if (shared && linkInfo.st_uid != EffectiveUser() && linkInfo.st_uid != folderInfo.st_uid) {
        throw Error(kErrorForeignLink, {.path = link, .name = folder, .reason = notDone});
    }
}

// What the link holds, as it stands.
std::string ReadLinkText(const std::string& link) {
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
    if (length < 0) {
        ThrowErrno(errno, link);
    }
    if (static_cast<std::size_t>(length) == sizeof target) {
        ThrowErrno(ENAMETOOLONG, link);
    }
    return std::string(target, static_cast<std::size_t>(length));
}

// The path the link leads to.
std::string ReadLink(const std::string& link) {
    const std::string text = ReadLinkText(link);
    return text.front() == '/' ? text : JoinPath(ParentFolder(link), text);
}

// The parts of path between its slashes, empty ones left out.
std::deque<std::string> PartsOf(std::string_view path) {
    std::deque<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (end > start) {
            parts.emplace_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return parts;
}

}  // namespace

void CheckLinksOnTheWay(const std::string& path, int notDone) {
    std::deque<std::string> pending = PartsOf(path);
    // The way so far, with every link on it already replaced by what it names ("" for the
    // current folder, so that messages name a relative path as it was given).
    std::string walked = !path.empty() && path.front() == '/' ? "/" : "";
    int hops = 0;
    while (!pending.empty()) {
        const std::string part = std::move(pending.front());
        pending.pop_front();
        if (part == ".") {
            continue;
        }
        if (part == "..") {
            const std::size_t slash = walked.rfind('/');
            const std::string_view last =
                std::string_view(walked).substr(slash == std::string::npos ? 0 : slash + 1);
            if (walked.empty() || last == "..") {
                walked = JoinPath(walked, "..");
            } else if (walked != "/") {
                walked = slash == std::string::npos ? std::string() : ParentFolder(walked);
            }
            continue;
        }
        const std::string next = JoinPath(walked, part);
        struct stat info {};
        if (::lstat(next.c_str(), &info) != 0) {
            return;  // nothing further to follow; the write itself says what is missing
        }
        if (!S_ISLNK(info.st_mode)) {
            walked = next;
            continue;
        }
        CheckLinkMayBeFollowed(next, info, notDone);
        if (++hops > kMaxLinkHops) {
            ThrowErrno(ELOOP, path);
        }
        const std::string named = ReadLinkText(next);
        std::deque<std::string> parts = PartsOf(named);
        pending.insert(pending.begin(), parts.begin(), parts.end());
        if (named.front() == '/') {
            walked.assign(1, '/');  // GCC 12 at -O3 takes = "/" for an overlapping copy
        }
    }
}

std::string WriteTarget(const std::string& target, const PublishRules& rules) {
    if (rules.links == LinkAtTarget::Replace) {
        CheckLinksOnTheWay(ParentFolder(target), rules.notDone);
        return target;
    }
    CheckLinksOnTheWay(target, rules.notDone);
    std::string path = target;
    std::string lastLink;
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) {
            if (errno == ENOENT) {
                // A dangling link is replaced itself rather than creating what it names.
                return lastLink.empty() ? path : lastLink;
            }
            ThrowErrno(errno, path);
        }
        if (!S_ISLNK(info.st_mode)) {
            return path;
        }
        lastLink = path;
        path = ReadLink(path);
    }
    ThrowErrno(ELOOP, target);
}

namespace {

bool MayWrite(const std::string& path, const struct stat& info) {
    return (info.st_mode & 0222) != 0 && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

}  // namespace

PendingFile::PendingFile(const std::string& target, PublishRules rules)
    : rules_(std::move(rules)), destination_(WriteTarget(target, rules_)) {
    struct stat info {};
    if (::lstat(destination_.c_str(), &info) == 0) {
        replaces_ = true;
        if (S_ISDIR(info.st_mode)) {
            ThrowErrno(EISDIR, destination_);
        }
        if (S_ISREG(info.st_mode)) {
            if (rules_.refuseReadOnly && !MayWrite(destination_, info)) {
                throw Error(kErrorReadOnlyTarget, {.path = destination_, .reason = rules_.notDone});
            }
            keptMode_ = static_cast<unsigned>(info.st_mode & 0777);
            keptOwner_ = info.st_uid;
            keptGroup_ = info.st_gid;
        } else if (!S_ISLNK(info.st_mode)) {
            throw Error(kErrorTargetNotAFile, {.path = destination_, .reason = rules_.notDone});
        }
    } else if (errno != ENOENT) {
        ThrowErrno(errno, destination_);
    }
    folder_ = ParentFolder(destination_);
    RemoveDeadTemporaries(folder_);
    OpenUnnamed(folder_);
    if (fd_.Get() < 0) {
        OpenNamed(folder_);
    }
}

PendingFile::~PendingFile() {
    if (!published_ && !temporaryName_.empty()) {
        ::unlink(temporaryName_.c_str());
    }
    ForgetInProgressFile(listed_);
}

void PendingFile::OpenUnnamed(const std::string& folder) {
    if (!ProcFdWorks()) {
        return;
    }
    // Created with the mode a new file gets, which then needs no change in most cases; having no
    // name, it cannot be opened by anyone meanwhile.
    const int fd = Checked(FaultyCall::UnnamedCreate, [&folder] {
        return ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    });
    if (fd < 0) {
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
            return;  // the file system has no unnamed files: a named temporary serves
        }
        ThrowErrno(errno, folder);
    }
    fd_ = UniqueFd(fd);
    unnamedMode_ = DefaultFileMode();
}

void PendingFile::OpenNamed(const std::string& folder) {
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
        std::string name = JoinPath(folder, std::string(kTemporaryPrefix) + "XXXXXX");
        UniqueFd fd;
        int listed = -1;
        {
            const SignalsHeldBack held;
            fd = UniqueFd(::mkostemp(name.data(), O_CLOEXEC));
            if (fd.Get() >= 0) {
                listed = ListInProgressFile(name.c_str());
            }
        }
        if (fd.Get() < 0) {
            ThrowErrno(errno, folder);
        }
        // Another run's clean-up may have found the file in the moment before our lock: then it
        // is gone or about to go, and another name is taken.
        const bool lockedByOther =
            ::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        struct stat opened {};
        struct stat named {};
        const bool stillOurs = !lockedByOther && ::fstat(fd.Get(), &opened) == 0 &&
                               ::lstat(name.c_str(), &named) == 0 &&
                               opened.st_ino == named.st_ino && opened.st_dev == named.st_dev;
        if (!stillOurs) {
            ForgetInProgressFile(listed);
            continue;
        }
        marked_ = Mark(fd.Get());
        fd_ = std::move(fd);
        temporaryName_ = std::move(name);
        listed_ = listed;
        return;
    }
    ThrowErrno(EEXIST, JoinPath(folder, std::string(kTemporaryPrefix) + "XXXXXX"));
}

void PendingFile::FlushToDisk() {
    if (rules_.durable) {
        Fsync(fd_.Get(), destination_);
    }
}

void PendingFile::Publish() {
    Publish(replaces_ && keptMode_ != 0 ? keptMode_ : DefaultFileMode());
}

void PendingFile::Publish(unsigned mode) {
    // As root, a replaced file keeps its owner, as an editor keeps it.
    if (EffectiveUser() == 0 && keptMode_ != 0) {
        [[maybe_unused]] const int ignored = ::fchown(fd_.Get(), keptOwner_, keptGroup_);
    }
    if ((mode & 0777) != unnamedMode_ &&
        ::fchmod(fd_.Get(), static_cast<mode_t>(mode & 0777)) != 0) {
        ThrowErrno(errno, destination_);
    }
    if (rules_.durable) {
        Fsync(fd_.Get(), destination_);
    }
    if (temporaryName_.empty()) {
        LinkUnnamed();
    } else {
        RenameNamedIntoPlace();
    }
    published_ = true;
    if (marked_) {
        // Under its own name it is no temporary any more.
        ::fremovexattr(fd_.Get(), kTemporaryMark);
    }
    fd_.Close(destination_);
    if (rules_.durable) {
        UniqueFd folder(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.Get() < 0) {
            ThrowErrno(errno, folder_);
        }
        Fsync(folder.Get(), folder_);
    }
}

void PendingFile::LinkUnnamed() {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_.Get());
    const auto link = [this, &self](const std::string& name) {
        return Checked(FaultyCall::Link, [&] {
            // Linking the descriptor itself needs a capability only root has; it saves the walk
            // through /proc.
            if (EffectiveUser() == 0 &&
                ::linkat(fd_.Get(), "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) {
                return 0;
            }
            if (EffectiveUser() == 0 && errno != EPERM && errno != ENOENT) {
                return -1;
            }
            return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
        });
    };
    if (!replaces_) {
        if (link(destination_) == 0) {
            return;
        }
        if (errno != EEXIST) {
            ThrowErrno(errno, destination_);
        }
        // Something took the name meanwhile: it is replaced like any other file.
    }
    // Locked before it gets a name, so that no clean-up takes it for a dead run's temporary, and
    // marked, so that one can once this run is gone.
    ::flock(fd_.Get(), LOCK_EX | LOCK_NB);
    marked_ = Mark(fd_.Get());
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
        std::string name = RandomTemporaryName(folder_);
        int linked = 0;
        {
            const SignalsHeldBack held;
            linked = link(name);
            if (linked == 0) {
                listed_ = ListInProgressFile(name.c_str());
            }
        }
        if (linked != 0) {
            if (errno == EEXIST) {
                continue;
            }
            ThrowErrno(errno, destination_);
        }
        temporaryName_ = std::move(name);
        RenameNamedIntoPlace();
        return;
    }
    ThrowErrno(EEXIST, destination_);
}

void PendingFile::RenameNamedIntoPlace() {
    const int renamed = Checked(FaultyCall::Rename, [this] {
        return ::rename(temporaryName_.c_str(), destination_.c_str());
    });
    if (renamed != 0) {
        ThrowErrno(errno, destination_);
    }
    ForgetInProgressFile(listed_);
    listed_ = -1;
}

void RemoveDeadTemporaries(const std::string& folder) {
    if (!FirstCleanupOf(folder)) {
        return;
    }
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (!HasTemporaryShape(entry->d_name)) {
            continue;
        }
        UniqueFd file(::openat(dirFd, entry->d_name,
                               O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat opened {};
        if (file.Get() < 0 || ::fstat(file.Get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
            opened.st_uid != EffectiveUser()) {
            continue;
        }
        // Its writer holds the lock for as long as it lives; a lock we can take has no writer.
        if (!CarriesOurMark(file.Get(), opened) || ::flock(file.Get(), LOCK_EX | LOCK_NB) != 0) {
            continue;
        }
        struct stat named {};
        if (::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_ino == opened.st_ino && named.st_dev == opened.st_dev) {
            ::unlinkat(dirFd, entry->d_name, 0);
        }
    }
    ::closedir(dir);
}

void MakeFolderDurable(const std::string& folder) {
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() < 0) {
        ThrowErrno(errno, folder);
    }
    // One flush of the whole file system costs far less than one fsync per file of a batch.
    if (Checked(FaultyCall::Fsync, [&fd] { return ::syncfs(fd.Get()); }) != 0) {
        ThrowErrno(errno, folder);
    }
}

void RequireFreeSpace(const std::string& folder, std::uint64_t bytes, std::uint64_t fileCount,
                      int purpose, const std::string& subject) {
    std::string probe = folder;
    struct statvfs space {};
    while (::statvfs(probe.c_str(), &space) != 0) {
        const std::string parent = ParentFolder(probe);
        if (errno != ENOENT || parent == probe) {
            return;  // nothing to measure; the writes themselves will say what is wrong
        }
        probe = parent;
    }
    // What an unprivileged user may use, for root too: the blocks and inodes kept back for root
    // are the system's reserve (they keep it running when a disk fills), not room for an archive.
    const std::uint64_t blockSize = space.f_frsize != 0 ? space.f_frsize : space.f_bsize;
    if (space.f_blocks != 0 && blockSize != 0) {
        // Each file's last block is only partly used.
        const std::uint64_t neededBlocks = (bytes + blockSize - 1) / blockSize + fileCount;
        const std::uint64_t freeBlocks = space.f_bavail;
        if (neededBlocks > freeBlocks) {
            throw Error(kErrorNoSpace, {.path = folder,
                                        .name = subject,
                                        .detail = std::to_string(neededBlocks * blockSize),
                                        .more = std::to_string(freeBlocks * blockSize),
                                        .reason = purpose});
        }
    }
    const std::uint64_t freeFiles = space.f_favail;
    if (space.f_files != 0 && fileCount > freeFiles) {
        throw Error(kErrorTooManyFiles, {.path = folder,
                                         .name = subject,
                                         .detail = std::to_string(fileCount),
                                         .more = std::to_string(freeFiles),
                                         .reason = purpose});
    }
}

}  // namespace quob

#include <windows.h>

#include "platform/instance_lock.h"
#include "platform/win32_support.h"

namespace quob {
namespace {

// The system drops a LockFileEx lock with the last handle of its process, and the file goes
// with that handle (delete on close), so a dead instance leaves neither behind.
class Win32InstanceLock : public InstanceLock {
  public:
    explicit Win32InstanceLock(HANDLE file) : file_(file) {}
    ~Win32InstanceLock() override {
        OVERLAPPED whole{};
        ::UnlockFileEx(file_, 0, 1, 0, &whole);
        ::CloseHandle(file_);
    }

  private:
    HANDLE file_;
};

}  // namespace

std::unique_ptr<InstanceLock> InstanceLock::TryTake(const std::string& lockPath, Outcome& outcome) {
    const HANDLE file =
        ::CreateFileW(win32::LongPath(lockPath).c_str(), GENERIC_READ | GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // A lock file whose owner is closing it (deletion pending) refuses to open: still held.
        outcome =
            ::GetLastError() == ERROR_ACCESS_DENIED ? Outcome::kHeldElsewhere : Outcome::kFailed;
        return nullptr;
    }
    OVERLAPPED whole{};
    if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(file);
        outcome = error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING
                      ? Outcome::kHeldElsewhere
                      : Outcome::kFailed;
        return nullptr;
    }
    outcome = Outcome::kTaken;
    return std::make_unique<Win32InstanceLock>(file);
}

}  // namespace quob

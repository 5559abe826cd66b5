/*
 * Wraps a QLockFile in an object whose destructor unlocks it, so the lock lasts as long as the
 * object TryTake returns.
 */
#include "platform/instance_lock.h"

#include <QLockFile>
#include <QString>

namespace quob {
namespace {

class QtInstanceLock : public InstanceLock {
  public:
    // The lock must be non-null and already taken, since the destructor unlocks it without a
    // check.
    explicit QtInstanceLock(std::unique_ptr<QLockFile> lock) : lock_(std::move(lock)) {}
    ~QtInstanceLock() override { lock_->unlock(); }

  private:
    std::unique_ptr<QLockFile> lock_;
};

}  // namespace

std::unique_ptr<InstanceLock> InstanceLock::TryTake(const std::string& lockPath, Outcome& outcome) {
    auto lock = std::make_unique<QLockFile>(QString::fromStdString(lockPath));
    // Only a dead owner makes a lock stale, never its age.
    lock->setStaleLockTime(0);
    // A timeout of 0 makes one attempt and returns at once.
    if (lock->tryLock(0)) {
        outcome = Outcome::kTaken;
        return std::make_unique<QtInstanceLock>(std::move(lock));
    }
    outcome =
        lock->error() == QLockFile::LockFailedError ? Outcome::kHeldElsewhere : Outcome::kFailed;
    return nullptr;
}

}  // namespace quob

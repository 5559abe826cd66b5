#pragma once

#include <memory>
#include <string>

namespace quob {

// A lock file that marks something as in use by a running process. It is held for as long as
// the object lives; a process that ends without releasing it (a crash, a kill) no longer holds
// it, so the next TryTake succeeds. Releasing removes the lock file.
class InstanceLock {
  public:
    enum class Outcome {
        kTaken,
        kHeldElsewhere,  // another process (or another InstanceLock here) holds it
        kFailed,         // the lock file cannot be made or read (e.g. its folder is missing)
    };

    // Takes the lock at lockPath (UTF-8), making the file when it is missing, without waiting.
    // Returns null, with outcome telling why, when it is not taken.
    static std::unique_ptr<InstanceLock> TryTake(const std::string& lockPath, Outcome& outcome);

    virtual ~InstanceLock() = default;

  protected:
    InstanceLock() = default;
};

}  // namespace quob

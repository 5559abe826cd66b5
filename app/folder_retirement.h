#pragma once

// Removing a replaced work folder can take long (a gigabyte of members is a lot of unlinking),
// so it happens on a thread of its own while the window goes on.

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quob {

class WorkFolderLease;

class FolderRetirement {
  public:
    FolderRetirement() = default;
    // Waits for every removal still running.
    ~FolderRetirement();
    FolderRetirement(const FolderRetirement&) = delete;
    FolderRetirement& operator=(const FolderRetirement&) = delete;

    // Removes the folder and gives up its lock in the background. A folder that cannot be removed
    // completely is left unlocked, so a later start's clean-up finishes the job.
    void Retire(std::unique_ptr<WorkFolderLease> lease);

    // Returns once every folder handed to Retire so far is removed (or given up).
    void WaitForAll();

  private:
    std::mutex mutex_;
    std::vector<std::thread> removals_;
};

}  // namespace quob

/*
 * Gives each lease to a thread that removes its folder, and keeps finished threads too until
 * WaitForAll joins them.
 */
#include "app/folder_retirement.h"

#include <exception>
#include <utility>

#include "app/work_folder.h"

namespace quob {

FolderRetirement::~FolderRetirement() {
    WaitForAll();
}

void FolderRetirement::Retire(std::unique_ptr<WorkFolderLease> lease) {
    if (!lease) {
        return;
    }
    std::thread removal([lease = std::move(lease)] {
        // An exception leaving a thread's function would end the whole program.
        try {
            lease->RemoveAndRelease();
        } catch (const std::exception&) {
            // Unlocked now: the next start's clean-up removes what is left.
        }
    });
    const std::lock_guard<std::mutex> guard(mutex_);
    removals_.push_back(std::move(removal));
}

void FolderRetirement::WaitForAll() {
    std::vector<std::thread> running;
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        // Taken out under the lock but joined without it, so a Retire meanwhile need not wait.
        running.swap(removals_);
    }
    for (std::thread& removal : running) {
        removal.join();
    }
}

}  // namespace quob

#pragma once

// Work folders: one private folder per running instance, under the temporary folder, named
// "QUOB05TEMPLY" followed by five numbers. Each is guarded by a lock file beside it,
// "<folder>.lock", which the owning instance holds while it runs; the lock is taken before the
// folder is made, so a folder whose lock someone else can take has no living owner.

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "platform/instance_lock.h"

namespace quob {

inline constexpr const char* kWorkFolderPrefix = "QUOB05TEMPLY";
inline constexpr const char* kWorkFolderLockSuffix = ".lock";

// The name (not path) for five draws r1..r5 from [0, 1): the prefix followed by 2*r1, 4*r2,
// 6*r3, 8*r4 and 10*r5, each a single-precision value written with at most 7 significant
// digits, a point as decimal separator and no trailing zeros ("QUOB05TEMPLY11317.5").
std::string WorkFolderName(const std::array<float, 5>& draws);

// True for names matching "QUOB*TEMPLY*" without regard to letter case.
bool MatchesStaleFolderPattern(const std::string& name);

// An existing work folder and the lock that marks it as in use by this process.
class WorkFolderLease {
  public:
    // Takes a lock and then creates a new folder under tempBase with mode 0700, drawing new
    // numbers while the name is taken (by a folder, a file or another lock). Never touches an
    // existing folder. Throws quob::Error when no folder could be made (e.g. tempBase missing).
    // drawFive gives the five draws for each name tried; by default a generator seeded from
    // the clock, the process and the system's entropy.
    using DrawSource = std::function<std::array<float, 5>()>;
    static std::unique_ptr<WorkFolderLease> Create(const std::string& tempBase,
                                                   DrawSource drawFive = {});

    // Gives up the lock; the folder is left as it is (see Release).
    ~WorkFolderLease();
    WorkFolderLease(const WorkFolderLease&) = delete;
    WorkFolderLease& operator=(const WorkFolderLease&) = delete;

    const std::string& Path() const { return path_; }

    // Removes the folder with everything in it, then gives up the lock whether or not the
    // removal succeeded, so that a later clean-up can finish the job. Throws quob::Error
    // when the folder could not be removed completely.
    void RemoveAndRelease();

  private:
    WorkFolderLease(std::string path, std::unique_ptr<InstanceLock> lock);

    std::string path_;
    std::unique_ptr<InstanceLock> lock_;
};

// Removes the folders directly under tempBase that match the pattern and whose lock is not
// held by a running process, together with their locks; also drops such locks left without
// a folder. Leaves alone: live instances' folders, anything that is not a real folder
// (symbolic links, files), and entries owned by another user. Failures are skipped; never throws.
void CleanStaleWorkFolders(const std::string& tempBase);

}  // namespace quob

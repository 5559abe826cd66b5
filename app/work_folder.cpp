#include "app/work_folder.h"

#include <QCoreApplication>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/error_numbers.h"
#include "platform/files.h"

namespace quob {

namespace {

std::unique_ptr<InstanceLock> TryLock(const std::string& folderPath,
                                      InstanceLock::Outcome& outcome) {
    return InstanceLock::TryTake(folderPath + kWorkFolderLockSuffix, outcome);
}

std::unique_ptr<InstanceLock> TryLock(const std::string& folderPath) {
    InstanceLock::Outcome ignored;
    return TryLock(folderPath, ignored);
}

constexpr int kMaxNameAttempts = 100;

std::string NumberText(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", static_cast<double>(value));
    return text;
}

std::array<float, 5> DrawFive(std::mt19937& generator) {
    std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
    std::array<float, 5> draws{};
    for (float& draw : draws) {
        draw = uniform(generator);
    }
    return draws;
}

std::mt19937 SeededGenerator() {
    // The clock alone repeats for instances started within one tick; mix in the process and
    // the system's entropy so such instances start from different names.
    std::random_device entropy;
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    std::seed_seq seed{static_cast<unsigned>(ticks), static_cast<unsigned>(ticks >> 32),
                       static_cast<unsigned>(QCoreApplication::applicationPid()), entropy()};
    return std::mt19937(seed);
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// What stands at path, links not followed. What cannot be looked at counts as missing: it can be
// neither taken over nor removed.
PathStatus EntryAt(const std::string& path) {
    try {
        return StatusOf(path, false);
    } catch (const Error&) {
        return {};
    }
}

// A real folder or file (never a symbolic link) that belongs to this user.
bool IsOwnEntry(const std::string& path, PathKind kind) {
    const PathStatus entry = EntryAt(path);
    return entry.kind == kind && entry.ownedByUs;
}

// A lock file at folder's lock path that is not a plain file of ours. Taking a lock whose process
// is gone deletes it; run as root that could delete another user's, so such a lock is left to its
// owner and the folder with it.
bool LockBelongsToOther(const std::string& folderPath) {
    const std::string lockPath = folderPath + kWorkFolderLockSuffix;
    return EntryAt(lockPath).Exists() && !IsOwnEntry(lockPath, PathKind::kRegular);
}

}  // namespace

std::string WorkFolderName(const std::array<float, 5>& draws) {
    std::string name = kWorkFolderPrefix;
    for (std::size_t i = 0; i < draws.size(); ++i) {
        const float product = static_cast<float>(2 * (i + 1)) * draws[i];
        name += NumberText(product);
    }
    return name;
}

bool MatchesStaleFolderPattern(const std::string& name) {
    std::string upper = name;
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return upper.rfind("QUOB", 0) == 0 && upper.find("TEMPLY", 4) != std::string::npos;
}

WorkFolderLease::WorkFolderLease(std::string path, std::unique_ptr<InstanceLock> lock)
    : path_(std::move(path)), lock_(std::move(lock)) {}

WorkFolderLease::~WorkFolderLease() = default;

std::unique_ptr<WorkFolderLease> WorkFolderLease::Create(const std::string& tempBase,
                                                         DrawSource drawFive) {
    if (!drawFive) {
        drawFive = [generator = SeededGenerator()]() mutable { return DrawFive(generator); };
    }
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
        const std::string path = JoinPath(tempBase, WorkFolderName(drawFive()));
        if (LockBelongsToOther(path)) {
            continue;
        }
        InstanceLock::Outcome outcome;
        std::unique_ptr<InstanceLock> lock = TryLock(path, outcome);
        if (!lock) {
            if (outcome == InstanceLock::Outcome::kHeldElsewhere) {
                continue;  // another instance holds this name
            }
            throw Error(kErrorWorkFolderNotCreated, {.path = tempBase});
        }
        try {
            CreateFolder(path, 0700);
        } catch (const Error& error) {
            if (error.number() == EEXIST) {
                continue;  // a leftover of that name: keep it, the clean-up decides about it
            }
            throw;
        }
        return std::unique_ptr<WorkFolderLease>(new WorkFolderLease(path, std::move(lock)));
    }
    throw Error(kErrorNoFreeWorkFolderName, {.path = tempBase});
}

void WorkFolderLease::RemoveAndRelease() {
    struct Releaser {
        std::unique_ptr<InstanceLock>& lock;
        ~Releaser() { lock.reset(); }
    } releaser{lock_};
    RemoveFolderTree(path_);
}

void CleanStaleWorkFolders(const std::string& tempBase) {
    std::vector<FolderEntry> entries;
    try {
        entries = ListFolderEntries(tempBase);
    } catch (const Error&) {
        return;  // no base folder to clean; creating the work folder will say what is wrong
    }
    std::vector<std::string> folders;
    std::vector<std::string> orphanLocks;
    for (const FolderEntry& entry : entries) {
        if (!MatchesStaleFolderPattern(entry.name)) {
            continue;
        }
        const std::string path = JoinPath(tempBase, entry.name);
        if (EndsWith(entry.name, kWorkFolderLockSuffix)) {
            const std::string folder =
                path.substr(0, path.size() - std::strlen(kWorkFolderLockSuffix));
            if (!EntryAt(folder).Exists() && IsOwnEntry(path, PathKind::kRegular)) {
                orphanLocks.push_back(folder);
            }
        } else if (IsOwnEntry(path, PathKind::kFolder)) {
            folders.push_back(path);
        }
    }
    for (const std::string& folder : folders) {
        if (LockBelongsToOther(folder)) {
            continue;
        }
        const std::unique_ptr<InstanceLock> lock = TryLock(folder);
        if (!lock) {
            continue;  // a running instance's folder, or a lock we may not take
        }
        try {
            RemoveFolderTree(folder);
        } catch (const Error&) {
            // Left for a later start; nothing else depends on it.
        }
    }
    for (const std::string& folder : orphanLocks) {
        TryLock(folder);  // taken and at once given up, which removes it
    }
}

}  // namespace quob

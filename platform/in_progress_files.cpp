#include "platform/in_progress_files.h"

#include <atomic>
#include <cstring>

#ifdef _WIN32
#include "platform/win32_support.h"
#else
#include <limits.h>
#include <unistd.h>
#endif

namespace quob {
namespace {

// One writer owns a slot from claim to release; the handler reads only slots marked ready.
enum SlotState : int { kFree = 0, kClaimed = 1, kReady = 2 };

#ifdef _WIN32
// Windows runs the removal on a thread of its own for a console's Ctrl+C or close, not in a
// signal handler: it may convert the path for the wide API.
constexpr std::size_t kPathRoom = 8192;
void RemoveListedFile(const char* path) noexcept {
    try {
        ::DeleteFileW(win32::LongPath(path).c_str());
    } catch (...) {
        // No memory left while ending: the next run's clean-up removes the file.
    }
}
#else
constexpr std::size_t kPathRoom = PATH_MAX;
void RemoveListedFile(const char* path) noexcept {
    ::unlink(path);
}
#endif

struct Slot {
    std::atomic<int> state{kFree};
    char path[kPathRoom];
};

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads these");

// Each process has few files in progress at once: an archive, or one member, plus a spare.
constexpr int kSlotCount = 64;
Slot slots[kSlotCount];

}  // namespace

int ListInProgressFile(const char* path) noexcept {
    const std::size_t length = std::strlen(path);
    if (length >= kPathRoom) {
        return -1;
    }
    for (int token = 0; token < kSlotCount; ++token) {
        int expected = kFree;
        if (slots[token].state.compare_exchange_strong(expected, kClaimed,
                                                       std::memory_order_acquire)) {
            std::memcpy(slots[token].path, path, length + 1);
            slots[token].state.store(kReady, std::memory_order_release);
            return token;
        }
    }
    return -1;
}

void ForgetInProgressFile(int token) noexcept {
    if (token >= 0 && token < kSlotCount) {
        slots[token].state.store(kFree, std::memory_order_release);
    }
}

void RemoveInProgressFiles() noexcept {
    for (Slot& slot : slots) {
        if (slot.state.load(std::memory_order_acquire) == kReady) {
            RemoveListedFile(slot.path);
        }
    }
}

std::size_t InProgressFileCount() noexcept {
    std::size_t count = 0;
    for (const Slot& slot : slots) {
        if (slot.state.load(std::memory_order_acquire) == kReady) {
            ++count;
        }
    }
    return count;
}

}  // namespace quob

/*
 * Keeps one countdown per kind of call, all in atomics, so arming and checking need no lock.
 * ArmFault fills a countdown, and InjectedFault counts it down and records the hit that FaultFired
 * reports.
 */
#include "platform/io_faults.h"

#include <atomic>

namespace quob {
namespace {

struct Countdown {
    std::atomic<bool> armed{false};
    std::atomic<int> remaining{0};
    std::atomic<int> errorNumber{0};
    std::atomic<bool> everyLater{false};
    std::atomic<bool> fired{false};
};

// Must match the number of FaultyCall values, which index the array directly.
constexpr int kCallKinds = 6;
Countdown countdowns[kCallKinds];
std::atomic<bool> anyArmed{false};

Countdown& For(FaultyCall call) {
    return countdowns[static_cast<int>(call)];
}

}  // namespace

void ArmFault(FaultyCall call, int nth, int errorNumber, bool everyLater) noexcept {
    Countdown& countdown = For(call);
    countdown.remaining.store(nth);
    countdown.errorNumber.store(errorNumber);
    countdown.everyLater.store(everyLater);
    countdown.fired.store(false);
    // Set after the count and errno, so a thread that sees a disarmed countdown become armed sees
    // those too.
    countdown.armed.store(true);
    anyArmed.store(true);
}

void DisarmFaults() noexcept {
    for (Countdown& countdown : countdowns) {
        countdown.armed.store(false);
    }
    anyArmed.store(false);
}

bool FaultFired(FaultyCall call) noexcept {
    return For(call).fired.load();
}

int InjectedFault(FaultyCall call) noexcept {
    if (!anyArmed.load(std::memory_order_relaxed)) {
        return 0;
    }
    Countdown& countdown = For(call);
    if (!countdown.armed.load()) {
        return 0;
    }
    // With nth 3, successive calls get 2, 1 and 0, and the third fails. Later calls go negative
    // and fail only with everyLater.
    const int left = countdown.remaining.fetch_sub(1) - 1;
    if (left > 0 || (left < 0 && !countdown.everyLater.load())) {
        return 0;
    }
    countdown.fired.store(true);
    return countdown.errorNumber.load();
}

}  // namespace quob

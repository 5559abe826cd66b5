#pragma once

// Runs an archive read or write on a thread of its own, so that the thread of the windows stays
// free for their events: a save's final flush to disk or a long member takes no paint, key or
// close box hostage. The commands keep their one-thread shape: the caller waits for the work, and
// everything the work tells the person happens on the caller's thread, in order.

#include <chrono>
#include <functional>

#include "app/person_observer.h"
#include "archive/archive.h"

namespace quob {

// Calls target.OnBegin, then runs work(relay) on a worker thread and returns its result once it
// has ended, after target.OnEnd. Meanwhile this thread, which must be the application's, handles
// its events. Each call the work makes on relay reaches target on this thread while the worker
// waits for it, so target sees the calls in their order and what it throws (a stop) is thrown in
// the work. They are handled at this function's own level, never inside a dialog that an event
// opened meanwhile: while the person answers a question the work waits at its next call.
// Item and byte reports are passed on at most every reportInterval, the first of each phase
// and the item of the next one passed on always; the others only look whether target wants the
// work stopped. What work throws is thrown here.
// reportInterval: how long after one report the next is passed on; zero passes on every one.
// Often enough for a progress line people watch; seldom enough that ten thousand small members
// do not wait ten thousand times for the window's thread.
inline constexpr std::chrono::milliseconds kReportInterval{10};
bool RunBesideEvents(PersonObserver& target, const std::function<bool(ArchiveObserver&)>& work,
                     std::chrono::milliseconds reportInterval = kReportInterval);

}  // namespace quob

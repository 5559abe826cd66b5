#pragma once

// Coarse byte progress for one phase: the observer hears of it every few MiB, not per block.

#include <cstdint>

#include "archive/archive.h"
#include "base/byte_stream.h"

namespace quob {

class ProgressMeter {
  public:
    ProgressMeter(ArchiveObserver& observer, std::uint64_t phaseTotal)
        : observer_(observer), total_(phaseTotal) {}

    // Reports doneInPhase when enough has happened since the last report, or at the end.
    void Reach(std::uint64_t doneInPhase) {
        if (doneInPhase >= reported_ + kStep ||
            (doneInPhase == total_ && doneInPhase != reported_)) {
            reported_ = doneInPhase;
            observer_.OnBytes(doneInPhase, total_);
        }
    }

    // Progress of one item whose bytes start at itemStart within the phase.
    ByteProgress ForItem(std::uint64_t itemStart) {
        return [this, itemStart](std::uint64_t itemDone) { Reach(itemStart + itemDone); };
    }

  private:
    static constexpr std::uint64_t kStep = 4u << 20;

    ArchiveObserver& observer_;
    std::uint64_t total_;
    std::uint64_t reported_ = 0;
};

}  // namespace quob

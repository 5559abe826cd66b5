/*
 * Holds back a step's byte reports until a start time, then opens the progress once and passes on
 * each later count.
 */
#include "app/late_progress.h"

#include <utility>

#include "base/error.h"
#include "base/error_numbers.h"

namespace quob {

LateProgress::LateProgress(Person& person, QString statusText, QString item, std::uint64_t total,
                           std::chrono::milliseconds delay)
    : person_(person),
      statusText_(std::move(statusText)),
      item_(std::move(item)),
      total_(total),
      showFrom_(std::chrono::steady_clock::now() + delay) {
    // A request left from an earlier step would otherwise end this one at its first shown report.
    person_.ClearStopRequest();
}

LateProgress::~LateProgress() {
    if (shown_) {
        person_.ProgressEnd();
    }
}

void LateProgress::Bytes(std::uint64_t done) {
    if (!shown_) {
        if (std::chrono::steady_clock::now() < showFrom_) {
            return;
        }
        // Set first, so that the destructor ends the progress even if a call below throws.
        shown_ = true;
        person_.ProgressBegin();
        person_.ProgressPhase(statusText_);
        person_.ProgressItem(item_);
    }
    person_.ProgressBytes(done, total_);
    if (person_.StopRequested()) {
        throw Error(person_.Abandoned() ? kErrorAbandoned : kErrorStopped);
    }
}

}  // namespace quob

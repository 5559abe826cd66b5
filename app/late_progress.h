#pragma once

// Progress of one step that may run long, such as copying a large file: shown through the
// person only once the step has run for a while, so that quick steps show nothing at all.

#include <QString>
#include <chrono>
#include <cstdint>

#include "app/person.h"

namespace quob {

class LateProgress {
  public:
    // person must outlive this object. Nothing is shown until Bytes finds delay passed.
    LateProgress(Person& person, QString statusText, QString item, std::uint64_t total,
                 std::chrono::milliseconds delay);
    // Ends the progress if it was begun, on success and failure alike.
    ~LateProgress();
    LateProgress(const LateProgress&) = delete;
    LateProgress& operator=(const LateProgress&) = delete;

    // done of total bytes so far. Throws quob::Error (kErrorStopped, or kErrorAbandoned when
    // the program is closing) once the person asked to stop, so the step must leave things as
    // they were when it fails.
    void Bytes(std::uint64_t done);

  private:
    Person& person_;
    QString statusText_;
    QString item_;
    std::uint64_t total_;
    std::chrono::steady_clock::time_point showFrom_;
    bool shown_ = false;
};

}  // namespace quob

/*
 * One prepared answer stands in for one file dialog; otherwise the wrapped person is asked.
 */
#include "windows/dropped_file_person.h"

#include <QFileInfo>
#include <utility>

namespace quob {

void DroppedFilePerson::AnswerNextOpen(const QString& path) {
    answer_ = OpenFileAnswer{path, QFileInfo(path).fileName()};
}

OpenFileAnswer DroppedFilePerson::ShowOpen(const OpenFileRequest& request) {
    if (answer_) {
        // The exchange empties answer_, so it cannot serve twice.
        return *std::exchange(answer_, std::nullopt);
    }
    return person_.ShowOpen(request);
}

}  // namespace quob

#pragma once

// What pack will take from a folder, and what it leaves out and why.

#include <cstdint>
#include <string>

#include "platform/files.h"

namespace quob::cli {

struct SourceSurvey {
    std::uint64_t files = 0;    // ordinary files: regular and not hidden
    std::uint64_t bytes = 0;    // their sizes together
    std::uint64_t folders = 0;  // left out, as everything below
    std::uint64_t hidden = 0;   // regular files hidden by the system's rule (FolderEntry)
    std::uint64_t links = 0;    // symbolic links, whatever they point to
    std::uint64_t others = 0;   // devices, FIFOs, sockets
};

// Looks at the entries directly inside folder without following links; the file leftOut (the
// archive being replaced, or standard output's file, which is never stored in itself) does not
// count. A folder that cannot be read gives an empty survey: the writer reports that failure
// itself.
SourceSurvey SurveySource(const std::string& folder, const PathStatus& leftOut);

// "не упаковано 3: подпапок 1, скрытых файлов 2", or empty when nothing was left out.
std::string LeftOutNote(const SourceSurvey& survey);

}  // namespace quob::cli

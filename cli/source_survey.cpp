#include "cli/source_survey.h"

#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace quob::cli {

SourceSurvey SurveySource(const std::string& folder, const std::string& archivePath) {
    namespace fs = std::filesystem;
    SourceSurvey survey;
    std::error_code error;
    std::error_code ignored;
    const bool archiveExists = !archivePath.empty() && fs::exists(archivePath, ignored);
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::file_status status = it->symlink_status(error);
        if (error) {
            break;
        }
        const bool hidden = it->path().filename().string().starts_with(".");
        if (fs::is_symlink(status)) {
            ++survey.links;
        } else if (fs::is_directory(status)) {
            ++survey.folders;
        } else if (!fs::is_regular_file(status)) {
            ++survey.others;
        } else if (hidden) {
            ++survey.hidden;
        } else if (archiveExists && fs::equivalent(it->path(), archivePath, ignored)) {
            continue;
        } else {
            ++survey.files;
            survey.bytes += it->file_size(error);
        }
    }
    return survey;
}

std::string LeftOutNote(const SourceSurvey& survey) {
    const std::vector<std::pair<const char*, std::uint64_t>> kinds = {
        {"подпапок", survey.folders},
        {"скрытых файлов", survey.hidden},
        {"ссылок", survey.links},
        {"прочих (устройства, каналы, сокеты)", survey.others},
    };
    std::uint64_t total = 0;
    std::string parts;
    for (const auto& [what, count] : kinds) {
        if (count != 0) {
            total += count;
            parts += (parts.empty() ? "" : ", ") + std::string(what) + " " + std::to_string(count);
        }
    }
    return total == 0 ? std::string() : "не упаковано " + std::to_string(total) + ": " + parts;
}

}  // namespace quob::cli

/*
 * Counts the entries of a folder by kind and words the left-out ones as a short note. SurveySource
 * adds an entry to one kind at most, and LeftOutNote joins the counts that are not zero. If the
 * folder cannot be listed the counts stay zero, which LeftOutNote turns into an empty string.
 */
#include "cli/source_survey.h"

#include <utility>
#include <vector>

#include "base/error.h"
#include "platform/files.h"

namespace quob::cli {

SourceSurvey SurveySource(const std::string& folder, const PathStatus& leftOut) {
    SourceSurvey survey;
    const auto isArchive = [&](const FolderEntry& entry) {
        // Files of different size cannot be the same one, so the status call is made only for
        // entries of equal size.
        if (leftOut.kind != PathKind::kRegular || entry.size != leftOut.size) {
            return false;
        }
        try {
            return StatusOf(JoinPath(folder, entry.name), false).IsSameFileAs(leftOut);
        } catch (const Error&) {
            return false;  // gone or unreadable: the writer will say so
        }
    };
    std::vector<FolderEntry> entries;
    try {
        entries = ListFolderEntries(folder);
    } catch (const Error&) {
        return survey;  // the writer reports the failure itself
    }
    for (const FolderEntry& entry : entries) {
        // The order decides the count: hidden is tested before isArchive, so an archive that is
        // itself a hidden file counts as hidden.
        if (entry.kind == PathKind::kLink) {
            ++survey.links;
        } else if (entry.kind == PathKind::kFolder) {
            ++survey.folders;
        } else if (entry.kind != PathKind::kRegular) {
            ++survey.others;
        } else if (entry.hidden) {
            ++survey.hidden;
        } else if (isArchive(entry)) {
            continue;
        } else {
            ++survey.files;
            survey.bytes += entry.size;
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
        // Kinds with a zero count are dropped, so the comma goes in only once parts holds
        // something.
        if (count != 0) {
            total += count;
            parts += (parts.empty() ? "" : ", ") + std::string(what) + " " + std::to_string(count);
        }
    }
    return total == 0 ? std::string() : "не упаковано " + std::to_string(total) + ": " + parts;
}

}  // namespace quob::cli

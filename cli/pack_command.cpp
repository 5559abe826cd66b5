#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "base/error.h"
#include "base/error_numbers.h"
#include "cli/archive_commands.h"
#include "cli/named_files.h"
#include "cli/number_text.h"
#include "cli/source_survey.h"
#include "cli/terminal_names.h"
#include "cli/tool_observer.h"
#include "cli/tool_streams.h"
#include "platform/fd_io.h"
#include "platform/files.h"

namespace quob::cli {
namespace {

constexpr int kExitFailure = 1;

// The entries of a list of files (-T; "-" is standard input): one per line (a line may end in
// CR LF), or each ended by a NUL byte. Empty entries are dropped.
std::vector<std::string> ListEntries(const std::string& listPath, bool nullSeparated) {
    ReReadableInput input(listPath);
    ByteSource& source = input.Source();
    std::string text(static_cast<std::size_t>(source.Size()), '\0');
    for (std::size_t done = 0; done < text.size();) {
        done += source.ReadAt(done, reinterpret_cast<std::uint8_t*>(text.data()) + done,
                              text.size() - done);
    }
    std::vector<std::string> entries;
    const char separator = nullSeparated ? '\0' : '\n';
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find(separator, start);
        end = end == std::string::npos ? text.size() : end;
        std::string entry = text.substr(start, end - start);
        if (!nullSeparated && !entry.empty() && entry.back() == '\r') {
            entry.pop_back();
        }
        if (!entry.empty()) {
            entries.push_back(std::move(entry));
        }
        start = end + 1;
    }
    return entries;
}

// The file the archive goes to, which is never stored in it: the one it replaces, or the one
// standard output was sent to (`pack d - > d/x.quob`). Nothing when it cannot be told: the
// writer then says what is wrong with the output.
PathStatus OutputFile(const std::string& archive) {
    try {
        return archive == "-" ? StatusOfOpenFile(StandardOutputFd(), kStandardOutputName)
                              : StatusOf(archive, true);
    } catch (const Error&) {
        return PathStatus();
    }
}

// What is stored: files and bytes, the archive's own file left out (it is never stored in
// itself).
SourceSurvey PackedTotals(const std::vector<MemberFile>& files, const PathStatus& archive) {
    SourceSurvey totals;
    for (const MemberFile& file : files) {
        try {
            const PathStatus status = StatusOf(file.path, file.followLink);
            if (!status.IsSameFileAs(archive)) {
                ++totals.files;
                totals.bytes += status.size;
            }
        } catch (const Error&) {
            // Gone since: the writer says so.
        }
    }
    return totals;
}

// Writes the archive of files to standard output, once it is complete: it goes to an anonymous
// file first, so a failure sends nothing. Returns the archive's size, or nothing when the writer
// failed (and said so).
std::optional<std::uint64_t> PackToStandardOutput(const std::vector<MemberFile>& files,
                                                  std::uint8_t methodCode,
                                                  const PathStatus& outputFile,
                                                  ToolObserver& observer) {
    const UniqueFd archive = CreateAnonymousFile();
    if (!CreateArchiveInto(files, archive.Get(), kStandardOutputName, methodCode, observer,
                           outputFile)) {
        return std::nullopt;
    }
    const std::uint64_t size = FileSizeOf(archive.Get(), kStandardOutputName);
    FdSink out(StandardOutputFd(), kStandardOutputName);
    out.CopyFrom(archive.Get(), 0, size, kStandardOutputName);
    out.Flush();
    return size;
}

}  // namespace

int RunPack(const CliRequest& request) {
    const std::string& archive = request.operands.back();
    const bool toStandardOutput = archive == "-";
    if (toStandardOutput && IsTerminal(stdout)) {
        throw Error(kErrorArchiveToTerminal, {.path = kStandardOutputName});
    }
    const PathStatus output = OutputFile(archive);
    const std::uint8_t methodCode = request.methodCode.value_or(kMethodRle);

    std::vector<MemberFile> files;
    std::optional<SourceSurvey> survey;
    std::size_t skipped = 0;
    if (request.filesFrom) {
        std::vector<std::string> paths = ListEntries(*request.filesFrom, request.nullSeparated);
        std::erase_if(paths, [&request](const std::string& path) {
            std::vector<MemberFile> one = {{FileNameOf(path), path, true}};
            LeaveOutExcluded(one, request.excludes);
            return one.empty();
        });
        std::optional<std::vector<MemberFile>> named = NamedFiles(
            paths, toStandardOutput ? std::string() : archive, request.skipUnstorable, skipped);
        if (!named) {
            return kExitFailure;
        }
        files = std::move(*named);
    } else {
        const std::string& sourceFolder = request.operands[0];
        survey = SurveySource(sourceFolder, output);
        files = FolderMembers(sourceFolder);
        LeaveOutExcluded(files, request.excludes);
        if (!LeaveOutUnstorable(files, request.skipUnstorable, skipped)) {
            return kExitFailure;
        }
    }

    Reporting reporting{request.quiet, request.verbose, toStandardOutput ? stderr : stdout};
    ToolObserver observer(reporting, ArchivePhase::kPack, ArchivePhase::kPack);
    const SourceSurvey packed = PackedTotals(files, output);
    std::optional<std::uint64_t> stored;
    if (toStandardOutput) {
        stored = PackToStandardOutput(files, methodCode, output, observer);
    } else if (CreateArchive(files, archive, methodCode, observer)) {
        stored = StatusOf(archive, true).size;
    }
    if (!stored) {
        return kExitFailure;
    }
    if (!request.quiet) {
        const std::string leftOut = survey ? LeftOutNote(*survey) : std::string();
        if (!leftOut.empty()) {
            observer.Say("quob: " + NameFor(stderr, request.operands[0]) + ": " + leftOut);
        }
        if (IsTerminal(stderr)) {
            observer.Say("quob: упаковано файлов: " + std::to_string(packed.files) +
                         ", байт: " + std::to_string(packed.bytes) + " → " +
                         std::to_string(*stored) + " (" + Ratio(*stored, packed.bytes) + ")");
        }
    }
    // As tar's "some files could not be read": the archive is there, without them.
    return skipped > 0 ? kExitFailure : 0;
}

}  // namespace quob::cli

#include "cli/archive_commands.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "base/error.h"
#include "base/error_numbers.h"
#include "cli/source_survey.h"
#include "cli/terminal_names.h"
#include "cli/tool_observer.h"
#include "cli/tool_streams.h"
#include "platform/fd_io.h"
#include "platform/files.h"
#include "platform/shown_text.h"

namespace quob::cli {
namespace {

// "12,5 %": stored as a share of original, one decimal, the Russian way; "—" for nothing.
std::string Ratio(std::uint64_t stored, std::uint64_t original) {
    if (original == 0) {
        return "—";
    }
    const std::uint64_t tenths = (stored * 1000 + original / 2) / original;
    return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10) + " %";
}

// text right-aligned in width columns (a Cyrillic letter is two bytes but one column).
std::string Right(const std::string& text, std::size_t width) {
    std::size_t columns = 0;
    for (const char c : text) {
        columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return std::string(width > columns ? width - columns : 0, ' ') + text;
}

void PrintLongListing(const ArchiveListing& listing) {
    const char* method = listing.methodCode == kMethodStored ? "none" : "rle";
    std::printf("%s %s %s %s  имя\n", Right("исходный", 12).c_str(), Right("в архиве", 12).c_str(),
                Right("метод", 5).c_str(), Right("доля", 8).c_str());
    std::uint64_t original = 0;
    std::uint64_t stored = 0;
    for (const MemberInfo& member : listing.members) {
        original += member.originalSize;
        stored += member.storedSize;
        std::printf("%12llu %12llu %5s %s  %s\n",
                    static_cast<unsigned long long>(member.originalSize),
                    static_cast<unsigned long long>(member.storedSize),
                    member.keptAsStored ? "none" : method,
                    Right(Ratio(member.storedSize, member.originalSize), 8).c_str(),
                    NameFor(stdout, member.name).c_str());
    }
    std::printf("%12llu %12llu %5s %s  всего файлов: %zu\n",
                static_cast<unsigned long long>(original), static_cast<unsigned long long>(stored),
                method, Right(Ratio(stored, original), 8).c_str(), listing.members.size());
}

// Writes the archive of sourceFolder to standard output, once it is complete: it goes to an
// anonymous file first, so a failure sends nothing. Returns the archive's size, or nothing when
// the writer failed (and said so).
std::optional<std::uint64_t> PackToStandardOutput(const std::string& sourceFolder,
                                                  std::uint8_t methodCode,
                                                  const PathStatus& outputFile,
                                                  ToolObserver& observer) {
    if (IsTerminal(stdout)) {
        throw Error(kErrorArchiveToTerminal, {.path = kStandardOutputName});
    }
    const UniqueFd archive = CreateAnonymousFile();
    if (!CreateArchiveInto(sourceFolder, archive.Get(), kStandardOutputName, methodCode, observer,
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
    const std::string& sourceFolder = request.operands[0];
    const std::string& archive = request.operands[1];
    const bool toStandardOutput = archive == "-";
    // The file the archive goes to is never stored in it, when it lies in the folder: the one
    // replaced, or the one standard output was sent to (`pack d - > d/x.quob`).
    PathStatus output;
    try {
        output = toStandardOutput ? StatusOfOpenFile(StandardOutputFd(), kStandardOutputName)
                                  : StatusOf(archive, true);
    } catch (const Error&) {
        // Nothing to leave out then; the writer reports what is wrong with the output.
    }
    const SourceSurvey survey = SurveySource(sourceFolder, output);
    Reporting reporting{request.quiet, request.verbose, toStandardOutput ? stderr : stdout};
    ToolObserver observer(reporting, ArchivePhase::kPack, ArchivePhase::kPack);
    std::optional<std::uint64_t> stored;
    if (toStandardOutput) {
        stored = PackToStandardOutput(sourceFolder, request.methodCode, output, observer);
    } else if (CreateArchive(sourceFolder, archive, request.methodCode, observer)) {
        stored = StatusOf(archive, true).size;
    }
    if (!stored) {
        return 1;
    }
    if (!request.quiet) {
        const std::string leftOut = LeftOutNote(survey);
        if (!leftOut.empty()) {
            observer.Say("quob: " + NameFor(stderr, sourceFolder) + ": " + leftOut);
        }
        if (IsTerminal(stderr)) {
            observer.Say("quob: упаковано файлов: " + std::to_string(survey.files) +
                         ", байт: " + std::to_string(survey.bytes) + " → " +
                         std::to_string(*stored) + " (" + Ratio(*stored, survey.bytes) + ")");
        }
    }
    return 0;
}

int RunUnpack(const CliRequest& request) {
    const std::string& archive = request.operands[0];
    const std::string& destFolder = request.operands[1];
    Reporting reporting{request.quiet, request.verbose, stdout};
    reporting.archive = archive == "-" ? kStandardInputName : archive;
    ToolObserver observer(reporting, ArchivePhase::kDecompress, ArchivePhase::kUnpack);
    const ExistingFiles existing =
        request.keepOldFiles ? ExistingFiles::Keep : ExistingFiles::Replace;
    if (archive == "-") {
        ReReadableInput input(archive);
        // Read in place when it is a file: `quob unpack - d < d/a.quob` must not replace it.
        return ExtractArchive(input.Source(), kStandardInputName, destFolder, observer, existing,
                              StatusOfOpenFile(0, kStandardInputName))
                   ? 0
                   : 1;
    }
    return ExtractArchive(archive, destFolder, observer, ExtractedFilesAre::Kept, existing) ? 0 : 1;
}

int RunList(const CliRequest& request) {
    const std::string& archive = request.operands[0];
    ArchiveListing listing;
    if (archive == "-") {
        ReReadableInput input(archive);
        listing = ReadArchiveCatalog(input.Source(), kStandardInputName, request.longListing);
    } else {
        listing = ReadArchiveCatalog(archive, request.longListing);
    }
    if (request.longListing) {
        PrintLongListing(listing);
        return 0;
    }
    for (const MemberInfo& member : listing.members) {
        std::printf("%llu\t%s\n", static_cast<unsigned long long>(member.storedSize),
                    NameFor(stdout, member.name).c_str());
    }
    return 0;
}

int RunTest(const CliRequest& request) {
    const std::string& archive = request.operands[0];
    std::vector<std::string> keptAsStored;
    if (archive == "-") {
        ReReadableInput input(archive);
        keptAsStored = TestArchive(input.Source(), kStandardInputName);
    } else {
        keptAsStored = TestArchive(archive);
    }
    for (const std::string& name : keptAsStored) {
        std::fprintf(stderr,
                     "quob: %s: файл «%s» в архиве не является правильным сжатым потоком: при "
                     "распаковке он будет извлечён как записан в архиве.\n",
                     ShownText(archive == "-" ? kStandardInputName : archive).c_str(),
                     ShownText(name).c_str());
    }
    return keptAsStored.empty() ? 0 : 1;
}

}  // namespace quob::cli

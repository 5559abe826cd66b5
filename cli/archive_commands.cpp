/*
 * Carries out the unpack, list and test commands on an archive given as a path or, for "-", on
 * standard input. Each command takes the archive from the first operand, refuses a terminal as its
 * source before opening it, hands the work to the archive functions and turns the outcome into an
 * exit code. Standard input goes through ReReadableInput, while a path is passed on as it is. When
 * unpacking, the observer gathers kept files and names not found, so its counts are read only
 * after the work is done. Refusals are thrown as Error and left to the caller.
 */
#include "cli/archive_commands.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "base/error.h"
#include "base/error_numbers.h"
#include "cli/number_text.h"
#include "cli/terminal_names.h"
#include "cli/tool_observer.h"
#include "cli/tool_streams.h"
#include "platform/fd_io.h"
#include "platform/files.h"
#include "platform/shown_text.h"

namespace quob::cli {
namespace {

constexpr int kExitFailure = 1;
// As tar's -k: files were there and kept, which the person asked to be told of as failures.
constexpr int kExitOldFilesKept = 2;

// text right-aligned in width columns (a Cyrillic letter is two bytes but one column).
std::string Right(const std::string& text, std::size_t width) {
    std::size_t columns = 0;
    for (const char c : text) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted. "доля" has 8
        // bytes but 4 columns, so a width of 8 adds 4 spaces, where printf's own %8s would count
        // bytes and add none.
        columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    // The comparison comes first because the subtraction is unsigned and would wrap round; text
    // wider than the column is returned whole.
    return std::string(width > columns ? width - columns : 0, ' ') + text;
}

void PrintLongListing(const ArchiveListing& listing) {
    // The method belongs to the whole archive, but a member kept as stored shows "none" in its own
    // row even when the archive's method is "rle". The totals row shows the archive's method.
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

// unpack -O: the members, decoded, one after the other on standard output.
int UnpackToStandardOutput(const CliRequest& request) {
    // Checked before the archive is opened, so that raw member bytes do not land on a screen.
    if (IsTerminal(stdout)) {
        throw Error(kErrorMembersToTerminal, {.path = kStandardOutputName});
    }
    const std::string& archive = request.operands[0];
    // There is no destination folder in this form, so the member names start at the second
    // operand, not at the third as in RunUnpack.
    const std::vector<std::string> names(request.operands.begin() + 1, request.operands.end());
    // Messages go to standard error here because standard output carries the members' bytes;
    // RunUnpack can use standard output for them.
    Reporting reporting{request.quiet, request.verbose, stderr};
    reporting.archive = archive == "-" ? kStandardInputName : archive;
    ToolObserver observer(reporting, ArchivePhase::kDecompress, ArchivePhase::kUnpack);
    ReReadableInput input(archive);
    FdSink out(StandardOutputFd(), kStandardOutputName);
    if (!WriteArchiveMembers(input.Source(), reporting.archive, out, observer, names)) {
        return kExitFailure;
    }
    out.Flush();
    // A requested name that was not found makes the command fail even though the members that were
    // found have been written.
    return observer.NamesNotFound() > 0 ? kExitFailure : 0;
}

}  // namespace

// Concerns only "-": an archive given by path passes even when standard input is a terminal.
void RefuseTerminalArchiveInput(const std::string& archive) {
    if (archive == "-" && IsTerminal(stdin)) {
        throw Error(kErrorArchiveFromTerminal, {.path = kStandardInputName});
    }
}

int RunUnpack(const CliRequest& request) {
    const std::string& archive = request.operands[0];
    RefuseTerminalArchiveInput(archive);
    if (request.toStandardOutput) {
        return UnpackToStandardOutput(request);
    }
    const std::string& destFolder = request.operands[1];
    const std::vector<std::string> names(request.operands.begin() + 2, request.operands.end());
    Reporting reporting{request.quiet, request.verbose, stdout};
    reporting.archive = archive == "-" ? kStandardInputName : archive;
    reporting.destFolder = destFolder;
    reporting.keptFilesAreErrors = request.oldFiles == OldFiles::Keep;
    ToolObserver observer(reporting, ArchivePhase::kDecompress, ArchivePhase::kUnpack);
    // Any setting other than Replace leaves existing files alone. Only an explicit Keep also has
    // them reported as errors and leads to exit code 2 below.
    const ExistingFiles existing =
        request.oldFiles == OldFiles::Replace ? ExistingFiles::Replace : ExistingFiles::Keep;
    bool done = false;
    if (archive == "-") {
        ReReadableInput input(archive);
        // Read in place when it is a file: `quob unpack - d < d/a.quob` must not replace it.
        done = ExtractArchive(input.Source(), kStandardInputName, destFolder, observer, existing,
                              names, StatusOfOpenFile(0, kStandardInputName));
    } else {
        done =
            ExtractArchive(archive, destFolder, observer, ExtractedFilesAre::Kept, existing, names);
    }
    if (!done) {
        return kExitFailure;
    }
    // The order decides which code wins: a failed extraction gives 1 before this point, and when
    // files were kept and a name was also missing, the result is 2, not 1.
    if (request.oldFiles == OldFiles::Keep && observer.KeptFiles() > 0) {
        return kExitOldFilesKept;
    }
    return observer.NamesNotFound() > 0 ? kExitFailure : 0;
}

int RunList(const CliRequest& request) {
    const std::string& archive = request.operands[0];
    RefuseTerminalArchiveInput(archive);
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
        // The short form prints the size within the archive, not the original size, then a tab and
        // the name, with no heading or totals.
        std::printf("%llu\t%s\n", static_cast<unsigned long long>(member.storedSize),
                    NameFor(stdout, member.name).c_str());
    }
    return 0;
}

int RunTest(const CliRequest& request) {
    const std::string& archive = request.operands[0];
    RefuseTerminalArchiveInput(archive);
    const std::string archiveName = archive == "-" ? kStandardInputName : archive;
    std::vector<std::string> keptAsStored;
    std::uint8_t methodCode = kMethodStored;
    if (archive == "-") {
        // The source is read twice, first for the catalog's method code and then for the test
        // itself, so plain one-pass reading of standard input would not do.
        ReReadableInput input(archive);
        methodCode = ReadArchiveCatalog(input.Source(), kStandardInputName).methodCode;
        keptAsStored = TestArchive(input.Source(), kStandardInputName);
    } else {
        methodCode = ReadArchiveCatalog(archive).methodCode;
        keptAsStored = TestArchive(archive);
    }
    for (const std::string& name : keptAsStored) {
        std::fprintf(stderr,
                     "quob: %s: файл «%s» в архиве не является правильным сжатым потоком: при "
                     "распаковке он будет извлечён как записан в архиве.\n",
                     ShownText(archiveName).c_str(), ShownText(name).c_str());
    }
    // Such members can still be unpacked, as their stored bytes, but the test counts them as a
    // failure and exits with 1 after naming each one.
    if (!keptAsStored.empty()) {
        return kExitFailure;
    }
    // What passed, and what no check of this format can see: it has no checksums.
    std::printf(
        "%s: %s; контрольных сумм в формате нет, изменённые байты данных не видны.\n",
        NameFor(stdout, archiveName).c_str(),
        methodCode == kMethodStored ? "каталог в порядке" : "каталог и сжатые потоки в порядке");
    return 0;
}

}  // namespace quob::cli

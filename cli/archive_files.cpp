/*
 * Gives the archive writer a real path to work with: the operand itself, or for "-" a file in a
 * fresh private folder. The writer fills Path(), and Publish then copies that file to standard
 * output, so it has to come after the archive is finished. Describe puts the name of standard
 * output in place of the temporary path in messages. The folder goes when the ArchiveOutput is
 * destroyed.
 */
#include "cli/archive_files.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "base/error.h"
#include "base/error_numbers.h"
#include "platform/errno_text.h"
#include "platform/fd_io.h"
#include "platform/files.h"
#include "platform/temp_base.h"

namespace quob::cli {
namespace {

constexpr const char* kStandardOutput = "стандартный вывод";
constexpr const char* kArchiveName = "archive.quob";

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
        text.replace(at, from.size(), to);
        // Goes on after the inserted text, so a replacement that itself contains from is not
        // searched again.
        at += to.size();
    }
    return text;
}

}  // namespace

PrivateFolder::PrivateFolder() {
    std::string pattern = TempFolderBase() + "/quob-XXXXXX";
    // mkdtemp writes the chosen name over the X's in pattern, so path_ is set only after it
    // succeeds.
    if (::mkdtemp(pattern.data()) == nullptr) {
        ThrowErrno(errno, TempFolderBase());
    }
    path_ = pattern;
}

PrivateFolder::~PrivateFolder() {
    try {
        RemoveFolderTree(path_);
    } catch (const Error&) {
        // Nothing more can be done here; the folder is private and under the temporary folder.
    }
}

ArchiveOutput::ArchiveOutput(const std::string& operand) : path_(operand) {
    if (operand != "-") {
        return;
    }
    if (::isatty(STDOUT_FILENO) == 1) {
        throw Error(
            kErrorArchiveToTerminal,
            "архив не выводится на терминал: направьте стандартный вывод в файл или канал.");
    }
    folder_ = std::make_unique<PrivateFolder>();
    path_ = JoinPath(folder_->Path(), kArchiveName);
}

std::string ArchiveOutput::Describe(std::string text) const {
    return folder_ ? Replaced(std::move(text), path_, kStandardOutput) : text;
}

void ArchiveOutput::Publish() {
    // No folder means the operand was a real path, which needs no copying.
    if (!folder_) {
        return;
    }
    UniqueFd archive = OpenForReading(path_);
    FdSink out(STDOUT_FILENO, kStandardOutput);
    out.CopyFrom(archive.Get(), 0, FileSizeOf(archive.Get(), path_), path_);
    out.Flush();
}

}  // namespace quob::cli

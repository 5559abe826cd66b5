#pragma once

// What the tool shows while an archive is written or read: failures and warnings always; on a
// terminal, after the first second, a one-line progress indicator on standard error (unless
// quiet); and with verbose, each member's name as it is stored or written out.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "archive/archive.h"

namespace quob::cli {

struct Reporting {
    bool quiet = false;
    bool verbose = false;
    std::FILE* memberList = stdout;  // where verbose names go (stderr when stdout is the archive)
    std::chrono::milliseconds quietStart{1000};  // work shorter than this shows no progress
    std::string archive{};  // named before a warning about one of its members, when given
    // Where unpack writes, and whether a file kept there (-k) is an error, said for each file, or
    // left as it is without a word (--skip-old-files).
    std::string destFolder{};
    bool keptFilesAreErrors = false;
};

class ToolObserver final : public ArchiveObserver {
  public:
    // OnItem names a member being written out during writingPhase, and under method 0 also during
    // storedWritingPhase (the reader decodes nothing then).
    ToolObserver(Reporting reporting, ArchivePhase writingPhase, ArchivePhase storedWritingPhase);
    ~ToolObserver() override;

    void OnPhase(ArchivePhase phase) override;
    void OnItem(const std::string& name) override;
    void OnBytes(std::uint64_t done, std::uint64_t total) override;
    void OnMethod(std::uint8_t methodCode) override;
    void OnEnd() override;
    void ShowError(const Error& failure) override;
    void OnKeptAsStored(const std::string& name) override;
    void OnKeptExisting(const std::string& name) override;
    void OnNotInArchive(const std::string& name) override;

    // Prints a line on standard error (control characters escaped), clearing the progress line
    // first.
    void Say(const std::string& line);

    // How many files were kept as they were in the folder, and how many names were not found.
    std::size_t KeptFiles() const { return keptFiles_; }
    std::size_t NamesNotFound() const { return namesNotFound_; }

  private:
    bool WritingNow() const;
    void Draw(bool force);
    void ClearLine();

    Reporting reporting_;
    ArchivePhase writingPhase_;
    ArchivePhase storedWritingPhase_;
    bool showProgress_;
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point drawn_;
    std::chrono::steady_clock::time_point phaseStarted_;
    std::optional<ArchivePhase> phase_;
    std::string item_;
    std::uint8_t methodCode_ = kMethodRle;
    std::uint64_t done_ = 0;
    std::uint64_t total_ = 0;
    bool lineShown_ = false;
    std::size_t keptFiles_ = 0;
    std::size_t namesNotFound_ = 0;
};

}  // namespace quob::cli

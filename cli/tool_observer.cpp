/*
 * Turns the events of packing or unpacking into lines on the terminal: errors and warnings, member
 * names, and one progress line redrawn in place. The callbacks store the latest phase, item,
 * method and byte counts, and Draw builds the line from that state when it is due. Other output
 * goes through ClearLine first, which relies on lineShown_ to know whether a progress line stands
 * there.
 */
#include "cli/tool_observer.h"

#include <stdio.h>

#include <utility>

#include "base/error_numbers.h"
#include "cli/error_line.h"
#include "cli/number_text.h"
#include "cli/terminal_names.h"
#include "messages/error_texts.h"
#include "platform/files.h"
#include "platform/shown_text.h"
#include "platform/terminal.h"

namespace quob::cli {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kRedrawEvery = std::chrono::milliseconds(100);
constexpr double kMebibyte = 1024.0 * 1024.0;

// Characters, not bytes, of UTF-8 text: what a terminal gives a column each.
std::size_t Columns(const std::string& text) {
    std::size_t columns = 0;
    for (const char c : text) {
        // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so «а» is 6 bytes
        // but 3 columns.
        columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return columns;
}

std::string FirstColumns(const std::string& text, std::size_t columns) {
    std::size_t taken = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The cut falls before a character, not inside one: for "абв" and 2 columns the third lead
        // byte, at index 4, ends the result at 4 bytes.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && taken++ == columns) {
            return text.substr(0, i);
        }
    }
    return text;
}

}  // namespace

ToolObserver::ToolObserver(Reporting reporting, ArchivePhase writingPhase,
                           ArchivePhase storedWritingPhase)
    : reporting_(reporting),
      writingPhase_(writingPhase),
      storedWritingPhase_(storedWritingPhase),
      showProgress_(!reporting.quiet && IsTerminal(stderr)),
      started_(Clock::now()),
      drawn_(started_),
      phaseStarted_(started_) {}

ToolObserver::~ToolObserver() {
    ClearLine();
}

void ToolObserver::OnPhase(ArchivePhase phase) {
    phase_ = phase;
    phaseStarted_ = Clock::now();
    done_ = 0;
    total_ = 0;
    Draw(false);
}

void ToolObserver::OnItem(const std::string& name) {
    item_ = name;
    if (reporting_.verbose && WritingNow()) {
        // The list may go to the same terminal, so the progress line is erased first, and the
        // flush puts the name out before Draw writes again.
        ClearLine();
        std::fprintf(reporting_.memberList, "%s\n", NameFor(reporting_.memberList, name).c_str());
        std::fflush(reporting_.memberList);
    }
    Draw(false);
}

void ToolObserver::OnBytes(std::uint64_t done, std::uint64_t total) {
    done_ = done;
    total_ = total;
    Draw(false);
}

void ToolObserver::OnMethod(std::uint8_t methodCode) {
    methodCode_ = methodCode;
}

void ToolObserver::OnEnd() {
    ClearLine();
}

void ToolObserver::ShowError(const Error& failure) {
    Say(ErrorLine(failure));
}

void ToolObserver::OnKeptExisting(const std::string& name) {
    // Counted even when nothing is said, so KeptFiles() covers both ways of keeping.
    ++keptFiles_;
    if (reporting_.keptFilesAreErrors) {
        Say(ErrorLine(Error(kErrorOldFileKept, {.path = JoinPath(reporting_.destFolder, name)})));
    }
}

void ToolObserver::OnNotInArchive(const std::string& name) {
    ++namesNotFound_;
    Say(ErrorLine(Error(kErrorNotInArchive, {.path = reporting_.archive, .name = name})));
}

void ToolObserver::OnKeptAsStored(const std::string& name) {
    const std::string archive =
        reporting_.archive.empty() ? std::string() : ShownText(reporting_.archive) + ": ";
    Say("quob: " + archive + "предупреждение: файл «" + ShownText(name) + "»" +
        " в архиве не является правильным сжатым потоком; он извлечён без распаковки, как "
        "записан в архиве.");
}

void ToolObserver::Say(const std::string& line) {
    ClearLine();
    std::fprintf(stderr, "%s\n", ShownText(line).c_str());
}

// Before the first OnPhase the empty phase_ equals neither phase. The method is the one last
// reported, so OnMethod has to come before the OnItem it applies to.
bool ToolObserver::WritingNow() const {
    return phase_ == writingPhase_ ||
           (methodCode_ == kMethodStored && phase_ == storedWritingPhase_);
}

void ToolObserver::Draw(bool force) {
    if (!showProgress_) {
        return;
    }
    const Clock::time_point now = Clock::now();
    // Nothing shows until quietStart has passed. After that a standing line is redrawn at most
    // every 100 ms unless forced, while a cleared one comes back at the next event.
    if (now - started_ < reporting_.quietStart ||
        (!force && lineShown_ && now - drawn_ < kRedrawEvery)) {
        return;
    }
    drawn_ = now;
    std::string line = phase_ ? PhaseText(*phase_) : std::string();
    // A total of 0 leaves the figures out, which also avoids a division by zero. With 5 of 20 MiB
    // done after 2.5 s, the line says 25% and 2 MiB/s.
    if (total_ > 0) {
        const double seconds = std::chrono::duration<double>(now - phaseStarted_).count();
        line += std::string(" ") + std::to_string(done_ * 100 / total_) + "% " +
                OneDecimal(done_ / kMebibyte) + " из " + OneDecimal(total_ / kMebibyte) + " МиБ";
        if (seconds > 0.1) {
            line += ", " + OneDecimal(done_ / kMebibyte / seconds) + " МиБ/с";
        }
    }
    if (!item_.empty()) {
        line += "  " + QuotedName(item_);
    }
    const std::size_t width =
        TerminalColumns(::fileno(stderr)) - 1;  // the last column would wrap on some
    // A wrapped line could not be redrawn, since a carriage return reaches only the start of the
    // last row.
    if (Columns(line) > width) {
        line = FirstColumns(line, width);
    }
    std::fprintf(stderr, "\r%s\033[K", line.c_str());
    std::fflush(stderr);
    lineShown_ = true;
}

void ToolObserver::ClearLine() {
    if (lineShown_) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        lineShown_ = false;
    }
}

}  // namespace quob::cli

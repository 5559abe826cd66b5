// The progress line, seen through a pseudo-terminal standing in for standard error.

#include "cli/tool_observer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "base/error_numbers.h"

namespace quob::cli {
namespace {

// Standard error goes to a new pseudo-terminal of the given width while this object lives.
class StderrOnTerminal {
  public:
    // A constructor cannot use the ASSERT macros, which return, so a failed openpty is only
    // recorded.
    explicit StderrOnTerminal(unsigned short columns) {
        winsize size{};
        size.ws_row = 24;
        size.ws_col = columns;
        EXPECT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
        // Text buffered before the switch belongs to the real standard error, so it has to leave
        // before descriptor 2 changes.
        std::fflush(stderr);
        // The duplicate is the way back: dup2 closes what descriptor 2 referred to, and the
        // destructor restores it from here.
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(slave_, STDERR_FILENO);
        ::fcntl(master_, F_SETFL, O_NONBLOCK);
    }
    ~StderrOnTerminal() {
        // Flushed while the terminal is still in place, or leftover text would come out on the
        // real standard error.
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        ::close(slave_);
        ::close(master_);
    }
    // What reached the terminal since the last call.
    std::string Take() {
        std::fflush(stderr);
        std::string seen;
        char block[4096];
        // The master side is non-blocking, so read returns -1 once nothing is waiting and the loop
        // ends instead of hanging.
        for (ssize_t got; (got = ::read(master_, block, sizeof block)) > 0;) {
            seen.append(block, static_cast<std::size_t>(got));
        }
        return seen;
    }

  private:
    int master_ = -1;
    int slave_ = -1;
    int saved_ = -1;
};

constexpr std::uint64_t kMiB = 1024 * 1024;

Reporting Immediately() {
    Reporting reporting;
    // By default nothing is shown during the first second; zero lets the tests see the line at
    // once.
    reporting.quietStart = std::chrono::milliseconds(0);
    return reporting;
}

TEST(ToolObserverTest, ShowsPhaseBytesRateAndMemberOnOneLineAndClearsIt) {
    ::setenv("LC_ALL", "C", 1);  // numbers with the locale's decimal point: a point here
    // Declared outside the inner block so that it outlives the observer: the last Take then proves
    // that the observer's destructor prints nothing more.
    StderrOnTerminal terminal(80);
    {
        ToolObserver observer(Immediately(), ArchivePhase::kPack, ArchivePhase::kPack);
        observer.OnPhase(ArchivePhase::kPack);
        EXPECT_EQ(terminal.Take(), "\rЗапаковка файлов...\033[K");
        ::usleep(150 * 1000);  // past the redraw interval
        observer.OnItem("big file.bin");
        const std::string first = terminal.Take();
        EXPECT_EQ(first.rfind("\r", 0), 0u) << first;
        EXPECT_NE(first.find("big file.bin"), std::string::npos) << first;
        EXPECT_EQ(first.find('\n'), std::string::npos) << first;

        ::usleep(150 * 1000);  // past the redraw interval
        observer.OnBytes(50 * kMiB, 200 * kMiB);
        const std::string second = terminal.Take();
        // 50 of 200 MiB is 25%. The rate depends on the real time passed, so only the text on both
        // sides of it is checked.
        EXPECT_NE(second.find("Запаковка файлов... 25% 50.0 из 200.0 МиБ, "), std::string::npos)
            << second;
        // The name is in quotes because it holds a space.
        EXPECT_NE(second.find(" МиБ/с  'big file.bin'\033[K"), std::string::npos) << second;

        observer.OnEnd();
        EXPECT_EQ(terminal.Take(), "\r\033[K");
    }
    EXPECT_EQ(terminal.Take(), "");
}

TEST(ToolObserverTest, KeepsTheLineWithinTheTerminalWidth) {
    StderrOnTerminal terminal(30);
    ToolObserver observer(Immediately(), ArchivePhase::kPack, ArchivePhase::kPack);
    observer.OnPhase(ArchivePhase::kPack);
    // Drops the phase line, so that the next Take holds a single redraw.
    terminal.Take();
    ::usleep(150 * 1000);
    observer.OnItem(std::string(100, 'n'));
    std::string line = terminal.Take();
    ASSERT_EQ(line.rfind("\r", 0), 0u);
    line = line.substr(1, line.size() - 1 - 3);  // without "\r" and "\033[K"
    std::size_t columns = 0;
    for (const char c : line) {
        // Counts characters, not bytes: a UTF-8 continuation byte has the form 10xxxxxx and adds
        // nothing, so a Cyrillic letter of two bytes is one column.
        columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    // One less than the width of 30: the last column stays free, so the cursor does not reach the
    // edge, where a terminal may wrap.
    EXPECT_EQ(columns, 29u) << line;
}

TEST(ToolObserverTest, ShortOrQuietWorkShowsNothingButMessagesStillCome) {
    StderrOnTerminal terminal(80);
    Reporting quiet = Immediately();
    quiet.quiet = true;
    Reporting shortWork;  // the default: nothing during the first second
    for (const Reporting& reporting : {quiet, shortWork}) {
        ToolObserver observer(reporting, ArchivePhase::kPack, ArchivePhase::kPack);
        observer.OnPhase(ArchivePhase::kPack);
        observer.OnItem("a");
        observer.OnBytes(1, 2);
        observer.OnEnd();
        EXPECT_EQ(terminal.Take(), "");
        observer.ShowError(Error(kErrorNotAnArchive, {.path = "a.quob"}));
        // The terminal turns "\n" into "\r\n" on output. Quiet mode holds back progress but not
        // errors.
        EXPECT_EQ(terminal.Take(), "quob: a.quob: Файл не является архивом Quorvane QUOB.\r\n");
    }
}

TEST(ToolObserverTest, VerboseNamesOnlyMembersBeingWrittenOut) {
    std::FILE* names = std::tmpfile();
    ASSERT_NE(names, nullptr);
    Reporting reporting;
    reporting.verbose = true;
    reporting.memberList = names;
    // A stored member is written out in the kUnpack phase, so its name is printed there. Under RLE
    // that phase only checks, and the name must wait for kDecompress. Hence "checked" comes from
    // the first run and "written" from the second.
    for (const std::uint8_t method : {kMethodStored, kMethodRle}) {
        ToolObserver observer(reporting, ArchivePhase::kDecompress, ArchivePhase::kUnpack);
        observer.OnPhase(ArchivePhase::kUnpack);
        observer.OnMethod(method);
        observer.OnItem("checked");  // under RLE this is the check pass
        if (method == kMethodRle) {
            observer.OnPhase(ArchivePhase::kDecompress);
            observer.OnItem("written");
        }
    }
    // The same stream was just written to, and C requires a repositioning before it is read.
    std::rewind(names);
    char text[64] = {};
    const std::size_t got = std::fread(text, 1, sizeof text - 1, names);
    std::fclose(names);
    EXPECT_EQ(std::string(text, got), "checked\nwritten\n");
}

}  // namespace
}  // namespace quob::cli

// The built tool and window under real signals: SIGKILL at moments spread over a run of pack,
// add, delete, rename, unpack and rle encode, the termination signals the tool cleans up after, a
// full disk (a small tmpfs, as root), and the window asked to close by SIGTERM, SIGHUP and SIGINT.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/archive_bytes.h"
#include "tests/support/file_contents.h"
#include "tests/support/process.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_folder.h"

namespace quob::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Files = std::map<std::string, std::string>;

// Bytes that are partly runs and partly noise, so that both codec paths do real work.
std::string Corpus(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; i += 4096) {
        const bool runs = (i / 4096) % 3 == 0;
        for (std::size_t k = i; k < std::min(size, i + 4096); ++k) {
            bytes[k] = runs ? static_cast<char>('A' + (k / 512) % 3)
                            : static_cast<char>(generator() & 0xFF);
        }
    }
    return bytes;
}

// Starts program with args and extra environment entries; its output goes to files in capture.
pid_t Start(const std::string& program, const std::vector<std::string>& args,
            const std::vector<std::string>& environment, const fs::path& capture) {
    return StartProcess({program, args, environment, capture / "stdout", capture / "stderr"});
}

int RunTool(const std::string& program, const std::vector<std::string>& args,
            const fs::path& capture, const std::vector<std::string>& environment = {}) {
    return WaitProcess(Start(program, args, environment, capture));
}

struct Mode {
    const char* label;
    const char* binary;
};

// As shipped, the tool writes unnamed files (only a replacement has a temporary name, for the
// moment between its link and its rename); on file systems without them every file is written
// under a temporary name. Either way the next run into that folder must clear a dead run's away.
const Mode kModes[] = {
    {"unnamed files", QUOB_BINARY},
    {"named temporaries", QUOB_NAMED_TEMPORARIES_BINARY},
};

// Kills per command and mode: spread evenly over one measured run.
constexpr int kKillsPerRun = 7;

class KillTest : public ::testing::Test {
  protected:
    void SetUp() override {
        source_ = scratch_ / "source";
        fs::create_directories(source_);
        for (int i = 0; i < 12; ++i) {
            WriteFile(source_ / ("member" + std::to_string(i)), Corpus((1 + i % 4) << 20, i));
        }
        capture_ = scratch_ / "capture";
        fs::create_directories(capture_);
        fs::create_directories(scratch_ / "small");
        WriteFile(scratch_ / "small" / "tiny", "tiny");
    }

    // The next run into folder has removed what killed runs left there, where the file system
    // keeps the marks that prove them ours (elsewhere they are left, never guessed at). A run
    // killed between making a temporary's name and marking it leaves an empty file that nothing
    // proves ours: it stays, as any other file of that name would.
    static void ExpectDeadRunsCleared(const fs::path& folder) {
        if (!KeepsTemporaryMarks(folder)) {
            return;
        }
        std::vector<std::string> left;
        for (const std::string& name : TemporariesIn(folder)) {
            const fs::path path = folder / name;
            const bool unmarkedAndEmpty =
                fs::file_size(path) == 0 &&
                ::getxattr(path.c_str(), "user.quob.temporary", nullptr, 0) < 0;
            if (!unmarkedAndEmpty) {
                left.push_back(name);
            }
        }
        EXPECT_EQ(left, std::vector<std::string>{});
    }

    // The moments, after the start, at which the kills of one command come: spread over how long
    // a whole run took.
    static std::vector<std::chrono::microseconds> Moments(Clock::duration whole) {
        std::vector<std::chrono::microseconds> moments;
        const auto span = std::chrono::duration_cast<std::chrono::microseconds>(whole);
        for (int i = 0; i < kKillsPerRun; ++i) {
            moments.push_back(span * (2 * i + 1) / (2 * kKillsPerRun));
        }
        return moments;
    }

    // Starts the command, kills it after `after`, and waits for it.
    void KillAfter(const Mode& mode, const std::vector<std::string>& args,
                   std::chrono::microseconds after) {
        const pid_t child = Start(mode.binary, args, {}, capture_);
        std::this_thread::sleep_for(after);
        ::kill(child, SIGKILL);
        WaitProcess(child);
    }

    // Any command writing into the folder clears a dead run's temporaries.
    void ExpectTheNextRunToClear(const Mode& mode, const fs::path& folder) {
        ASSERT_EQ(RunTool(mode.binary,
                          {"pack", (scratch_ / "small").string(), (folder / "other.quob").string()},
                          capture_),
                  0);
        ExpectDeadRunsCleared(folder);
    }

    // How long one whole run of the command takes.
    Clock::duration Timed(const Mode& mode, const std::vector<std::string>& args) {
        const auto started = Clock::now();
        EXPECT_EQ(RunTool(mode.binary, args, capture_), 0) << ReadFile(capture_ / "stderr");
        return Clock::now() - started;
    }

    TempFolder scratch_;
    fs::path source_;
    fs::path capture_;
};

TEST_F(KillTest, PackKilledLeavesTheOldArchiveOrTheNewOneAndNothingAfterTheNextRun) {
    for (const Mode& mode : kModes) {
        SCOPED_TRACE(mode.label);
        const fs::path out = scratch_ / "out";
        fs::create_directories(out);
        const std::string archive = (out / "x.quob").string();
        const std::string old = "the previous archive";
        const auto whole = Timed(mode, {"pack", source_.string(), archive});
        const std::string complete = ReadFile(archive);
        for (const auto after : Moments(whole)) {
            SCOPED_TRACE("killed after " + std::to_string(after.count()) + " us");
            WriteFile(archive, old);
            KillAfter(mode, {"pack", source_.string(), archive}, after);
            const std::string left = ReadFile(archive);
            EXPECT_TRUE(left == old || left == complete) << "a partial archive is in place";
            ExpectTheNextRunToClear(mode, out);
        }
        fs::remove_all(out);
    }
}

// An edit writes the whole archive anew: killed at any moment, the archive is the previous one
// byte for byte or the edited one, and the next run clears what the dead one left.
TEST_F(KillTest, EditsKilledLeaveThePreviousArchiveOrTheEditedOne) {
    const fs::path out = scratch_ / "out";
    fs::create_directories(out);
    const std::string archive = (out / "x.quob").string();
    ASSERT_EQ(RunTool(QUOB_BINARY, {"pack", source_.string(), archive}, capture_), 0);
    const std::string previous = ReadFile(archive);
    const std::string added = (scratch_ / "added.bin").string();
    WriteFile(added, Corpus(6 << 20, 77));
    const struct {
        const char* label;
        std::vector<std::string> args;
    } edits[] = {
        {"add", {"add", archive, added}},
        {"add, method changed", {"add", "--method", "none", archive, added}},
        {"delete", {"delete", archive, "member3", "member7"}},
        {"rename", {"rename", archive, "member5", "renamed"}},
    };
    for (const Mode& mode : kModes) {
        for (const auto& edit : edits) {
            SCOPED_TRACE(std::string(mode.label) + ", " + edit.label);
            WriteFile(archive, previous);
            const auto whole = Timed(mode, edit.args);
            const std::string edited = ReadFile(archive);
            ASSERT_NE(edited, previous);
            for (const auto after : Moments(whole)) {
                SCOPED_TRACE("killed after " + std::to_string(after.count()) + " us");
                WriteFile(archive, previous);
                KillAfter(mode, edit.args, after);
                const std::string left = ReadFile(archive);
                EXPECT_TRUE(left == previous || left == edited) << "a partial archive is in place";
                ExpectTheNextRunToClear(mode, out);
            }
        }
    }
}

TEST_F(KillTest, UnpackKilledNeverLeavesAPartialMemberUnderItsName) {
    // Many members, so that kills fall between members as well as inside them.
    const fs::path source = scratch_ / "many";
    fs::create_directories(source);
    for (int i = 0; i < 60; ++i) {
        WriteFile(source / ("member" + std::to_string(i)), Corpus((40 + i * 3) << 10, i));
    }
    const std::string archive = (scratch_ / "x.quob").string();
    ASSERT_EQ(RunTool(QUOB_BINARY, {"pack", source.string(), archive}, capture_), 0);
    const Files members = FolderContents(source);
    for (const Mode& mode : kModes) {
        SCOPED_TRACE(mode.label);
        const fs::path dest = scratch_ / "dest";
        const auto reset = [&] {
            fs::remove_all(dest);
            fs::create_directories(dest);
            WriteFile(dest / "member3", "an old member3");
            WriteFile(dest / "unrelated", "stays");
        };
        reset();
        const auto whole = Timed(mode, {"unpack", archive, dest.string()});
        for (const auto after : Moments(whole)) {
            SCOPED_TRACE("killed after " + std::to_string(after.count()) + " us");
            reset();
            KillAfter(mode, {"unpack", archive, dest.string()}, after);
            for (const auto& [name, bytes] : FolderContents(dest)) {
                if (name.rfind(".quob-", 0) == 0) {
                    continue;  // a dead run's temporary: the next run removes it
                }
                const bool old = (name == "member3" && bytes == "an old member3") ||
                                 (name == "unrelated" && bytes == "stays");
                const bool whole_member = members.count(name) && members.at(name) == bytes;
                EXPECT_TRUE(old || whole_member) << name << " is a part of a member";
            }
            ASSERT_EQ(RunTool(mode.binary, {"unpack", archive, dest.string()}, capture_), 0);
            ExpectDeadRunsCleared(dest);
            Files expected = members;
            expected["unrelated"] = "stays";
            Files left = FolderContents(dest);
            std::erase_if(left, [](const auto& entry) {
                return entry.first.rfind(".quob-", 0) == 0;  // judged just above
            });
            EXPECT_EQ(left, expected);
        }
    }
}

TEST_F(KillTest, RleEncodeKilledLeavesTheOldOutputOrTheWholeStream) {
    const std::string input = (scratch_ / "input").string();
    WriteFile(input, Corpus(24 << 20, 99));
    for (const Mode& mode : kModes) {
        SCOPED_TRACE(mode.label);
        const fs::path out = scratch_ / "out";
        fs::create_directories(out);
        const std::string output = (out / "stream").string();
        const auto whole = Timed(mode, {"rle", "encode", input, output});
        const std::string complete = ReadFile(output);
        for (const auto after : Moments(whole)) {
            SCOPED_TRACE("killed after " + std::to_string(after.count()) + " us");
            WriteFile(output, "the previous output");
            KillAfter(mode, {"rle", "encode", input, output}, after);
            const std::string left = ReadFile(output);
            EXPECT_TRUE(left == "the previous output" || left == complete);
            ASSERT_EQ(RunTool(mode.binary,
                              {"rle", "encode", (scratch_ / "small" / "tiny").string(),
                               (out / "other").string()},
                              capture_),
                      0);
            ExpectDeadRunsCleared(out);
        }
        fs::remove_all(out);
    }
}

// SIGINT, SIGTERM, SIGHUP, SIGPIPE and SIGBUS (an input read in place cut short) while a
// temporary exists: it is removed before the tool ends, with 128 + the signal's number, and the
// old archive stays.
TEST_F(KillTest, TerminationSignalsRemoveTheToolsTemporaries) {
    const fs::path out = scratch_ / "out";
    fs::create_directories(out);
    const std::string archive = (out / "x.quob").string();
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGBUS}) {
        SCOPED_TRACE(::strsignal(signalNumber));
        WriteFile(archive, "the previous archive");
        const pid_t child =
            Start(QUOB_NAMED_TEMPORARIES_BINARY, {"pack", source_.string(), archive}, {}, capture_);
        const auto until = Clock::now() + std::chrono::seconds(20);
        while (TemporariesIn(out).empty() && Clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        const bool caught = !TemporariesIn(out).empty();
        ::kill(child, signalNumber);
        const int status = WaitProcess(child);
        if (!caught) {
            ADD_FAILURE() << "the run ended before its temporary was seen";
            continue;
        }
        EXPECT_EQ(status, 128 + signalNumber);
        EXPECT_EQ(TemporariesIn(out), std::vector<std::string>{});
        EXPECT_EQ(ReadFile(archive), "the previous archive");
        if (signalNumber == SIGBUS) {
            EXPECT_NE(ReadFile(capture_ / "stderr").find("укоротился во время чтения"),
                      std::string::npos)
                << "a cut-short input must be said, not only shown in the exit status";
        }
    }
}

TEST_F(KillTest, AFullDiskEndToEnd) {
    if (!RunningAsRoot()) {
        GTEST_SKIP() << "mounting a small tmpfs for a full disk needs root";
    }
    const fs::path disk = scratch_ / "disk";
    const SmallDisk small(disk, "256k");
    if (!small.Mounted()) {
        GTEST_SKIP() << "this system refuses to mount a tmpfs here (" << small.Refusal() << ")";
    }
    const std::string archive = (disk / "x.quob").string();
    WriteFile(archive, "the previous archive");

    // The writes themselves run out of room: the old archive stays, nothing is left beside it.
    EXPECT_EQ(RunTool(QUOB_NAMED_TEMPORARIES_BINARY,
                      {"pack", source_.string(), archive, "--method", "none"}, capture_),
              1);
    EXPECT_NE(ReadFile(capture_ / "stderr").find("Недостаточно места"), std::string::npos)
        << ReadFile(capture_ / "stderr");
    EXPECT_EQ(ReadFile(archive), "the previous archive");
    EXPECT_EQ(TemporariesIn(disk), std::vector<std::string>{});
    EXPECT_EQ(RunTool(QUOB_BINARY,
                      {"rle", "encode", (source_ / "member3").string(), (disk / "stream").string()},
                      capture_),
              1);
    EXPECT_FALSE(fs::exists(disk / "stream"));

    // An archive of 8.6 KB that names 400 KiB is refused before anything is written.
    const std::string overlapping = (scratch_ / "overlapping.quob").string();
    // The catalog's ranges may overlap: 50 members all naming one 8 KiB stretch of data.
    WriteBytes(overlapping, OverlappingArchive(50, BytesOf(Corpus(8192, 7))));
    EXPECT_EQ(RunTool(QUOB_BINARY, {"unpack", overlapping, (disk / "dest").string()}, capture_), 1);
    const std::string said = ReadFile(capture_ / "stderr");
    EXPECT_NE(said.find("Недостаточно места"), std::string::npos) << said;
    EXPECT_NE(said.find("Ничего не записано"), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(disk / "dest"));
    EXPECT_EQ(FolderContents(disk), (Files{{"x.quob", "the previous archive"}}));
}

// Root is held to the room any user may use: the blocks a file system keeps for root are the
// system's reserve, so an archive that fits only into them is refused before anything is written.
TEST_F(KillTest, AsRootTheRoomCountedIsWhatAnyUserMayUse) {
    if (!RunningAsRoot()) {
        GTEST_SKIP() << "mounting an ext4 with blocks reserved for root needs root";
    }
    const fs::path disk = scratch_ / "ext4";
    const ReservedExt4Disk ext4(disk, scratch_ / "ext4.img", 16, 50);
    if (!ext4.Mounted()) {
        GTEST_SKIP() << "no ext4 with reserved blocks here (" << ext4.Refusal() << ")";
    }
    struct statvfs space {};
    ASSERT_EQ(::statvfs(disk.c_str(), &space), 0);
    const std::uint64_t forAnyone = space.f_bavail * space.f_frsize;
    const std::uint64_t forRoot = space.f_bfree * space.f_frsize;
    ASSERT_GT(forRoot, forAnyone + (2 << 20)) << "half the blocks are reserved";
    const std::size_t stretch = 64 << 10;
    const int members = static_cast<int>((forAnyone + forRoot) / 2 / stretch);
    const std::string overlapping = (scratch_ / "overlapping.quob").string();
    WriteBytes(overlapping, OverlappingArchive(members, BytesOf(Corpus(stretch, 11))));

    EXPECT_EQ(RunTool(QUOB_BINARY, {"unpack", overlapping, (disk / "dest").string()}, capture_), 1);
    const std::string said = ReadFile(capture_ / "stderr");
    EXPECT_NE(said.find("Недостаточно места"), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(disk / "dest")) << "nothing is written";
}

// The window, asked by a signal to close, closes as a person would: its work folder and lock go.
// The archive opened at start is large, so that one of the signals comes while it is being read.
TEST_F(KillTest, WindowClosesOnTerminationSignalsAndRemovesItsWorkFolder) {
    const std::string archive = (scratch_ / "x.quob").string();
    ASSERT_EQ(RunTool(QUOB_BINARY, {"pack", source_.string(), archive}, capture_), 0);
    const std::string bytes = ReadFile(archive);
    const fs::path temp = scratch_ / "temp";
    fs::create_directories(temp);
    const std::vector<std::string> environment = {"QT_QPA_PLATFORM=offscreen",
                                                  "TMP=" + temp.string()};
    const auto workFolders = [&temp] {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(temp)) {
            count += entry.path().filename().string().rfind("QUOB", 0) == 0;
        }
        return count;
    };
    for (const int signalNumber : {SIGTERM, SIGHUP, SIGINT}) {
        for (const bool whileOpening : {true, false}) {
            SCOPED_TRACE(std::string(::strsignal(signalNumber)) +
                         (whileOpening ? ", while opening" : ", idle"));
            const pid_t child = Start(QUOB_GUI_BINARY, {archive}, environment, capture_);
            const auto until = Clock::now() + std::chrono::seconds(20);
            // While opening: as soon as the work folder is made. Idle: once the members are in.
            const auto ready = [&] {
                if (whileOpening) {
                    return workFolders() > 0;
                }
                for (const auto& entry : fs::directory_iterator(temp)) {
                    if (entry.is_directory() && fs::exists(entry.path() / "member11")) {
                        return true;
                    }
                }
                return false;
            };
            while (!ready() && Clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (!whileOpening) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
            ::kill(child, signalNumber);
            EXPECT_EQ(WaitProcess(child), 128 + signalNumber) << ReadFile(capture_ / "stderr");
            EXPECT_EQ(workFolders(), 0) << "the work folder or its lock stayed";
            EXPECT_EQ(ReadFile(archive), bytes);
        }
    }
}

// The processes that carry marker in their environment (children inherit it), but the test's own.
std::vector<pid_t> ProcessesMarked(const std::string& marker) {
    std::vector<pid_t> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::string environment;
        try {
            environment = ReadFile(entry.path() / "environ");
        } catch (const std::exception&) {
            continue;  // gone meanwhile, or not ours to read
        }
        if (environment.find(marker) != std::string::npos) {
            found.push_back(static_cast<pid_t>(std::stol(name)));
        }
    }
    return found;
}

// A display of its own for a test: an Xvfb, ended with the test.
class VirtualDisplay {
  public:
    VirtualDisplay() {
        if (!fs::exists("/usr/bin/Xvfb")) {
            refusal_ = "Xvfb is not installed";
            return;
        }
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) {
            refusal_ = "no pipe";
            return;
        }
        pid_ = StartProcess({.program = "/usr/bin/Xvfb",
                             .args = {"-displayfd", "1", "-nolisten", "tcp"},
                             .stdoutFd = pipeFds[1],
                             .parentFd = pipeFds[0]});
        ::close(pipeFds[1]);
        std::string number;
        char c = 0;
        while (::read(pipeFds[0], &c, 1) == 1 && c != '\n') {
            number += c;
        }
        ::close(pipeFds[0]);
        if (number.empty()) {
            refusal_ = "Xvfb gave no display";
            return;
        }
        name_ = ":" + number;
    }
    ~VirtualDisplay() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            WaitProcess(pid_);
        }
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":N", or empty when there is none (Refusal() says why).
    const std::string& Name() const { return name_; }
    const std::string& Refusal() const { return refusal_; }

  private:
    pid_t pid_ = -1;
    std::string name_;
    std::string refusal_;
};

// Started on a desktop without a session bus, the window has none started for it (libdbus would
// launch dbus-launch and a dbus-daemon that outlive it): once it is closed, nothing it started
// is left.
TEST_F(KillTest, TheWindowWithoutASessionBusLeavesNoProcessBehind) {
    if (!fs::exists("/usr/bin/dbus-launch")) {
        GTEST_SKIP() << "without dbus-launch no bus could be launched";
    }
    const VirtualDisplay display;
    if (display.Name().empty()) {
        GTEST_SKIP() << "no display for the window (" << display.Refusal() << ")";
    }
    const fs::path temp = scratch_ / "temp";
    fs::create_directories(temp);
    const std::string marker = "QUOB_STARTED_BY=" + fs::path(scratch_.Path()).filename().string();
    const pid_t window =
        Start("/usr/bin/env",
              {"-u", "DBUS_SESSION_BUS_ADDRESS", "-u", "XDG_RUNTIME_DIR", "QT_QPA_PLATFORM=xcb",
               "DISPLAY=" + display.Name(), "TMP=" + temp.string(), "HOME=" + scratch_.Path(),
               marker, QUOB_GUI_BINARY},
              std::vector<std::string>{}, capture_);
    const auto until = Clock::now() + std::chrono::seconds(20);
    while (fs::is_empty(temp) && Clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(fs::is_empty(temp))
        << "the window never came up: " << ReadFile(capture_ / "stderr");
    ::kill(window, SIGTERM);
    EXPECT_EQ(WaitProcess(window), 128 + SIGTERM) << ReadFile(capture_ / "stderr");

    const std::vector<pid_t> left = ProcessesMarked(marker);
    for (const pid_t process : left) {
        ::kill(process, SIGKILL);
    }
    EXPECT_EQ(left, std::vector<pid_t>{}) << "processes the window started outlived it";
}

}  // namespace
}  // namespace quob::test

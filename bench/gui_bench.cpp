// How the window copes with big work, run by hand on the offscreen platform:
//   QT_QPA_PLATFORM=offscreen build/bin/gui_bench [SCRATCH_FOLDER] [MIB] [METHOD]
// 1. Opening an archive of 10,000 small members: time until the list shows them and until the
//    open is done; then the time the close takes, and until the work folder is removed.
// 2. Saving, then opening, one member of MIB MiB (default 1024) with METHOD 0 or 1 (default 1):
//    the longest time the event loop went without running, seen by a 5 ms timer.
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "controls/sd_button.h"
#include "messages/error_texts.h"
#include "windows/frm_prog.h"
#include "windows/member_list.h"
#include "windows/widget_person.h"

namespace {

// The real progress window; the file dialog answers with a preset path, messages are printed.
class BenchPerson : public quob::WidgetPerson {
  public:
    using WidgetPerson::WidgetPerson;
    QString nextFile;

    quob::OpenFileAnswer ShowOpen(const quob::OpenFileRequest&) override {
        return {nextFile, QFileInfo(nextFile).fileName()};
    }
    // When the archive work itself ended; what follows is the command's own tidying up.
    QElapsedTimer sinceWorkEnded;
    // Started by the caller with the command; read when the progress window opens.
    QElapsedTimer sinceCommand;
    double msBeforeWork = 0;
    void ProgressBegin() override {
        msBeforeWork = sinceCommand.nsecsElapsed() / 1e6;
        WidgetPerson::ProgressBegin();
        sinceCall_.start();
        longestCallGapMs = 0;
        callAfterLongestGap.clear();
    }
    void ProgressPhase(const QString& statusText) override {
        WidgetPerson::ProgressPhase(statusText);
        SawCall("phase " + statusText);
    }
    void ProgressItem(const QString& name) override {
        WidgetPerson::ProgressItem(name);
        SawCall("item " + name);
    }
    void ProgressBytes(std::uint64_t done, std::uint64_t total) override {
        WidgetPerson::ProgressBytes(done, total);
        SawCall(QStringLiteral("bytes %1 of %2").arg(done).arg(total));
    }
    void ProgressEnd() override {
        SawCall(QStringLiteral("end"));
        WidgetPerson::ProgressEnd();
        sinceWorkEnded.start();
    }
    // The longest stretch of archive work between two progress calls, and the call ending it.
    double longestCallGapMs = 0;
    QString callAfterLongestGap;

  private:
    void SawCall(const QString& what) {
        const double gap = sinceCall_.nsecsElapsed() / 1e6;
        if (gap > longestCallGapMs) {
            longestCallGapMs = gap;
            callAfterLongestGap = what;
        }
        sinceCall_.start();
    }
    QElapsedTimer sinceCall_;

  public:
    void MsgBox(const QString& text, quob::MessageIcon) override {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
};

class SilentObserver : public quob::ArchiveObserver {
  public:
    void ShowError(const quob::Error& failure) override {
        std::fprintf(stderr, "error: %s\n", quob::DescribeError(failure).c_str());
    }
    void OnKeptAsStored(const std::string& name) override {
        std::fprintf(stderr, "kept as stored: %s\n", name.c_str());
    }
};

// Ticks every 5 ms and keeps the longest gap between ticks while it runs.
class LoopWatch {
  public:
    LoopWatch() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
            ++ticks_;
        });
    }
    void Start() {
        longest_ = 0;
        ticks_ = 0;
        clock_.start();
        last_ = 0;
        timer_.start();
    }
    // Stops and counts the time since the last tick as a gap too.
    void Stop() {
        longest_ = std::max(longest_, clock_.nsecsElapsed() - last_);
        timer_.stop();
    }
    double LongestMs() const { return longest_ / 1e6; }
    double TotalMs() const { return clock_.nsecsElapsed() / 1e6; }
    int Ticks() const { return ticks_; }

  private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
    int ticks_ = 0;
};

std::unique_ptr<quob::frm_prog> MakeWindow(BenchPerson*& person, const std::string& tempBase) {
    auto window = std::make_unique<quob::frm_prog>(
        [&person](QWidget& main) {
            auto made = std::make_unique<BenchPerson>(main);
            person = made.get();
            return made;
        },
        tempBase);
    window->show();
    window->Form_Load(QString());
    return window;
}

void SetPath(quob::frm_prog& window, const QString& path) {
    window.fl()->setText(path);
    emit window.fl()->textEdited(path);
}

void ManySmallMembers(const QString& scratch) {
    const QString source = scratch + "/small";
    QDir().mkpath(source);
    for (int index = 0; index < 10000; ++index) {
        std::ofstream(QStringLiteral("%1/member_%2.txt").arg(source).arg(index).toStdString())
            << "small member " << index << '\n';
    }
    const std::string archive = (scratch + "/small.quob").toStdString();
    SilentObserver quiet;
    if (!quob::CreateArchive(source.toStdString(), archive, quob::kMethodRle, quiet)) {
        return;
    }
    {
        // The reader alone, without a window, for comparison.
        ::sync();
        QElapsedTimer clock;
        clock.start();
        quob::ExtractArchive(archive, (scratch + "/small_read").toStdString(), quiet);
        std::printf("reader alone, 10000 small members: %.0f ms\n", clock.nsecsElapsed() / 1e6);
        QDir(scratch + "/small_read").removeRecursively();
    }
    BenchPerson* person = nullptr;
    auto window = MakeWindow(person, scratch.toStdString());
    SetPath(*window, QString::fromStdString(archive));
    QElapsedTimer clock;
    double msToList = -1;
    QObject::connect(&window->State(), &quob::MainWindowState::MembersChanged, [&] {
        if (msToList < 0 && window->State().MemberCount() == 10000) {
            msToList = clock.nsecsElapsed() / 1e6;
        }
    });
    LoopWatch watch;
    ::sync();
    watch.Start();
    clock.start();
    window->QuobOpen();
    const double ms = clock.nsecsElapsed() / 1e6;
    watch.Stop();
    std::printf(
        "open 10000 small members: list shown after %.0f ms; open done after %.0f ms, %d "
        "entries listed, %.0f ms of it after the progress window closed; longest event-loop "
        "gap %.1f ms\n",
        msToList, ms, window->State().MemberCount(), person->sinceWorkEnded.nsecsElapsed() / 1e6,
        watch.LongestMs());
    // Closing removes the work folder of 10,000 members.
    const std::string workFolder = window->WorkFolder();
    clock.restart();
    window->close();
    const double msClose = clock.nsecsElapsed() / 1e6;
    window->WaitForRetiredWorkFolders();
    std::printf(
        "close with 10000 members: window closed after %.0f ms, work folder %s after "
        "%.0f ms\n",
        msClose, QFileInfo::exists(QString::fromStdString(workFolder)) ? "still there" : "gone",
        clock.nsecsElapsed() / 1e6);
}

void Report(const char* what, int mib, int method, const LoopWatch& watch,
            const BenchPerson& person) {
    std::printf(
        "%s %d MiB, method %d: %.0f ms, longest event-loop gap %.1f ms (%d ticks); "
        "%.0f ms of it after the progress window closed\n",
        what, mib, method, watch.TotalMs(), watch.LongestMs(), watch.Ticks(),
        person.sinceWorkEnded.nsecsElapsed() / 1e6);
    std::printf("  %.0f ms before the progress window opened\n", person.msBeforeWork);
    std::printf("  longest work between progress calls %.1f ms, before \"%s\"\n",
                person.longestCallGapMs, qPrintable(person.callAfterLongestGap));
}

void OneBigMember(const QString& scratch, int mib, int method) {
    const QString big = scratch + "/big.bin";
    {
        // Half runs, half noise, so the run-length coder has both kinds of work.
        std::ofstream out(big.toStdString(), std::ios::binary | std::ios::trunc);
        std::mt19937 noise(7);
        std::vector<char> block(1 << 20);
        for (int index = 0; index < mib; ++index) {
            if (index % 2 == 0) {
                std::fill(block.begin(), block.end(), static_cast<char>(index));
            } else {
                for (char& byte : block) {
                    byte = static_cast<char>(noise());
                }
            }
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
    }
    BenchPerson* person = nullptr;
    auto window = MakeWindow(person, scratch.toStdString());
    person->nextFile = big;
    window->cmd_Click(1);
    window->compr_Click(method);
    const QString archive = scratch + "/big.quob";
    SetPath(*window, archive);

    LoopWatch watch;
    // Starts from a quiet disk: writing back the files made just before (the source, its copy
    // in the work folder) would otherwise stall the next folder creation for a second or more.
    ::sync();
    watch.Start();
    person->sinceCommand.start();
    window->cmd_Click(5);
    watch.Stop();
    Report("save", mib, method, watch, *person);

    person->nextFile = archive;
    // Starts from a quiet disk: writing back the files made just before (the source, its copy
    // in the work folder) would otherwise stall the next folder creation for a second or more.
    ::sync();
    watch.Start();
    person->sinceCommand.start();
    window->cmd_Click(0);
    watch.Stop();
    Report("open", mib, method, watch, *person);
    std::printf("  %d entries listed\n", window->State().MemberCount());
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // The window remembers the last archive's folder; the bench's scratch folder is no place
    // to leave in the person's own settings.
    QStandardPaths::setTestModeEnabled(true);
    const QStringList arguments = QApplication::arguments();
    const QString scratch =
        arguments.size() > 1 ? arguments.at(1) : QDir::tempPath() + "/gui_bench";
    const int mib = arguments.size() > 2 ? arguments.at(2).toInt() : 1024;
    const int method = arguments.size() > 3 ? arguments.at(3).toInt() : 1;
    QDir(scratch).removeRecursively();
    QDir().mkpath(scratch);
    ManySmallMembers(scratch);
    OneBigMember(scratch, mib, method);
    QDir(scratch).removeRecursively();
    return 0;
}

// Archive work on a thread of its own: what the window's thread is shown, and how a stop and a
// failure travel between the two.

#include "app/work_beside_events.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "app/person_observer.h"
#include "base/error.h"
#include "base/error_numbers.h"
#include "tests/support/fake_person.h"

namespace quob::test {
namespace {

// Also writes down the items and byte counts, and on which thread they were shown.
class ProgressLog : public FakePerson {
  public:
    void ProgressItem(const QString& name) override {
        progress.push_back("item:" + name.toStdString());
        EXPECT_EQ(std::this_thread::get_id(), windowThread);
    }
    void ProgressBytes(std::uint64_t done, std::uint64_t) override {
        progress.push_back("bytes:" + std::to_string(done));
        EXPECT_EQ(std::this_thread::get_id(), windowThread);
    }
    const std::thread::id windowThread = std::this_thread::get_id();
};

TEST(RunBesideEventsTest, TheWindowSeesEveryPhaseAndTheItemBeingWorkedOn) {
    ProgressLog person;
    PersonObserver observer(person, nullptr);
    std::thread::id workThread;
    const bool done = RunBesideEvents(observer, [&](ArchiveObserver& relay) {
        workThread = std::this_thread::get_id();
        relay.OnBegin();
        relay.OnPhase(ArchivePhase::kCompress);
        for (int index = 0; index < 1000; ++index) {
            relay.OnItem("small" + std::to_string(index));
        }
        relay.OnItem("big");
        // Long enough that the next report is due: it must show the big member, not a small one.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        relay.OnBytes(7, 8);
        relay.OnPhase(ArchivePhase::kPack);
        relay.OnItem("first");
        relay.OnEnd();
        return true;
    });
    EXPECT_TRUE(done);
    EXPECT_NE(workThread, person.windowThread);
    const std::vector<std::string>& seen = person.progress;
    ASSERT_GE(seen.size(), 8u);
    EXPECT_EQ(seen[0], "begin");
    EXPECT_EQ(seen[1], "phase:Сжатие файлов...");
    EXPECT_EQ(seen[2], "item:small0");
    EXPECT_EQ(seen.end()[-5], "item:big");
    EXPECT_EQ(seen.end()[-4], "bytes:7");
    EXPECT_EQ(seen.end()[-3], "phase:Запаковка файлов...");
    EXPECT_EQ(seen.end()[-2], "item:first");
    EXPECT_EQ(seen.end()[-1], "end");
}

TEST(RunBesideEventsTest, AStopReachesTheWorkAndTheWindowStillSeesTheEnd) {
    ProgressLog person;
    person.stopsTheWork = true;  // at the first phase shown
    PersonObserver observer(person, nullptr);
    int stopped = 0;
    const bool done = RunBesideEvents(observer, [&](ArchiveObserver& relay) {
        try {
            relay.OnPhase(ArchivePhase::kUnpack);
            ADD_FAILURE() << "the work went on after the stop";
        } catch (const Error& failure) {
            stopped = failure.number();
        }
        return false;
    });
    EXPECT_FALSE(done);
    EXPECT_EQ(stopped, kErrorStopped);
    EXPECT_EQ(person.progress.back(), "end");

    // A failure the work does not catch comes back to the caller, after the end was shown.
    person.progress.clear();
    person.stopsTheWork = false;
    EXPECT_THROW(RunBesideEvents(observer,
                                 [](ArchiveObserver&) -> bool {
                                     throw Error(kErrorSaveFailed, {.path = "x"});
                                 }),
                 Error);
    EXPECT_EQ(person.progress, (std::vector<std::string>{"begin", "end"}));
}

// Answers whether to stop after running whileAsking, as a person reading the question would.
class SlowToAnswer : public FakePerson {
  public:
    std::function<void()> whileAsking;
    bool ConfirmStop() override {
        if (whileAsking) {
            whileAsking();
        }
        return FakePerson::ConfirmStop();
    }
};

// The work and the person each wait for the other at one of three moments: the person says Yes
// before the archive takes its name, while it takes it, or is asked after it.
TEST(RunBesideEventsTest, AStopIsTakenBeforeThePointOfNoReturnAndToldTooLateAfterIt) {
    enum class Moment { Before, During, After };
    for (const Moment moment : {Moment::Before, Moment::During, Moment::After}) {
        SCOPED_TRACE(static_cast<int>(moment));
        SlowToAnswer person;
        PersonObserver observer(person, nullptr);
        std::promise<void> asking;
        std::promise<void> passed;
        std::promise<void> answered;
        std::shared_future<void> passedFuture = passed.get_future().share();
        if (moment == Moment::During) {
            person.whileAsking = [&] {
                asking.set_value();
                passedFuture.wait();
            };
        }
        if (moment != Moment::After) {
            person.WillAnswerStop(true);
        }
        bool stopTaken = false;
        // Escape, as the window's thread sees it while the work runs.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [&] {
                if (moment == Moment::After) {
                    passedFuture.wait();
                }
                stopTaken = person.AskToStop();
                answered.set_value();
            },
            Qt::QueuedConnection);
        int thrown = 0;
        const bool done = RunBesideEvents(observer, [&](ArchiveObserver& relay) {
            if (moment == Moment::Before) {
                answered.get_future().wait();
            } else if (moment == Moment::During) {
                asking.get_future().wait();
            }
            try {
                relay.OnWritten();
            } catch (const Error& failure) {
                thrown = failure.number();
                return false;
            }
            passed.set_value();
            if (moment == Moment::After) {
                answered.get_future().wait();
            }
            return true;
        });
        EXPECT_EQ(done, moment != Moment::Before);
        EXPECT_EQ(thrown, moment == Moment::Before ? kErrorStopped : 0);
        EXPECT_EQ(stopTaken, moment == Moment::Before);
        EXPECT_EQ(person.StopCameTooLate(), moment == Moment::During);
        EXPECT_EQ(person.stopQuestions, moment == Moment::After ? 0 : 1);
        EXPECT_EQ(person.progress.back(), "end");
    }
}

}  // namespace
}  // namespace quob::test

#include "app/work_beside_events.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace quob {
namespace {

// Hands calls from the worker to the window's thread and waits for each.
class CallHandover {
  public:
    // Worker: runs call on the window's thread; rethrows what it threw.
    void Run(std::function<void()> call) {
        std::unique_lock lock(mutex_);
        waiting_ = std::move(call);
        handled_ = false;
        Wake();
        answered_.wait(lock, [this] { return handled_; });
        if (thrown_) {
            std::rethrow_exception(std::exchange(thrown_, nullptr));
        }
    }

    // Worker: the work has ended.
    void Finish() {
        finished_.store(true);
        Wake();
    }

    // Window's thread: handles events until the work has ended, running its calls in between.
    void ServeUntilFinished() {
        while (!finished_.load()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            RunWaitingCall();
        }
    }

  private:
    void RunWaitingCall() {
        std::function<void()> call;
        {
            const std::lock_guard lock(mutex_);
            call = std::exchange(waiting_, nullptr);
        }
        if (!call) {
            return;
        }
        std::exception_ptr thrown;
        try {
            call();
        } catch (...) {
            thrown = std::current_exception();
        }
        {
            const std::lock_guard lock(mutex_);
            thrown_ = thrown;
            handled_ = true;
        }
        answered_.notify_one();
    }

    // An empty event for this thread's object ends the wait in processEvents.
    void Wake() {
        QMetaObject::invokeMethod(
            &receiver_, [] {}, Qt::QueuedConnection);
    }

    QObject receiver_;  // lives on the window's thread
    std::mutex mutex_;
    std::condition_variable answered_;
    std::function<void()> waiting_;
    bool handled_ = false;
    std::exception_ptr thrown_;
    std::atomic<bool> finished_ = false;
};

// What the worker's writer or reader calls: passed on through the handover.
class RelayObserver : public ArchiveObserver {
  public:
    RelayObserver(PersonObserver& target, CallHandover& handover,
                  std::chrono::milliseconds interval)
        : target_(target), handover_(handover), interval_(interval) {}

    bool Ended() const { return ended_; }

    void OnBegin() override {}  // done before the work started

    void OnPhase(ArchivePhase phase) override {
        pendingItem_.reset();
        Pass([this, phase] { target_.OnPhase(phase); });
        phaseStarted_ = true;
    }

    void OnItem(const std::string& name) override {
        if (!DueForReport()) {
            pendingItem_ = name;
            target_.StopWhenAsked();
            return;
        }
        pendingItem_.reset();
        Pass([this, &name] { target_.OnItem(name); });
    }

    void OnBytes(std::uint64_t done, std::uint64_t total) override {
        if (!DueForReport()) {
            target_.StopWhenAsked();
            return;
        }
        Pass([this, done, total] {
            PassPendingItem();
            target_.OnBytes(done, total);
        });
    }

    void OnMethod(std::uint8_t methodCode) override {
        Pass([this, methodCode] { target_.OnMethod(methodCode); });
    }

    void OnMembersChecked(const std::vector<std::string>& names) override {
        Pass([this, &names] { target_.OnMembersChecked(names); });
    }

    // Nothing to show: whether a stop came during the final flush, and from here on none is
    // taken. Not passed: the person may be answering whether to stop right now.
    void OnWritten() override { target_.OnWritten(); }

    void OnEnd() override {
        Pass([this] { target_.OnEnd(); });
        ended_ = true;
    }

    void ShowError(const Error& failure) override {
        // The box comes over the progress window showing the member it is about.
        Pass([this, &failure] {
            PassPendingItem();
            target_.ShowError(failure);
        });
    }

    void OnKeptAsStored(const std::string& name) override {
        Pass([this, &name] { target_.OnKeptAsStored(name); });
    }

  private:
    bool DueForReport() {
        const auto now = std::chrono::steady_clock::now();
        if (phaseStarted_ || now - lastReport_ >= interval_) {
            phaseStarted_ = false;
            return true;
        }
        return false;
    }

    void PassPendingItem() {
        if (pendingItem_) {
            target_.OnItem(*std::exchange(pendingItem_, std::nullopt));
        }
    }

    void Pass(std::function<void()> call) {
        handover_.Run(std::move(call));
        lastReport_ = std::chrono::steady_clock::now();
    }

    PersonObserver& target_;
    CallHandover& handover_;
    std::chrono::milliseconds interval_;
    bool phaseStarted_ = true;
    bool ended_ = false;
    std::chrono::steady_clock::time_point lastReport_{};
    std::optional<std::string> pendingItem_;  // not passed on yet, the one being worked on
};

}  // namespace

bool RunBesideEvents(PersonObserver& target, const std::function<bool(ArchiveObserver&)>& work,
                     std::chrono::milliseconds reportInterval) {
    target.OnBegin();
    CallHandover handover;
    RelayObserver relay(target, handover, reportInterval);
    bool result = false;
    std::exception_ptr thrown;
    std::thread worker([&] {
        try {
            result = work(relay);
        } catch (...) {
            thrown = std::current_exception();
        }
        handover.Finish();
    });
    handover.ServeUntilFinished();
    worker.join();
    if (!relay.Ended()) {
        target.OnEnd();
    }
    if (thrown) {
        std::rethrow_exception(thrown);
    }
    return result;
}

}  // namespace quob

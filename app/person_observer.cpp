#include "app/person_observer.h"

#include <utility>

#include "base/error.h"
#include "base/error_numbers.h"
#include "messages/error_texts.h"
#include "platform/shown_text.h"

namespace quob {
namespace {

// The system's own failures and the file layer's say what went wrong, not what did not happen.
bool SaysWhatWasNotDone(const Error& failure) {
    return failure.number() <= 0 && failure.number() != kErrorFileShrank &&
           failure.number() != kErrorNotAFile;
}

}  // namespace

PersonObserver::PersonObserver(Person& person, std::function<void(std::uint8_t)> onMethod)
    : person_(person), onMethod_(std::move(onMethod)) {}

void PersonObserver::OnBegin() {
    person_.ClearStopRequest();
    person_.ProgressBegin();
}

void PersonObserver::OnPhase(ArchivePhase phase) {
    person_.ProgressPhase(QString::fromStdString(PhaseText(phase)));
    StopWhenAsked();
}

void PersonObserver::OnItem(const std::string& name) {
    person_.ProgressItem(QString::fromStdString(name));
    StopWhenAsked();
}

void PersonObserver::OnBytes(std::uint64_t done, std::uint64_t total) {
    person_.ProgressBytes(done, total);
    StopWhenAsked();
}

void PersonObserver::OnMethod(std::uint8_t methodCode) {
    if (onMethod_) {
        onMethod_(methodCode);
    }
}

void PersonObserver::OnMembersChecked(const std::vector<std::string>& names) {
    if (onChecked_) {
        onChecked_(names);
    }
}

void PersonObserver::OnWritten() {
    if (person_.Abandoned()) {
        throw Error(kErrorAbandoned);
    }
    if (!person_.PassPointOfNoReturn()) {
        throw Error(kErrorStopped);
    }
}

void PersonObserver::OnEnd() {
    person_.ProgressEnd();
}

void PersonObserver::OnKeptAsStored(const std::string& name) {
    keptAsStored_ << QString::fromStdString(name);
}

void PersonObserver::ShowError(const Error& failure) {
    if (person_.Abandoned() || failure.number() == kErrorStopped) {
        return;
    }
    QString text = QString::fromStdString(ShownText(DescribeError(failure)));
    if (!notDone_.isEmpty() && !SaysWhatWasNotDone(failure)) {
        text += u' ' + notDone_;
    }
    person_.MsgBox(text, MessageIcon::Stop);
}

// The writer and reader leave every archive as it was when a failure ends them, so stopping is
// a failure like any other, only not shown.
void PersonObserver::StopWhenAsked() const {
    if (person_.Abandoned()) {
        throw Error(kErrorAbandoned);
    }
    if (person_.StopRequested()) {
        throw Error(kErrorStopped);
    }
}

}  // namespace quob

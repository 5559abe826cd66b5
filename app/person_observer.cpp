#include "app/person_observer.h"

#include <cerrno>
#include <utility>

#include "base/error.h"
#include "platform/shown_text.h"

namespace quob {

PersonObserver::PersonObserver(Person& person, std::function<void(std::uint8_t)> onMethod)
    : person_(person), onMethod_(std::move(onMethod)) {}

void PersonObserver::OnBegin() {
    person_.ProgressBegin();
}

void PersonObserver::OnPhase(const std::string& statusText) {
    person_.ProgressPhase(QString::fromStdString(statusText));
    StopWhenAbandoned();
}

void PersonObserver::OnItem(const std::string& name) {
    person_.ProgressItem(QString::fromStdString(name));
    StopWhenAbandoned();
}

void PersonObserver::OnBytes(std::uint64_t done, std::uint64_t total) {
    person_.ProgressBytes(done, total);
    StopWhenAbandoned();
}

void PersonObserver::OnMethod(std::uint8_t methodCode) {
    if (onMethod_) {
        onMethod_(methodCode);
    }
}

void PersonObserver::OnEnd() {
    person_.ProgressEnd();
}

void PersonObserver::OnKeptAsStored(const std::string& name) {
    keptAsStored_ << QString::fromStdString(name);
}

void PersonObserver::ShowError(const std::string& description) {
    if (person_.Abandoned()) {
        return;
    }
    person_.MsgBox(QString::fromStdString(ShownText(description)), MessageIcon::Stop);
}

// The writer and reader leave every archive as it was when a failure ends them, so stopping is
// a failure like any other, only not shown.
void PersonObserver::StopWhenAbandoned() const {
    if (person_.Abandoned()) {
        throw Error(ECANCELED, "Работа прервана: программа закрывается.");
    }
}

}  // namespace quob

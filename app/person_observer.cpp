#include "app/person_observer.h"

#include <utility>

namespace quob {

PersonObserver::PersonObserver(Person& person, std::function<void(std::uint8_t)> onMethod)
    : person_(person), onMethod_(std::move(onMethod)) {}

void PersonObserver::OnBegin() {
    person_.ProgressBegin();
}

void PersonObserver::OnPhase(const std::string& statusText) {
    person_.ProgressPhase(QString::fromStdString(statusText));
}

void PersonObserver::OnItem(const std::string& name) {
    person_.ProgressItem(QString::fromStdString(name));
}

void PersonObserver::OnBytes(std::uint64_t done, std::uint64_t total) {
    person_.ProgressBytes(done, total);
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
    person_.MsgBox(QString::fromStdString(description), MessageIcon::Stop);
}

}  // namespace quob

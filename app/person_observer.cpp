#include "app/person_observer.h"

#include <utility>

#include "messages/error_texts.h"

namespace quob {

PersonObserver::PersonObserver(Person& person, std::function<void(std::uint8_t)> onMethod)
    : person_(person), onMethod_(std::move(onMethod)) {}

void PersonObserver::OnBegin() {
    person_.ProgressBegin();
}

void PersonObserver::OnPhase(ArchivePhase phase) {
    person_.ProgressPhase(QString::fromStdString(PhaseText(phase)));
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

void PersonObserver::ShowError(const Error& failure) {
    person_.MsgBox(QString::fromStdString(DescribeError(failure)), MessageIcon::Stop);
}

}  // namespace quob

#pragma once

// Hands an archive read's or write's progress and failures to the person, and the archive's
// method code to the compression pair.

#include <QStringList>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/person.h"
#include "archive/archive.h"

namespace quob {

class PersonObserver : public ArchiveObserver {
  public:
    // onMethod receives the method code the reader found, before the catalog is read.
    PersonObserver(Person& person, std::function<void(std::uint8_t)> onMethod);

    void OnBegin() override;
    void OnPhase(ArchivePhase phase) override;
    void OnItem(const std::string& name) override;
    void OnBytes(std::uint64_t done, std::uint64_t total) override;
    void OnMethod(std::uint8_t methodCode) override;
    void OnMembersChecked(const std::vector<std::string>& names) override;
    // The last moment a stop is taken: after it the archive takes its name whatever is asked.
    void OnWritten() override;
    void OnEnd() override;
    void ShowError(const Error& failure) override;
    // Only collected: the caller shows them in one message once the read is done.
    void OnKeptAsStored(const std::string& name) override;

    // Receives the members' names once the reader has checked the whole archive.
    void SetOnMembersChecked(std::function<void(const std::vector<std::string>&)> onChecked) {
        onChecked_ = std::move(onChecked);
    }

    // A sentence added to a failure whose text does not say what did not happen (one of the
    // system's own, such as no access), e.g. «Архив не сохранён.».
    void SetNotDone(QString notDone) { notDone_ = std::move(notDone); }

    // Members the reader wrote as stored, in the order it wrote them.
    const QStringList& KeptAsStored() const { return keptAsStored_; }

    // Throws quob::Error when the person asked to stop (kErrorStopped) or the program is closing
    // (kErrorAbandoned); what every progress call does after showing it. Safe on any thread.
    void StopWhenAsked() const;

  private:
    Person& person_;
    QStringList keptAsStored_;
    QString notDone_;
    std::function<void(std::uint8_t)> onMethod_;
    std::function<void(const std::vector<std::string>&)> onChecked_;
};

}  // namespace quob

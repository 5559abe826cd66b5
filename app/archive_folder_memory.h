#pragma once

// Where the choose dialog starts: the folder of the archive last opened or saved, kept across
// runs in the person's settings.

#include <QString>
#include <memory>

class QSettings;

namespace quob {

class ArchiveFolderMemory {
  public:
    // The person's own settings (organization "Quorvane", application "Quob").
    ArchiveFolderMemory();
    // A settings file of its own, in INI form (created when first written).
    explicit ArchiveFolderMemory(const QString& settingsFile);
    ~ArchiveFolderMemory();
    ArchiveFolderMemory(const ArchiveFolderMemory&) = delete;
    ArchiveFolderMemory& operator=(const ArchiveFolderMemory&) = delete;

    // The folder remembered last, when it still exists; empty otherwise.
    QString LastFolder() const;

    // Remembers the folder that holds archivePath (made absolute). Settings that cannot be
    // written are no failure: the next start simply remembers nothing.
    void Remember(const QString& archivePath);

  private:
    std::unique_ptr<QSettings> settings_;
};

}  // namespace quob

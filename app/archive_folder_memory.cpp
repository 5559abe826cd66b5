/*
 * Keeps one settings value, the folder of the last archive, behind a read that checks the disk and
 * a write that skips repeats. The two constructors differ only in the QSettings store they pick.
 */
#include "app/archive_folder_memory.h"

#include <QFileInfo>
#include <QSettings>

#include "platform/files.h"

namespace quob {
namespace {

const QString kLastFolderKey = QStringLiteral("LastArchiveFolder");

}  // namespace

ArchiveFolderMemory::ArchiveFolderMemory()
    : settings_(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                            QStringLiteral("Quorvane"), QStringLiteral("Quob"))) {}

ArchiveFolderMemory::ArchiveFolderMemory(const QString& settingsFile)
    : settings_(std::make_unique<QSettings>(settingsFile, QSettings::IniFormat)) {}

// Defined here because deleting the QSettings needs its complete type, which the header only
// forward-declares.
ArchiveFolderMemory::~ArchiveFolderMemory() = default;

QString ArchiveFolderMemory::LastFolder() const {
    const QString folder = settings_->value(kLastFolderKey).toString();
    // A stored folder that is missing stays in the settings, so it is offered again once it is
    // back.
    return !folder.isEmpty() && FolderExists(folder.toStdString()) ? folder : QString();
}

void ArchiveFolderMemory::Remember(const QString& archivePath) {
    const QString folder = QFileInfo(archivePath).absolutePath();
    if (folder.isEmpty() || settings_->value(kLastFolderKey).toString() == folder) {
        return;
    }
    settings_->setValue(kLastFolderKey, folder);
    settings_->sync();
}

}  // namespace quob

/*
 * Records size and times per listed file, so that two snapshots can be compared without reading
 * any contents.
 */
#include "app/saved_members.h"

#include <QDateTime>
#include <QFileInfo>

#include "platform/files.h"

namespace quob {

SavedMembers SavedMembers::Of(const std::string& folder, const QStringList& names) {
    SavedMembers saved;
    saved.members_.reserve(static_cast<std::size_t>(names.size()));
    for (const QString& name : names) {
        const QFileInfo file(QString::fromStdString(JoinPath(folder, name.toStdString())));
        Member member{name};
        // A missing file keeps size -1, so it differs from an empty one, whose size is 0.
        if (file.exists()) {
            member.size = file.size();
            member.modifiedMs = file.lastModified().toMSecsSinceEpoch();
            // Changes even when a program restores the modification time after an edit of equal
            // length.
            member.statusChangedMs = file.metadataChangeTime().toMSecsSinceEpoch();
        }
        saved.members_.push_back(member);
    }
    return saved;
}

}  // namespace quob

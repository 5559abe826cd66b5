#pragma once

// The member list and its members' files as they were at the last open or save: comparing it
// with the present tells whether closing or opening another archive would lose edits.

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace quob {

class SavedMembers {
  public:
    // An empty list: what a new window holds.
    SavedMembers() = default;

    // The names, in list order, each with what its file in folder was like: size and the times
    // of its last change. A file changed by a program the person opened it with shows there.
    static SavedMembers Of(const std::string& folder, const QStringList& names);

    bool operator==(const SavedMembers& other) const = default;

  private:
    struct Member {
        QString name;
        qint64 size = -1;  // -1: no file
        qint64 modifiedMs = 0;
        qint64 statusChangedMs = 0;
        bool operator==(const Member& other) const = default;
    };
    std::vector<Member> members_;
};

}  // namespace quob

#pragma once

// What the main window shows, kept apart from the widgets so the commands run without a screen.
// The window mirrors this model into its widgets when the signals fire; it writes back only
// the path box text as the user types it (SetPathText) and the selection as the user clicks.

#include <QObject>
#include <QString>
#include <QStringList>
#include <array>

#include "app/member_list_model.h"

namespace quob {

inline constexpr int kCommandCount = 7;  // cmd(0) .. cmd(6)
inline constexpr int kCompressionCount = 2;  // compr(0) "Без сжатия", compr(1) "Алгоритм RLE"
inline constexpr int kNoSelection = -1;

// The list's order: the alphabets' text order (Latin before Cyrillic), letter case aside. Names
// equal but for case keep their arrival order.
bool MemberNameLess(const QString& left, const QString& right);

// Names equal but for letter case (Unicode case folding, Cyrillic letters included) name one
// member, as on the format's home platform, whose file names ignore case.
bool SameMemberName(const QString& left, const QString& right);

class MainWindowState : public QObject {
    Q_OBJECT

  public:
    // Starts with the given path box text, an empty list, "Алгоритм RLE" on and "Без сжатия"
    // off, and every command button enabled until TestButtons first runs.
    explicit MainWindowState(QString initialPathText, QObject* parent = nullptr);

    // The path box (`fl`).
    const QString& PathText() const { return pathText_; }
    void SetPathText(const QString& text);

    // The member list (`fl_list`), as the model the window's list view shows. Change it only
    // through the calls below, which keep the selection and MembersChanged in step.
    const MemberListModel& MemberModel() const { return members_; }
    MemberListModel& MemberModel() { return members_; }
    const QStringList& Members() const { return members_.Names(); }
    int MemberCount() const { return members_.Count(); }
    // Position of the entry that is name (SameMemberName; an exact match first), or kNoSelection.
    int IndexOfMember(const QString& name) const;
    // Sorted insertion: after every entry not greater than name. Returns the position used.
    // The selection keeps pointing at the same entry.
    int AddMemberSorted(const QString& name);
    // Insertion at a position (0 .. MemberCount()) without re-sorting. The selection is cleared.
    void InsertMemberAt(int position, const QString& name);
    // Removes the entry at position (which must exist); the selection is cleared.
    void RemoveMemberAt(int position);
    // Replaces the whole list with names in list order; the selection is cleared.
    void ReplaceMembers(QStringList names);

    // The selected entry's position, or kNoSelection.
    int Selected() const { return selected_; }
    // Selects position (kNoSelection clears); a position outside the list changes nothing and
    // returns false, like selecting in an empty list.
    bool Select(int position);
    // The selected entry's text; empty when nothing is selected.
    QString SelectedMember() const;

    // The compression pair's Check values.
    bool ComprCheck(int index) const { return compr_.at(index); }
    void SetComprCheck(int index, bool check);

    // The command buttons' Enabled flags.
    bool CommandEnabled(int index) const { return enabled_.at(index); }
    void SetCommandEnabled(int index, bool enabled);

  signals:
    void PathTextChanged(const QString& text);
    void MembersChanged();  // entries added, removed, renamed or replaced: reread Members()
    void SelectionChanged(int position);
    void CompressionChanged();
    void CommandsEnabledChanged();

  private:
    // After the list changed in a way that leaves no member selected.
    void MembersChangedAndNoneSelected();

    QString pathText_;
    MemberListModel members_;
    int selected_ = kNoSelection;
    std::array<bool, kCompressionCount> compr_{false, true};
    std::array<bool, kCommandCount> enabled_{true, true, true, true, true, true, true};
};

}  // namespace quob

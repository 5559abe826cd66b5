/*
 * Holds the main window's path text, member list, selection and flags, and tells listeners of
 * changes through signals. Each setter stores the new value before it emits, so a slot that reads
 * the state back sees the new one. Path text, selection and flags signal only on a real change.
 * List edits go to members_ first and then bring selected_ in step, by shifting or clearing it.
 */
#include "app/window_state.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <utility>

#include "archive/member_name.h"

namespace quob {

bool MemberNameLess(const QString& left, const QString& right) {
    // The alphabets' order, not the code table's: Ё stands beside Е, not after Я. The common
    // collation keeps Latin names before Cyrillic ones, as the list always had them.
    static const QCollator collator = [] {
        QCollator common{QLocale(QLocale::English, QLocale::UnitedStates)};
        common.setCaseSensitivity(Qt::CaseInsensitive);
        return common;
    }();
    return collator.compare(left, right) < 0;
}

// Converting to std::string picks the overload for std::string, so this does not call itself.
bool SameMemberName(const QString& left, const QString& right) {
    // The archive's rule, which the tool's commands follow too.
    return SameMemberName(left.toStdString(), right.toStdString());
}

MainWindowState::MainWindowState(QString initialPathText, QObject* parent)
    : QObject(parent), pathText_(std::move(initialPathText)) {}

void MainWindowState::SetPathText(const QString& text) {
    // Ends the round trip when a slot writes the same text back.
    if (text == pathText_) {
        return;
    }
    pathText_ = text;
    emit PathTextChanged(pathText_);
}

int MainWindowState::IndexOfMember(const QString& name) const {
    // With "a.txt" and "A.txt" both listed, asking for "A.txt" gives 1; the case-blind search
    // alone would stop at 0.
    if (const int exact = members_.IndexOf(name); exact >= 0) {
        return exact;
    }
    const QStringList& names = members_.Names();
    const auto same = std::find_if(names.begin(), names.end(), [&name](const QString& listed) {
        return SameMemberName(listed, name);
    });
    return same == names.end() ? kNoSelection : static_cast<int>(same - names.begin());
}

int MainWindowState::AddMemberSorted(const QString& name) {
    const int position = members_.AddSorted(name);
    // With entry 2 selected, an insertion at 2 pushes it to 3, while one at 3 leaves it alone.
    const bool selectionMoved = selected_ != kNoSelection && selected_ >= position;
    if (selectionMoved) {
        ++selected_;
    }
    emit MembersChanged();
    if (selectionMoved) {
        emit SelectionChanged(selected_);
    }
    return position;
}

void MainWindowState::MembersChangedAndNoneSelected() {
    // Cleared before MembersChanged, so no slot meets a position from the old list.
    // SelectionChanged follows even if nothing was selected.
    selected_ = kNoSelection;
    emit MembersChanged();
    emit SelectionChanged(selected_);
}

void MainWindowState::InsertMemberAt(int position, const QString& name) {
    members_.InsertAt(position, name);
    MembersChangedAndNoneSelected();
}

void MainWindowState::RemoveMemberAt(int position) {
    members_.RemoveAt(position);
    MembersChangedAndNoneSelected();
}

void MainWindowState::ReplaceMembers(QStringList names) {
    members_.Replace(std::move(names));
    MembersChangedAndNoneSelected();
}

bool MainWindowState::Select(int position) {
    // kNoSelection is -1, so it must be let through before the range check.
    if (position != kNoSelection && (position < 0 || position >= MemberCount())) {
        return false;
    }
    if (position != selected_) {
        selected_ = position;
        emit SelectionChanged(selected_);
    }
    return true;
}

QString MainWindowState::SelectedMember() const {
    return selected_ == kNoSelection ? QString() : members_.Names().at(selected_);
}

void MainWindowState::SetComprCheck(int index, bool check) {
    // at() throws std::out_of_range for an index outside the array.
    if (compr_.at(index) == check) {
        return;
    }
    compr_.at(index) = check;
    emit CompressionChanged();
}

void MainWindowState::SetCommandEnabled(int index, bool enabled) {
    if (enabled_.at(index) == enabled) {
        return;
    }
    enabled_.at(index) = enabled;
    emit CommandsEnabledChanged();
}

}  // namespace quob

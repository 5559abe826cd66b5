#pragma once

// What assistive technology is told about the member list: a list whose rows are list items
// named by the members. The current row reports the focus only while the list has the keyboard,
// and the list then does not, so that one object of the window is focused at a time; Qt's own
// rows report it whenever they are current.

#include <QAccessibleWidget>
#include <QPointer>
#include <vector>

namespace quob {

class MemberList;

class MemberListAccessible : public QAccessibleWidget {
  public:
    explicit MemberListAccessible(MemberList* list);
    ~MemberListAccessible() override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    // Focused only while it has the keyboard and no current row, which then is the focused one.
    QAccessible::State state() const override;

  private:
    MemberList* List() const;

    // The rows' interfaces, made on demand and kept in Qt's registry until the list goes.
    mutable std::vector<QAccessible::Id> rows_;
};

}  // namespace quob

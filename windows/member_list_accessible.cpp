/*
 * Presents the member list to assistive technology as a list object with one object per row.
 * Lookups by number, screen position or focus all end in child(), which makes missing row objects,
 * registers them with Qt and keeps their ids. A row object stores only the list and a row number
 * and reads text, place and state from the model and view on each call, so members can change
 * without anything here being updated.
 */
#include "windows/member_list_accessible.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QWidget>
#include <QWindow>

#include "windows/member_list.h"

namespace quob {
namespace {

// With object() null, Qt cannot tie this interface's life to a QObject; it stays registered until
// the list's interface deletes it by id.
class RowAccessible : public QAccessibleInterface {
  public:
    RowAccessible(MemberList* list, int row) : list_(list), row_(row) {}

    // A row object can outlast its member: after a removal leaves two members, row 2 fails here (2
    // < 2), and it becomes valid again when a third arrives.
    bool isValid() const override {
        return list_ != nullptr && list_->model() != nullptr && row_ < list_->model()->rowCount();
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return list_ != nullptr ? list_->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(list_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name || !isValid()) {
            return {};
        }
        return Index().data(Qt::DisplayRole).toString();
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!isValid()) {
            return {};
        }
        // visualRect is in the viewport's coordinates, so the viewport does the mapping; the
        // list's own origin differs by its frame.
        const QRect local = list_->visualRect(Index());
        return QRect(list_->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }

    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.selectable = true;
        state.focusable = true;
        const QItemSelectionModel* selection = list_->selectionModel();
        state.selected = selection != nullptr && selection->isSelected(Index());
        state.focused = list_->hasFocus() && list_->currentIndex() == Index();
        // A row scrolled out of view still has a rectangle, but one lying outside the viewport.
        state.invisible = !list_->viewport()->rect().intersects(list_->visualRect(Index()));
        return state;
    }

  private:
    // Needs a live list with a model, so callers check isValid() first. The index is built afresh
    // because a stored one could go stale when the model changes.
    QModelIndex Index() const { return list_->model()->index(row_, 0); }

    QPointer<MemberList> list_;
    int row_;
};

}  // namespace

MemberListAccessible::MemberListAccessible(MemberList* list)
    : QAccessibleWidget(list, QAccessible::List) {}

MemberListAccessible::~MemberListAccessible() {
    // The registry owns the row interfaces, so dropping the ids alone would leave them registered.
    for (const QAccessible::Id id : rows_) {
        QAccessible::deleteAccessibleInterface(id);
    }
}

MemberList* MemberListAccessible::List() const {
    return static_cast<MemberList*>(widget());
}

int MemberListAccessible::childCount() const {
    const QAbstractItemModel* model = List()->model();
    return model != nullptr ? model->rowCount() : 0;
}

QAccessibleInterface* MemberListAccessible::child(int index) const {
    if (index < 0 || index >= childCount()) {
        return nullptr;
    }
    // A row's interface stands for whatever member is in that row.
    while (static_cast<int>(rows_.size()) <= index) {
        // Rows are made in order without gaps, so a position in rows_ is also the row number:
        // child(2) on an empty vector makes rows 0, 1 and 2, and a later child(1) finds its row
        // ready.
        rows_.push_back(QAccessible::registerAccessibleInterface(
            new RowAccessible(List(), static_cast<int>(rows_.size()))));
    }
    return QAccessible::accessibleInterface(rows_[static_cast<std::size_t>(index)]);
}

int MemberListAccessible::indexOfChild(const QAccessibleInterface* child) const {
    for (std::size_t index = 0; index < rows_.size(); ++index) {
        if (QAccessible::accessibleInterface(rows_[index]) == child) {
            // rows_ does not shrink with the model, so an object past the present count is no
            // longer a child.
            return static_cast<int>(index) < childCount() ? static_cast<int>(index) : -1;
        }
    }
    return -1;
}

QAccessibleInterface* MemberListAccessible::childAt(int x, int y) const {
    const QPoint local = List()->viewport()->mapFromGlobal(QPoint(x, y));
    const QModelIndex at = List()->indexAt(local);
    // A point below the last row hits no index and gives null.
    return at.isValid() ? child(at.row()) : nullptr;
}

QAccessible::State MemberListAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    if (state.focused && List()->currentIndex().isValid()) {
        state.focused = false;
    }
    return state;
}

QAccessibleInterface* MemberListAccessible::focusChild() const {
    const QModelIndex current = List()->currentIndex();
    return List()->hasFocus() && current.isValid() ? child(current.row()) : nullptr;
}

}  // namespace quob

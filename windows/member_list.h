#pragma once

#include <QListWidget>
#include <QStringList>

namespace quob {

// The member list `fl_list`. It shows entries in the order it is given (the window's model
// keeps them sorted without regard to case, which QListWidget's own sorting would not) and
// reports local files dropped onto it.
class MemberList : public QListWidget {
    Q_OBJECT

  public:
    explicit MemberList(QWidget* parent = nullptr);

    // Whether drops are taken; off while adding a file is not possible.
    void SetTakesDrops(bool takes);

  signals:
    // Local paths of the files dropped, in the order the drag listed them.
    void FilesDropped(const QStringList& paths);

  protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

}  // namespace quob

#pragma once

#include <QListView>
#include <QStringList>

namespace quob {

// The member list `fl_list`: a view of the window's member model, one selected entry at a time.
// Local files dropped onto it are reported for adding; selected entries dragged out of it
// carry copies of their files.
class MemberList : public QListView {
    Q_OBJECT

  public:
    explicit MemberList(QWidget* parent = nullptr);

    // Whether drops are taken; off while adding a file is not possible.
    void SetTakesDrops(bool takes);

    // The current entry's row, or -1; SetCurrentRow(-1) leaves no entry current or selected.
    int CurrentRow() const;
    void SetCurrentRow(int row);

  signals:
    // Local paths of the files dropped, in the order the drag listed them.
    void FilesDropped(const QStringList& paths);

  protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void FitViewportToScale();
    bool Takes(const QDropEvent* event) const;
};

}  // namespace quob

#include "windows/member_list.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace quob {
namespace {

QStringList LocalPaths(const QMimeData* data) {
    QStringList paths;
    if (data == nullptr) {
        return paths;
    }
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            paths << url.toLocalFile();
        }
    }
    return paths;
}

}  // namespace

MemberList::MemberList(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setDropIndicatorShown(false);
}

QItemSelectionModel::SelectionFlags MemberList::selectionCommand(const QModelIndex& index,
                                                                 const QEvent* event) const {
    // Delete, open and rename act on the selected entry, so it must always show as selected:
    // a Ctrl+click would otherwise take the highlight off it and leave it the one acted on.
    const QItemSelectionModel::SelectionFlags flags = QListWidget::selectionCommand(index, event);
    if (index.isValid() && flags.testFlag(QItemSelectionModel::Deselect)) {
        return QItemSelectionModel::NoUpdate;
    }
    return flags;
}

void MemberList::SetTakesDrops(bool takes) {
    setAcceptDrops(takes);
    viewport()->setAcceptDrops(takes);
}

void MemberList::dragEnterEvent(QDragEnterEvent* event) {
    if (acceptDrops() && !LocalPaths(event->mimeData()).isEmpty()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void MemberList::dragMoveEvent(QDragMoveEvent* event) {
    if (acceptDrops() && !LocalPaths(event->mimeData()).isEmpty()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void MemberList::dropEvent(QDropEvent* event) {
    const QStringList paths = LocalPaths(event->mimeData());
    if (!acceptDrops() || paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit FilesDropped(paths);
}

}  // namespace quob

#include "windows/member_list.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <cmath>

namespace quob {
namespace {

constexpr qreal kScaleTolerance = 0.01;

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

MemberList::MemberList(QWidget* parent) : QListView(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::CopyAction);
    setDropIndicatorShown(false);
}

void MemberList::showEvent(QShowEvent* event) {
    FitViewportToScale();
    QListView::showEvent(event);
}

bool MemberList::event(QEvent* event) {
    if (event->type() == QEvent::ScreenChangeInternal) {
        FitViewportToScale();
    }
    return QListView::event(event);
}

// At a fractional scale the frame's bottom and right lines fall on a pixel the contents also
// cover, and vanish under them; one pixel of margin keeps them. Whole scales stay as they are.
void MemberList::FitViewportToScale() {
    const qreal ratio = devicePixelRatioF();
    const int margin = std::abs(ratio - std::round(ratio)) > kScaleTolerance ? 1 : 0;
    setViewportMargins(0, 0, margin, margin);
}

int MemberList::CurrentRow() const {
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

void MemberList::SetCurrentRow(int row) {
    if (model() == nullptr || selectionModel() == nullptr) {
        return;
    }
    if (row < 0) {
        selectionModel()->clear();
        return;
    }
    selectionModel()->setCurrentIndex(model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
}

QItemSelectionModel::SelectionFlags MemberList::selectionCommand(const QModelIndex& index,
                                                                 const QEvent* event) const {
    // Delete, open and rename act on the selected entry, so it must always show as selected:
    // a Ctrl+click would otherwise take the highlight off it and leave it the one acted on.
    const QItemSelectionModel::SelectionFlags flags = QListView::selectionCommand(index, event);
    if (index.isValid() && flags.testFlag(QItemSelectionModel::Deselect)) {
        return QItemSelectionModel::NoUpdate;
    }
    return flags;
}

void MemberList::SetTakesDrops(bool takes) {
    setAcceptDrops(takes);
    viewport()->setAcceptDrops(takes);
}

// Members dragged within the list are no files to add: they are in the work folder already.
bool MemberList::Takes(const QDropEvent* event) const {
    return acceptDrops() && event->source() != this && !LocalPaths(event->mimeData()).isEmpty();
}

void MemberList::dragEnterEvent(QDragEnterEvent* event) {
    if (Takes(event)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void MemberList::dragMoveEvent(QDragMoveEvent* event) {
    if (Takes(event)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void MemberList::dropEvent(QDropEvent* event) {
    if (!Takes(event)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit FilesDropped(LocalPaths(event->mimeData()));
}

}  // namespace quob

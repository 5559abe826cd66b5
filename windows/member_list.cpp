#include "windows/member_list.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QStyledItemDelegate>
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

// Frames the current row with a dotted line while the list has the keyboard, in the colour of the
// row's text. Styles mark it faintly or only once the window has seen a Tab, so that a list
// with the keyboard would look much as one without it.
class CurrentRowFrame : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        if (!option.state.testFlag(QStyle::State_HasFocus)) {
            return;
        }
        const QPalette::ColorRole text = option.state.testFlag(QStyle::State_Selected)
                                             ? QPalette::HighlightedText
                                             : QPalette::Text;
        painter->save();
        painter->setPen(QPen(option.palette.color(text), 1, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5));
        painter->restore();
    }
};

}  // namespace

MemberList::MemberList(QWidget* parent) : QListView(parent) {
    setItemDelegate(new CurrentRowFrame(this));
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

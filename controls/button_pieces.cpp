#include "controls/button_pieces.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace quob {
namespace {

constexpr qreal kScaleTolerance = 0.01;

}  // namespace

PicturePiece::PicturePiece(QWidget* parent, Fit fit) : QWidget(parent), fit_(fit) {
    setMouseTracking(true);
}

void PicturePiece::SetPicture(const QPixmap& picture) {
    picture_ = picture;
    if (fit_ == Fit::OwnSize && !picture_.isNull()) {
        resize(picture_.size());
    }
    update();
}

void PicturePiece::paintEvent(QPaintEvent*) {
    if (picture_.isNull()) {
        return;
    }
    QPainter painter(this);
    if (fit_ == Fit::Stretch) {
        painter.drawPixmap(rect(), picture_);
    } else {
        painter.drawPixmap(0, 0, picture_);
    }
}

void PicturePiece::mousePressEvent(QMouseEvent* event) {
    if (event->button() == ignoredRelease_) {
        ignoredRelease_ = Qt::NoButton;  // a release went astray: this press starts afresh
    }
    if (event->button() == Qt::LeftButton) {
        leftPressed_ = true;
    }
    emit MouseDown();
}

void PicturePiece::mouseMoveEvent(QMouseEvent*) {
    emit MouseMove();
}

void PicturePiece::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == ignoredRelease_) {
        ignoredRelease_ = Qt::NoButton;
        return;
    }
    const bool click = event->button() == Qt::LeftButton && leftPressed_ &&
                       rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton) {
        leftPressed_ = false;
    }
    emit MouseUp();
    if (click) {
        emit Clicked();
    }
}

void PicturePiece::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt would treat it as a second press; the old control raised nothing for it.
    ignoredRelease_ = event->button();
}

CaptionPiece::CaptionPiece(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    FitToText();
}

void CaptionPiece::SetText(const QString& text) {
    text_ = text;
    FitToText();
    update();
}

void CaptionPiece::SetColor(const QColor& color) {
    if (color_ != color) {
        color_ = color;
        update();
    }
}

void CaptionPiece::FitToText() {
    const QFontMetrics metrics(font());
    const QSize textSize = metrics.size(Qt::TextShowMnemonic, text_);
    // At a fractional scale the text is drawn from a font of its own pixel size, whose descent
    // can reach a pixel below the scaled line height: one more row keeps it whole.
    const qreal ratio = devicePixelRatioF();
    const int spare = std::abs(ratio - std::round(ratio)) > kScaleTolerance ? 1 : 0;
    resize(textSize.width(), metrics.height() + spare);
}

void CaptionPiece::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        FitToText();
    }
    QWidget::changeEvent(event);
}

void CaptionPiece::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(color_);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic, text_);
}

}  // namespace quob

#include "windows/progress.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QWindow>
#include <algorithm>

#include "messages/ui_texts.h"
#include "windows/twips.h"
#include "windows/window_accessible.h"
#include "windows/window_pictures.h"

namespace quob {
namespace {

constexpr int kBarSteps = 1000;
const QColor kBorder(0x64, 0x64, 0x64);

}  // namespace

progress::progress() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint) {
    InstallWindowAccessibility();
    setFixedSize(Twips(4635), Twips(1290));
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, kWindowBackground);
    setPalette(colours);
    setFont(DefaultWindowFont());

    lbl_ = new QLabel(this);
    lbl_->setObjectName(QStringLiteral("lbl"));
    QFont bold = DefaultWindowFont();
    bold.setBold(true);
    lbl_->setFont(bold);
    lbl_->setGeometry(TwipsRect(840, 360, 3375, 255));

    L_ = new QLabel(this);
    L_->setObjectName(QStringLiteral("L"));
    L_->setGeometry(TwipsRect(840, 600, 3375, 255));

    // Under the item line, inside the window's bottom margin.
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("bar"));
    bar_->setRange(0, kBarSteps);
    bar_->setValue(0);
    bar_->setTextVisible(false);
    bar_->setAccessibleName(QString::fromUtf8(texts::kProgressBarName));
    bar_->setGeometry(Twips(840), Twips(915), Twips(3375), 8);

    Image1_ = new QLabel(this);
    Image1_->setObjectName(QStringLiteral("Image1"));
    Image1_->setGeometry(TwipsRect(240, 240, 480, 480));
    Image1_->setScaledContents(true);
    Image1_->setPixmap(BoxPicture(devicePixelRatioF()));
}

void progress::Label(const QString& text) {
    L_->setText(text);
}

void progress::SetStatus(const QString& text) {
    lbl_->setText(text);
    // The window has no title: assistive technology names it after its phase.
    setAccessibleName(text);
    bar_->setValue(0);
}

void progress::SetBytes(std::uint64_t done, std::uint64_t total) {
    const std::uint64_t steps = total == 0 ? 0 : std::min(done, total) * kBarSteps / total;
    bar_->setValue(static_cast<int>(steps));
}

void progress::ShowCentred(QWidget* owner) {
    QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        QRect frame = rect();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    // Kept above the main window without being its child: a child would be disabled with it.
    winId();
    // Now on its screen: the picture at that screen's scale.
    Image1_->setPixmap(BoxPicture(devicePixelRatioF()));
    if (owner != nullptr && owner->windowHandle() != nullptr && windowHandle() != nullptr) {
        windowHandle()->setTransientParent(owner->windowHandle());
    }
    show();
}

void progress::paintEvent(QPaintEvent*) {
    // The window has no frame of its own from the window system; this is its single border.
    QPainter painter(this);
    painter.setPen(kBorder);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace quob

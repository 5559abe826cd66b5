/*
 * Paints a button from skin pictures into a retained image and arranges child pieces over it,
 * turning their mouse reports, key events and a polling timer into faces, layout and signals.
 * Setters for caption or alignment end in the layout pass, which paints the rest face, places the
 * pieces and may change the width. A press on the main part shifts pieces and paints the pressed
 * face; a release runs the layout pass to undo the shift, then may paint the hover face. Entry is
 * noticed from a mouse move, leaving by the timer, and mouseInside_ links the two.
 */
#include "controls/sd_button.h"

#include <QAccessible>
#include <QCursor>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPainter>
#include <QShortcut>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <limits>

#include "controls/button_pieces.h"
#include "controls/sd_button_accessible.h"
#include "controls/skin_pictures.h"

namespace quob {
namespace {

constexpr double kMinimumScale = 16;
constexpr double kTwipsPerPixel = 15;
constexpr double kEmptyCaptionTwips = 330;
constexpr int kHoverIntervalMs = 100;
constexpr int kArrowPartWidth = 9;
const QColor kDisabledCaption(100, 100, 100);
const QColor kFocusMark(0, 0, 0);
constexpr int kFocusMarkInset = 3;

// A change of window or a popup takes the focus away and gives it back; the mark stays as it was.
bool KeepsFocusMark(Qt::FocusReason reason) {
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}

// True while a control that had the focus is being disabled: Qt then hands the focus on as if
// by Tab, but no key was pressed.
bool focusHandedOn = false;

bool IsEnterKey(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

void TellAssistiveTechnology(QObject* button, QAccessible::Event event) {
    if (QAccessible::isActive()) {
        QAccessibleEvent told(button, event);
        QAccessible::updateAccessibility(&told);
    }
}

QString DefaultCaption() {
    return QStringLiteral("Каптярка");
}

// Rounds to the nearest integer, ties to even. Sizes beyond the 16-bit range are held at its
// bounds so that a very large control still paints instead of failing.
qint16 ToInt16(double value) {
    const double rounded = std::nearbyint(value);
    return static_cast<qint16>(std::clamp(rounded, double{std::numeric_limits<qint16>::min()},
                                          double{std::numeric_limits<qint16>::max()}));
}

// X\2: rounded to the nearest integer (ties to even), then halved toward zero.
int Half(double value) {
    return static_cast<int>(std::nearbyint(value)) / 2;
}

}  // namespace

SDButton::SDButton(QWidget* parent, int index)
    : QWidget(parent),
      index_(index),
      stl1_(SkinPictures()),
      pointer_([] { return QCursor::pos(); }) {
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(&SDButtonAccessibleFactory);
        return true;
    }();
    (void)accessibleInstalled;
    setFocusPolicy(Qt::StrongFocus);
    // Qt skips erasing the background for this attribute, so paintEvent has to cover the whole
    // control; FitSurface keeps the image as large as the control for that.
    setAttribute(Qt::WA_OpaquePaintEvent);

    // Created bottom first: the later a piece is created, the higher it lies.
    img_ = new PicturePiece(this, PicturePiece::Fit::OwnSize);
    img_->setObjectName(QStringLiteral("img"));
    img_->setAttribute(Qt::WA_TransparentForMouseEvents);
    img_->setGeometry(0, 0, 16, 16);

    txt_ = new CaptionPiece(this);
    txt_->setObjectName(QStringLiteral("txt"));
    txt_->SetText(DefaultCaption());
    txt_->move(24, 0);

    pal_ = new PicturePiece(this, PicturePiece::Fit::Stretch);
    pal_->setObjectName(QStringLiteral("pal"));
    pal_->setGeometry(0, 0, 16, 16);

    // Without a picture the arrow part is transparent, yet it still takes the mouse over its
    // strip; a control stored with Mode 2 relies on that.
    down_img_ = new PicturePiece(this, PicturePiece::Fit::Stretch);
    down_img_->setObjectName(QStringLiteral("down_img"));
    down_img_->setGeometry(0, 0, kArrowPartWidth, 23);

    down_ico_ = new PicturePiece(this, PicturePiece::Fit::OwnSize);
    down_ico_->setObjectName(QStringLiteral("down_ico"));
    down_ico_->resize(5, 3);
    down_ico_->SetPicture(QPixmap::fromImage(ArrowGlyphPicture()));
    down_ico_->hide();

    connect(pal_, &PicturePiece::MouseDown, this, &SDButton::pal_MouseDown);
    connect(pal_, &PicturePiece::MouseMove, this, &SDButton::pal_MouseMove);
    connect(pal_, &PicturePiece::MouseUp, this, &SDButton::pal_MouseUp);
    connect(pal_, &PicturePiece::Clicked, this, [this] { emit Click(index_); });
    for (PicturePiece* arrow : {down_ico_, down_img_}) {
        connect(arrow, &PicturePiece::MouseDown, this, &SDButton::Arrow_MouseDown);
        connect(arrow, &PicturePiece::MouseMove, this, &SDButton::pal_MouseMove);
        connect(arrow, &PicturePiece::MouseUp, this, &SDButton::Arrow_MouseUp);
    }

    accessKey_ = new QShortcut(this);
    // The access key clicks with no press look and no toggle; a disabled control gets none.
    connect(accessKey_, &QShortcut::activated, this, [this] { emit Click(index_); });
    UpdateAccessKey();

    FitSurface();

    // Runs from creation, so the first tick comes 100 ms later even if the pointer never entered.
    Out_ = new QTimer(this);
    Out_->setObjectName(QStringLiteral("Out"));
    Out_->setInterval(kHoverIntervalMs);
    connect(Out_, &QTimer::timeout, this, &SDButton::Out_Timer);
    Out_->start();
}

SDButton::~SDButton() = default;

bool SDButton::Enabled() const {
    // Qt sets this attribute for an explicit setEnabled(false) on the widget itself, whereas
    // isEnabled() is also false when an ancestor is disabled.
    return !testAttribute(Qt::WA_ForceDisabled);
}

void SDButton::SetEnabled(bool vNewEnable) {
    {
        // Disabling the focused button makes Qt move the focus inside setEnabled, with a Tab
        // reason. The flag is shared so that the button receiving the focus sees it, and the
        // earlier value is restored so that a nested call does not clear an outer one's flag.
        const bool handing = focusHandedOn;
        focusHandedOn = handing || (!vNewEnable && hasFocus());
        setEnabled(vNewEnable);
        focusHandedOn = handing;
    }
    emit PropertyChanged(QStringLiteral("Enabled"));
    qint16 rest = 2;
    DrawPal(rest);
    Relayout();
}

void SDButton::SetCheck(bool TheCheck) {
    check_ = TheCheck;
    Relayout();
    emit PropertyChanged(QStringLiteral("Check"));
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        // The state passed here names which flags changed, not their new values, so checked is
        // true when the toggle goes off as well.
        changed.checked = true;
        QAccessibleStateChangeEvent told(this, changed);
        QAccessible::updateAccessibility(&told);
    }
}

QString SDButton::Caption() const {
    return txt_->Text();
}

void SDButton::SetCaption(const QString& vNewCaption) {
    txt_->SetText(vNewCaption);
    UpdateAccessKey();
    TellAssistiveTechnology(this, QAccessible::NameChanged);
    emit PropertyChanged(QStringLiteral("Caption"));
    Relayout();
}

QPixmap SDButton::Picture() const {
    return img_->Picture();
}

void SDButton::SetPicture(const QPixmap& New_Picture) {
    img_->SetPicture(New_Picture);
    emit PropertyChanged(QStringLiteral("Picture"));
}

void SDButton::SetAutoSize(bool NewSize) {
    autoSize_ = NewSize;
    emit PropertyChanged(QStringLiteral("AutoSize"));
    Relayout();
}

void SDButton::SetMode(qint32 NewMode) {
    mode_ = NewMode;
    emit PropertyChanged(QStringLiteral("Mode"));
}

void SDButton::SetAlign(qint32 NewAlign) {
    align_ = NewAlign;
    emit PropertyChanged(QStringLiteral("Align"));
    Relayout();
}

double SDButton::ScaleWidth() const {
    return width() < kMinimumScale ? kMinimumScale : width();
}

double SDButton::ScaleHeight() const {
    return height() < kMinimumScale ? kMinimumScale : height();
}

void SDButton::SetPointerSource(PointerSource source) {
    pointer_ = std::move(source);
}

void SDButton::DrawPal(qint16& pict) {
    FitSurface();
    const qint16 a = ToInt16(ScaleHeight());
    const qint16 b = ToInt16(ScaleWidth());
    // A checked toggle stays on the pressed face whatever was asked for, so the rest and hover
    // requests of the layout pass and the mouse handlers need no test of their own.
    if (mode_ == 1 && check_) {
        pict = 1;
    }
    const auto found = stl1_.find(pict);
    if (found == stl1_.end()) {
        return;
    }
    const QImage& source = found->second;
    const double sw = source.width();
    const double sh = source.height();

    QPainter painter(&surface_);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (width() > 0 && height() > 0) {
        // Lets the drawing below work in surface units: on a control 8 pixels wide the factor is 8
        // / 16 = 0.5, from 16 pixels up it is 1.
        painter.scale(width() / ScaleWidth(), height() / ScaleHeight());
    }
    // The skin is cut in three: 6 columns for the left cap, columns 3 to 5 stretched for the
    // middle, and the last 6 for the right cap. At a width of 100 units the left cap fills 0 to 6,
    // the middle 6 to 106, clipped at 100, and the right cap 94 to 100.
    painter.drawImage(QRectF(0, 0, 6, a), source, QRectF(0, 0, 6, sh));
    // Runs past the right edge on purpose; the right cap covers its end.
    painter.drawImage(QRectF(6, 0, b, a), source, QRectF(3, 0, 3, sh));

    const auto capLeft = static_cast<qint16>(b - 6);
    double rightCapLeft = capLeft;
    switch (mode_) {
        case 2:
            // The arrow part is left as it is, shown or not.
            down_ico_->show();
            break;
        case 3: {
            down_img_->show();
            down_ico_->show();
            // Pressing the main part gives pict 1, but the arrow part then shows the hover face,
            // since it is pressed only through Arrow_MouseDown.
            down_img_->SetPicture(Stl1Pixmap(pict == 1 ? 0 : pict));
            // The cap closes the main part just left of the arrow part: with b = 100 and an arrow
            // 9 units wide it starts at 94 - 9 = 85.
            rightCapLeft = capLeft - HoverSkinWidth();
            break;
        }
        default:
            down_img_->hide();
            down_ico_->hide();
            break;
    }
    painter.drawImage(QRectF(rightCapLeft, 0, 6, a), source, QRectF(sw - 6, 0, 6, sh));
    painter.end();

    ShowCaptionColour();
    update();
}

void SDButton::ShowCaptionColour() {
    txt_->SetColor(Usable() ? QColor(Qt::black) : kDisabledCaption);
}

void SDButton::WatchWindow() {
    QWidget* shownIn = window();
    if (shownIn == watchedWindow_) {
        return;
    }
    if (watchedWindow_ != nullptr) {
        watchedWindow_->removeEventFilter(this);
    }
    watchedWindow_ = shownIn != this ? shownIn : nullptr;
    windowBlocked_ = false;
    if (watchedWindow_ != nullptr) {
        watchedWindow_->installEventFilter(this);
    }
}

bool SDButton::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedWindow_ &&
        (event->type() == QEvent::WindowBlocked || event->type() == QEvent::WindowUnblocked)) {
        windowBlocked_ = event->type() == QEvent::WindowBlocked;
        ShowCaptionColour();
    }
    return QWidget::eventFilter(watched, event);
}

void SDButton::Relayout() {
    FitSurface();
    const double W = ScaleWidth();
    const double H = ScaleHeight();

    qint16 rest = 2;
    // Painting comes first because DrawPal also shows or hides the arrow glyph, and the width
    // calculation below depends on that.
    DrawPal(rest);
    if (mode_ == 0) {
        qint16 again = 2;
        DrawPal(again);
    } else if (mode_ == 4) {
        qint16 bordered = 10;
        DrawPal(bordered);
    }

    SetUnitGeometry(pal_, QRectF(0, 0, W, H));

    QRectF icon = UnitGeometry(img_);
    // Each height is halved separately: at a height of 23 a 16-unit icon gets top 11 - 8 = 3.
    icon.moveTo(3, Half(H) - Half(icon.height()));
    SetUnitGeometry(img_, icon);

    QRectF caption = UnitGeometry(txt_);
    caption.moveTop(Half(H) - Half(caption.height()));

    QRectF glyph = UnitGeometry(down_ico_);
    glyph.moveTo(W - 7, Half(H) - Half(glyph.height()));
    SetUnitGeometry(down_ico_, glyph);

    QRectF arrow = UnitGeometry(down_img_);
    arrow = QRectF(W - arrow.width(), 0, arrow.width(), H);
    SetUnitGeometry(down_img_, arrow);

    // A 16-unit icon at left 3 puts the caption at 16 + 3 + 3 = 22. Centring uses the full width,
    // arrow part included.
    caption.moveLeft(align_ != 0 ? Half(W) - Half(caption.width())
                                 : icon.width() + icon.left() + 3);
    SetUnitGeometry(txt_, caption);

    if (!autoSize_) {
        return;
    }
    double twips = kEmptyCaptionTwips;
    if (!txt_->Text().isEmpty()) {
        // A caption 40 units wide at left 22 needs 40 + 22 + 5 = 67. When centred, its left edge
        // depends on the current width, so the result is approached in steps: without an arrow, 40
        // units starting from a width of 100 give 75, 62, 56, 53, 51, then 50, which repeats
        // itself.
        double units = caption.width() + caption.left() + 5;
        // isHidden() reports the piece's own show or hide, whereas isVisible() would be false for
        // the glyph while the button itself is not shown.
        if (!down_ico_->isHidden()) {
            units += HoverSkinWidth();
        }
        twips = units * kTwipsPerPixel;
    }
    const int before = width();
    resize(static_cast<int>(std::lround(twips / kTwipsPerPixel)), height());
    // A shown control lays itself out again from its resize event; a hidden one gets that event
    // only when it is shown, so it repeats the pass here until the width settles.
    if (!isVisible() && width() != before) {
        Relayout();
    }
}

void SDButton::ReadProperties(const PropertyBag& bag) {
    autoSize_ = bag.ReadProperty(QStringLiteral("AutoSize"), false).toBool();
    mode_ = bag.ReadProperty(QStringLiteral("Mode"), 0).toInt();
    align_ = bag.ReadProperty(QStringLiteral("Align"), 0).toInt();
    img_->SetPicture(bag.ReadProperty(QStringLiteral("Picture"), QVariant()).value<QPixmap>());
    txt_->SetText(bag.ReadProperty(QStringLiteral("Caption"), DefaultCaption()).toString());
    UpdateAccessKey();
    check_ = bag.ReadProperty(QStringLiteral("Check"), false).toBool();
    // Comes after the other fields because SetEnabled paints and lays out at once and needs the
    // loaded mode, check and caption.
    SetEnabled(bag.ReadProperty(QStringLiteral("Enabled"), true).toBool());
    Relayout();
}

void SDButton::WriteProperties(PropertyBag& bag) const {
    const QPixmap picture = Picture();
    bag.WriteProperty(QStringLiteral("Align"), align_, 0);
    bag.WriteProperty(QStringLiteral("AutoSize"), autoSize_, false);
    bag.WriteProperty(QStringLiteral("Mode"), mode_, 0);
    // A null pixmap is written as an invalid QVariant, which equals the default and so removes an
    // earlier stored picture.
    bag.WriteProperty(QStringLiteral("Picture"),
                      picture.isNull() ? QVariant() : QVariant::fromValue(picture), QVariant());
    bag.WriteProperty(QStringLiteral("Caption"), Caption(), DefaultCaption());
    bag.WriteProperty(QStringLiteral("Check"), check_, false);
    bag.WriteProperty(QStringLiteral("Enabled"), Enabled(), true);
}

void SDButton::Out_Timer() {
    const QPoint pointer = mapFromGlobal(pointer_());
    // The pixel offset is compared with the surface's units, so on the boundary itself and,
    // on a control narrower than 16 pixels, up to 16 pixels out the pointer still counts as inside.
    const bool outside = pointer.x() < 0 || pointer.y() < 0 || pointer.x() > ScaleWidth() ||
                         pointer.y() > ScaleHeight();
    if (!outside) {
        return;
    }
    Relayout();
    // The timer rests until pal_MouseMove starts it on the next entry. mouseInside_ is cleared
    // before the signal so that a handler asking MouseInside() sees false.
    Out_->stop();
    mouseInside_ = false;
    emit MouseOut(index_);
}

void SDButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, surface_);
    // Drawn over the shown surface, never into it: the retained faces stay as painted.
    if (keyboardFocus_ && hasFocus()) {
        QPen dotted(kFocusMark, 1, Qt::DotLine);
        painter.setPen(dotted);
        painter.setBrush(Qt::NoBrush);
        // The right and bottom lines of drawRect lie one pixel beyond the rectangle, hence the
        // extra 1: at a width of 100 the lines fall on columns 3 and 96, leaving 3 free on each
        // side.
        painter.drawRect(rect().adjusted(kFocusMarkInset, kFocusMarkInset, -kFocusMarkInset - 1,
                                         -kFocusMarkInset - 1));
    }
}

void SDButton::focusInEvent(QFocusEvent* event) {
    const Qt::FocusReason reason = event->reason();
    // A handed-on focus falls through to the next branch, where its Tab reason clears the mark.
    if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) && !focusHandedOn) {
        keyboardFocus_ = true;
    } else if (!KeepsFocusMark(reason)) {
        keyboardFocus_ = false;
    }
    QWidget::focusInEvent(event);
    update();
}

void SDButton::focusOutEvent(QFocusEvent* event) {
    // Runs for every reason, a change of window included, since the release of Space may go
    // elsewhere once the focus is gone.
    CancelKeyPress();
    if (!KeepsFocusMark(event->reason())) {
        keyboardFocus_ = false;
    }
    QWidget::focusOutEvent(event);
    update();
}

void SDButton::keyPressEvent(QKeyEvent* event) {
    // Enter on the numeric keypad carries KeypadModifier, so that one is masked out; with Shift,
    // Ctrl or Alt the key goes to the base class.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && event->key() == Qt::Key_Space) {
        if (!event->isAutoRepeat() && !spaceHeld_) {
            spaceHeld_ = true;
            pal_MouseDown();
        }
        event->accept();
        return;
    }
    if (plain && IsEnterKey(event->key())) {
        if (!event->isAutoRepeat() && !spaceHeld_) {
            PressFromKeyboard();
        }
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SDButton::keyReleaseEvent(QKeyEvent* event) {
    // spaceHeld_ ties the release to a press seen here, so a Space pressed elsewhere gives no
    // click. Modifiers are not tested, so adding Shift during the hold does not leave the button
    // pressed.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat() && spaceHeld_) {
        spaceHeld_ = false;
        ReleaseWithoutMouse();
        event->accept();
        emit Click(index_);
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void SDButton::PressFromKeyboard() {
    pal_MouseDown();
    ReleaseWithoutMouse();
    emit Click(index_);
}

void SDButton::ReleaseWithoutMouse() {
    // The layout pass puts the shifted pieces back and paints the rest face, so the hover face has
    // to follow it.
    Relayout();
    if (mouseInside_) {
        qint16 hover = 0;
        DrawPal(hover);
    }
}

// Space held when the control loses the keyboard or the use of it: no click comes of it.
void SDButton::CancelKeyPress() {
    if (spaceHeld_) {
        spaceHeld_ = false;
        ReleaseWithoutMouse();
    }
}

void SDButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        if (!isEnabled()) {
            CancelKeyPress();
        }
        // Also when the window around it is disabled or enabled, which paints nothing here.
        ShowCaptionColour();
    }
    if (event->type() == QEvent::ParentChange) {
        WatchWindow();
    }
    QWidget::changeEvent(event);
}

void SDButton::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Relayout();
}

void SDButton::showEvent(QShowEvent* event) {
    // Moving an ancestor to another window sends this control no ParentChange, so the window is
    // checked again at each show.
    WatchWindow();
    QWidget::showEvent(event);
    Relayout();
}

void SDButton::pal_MouseDown() {
    ShiftDown(txt_);
    ShiftDown(img_);
    if (mode_ != 3) {
        ShiftDown(down_ico_);
    }
    if (mode_ == 1) {
        SetCheck(!check_);
    }
    qint16 pressed = 1;
    // Has to follow SetCheck, whose layout pass repaints the rest face when the toggle goes off.
    DrawPal(pressed);
}

void SDButton::pal_MouseMove() {
    // The arrow pieces report here too, so crossing from the hit area to the arrow is no new entry
    // and MouseIn is not repeated.
    if (mouseInside_) {
        return;
    }
    qint16 hover = 0;
    DrawPal(hover);
    emit MouseIn(index_);
    mouseInside_ = true;
    Out_->start();
}

void SDButton::pal_MouseUp() {
    Relayout();
    qint16 hover = 0;
    DrawPal(hover);
}

void SDButton::Arrow_MouseDown() {
    // Outside Mode 3 the arrow strip presses the whole button; the split button presses its arrow
    // alone and leaves the main surface as it is.
    if (mode_ != 3) {
        pal_MouseDown();
        return;
    }
    ShiftDown(down_ico_);
    down_img_->SetPicture(Stl1Pixmap(1));
}

void SDButton::Arrow_MouseUp() {
    if (mode_ == 3) {
        down_img_->SetPicture(Stl1Pixmap(0));
    } else {
        pal_MouseUp();
    }
    Relayout();
    qint16 hover = 0;
    DrawPal(hover);
    // Raised by the release itself, in whichever mode; the arrow pieces' Clicked is not connected,
    // so Click does not accompany it.
    emit ArrowClick(index_);
}

void SDButton::UpdateAccessKey() {
    // Where the platform has mnemonics, "E&xit" gives Alt+X; a caption without "&" gives an empty
    // sequence, which leaves the shortcut with no key.
    accessKey_->setKey(QKeySequence::mnemonic(Caption()));
}

void SDButton::FitSurface() {
    const QSize wanted = size().expandedTo(QSize(1, 1));
    if (surface_.size() == wanted) {
        return;
    }
    // What was painted stays; new area starts white, as on a fresh surface.
    QImage fitted(wanted, QImage::Format_RGB32);
    fitted.fill(Qt::white);
    if (!surface_.isNull()) {
        QPainter painter(&fitted);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, surface_);
    }
    surface_ = std::move(fitted);
}

double SDButton::HoverSkinWidth() const {
    const auto hover = stl1_.find(0);
    const double pixels = hover == stl1_.end() ? kArrowPartWidth : hover->second.width();
    return pixels * ScaleWidth() / std::max(width(), 1);
}

QPixmap SDButton::Stl1Pixmap(int entry) const {
    const auto found = stl1_.find(entry);
    return found == stl1_.end() ? QPixmap() : QPixmap::fromImage(found->second);
}

QRectF SDButton::UnitGeometry(const QWidget* piece) const {
    // From 16 pixels up a unit is a pixel. On a control 8 pixels wide each pixel is 2 units, so a
    // piece at x = 4 reads as 8. The floor of 1 prevents a division by zero.
    const double unitsX = ScaleWidth() / std::max(width(), 1);
    const double unitsY = ScaleHeight() / std::max(height(), 1);
    const QRect pixels = piece->geometry();
    return QRectF(pixels.x() * unitsX, pixels.y() * unitsY, pixels.width() * unitsX,
                  pixels.height() * unitsY);
}

void SDButton::SetUnitGeometry(QWidget* piece, const QRectF& units) {
    // The inverse of UnitGeometry, rounded to whole pixels: on a control 8 wide, 3 units are 1.5
    // pixels and land on 2, so reading them back gives 4.
    const double pixelsX = std::max(width(), 1) / ScaleWidth();
    const double pixelsY = std::max(height(), 1) / ScaleHeight();
    const auto toPixels = [](double value) { return static_cast<int>(std::lround(value)); };
    piece->setGeometry(toPixels(units.x() * pixelsX), toPixels(units.y() * pixelsY),
                       toPixels(units.width() * pixelsX), toPixels(units.height() * pixelsY));
}

void SDButton::ShiftDown(QWidget* piece) {
    SetUnitGeometry(piece, UnitGeometry(piece).translated(0, 1));
}

}  // namespace quob

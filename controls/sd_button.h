#pragma once

#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>

#include "controls/property_bag.h"

class QShortcut;
class QTimer;

namespace quob {

class CaptionPiece;
class PicturePiece;

// The system's skinned button. It paints a bitmap skin into a surface of its own and shows that
// surface when it repaints; on it lie the caption, an optional icon, a hit area and, for the
// drop-down kinds, an arrow glyph and an arrow part at the right edge.
//
// Modes: 0 flat, 1 toggle, 2 flat with an arrow glyph, 3 split button, 4 bordered push button;
// any other value behaves as 0. Align 0 puts the caption after the icon; any other value
// centres it. Nothing is validated: every Mode and Align value is stored as given.
//
// The control lays itself out when it is shown and whenever its size changes. With AutoSize on,
// a layout pass sets the width from the caption and the passes repeat until the width settles.
//
// Events carry Index(), the element's index in the host's array (-1 when it is in none).
class SDButton : public QWidget {
    Q_OBJECT

  public:
    // Gives the pointer's position in screen pixels; the hover timer polls it.
    using PointerSource = std::function<QPoint()>;

    explicit SDButton(QWidget* parent = nullptr, int index = -1);
    ~SDButton() override;

    int Index() const { return index_; }
    void SetIndex(int index) { index_ = index; }

    // The control's own enabled flag (not that of the window around it). While it is off, the
    // caption is grey and the control receives no mouse input and no access key. The caption is
    // grey as well whenever the control cannot be used for another reason: the window around it
    // is disabled, or a modal dialog blocks it.
    bool Enabled() const;
    void SetEnabled(bool vNewEnable);

    // Toggle state; it shows only in Mode 1 (the pressed face).
    bool Check() const { return check_; }
    void SetCheck(bool TheCheck);

    QString Caption() const;
    void SetCaption(const QString& vNewCaption);

    // The icon. Setting it resizes the icon but places it only at the next layout pass.
    QPixmap Picture() const;
    void SetPicture(const QPixmap& New_Picture);

    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool NewSize);

    // Takes effect from the next paint: setting it neither repaints nor lays out.
    qint32 Mode() const { return mode_; }
    void SetMode(qint32 NewMode);

    qint32 Align() const { return align_; }
    void SetAlign(qint32 NewAlign);

    // True from the pointer's entry until a tick of the hover timer finds it outside.
    bool MouseInside() const { return mouseInside_; }

    // Paints the skin picture `pict` (0 hover, 1 pressed, 2 rest, 10 bordered rest) over the
    // whole surface. In Mode 1 with Check on, `pict` becomes 1, in the caller's variable as well.
    // An entry without a picture paints nothing.
    void DrawPal(qint16& pict);

    // The layout pass: repaints the rest look, sizes the hit area, centres icon, caption and
    // glyph vertically, places the arrow pieces and the caption, and applies AutoSize.
    void Relayout();

    // Reads a stored instance: AutoSize, Mode, Align, Picture, Caption and Check directly,
    // then Enabled through SetEnabled (so "Enabled" is reported once), then a layout pass.
    // Missing entries take the defaults of a new control.
    void ReadProperties(const PropertyBag& bag);
    // Writes Align, AutoSize, Mode, Picture, Caption, Check and Enabled; values equal to the
    // defaults are not stored.
    void WriteProperties(PropertyBag& bag) const;

    // A press from the keyboard, as Enter gives it: the mouse's press and release, then Click.
    void PressFromKeyboard();

    // Whether the focus mark shows: the focus came by Tab or Backtab.
    bool FocusMarked() const { return keyboardFocus_ && hasFocus(); }

    // Replaces the source of the pointer position (QCursor::pos by default).
    void SetPointerSource(PointerSource source);

    // The retained surface that paintEvent shows, in pixels.
    const QImage& Surface() const { return surface_; }

    // The surface measured in its own units: the pixel size, or 16 along a side that is
    // narrower than 16 pixels.
    double ScaleWidth() const;
    double ScaleHeight() const;

  public slots:
    // One tick of the hover timer `Out`.
    void Out_Timer();

  signals:
    void Click(int index);
    void ArrowClick(int index);
    void MouseIn(int index);
    void MouseOut(int index);
    // A property changed, so the host's stored copy is out of date.
    void PropertyChanged(const QString& name);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    // Space presses the button while it is held and clicks on release; Enter clicks at once.
    // Both go the mouse's way: the pressed face, the toggle of Mode 1, one Click.
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Watches the window for a modal dialog blocking it.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void pal_MouseDown();
    void pal_MouseMove();
    void pal_MouseUp();
    // The release of a press that did not come from the mouse: the hover face only while the
    // pointer is over the control.
    void ReleaseWithoutMouse();
    void CancelKeyPress();
    void Arrow_MouseDown();
    void Arrow_MouseUp();

    void UpdateAccessKey();
    // Whether the person can use the control now.
    bool Usable() const { return isEnabled() && !windowBlocked_; }
    void ShowCaptionColour();
    void WatchWindow();
    void FitSurface();
    QPixmap Stl1Pixmap(int entry) const;
    // Width of skin entry 0 in surface units: the width of the arrow part.
    double HoverSkinWidth() const;

    // Piece geometry in surface units, and placing a piece by units.
    QRectF UnitGeometry(const QWidget* piece) const;
    void SetUnitGeometry(QWidget* piece, const QRectF& units);
    void ShiftDown(QWidget* piece);

    int index_;
    bool check_ = false;
    bool autoSize_ = false;
    qint32 mode_ = 0;
    qint32 align_ = 0;
    bool mouseInside_ = false;
    // The focus came by Tab or Backtab: only then is it marked, so a click shows the faces as
    // they are.
    bool keyboardFocus_ = false;
    bool spaceHeld_ = false;
    bool windowBlocked_ = false;
    QPointer<QWidget> watchedWindow_;

    QImage surface_;
    std::map<int, QImage> stl1_;
    PointerSource pointer_;

    CaptionPiece* txt_;
    PicturePiece* img_;
    PicturePiece* pal_;
    PicturePiece* down_ico_;
    PicturePiece* down_img_;
    QTimer* Out_;
    QShortcut* accessKey_;
};

}  // namespace quob

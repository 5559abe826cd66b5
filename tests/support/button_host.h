#pragma once

// A skinned button in a window of its own, a mouse that delivers input as the window system does,
// and comparisons of what the button shows with its skin pictures.

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

#include "controls/sd_button.h"

namespace quob::test {

// A shown window holding one button at (0, 0), the way the main window holds its buttons.
// The pointer starts far away from the button.
struct ButtonHost {
    explicit ButtonHost(int width = 97, int height = 25) {
        window.resize(300, 120);
        button = new SDButton(&window);
        button->SetPointerSource([this] { return pointer; });
        button->setGeometry(0, 0, width, height);
    }
    // Points the pointer at a spot given in the button's own pixels.
    void PointAt(QPoint local) { pointer = button->mapToGlobal(local); }
    void Show() { window.show(); }

    QWidget window;
    SDButton* button;
    QPoint pointer{-5000, -5000};
};

// Mouse input is delivered to the topmost piece under the spot, as the window system does; the
// release goes to the piece that took the press.
class Mouse {
  public:
    explicit Mouse(SDButton& button) : button_(button) {}

    void Move(QPoint at) { Send(Target(at), QEvent::MouseMove, at, Qt::NoButton, held_); }
    void Press(QPoint at, Qt::MouseButton which = Qt::LeftButton) {
        pressed_ = Target(at);
        held_ |= which;
        Send(pressed_, QEvent::MouseButtonPress, at, which, held_);
    }
    void Release(QPoint at, Qt::MouseButton which = Qt::LeftButton) {
        held_ &= ~which;
        Send(pressed_ ? pressed_.data() : Target(at), QEvent::MouseButtonRelease, at, which, held_);
    }
    void Click(QPoint at, Qt::MouseButton which = Qt::LeftButton) {
        Move(at);
        Press(at, which);
        Release(at, which);
    }

  private:
    QWidget* Target(QPoint at) {
        QWidget* child = button_.childAt(at);
        return child ? child : &button_;
    }
    void Send(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton which,
              Qt::MouseButtons held) {
        const QPointF local = target->mapFrom(&button_, QPointF(at));
        QMouseEvent event(type, local, QPointF(button_.mapToGlobal(at)), which, held,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }

    SDButton& button_;
    QPointer<QWidget> pressed_;
    Qt::MouseButtons held_;
};

inline QImage Grab(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

inline std::vector<QRgb> CollapsedColumn(const QImage& image, int x) {
    std::vector<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb colour = image.pixel(x, y) | 0xFF000000u;
        if (colours.empty() || colours.back() != colour) {
            colours.push_back(colour);
        }
    }
    return colours;
}

// Empty when column `shotX` of `shot` shows column `skinX` of `skin` stretched to the shot's
// height by repeating rows: no source row lost, no foreign colour, no mixed colour. Otherwise a
// description of the difference.
inline QString CompareStretchedColumn(const QImage& shot, int shotX, const QImage& skin,
                                      int skinX) {
    if (CollapsedColumn(shot, shotX) == CollapsedColumn(skin, skinX)) {
        return {};
    }
    QStringList shown;
    for (int y = 0; y < shot.height(); ++y) {
        shown << QString::number(shot.pixel(shotX, y) & 0xFFFFFF, 16);
    }
    return QStringLiteral("column %1 is not skin column %2 stretched: %3")
        .arg(shotX)
        .arg(skinX)
        .arg(shown.join(u' '));
}

// Compares columns first..first+count-1 of the shot with skin columns skinFirst onwards.
inline QString CompareSlice(const QImage& shot, int first, int count, const QImage& skin,
                            int skinFirst) {
    for (int i = 0; i < count; ++i) {
        if (QString difference = CompareStretchedColumn(shot, first + i, skin, skinFirst + i);
            !difference.isEmpty()) {
            return difference;
        }
    }
    return {};
}

}  // namespace quob::test

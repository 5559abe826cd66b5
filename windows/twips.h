#pragma once

// The windows are laid out in twips, 15 to a pixel, with the classic fonts asked for by name;
// fontconfig substitutes what is installed.

#include <QColor>
#include <QFont>
#include <QRect>

namespace quob {

inline constexpr int kTwipsPerPixel = 15;
inline const QColor kWindowBackground{0xF0, 0xF0, 0xF0};

constexpr int Twips(int twips) {
    return twips / kTwipsPerPixel;
}

constexpr QRect TwipsRect(int left, int top, int width, int height) {
    return QRect(Twips(left), Twips(top), Twips(width), Twips(height));
}

inline QFont NamedFont(const char* family, double points) {
    QFont font(QString::fromLatin1(family));
    font.setPointSizeF(points);
    return font;
}

inline QFont DefaultWindowFont() {
    return NamedFont("MS Sans Serif", 8.25);
}

inline QFont FixedPitchFont() {
    QFont font = NamedFont("Courier New", 9.75);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

}  // namespace quob

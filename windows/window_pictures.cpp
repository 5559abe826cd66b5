/*
 * Builds the icon and the progress window's picture from the same PNG resources, one per size.
 */
#include "windows/window_pictures.h"

#include <QString>

namespace quob {
namespace {

QString IconPath(int size) {
    return QStringLiteral(":/icons/quob_%1.png").arg(size);
}

}  // namespace

QIcon WindowIcon() {
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128}) {
        icon.addFile(IconPath(size), QSize(size, size));
    }
    return icon;
}

QPixmap BoxPicture(qreal devicePixelRatio) {
    if (devicePixelRatio <= 1) {
        return QPixmap(IconPath(32));
    }
    // A ratio of 2 needs 64 device pixels, which the 64 picture supplies.
    return WindowIcon().pixmap(QSize(32, 32), devicePixelRatio);
}

}  // namespace quob

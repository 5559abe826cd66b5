#pragma once

#include <QIcon>
#include <QPixmap>

namespace quob {

// The open cardboard box at 16, 32, 48, 64 and 128 pixels: the windows' and the program's icon.
QIcon WindowIcon();

// The same box, 32 x 32 on a transparent ground: the progress window's picture, drawn from the
// icon's larger pictures at a devicePixelRatio above 1 so that it stays sharp.
QPixmap BoxPicture(qreal devicePixelRatio = 1);

}  // namespace quob

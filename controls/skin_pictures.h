#pragma once

#include <QImage>
#include <map>

namespace quob {

// The skin pictures of the skinned button by entry (0 hover, 1 pressed, 2 flat rest,
// 10 bordered rest, and the unpainted 3 and 9), read once from the program's resources.
// An entry whose picture is missing from the resources is absent from the map.
const std::map<int, QImage>& SkinPictures();

// The 5 x 3 arrow glyph with a transparent background; a null image if it is missing.
const QImage& ArrowGlyphPicture();

}  // namespace quob

/*
 * Loads the button pictures from the resources on first use and keeps them until the program ends,
 * so the returned references stay valid.
 */
#include "controls/skin_pictures.h"

#include "resources/resource_paths.h"

namespace quob {

const std::map<int, QImage>& SkinPictures() {
    static const std::map<int, QImage> pictures = [] {
        std::map<int, QImage> loaded;
        for (const int entry : {0, 1, 2, 3, 9, 10}) {
            QImage picture(resources::ButtonSkinPath(entry));
            if (!picture.isNull()) {
                // RGB32 has no alpha channel: these pictures are opaque.
                loaded.emplace(entry, picture.convertToFormat(QImage::Format_RGB32));
            }
        }
        return loaded;
    }();
    return pictures;
}

const QImage& ArrowGlyphPicture() {
    // ARGB32 keeps the transparent background.
    static const QImage glyph =
        QImage(resources::ArrowGlyphPath()).convertToFormat(QImage::Format_ARGB32);
    return glyph;
}

}  // namespace quob

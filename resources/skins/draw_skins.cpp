// Draws the button skin pictures and the arrow glyph into the folder given as the only argument.
// The PNGs it writes are committed; run it again only to change the look:
//   cmake --build <build> --target quob_draw_skins && <build>/bin/quob_draw_skins resources/skins
#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QString>
#include <cstdio>
#include <functional>

namespace {

constexpr int kSkinWidth = 9;
constexpr int kSkinHeight = 23;
const QColor kWindowBackground(0xF0, 0xF0, 0xF0);

QColor Grey(int level) {
    return QColor(level, level, level);
}

// Linear blend of two grey levels; t runs from 0 to 1.
int Mix(int from, int to, double t) {
    return static_cast<int>(from + (to - from) * t + 0.5);
}

QImage Blank(int width, int height, const QColor& fill) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

// A one-pixel frame whose four outermost corner pixels show the window background, so the
// corners read as rounded; the frame colour may vary from top to bottom.
void DrawRoundedFrame(QImage& image, const std::function<QColor(int row)>& frameAt) {
    const int right = image.width() - 1;
    const int bottom = image.height() - 1;
    for (int y = 0; y <= bottom; ++y) {
        image.setPixelColor(0, y, frameAt(y));
        image.setPixelColor(right, y, frameAt(y));
    }
    for (int x = 0; x <= right; ++x) {
        image.setPixelColor(x, 0, frameAt(0));
        image.setPixelColor(x, bottom, frameAt(bottom));
    }
    for (const QPoint corner :
         {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom)}) {
        image.setPixelColor(corner, kWindowBackground);
    }
}

// Row colours of the hover face, rows 1 to 21 inside the frame.
int HoverFaceLevel(int row) {
    if (row <= 11) {
        return Mix(0xFB, 0xE8, (row - 1) / 10.0);
    }
    if (row <= 15) {
        return Mix(0xDA, 0xE2, (row - 12) / 3.0);
    }
    return Mix(0xE4, 0xF0, (row - 16) / 5.0);
}

QImage HoverFace() {
    QImage image = Blank(kSkinWidth, kSkinHeight, kWindowBackground);
    for (int y = 1; y < kSkinHeight - 1; ++y) {
        const int level = HoverFaceLevel(y);
        for (int x = 1; x < kSkinWidth - 1; ++x) {
            image.setPixelColor(x, y, Grey(level));
        }
        // the lighter line just inside the frame
        const int inner = Mix(level, 0xFF, 0.6);
        image.setPixelColor(1, y, Grey(inner));
        image.setPixelColor(kSkinWidth - 2, y, Grey(inner));
    }
    for (int x = 1; x < kSkinWidth - 1; ++x) {
        image.setPixelColor(x, 1, Grey(0xFE));
        image.setPixelColor(x, kSkinHeight - 2, Grey(0xF6));
    }
    DrawRoundedFrame(image, [](int) { return Grey(0xA8); });
    return image;
}

QImage PressedFace() {
    return HoverFace().mirrored(false, true);
}

// The right-hand end of the hover face: no frame on its left edge.
QImage HoverRightPiece() {
    QImage image = HoverFace();
    const QImage face = HoverFace();
    for (int y = 1; y < kSkinHeight - 1; ++y) {
        image.setPixelColor(0, y, face.pixelColor(3, y));
        image.setPixelColor(1, y, face.pixelColor(3, y));
    }
    image.setPixelColor(0, 0, Grey(0xA8));
    image.setPixelColor(0, kSkinHeight - 1, Grey(0xA8));
    return image;
}

int BorderedFaceLevel(int row) {
    if (row <= 11) {
        return Mix(0xF0, 0xBD, (row - 1) / 10.0);
    }
    return Mix(0xD5, 0xE8, (row - 12) / 9.0);
}

QImage BorderedFace() {
    QImage image = Blank(kSkinWidth, kSkinHeight, kWindowBackground);
    for (int y = 1; y < kSkinHeight - 1; ++y) {
        const int level = BorderedFaceLevel(y);
        for (int x = 1; x < kSkinWidth - 1; ++x) {
            image.setPixelColor(x, y, Grey(level));
        }
        const int inner = Mix(level, 0xFF, 0.75);
        image.setPixelColor(1, y, Grey(inner));
        image.setPixelColor(kSkinWidth - 2, y, Grey(inner));
    }
    for (int x = 1; x < kSkinWidth - 1; ++x) {
        image.setPixelColor(x, 1, Grey(0xFA));
        image.setPixelColor(x, kSkinHeight - 2, Grey(0xF4));
    }
    DrawRoundedFrame(image, [](int row) { return Grey(Mix(0x7A, 0x8D, row / 22.0)); });
    return image;
}

QImage TwoPixelSample() {
    QImage image = Blank(2, 1, Grey(0x80));
    image.setPixelColor(1, 0, Grey(0xC0));
    return image;
}

// Black rows of 5, 3 and 1 pixels: a small triangle pointing down; the rest is transparent.
QImage ArrowGlyph() {
    QImage image(5, 3, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int row = 0; row < 3; ++row) {
        for (int x = row; x < 5 - row; ++x) {
            image.setPixelColor(x, row, Qt::black);
        }
    }
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: quob_draw_skins <output folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const struct {
        const char* name;
        QImage image;
    } pictures[] = {
        {"stl1_0.png", HoverFace()},
        {"stl1_1.png", PressedFace()},
        {"stl1_2.png", Blank(kSkinWidth, kSkinHeight, kWindowBackground)},
        {"stl1_3.png", TwoPixelSample()},
        {"stl1_9.png", HoverRightPiece()},
        {"stl1_10.png", BorderedFace()},
        {"down_ico.png", ArrowGlyph()},
    };
    for (const auto& picture : pictures) {
        const QString path = folder.filePath(QString::fromLatin1(picture.name));
        if (!picture.image.save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}

// Draws the program's icon, an open yellow cardboard box, at every size the window, the progress
// window and the desktop theme use, into the folder given as the only argument, and the same
// pictures as one Windows icon file (quob.ico, PNG entries) for the Windows programs. The files
// it writes are committed; run it again only to change the look:
//   cmake --build <build> --target quob_draw_icons
//   QT_QPA_PLATFORM=offscreen <build>/bin/quob_draw_icons resources/icons
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QString>
#include <cstdio>
#include <initializer_list>
#include <vector>

namespace {

// A small flat palette: the small sizes read as the 16-colour pictures desktops used to show.
const QColor kOutline(0x5A, 0x3C, 0x08);
const QColor kFront(0xE8, 0xB8, 0x30);
const QColor kSide(0xC8, 0x94, 0x1C);
const QColor kInside(0x7A, 0x55, 0x10);
const QColor kFlapLight(0xF8, 0xD8, 0x60);
const QColor kFlapShade(0xD8, 0xA8, 0x28);
const QColor kTape(0xA0, 0x70, 0x14);

QPolygonF Shape(std::initializer_list<QPointF> points) {
    return QPolygonF(QList<QPointF>(points));
}

// The box in a 32 x 32 grid: the opening's back flaps first, then the body, then the flaps
// that open towards the viewer.
void DrawBox(QPainter& painter) {
    painter.setPen(QPen(kOutline, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const auto face = [&painter](const QColor& fill, std::initializer_list<QPointF> points) {
        painter.setBrush(fill);
        painter.drawPolygon(Shape(points));
    };
    face(kFlapLight, {{11.5, 9.5}, {28.5, 9.5}, {26.5, 2.5}, {13.5, 2.5}});     // back flap
    face(kFlapShade, {{3.5, 14.5}, {11.5, 9.5}, {6.5, 3.5}, {0.5, 7.5}});       // left flap
    face(kInside, {{3.5, 14.5}, {11.5, 9.5}, {28.5, 9.5}, {21.5, 14.5}});       // the opening
    face(kFront, {{3.5, 14.5}, {21.5, 14.5}, {21.5, 29.5}, {3.5, 29.5}});       // front face
    face(kSide, {{21.5, 14.5}, {28.5, 9.5}, {28.5, 24.5}, {21.5, 29.5}});       // side face
    face(kFlapShade, {{21.5, 14.5}, {28.5, 9.5}, {31.5, 13.5}, {25.5, 18.5}});  // right flap
    face(kFlapLight, {{3.5, 14.5}, {21.5, 14.5}, {19.5, 19.5}, {1.5, 19.5}});   // front flap
    painter.setPen(QPen(kTape, 1.0));
    painter.drawLine(QPointF(12.5, 20.5), QPointF(12.5, 29.0));
}

QImage DrawIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Small sizes stay crisp; the theme's larger sizes are smoothed.
    painter.setRenderHint(QPainter::Antialiasing, size > 32);
    painter.scale(size / 32.0, size / 32.0);
    DrawBox(painter);
    return image;
}

// An icon file holding each PNG as it is: a directory of sizes and offsets, then the data.
QByteArray IconFile(const std::vector<std::pair<int, QByteArray>>& pngs) {
    QByteArray file;
    QDataStream out(&file, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint16(0) << quint16(1) << quint16(pngs.size());
    quint32 offset = 6 + 16 * quint32(pngs.size());
    for (const auto& [size, png] : pngs) {
        const quint8 side = size >= 256 ? 0 : quint8(size);
        out << side << side << quint8(0) << quint8(0) << quint16(1) << quint16(32)
            << quint32(png.size()) << offset;
        offset += quint32(png.size());
    }
    for (const auto& entry : pngs) {
        out.writeRawData(entry.second.constData(), int(entry.second.size()));
    }
    return file;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: quob_draw_icons FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    std::vector<std::pair<int, QByteArray>> pngs;
    for (const int size : {16, 32, 48, 64, 128}) {
        const QString path = folder.filePath(QStringLiteral("quob_%1.png").arg(size));
        QByteArray png;
        QBuffer buffer(&png);
        if (!DrawIcon(size).save(&buffer, "PNG")) {
            std::fprintf(stderr, "cannot draw %s\n", qPrintable(path));
            return 1;
        }
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        pngs.emplace_back(size, png);
    }
    QFile icon(folder.filePath(QStringLiteral("quob.ico")));
    const QByteArray iconBytes = IconFile(pngs);
    if (!icon.open(QIODevice::WriteOnly) || icon.write(iconBytes) != iconBytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(icon.fileName()));
        return 1;
    }
    return 0;
}

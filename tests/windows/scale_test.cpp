// The main window drawn at the scale factor of the environment (QT_SCALE_FACTOR): nothing of
// it is cut off. ctest runs this once for each scale of a high-resolution desktop.
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "controls/sd_button.h"
#include "tests/support/scripted_person.h"
#include "windows/frm_prog.h"
#include "windows/member_list.h"
#include "windows/progress.h"

namespace quob::test {
namespace {

// Lightness of a pixel, 0 black to 255 white.
int Lightness(QRgb pixel) {
    return (qRed(pixel) + qGreen(pixel) + qBlue(pixel)) / 3;
}

// The darkest mean lightness among the lines of the band (rows, or columns when `columns`),
// taken over the inner part of each line.
int DarkestLine(const QImage& image, bool columns, int first, int last, int inset) {
    const int length = columns ? image.height() : image.width();
    int darkest = 255;
    for (int line = first; line <= last; ++line) {
        long sum = 0;
        for (int along = inset; along < length - inset; ++along) {
            sum += Lightness(columns ? image.pixel(line, along) : image.pixel(along, line));
        }
        darkest = std::min<int>(darkest, int(sum / std::max(1, length - 2 * inset)));
    }
    return darkest;
}

// Bounding box of the pixels darker than threshold.
QRect Ink(const QImage& image, int threshold) {
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (Lightness(image.pixel(x, y)) < threshold) {
                ink |= QRect(x, y, 1, 1);
            }
        }
    }
    return ink;
}

// Black and the disabled grey (#646464) of captions, not the skins' frame greys.
constexpr int kTextInk = 0x70;

}  // namespace

class ScaleTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void listShowsItsWholeFrame();
    void captionsStayInsideTheirFaces();
    void progressPictureIsDrawnAtTheScale();

  private:
    QTemporaryDir temp_;
    std::unique_ptr<frm_prog> window_;
};

void ScaleTest::init() {
    QVERIFY(temp_.isValid());
    window_ = std::make_unique<frm_prog>(
        [](QWidget& main) { return std::make_unique<ScriptedPerson>(main); },
        temp_.path().toStdString());
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    window_->Form_Load(QString());
}

void ScaleTest::cleanup() {
    window_.reset();
}

void ScaleTest::listShowsItsWholeFrame() {
    const QImage list = window_->fl_list()->grab().toImage();
    const int band = int(std::ceil(list.devicePixelRatio()));
    const int inset = 2 * band;
    const struct {
        const char* side;
        bool columns;
        int first;
    } edges[] = {
        {"top", false, 0},
        {"bottom", false, list.height() - band},
        {"left", true, 0},
        {"right", true, list.width() - band},
    };
    const int top = DarkestLine(list, false, 0, band - 1, inset);
    QVERIFY(top < 235);
    for (const auto& edge : edges) {
        const int darkest =
            DarkestLine(list, edge.columns, edge.first, edge.first + band - 1, inset);
        QVERIFY2(
            std::abs(darkest - top) <= 40,
            qPrintable(
                QStringLiteral("%1 frame line %2, top %3").arg(edge.side).arg(darkest).arg(top)));
    }
}

// The box picture has a pixel of its own for every pixel of the screen, like the buttons' skins.
void ScaleTest::progressPictureIsDrawnAtTheScale() {
    progress shown;
    shown.ShowCentred(window_.get());
    QVERIFY(QTest::qWaitForWindowExposed(&shown));
    const auto* picture = shown.findChild<QLabel*>(QStringLiteral("Image1"));
    QVERIFY(picture != nullptr);
    const qreal ratio = shown.devicePixelRatioF();
    QVERIFY(ratio > 1);
    const QPixmap box = picture->pixmap();
    QCOMPARE(box.devicePixelRatio(), ratio);
    QVERIFY2(box.width() >= std::round(32 * ratio) - 1,
             qPrintable(QStringLiteral("%1 pixels at %2").arg(box.width()).arg(ratio)));
    QCOMPARE(box.deviceIndependentSize(), QSizeF(32, 32));
}

void ScaleTest::captionsStayInsideTheirFaces() {
#ifdef _WIN32
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        // Windows' offscreen platform draws with FreeType, unhinted and without fontconfig: the
        // descenders of "р" and "у" reach one row lower than the caption's font metrics say,
        // on every scale. The window platform draws with the system's own fonts.
        QSKIP(
            "FreeType's unhinted text on Windows' offscreen platform ends a row below the "
            "font's metrics");
    }
#endif
    std::vector<SDButton*> buttons;
    for (int index = 0; index < kCommandCount; ++index) {
        buttons.push_back(window_->cmd(index));
    }
    buttons.push_back(window_->compr(0));
    buttons.push_back(window_->compr(1));
    for (SDButton* button : buttons) {
        QWidget* caption = button->findChild<QWidget*>(QStringLiteral("txt"));
        QVERIFY(caption != nullptr);
        const QImage text = caption->grab().toImage();
        const double scale = text.devicePixelRatio();
        const QRect ink = Ink(text, kTextInk);
        const QString what = button->Caption();
        QVERIFY2(!ink.isEmpty(), qPrintable(what));
        // Not cut off at the caption's end (the first letter may start at its very edge)...
        QVERIFY2(ink.right() < text.width() - 1 && ink.bottom() < text.height() - 1,
                 qPrintable(QStringLiteral("%1: ink %2..%3 of %4, rows to %5 of %6")
                                .arg(what)
                                .arg(ink.left())
                                .arg(ink.right())
                                .arg(text.width())
                                .arg(ink.bottom())
                                .arg(text.height())));
        // ...and a pixel clear of the frame (one pixel wide) on every side.
        const QPointF at = QPointF(caption->pos()) * scale;
        const QRectF onFace(at.x() + ink.left(), at.y() + ink.top(), ink.width(), ink.height());
        const QRectF inside = QRectF(QPointF(0, 0), QSizeF(button->size()) * scale)
                                  .adjusted(2 * scale, 2 * scale, -2 * scale, -2 * scale);
        QVERIFY2(inside.contains(onFace),
                 qPrintable(QStringLiteral("%1: caption ink %2,%3 %4x%5 on a face of %6x%7")
                                .arg(what)
                                .arg(onFace.x())
                                .arg(onFace.y())
                                .arg(onFace.width())
                                .arg(onFace.height())
                                .arg(button->width() * scale)
                                .arg(button->height() * scale)));
    }
    for (int index = 0; index < 2; ++index) {
        const QImage text = window_->lbl(index)->grab().toImage();
        const QRect ink = Ink(text, kTextInk);
        QVERIFY(!ink.isEmpty() && ink.right() < text.width() - 1 &&
                ink.bottom() < text.height() - 1);
    }
}

}  // namespace quob::test

QTEST_MAIN(quob::test::ScaleTest)
#include "scale_test.moc"

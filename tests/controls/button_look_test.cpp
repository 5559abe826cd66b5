// How the skinned button paints and lays itself out, checked on grabbed pixels.
#include <QDialog>
#include <QFontMetrics>
#include <QSet>
#include <QTest>

#include "controls/skin_pictures.h"
#include "tests/support/button_host.h"

using quob::SDButton;
using quob::test::ButtonHost;
using quob::test::CompareSlice;
using quob::test::Grab;
using quob::test::Mouse;

namespace {

// Entries used as faces here: 0 hovered, 1 pressed or checked, 2 flat at rest, 10 bordered at
// rest.
const QImage& Skin(int entry) {
    return quob::SkinPictures().at(entry);
}

// The mask drops the alpha byte, so only the colour counts and a fully transparent black pixel
// would pass as well. The coordinates must lie inside the image.
bool IsBlack(const QImage& shot, int x, int y) {
    return (shot.pixel(x, y) & 0xFFFFFF) == 0;
}

// Columns of the given row that are black, as a compact list.
QList<int> BlackColumns(const QImage& shot, int y, int from, int to) {
    QList<int> columns;
    // Both ends are included: 80 to 96 reaches the last column of a 97-pixel shot.
    for (int x = from; x <= to; ++x) {
        if (IsBlack(shot, x, y)) {
            columns << x;
        }
    }
    return columns;
}

// A caption text in `font` whose caption piece is exactly `pixels` wide, if one is found.
QString CaptionOfWidth(QFont& font, int pixels) {
    // Tries each size with each letter and up to 25 repeats, and stops at the first text that
    // fits. Widths depend on the installed fonts, so no fixed text would do.
    for (int size = 8; size <= 24; ++size) {
        // Changes the caller's font in place. On success it is left at the matching size, and the
        // caller must give that same font to the button or the width no longer holds.
        font.setPixelSize(size);
        const QFontMetrics metrics(font);
        for (const QChar letter : {u'x', u'n', u'o', u'm', u'W'}) {
            for (int count = 1; count <= 25; ++count) {
                const QString text(count, letter);
                if (metrics.size(Qt::TextShowMnemonic, text).width() == pixels) {
                    return text;
                }
            }
        }
    }
    // A null string tells the caller that nothing fitted; the font is then left at the last size
    // tried.
    return {};
}

}  // namespace

// Sets up a button in a fresh ButtonHost, grabs it as an image and compares slices of columns with
// the skin pictures, or reads the geometry of its named child widgets. Most sizes are worked out
// for a control of 97 by 25 pixels. The face tests mostly clear the caption first, so that text
// does not enter the comparison. The skin pictures themselves are checked in the first slot,
// because the other expectations lean on them.
class ButtonLookTest : public QObject {
    Q_OBJECT

  private slots:
    void skinPicturesHaveTheirSizesAndLooks() {
        const std::map<int, QSize> sizes = {{0, {9, 23}}, {1, {9, 23}}, {2, {9, 23}},
                                            {3, {2, 1}},  {9, {9, 23}}, {10, {9, 23}}};
        for (const auto& [entry, size] : sizes) {
            QVERIFY2(quob::SkinPictures().count(entry), qPrintable(QString::number(entry)));
            QCOMPARE(Skin(entry).size(), size);
        }
        // The pressed face is the hovered one turned upside down: the arguments ask for no
        // horizontal flip and a vertical one.
        QCOMPARE(Skin(1), Skin(0).mirrored(false, true));
        for (int y = 0; y < 23; ++y) {
            for (int x = 0; x < 9; ++x) {
                // Picture 2 is one flat colour, the same 0xF0F0F0 that the caption test expects
                // behind the text.
                QCOMPARE(Skin(2).pixel(x, y) & 0xFFFFFF, 0xF0F0F0u);
            }
        }
        const QImage& glyph = quob::ArrowGlyphPicture();
        QCOMPARE(glyph.size(), QSize(5, 3));
        // The glyph narrows downwards, five, three, then one black pixel. Its middle row therefore
        // starts with a transparent pixel and its last row has only the tip at column 2.
        QCOMPARE(qAlpha(glyph.pixel(0, 1)), 0);
        QCOMPARE(glyph.pixel(2, 2), qRgb(0, 0, 0));
    }

    // Caps keep their columns, the middle band repeats the three middle columns, and every
    // slice is stretched from 23 rows to the control's 25 without mixing colours.
    void borderedButtonAtRestShowsStretchedSlices() {
        ButtonHost host(97, 25);
        host.button->SetCaption(QString());
        host.button->SetMode(4);
        host.Show();
        const QImage shot = Grab(*host.button);
        QCOMPARE(shot.size(), QSize(97, 25));

        // The arguments are the first column in the shot, the number of columns, the picture and
        // the first column in it. The left cap is columns 0 to 5, taken from source columns 0 to
        // 5.
        QString difference = CompareSlice(shot, 0, 6, Skin(10), 0);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        for (int x = 6; x <= 90; ++x) {
            // A band column may match any of the three source columns, so the test does not fix
            // where the repetition starts.
            const bool fromMiddle = CompareSlice(shot, x, 1, Skin(10), 3).isEmpty() ||
                                    CompareSlice(shot, x, 1, Skin(10), 4).isEmpty() ||
                                    CompareSlice(shot, x, 1, Skin(10), 5).isEmpty();
            QVERIFY2(fromMiddle, qPrintable(QStringLiteral("column %1").arg(x)));
        }
        // The right cap is the last six columns, 91 to 96, taken from source columns 3 to 8. Both
        // caps include source columns 3 to 5, the ones the band repeats.
        difference = CompareSlice(shot, 91, 6, Skin(10), 3);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    void faceFollowsModeCheckAndMouse_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("check");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("entry");

        QTest::newRow("flat at rest") << 0 << false << "rest" << 2;
        // A value with no meaning of its own must neither fail nor show a border; it gets the same
        // picture as Mode 0.
        QTest::newRow("unknown mode behaves as flat") << 7 << false << "rest" << 2;
        QTest::newRow("bordered at rest") << 4 << false << "rest" << 10;
        QTest::newRow("bordered hovered") << 4 << false << "hover" << 0;
        QTest::newRow("bordered pressed") << 4 << false << "press" << 1;
        QTest::newRow("check ignored outside mode 1") << 4 << true << "rest" << 10;
        QTest::newRow("toggle off at rest") << 1 << false << "rest" << 2;
        QTest::newRow("toggle on at rest") << 1 << true << "rest" << 1;
        // Once checked, the toggle shows the pressed face whatever the mouse does, so the hover
        // must not bring back picture 0.
        QTest::newRow("toggle on hovered") << 1 << true << "hover" << 1;
        QTest::newRow("toggle on pressed") << 1 << true << "press" << 1;
    }
    void faceFollowsModeCheckAndMouse() {
        QFETCH(int, mode);
        QFETCH(bool, check);
        QFETCH(QString, action);
        QFETCH(int, entry);

        ButtonHost host(97, 25);
        host.button->SetCaption(QString());
        host.button->SetMode(mode);
        host.button->SetCheck(check);
        host.Show();
        Mouse mouse(*host.button);
        // A press also gets the move first, as with a real mouse, where the pointer enters before
        // a button goes down.
        if (action != "rest") {
            mouse.Move({10, 10});
        }
        if (action == "press") {
            mouse.Press({10, 10});
        }
        const QImage shot = Grab(*host.button);
        // Both ends are compared with the same picture, so a button that changed only one part of
        // its face would be caught.
        QString difference = CompareSlice(shot, 0, 6, Skin(entry), 0);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        difference = CompareSlice(shot, 91, 6, Skin(entry), 3);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    void splitButtonEndsItsMainPartWhereTheArrowPartBegins() {
        ButtonHost host(97, 25);
        host.button->SetCaption(QString());
        host.button->SetMode(3);
        host.Show();
        Mouse mouse(*host.button);
        // Hovering the main part lights up both parts, which gives the presses below a common
        // starting look.
        mouse.Move({10, 10});

        QImage shot = Grab(*host.button);
        // The arrow part takes the last 9 of 97 columns, 88 to 96, so the main part ends at 87 and
        // its six-column right cap starts at 82.
        QString difference = CompareSlice(shot, 82, 6, Skin(0), 3);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        // the arrow part: the whole hover picture, under the glyph's columns too
        difference = CompareSlice(shot, 88, 2, Skin(0), 0);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        difference = CompareSlice(shot, 95, 2, Skin(0), 7);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        // the glyph, centred on row 25\2 - 3\2 = 11
        QCOMPARE(BlackColumns(shot, 11, 80, 96), QList<int>({90, 91, 92, 93, 94}));
        QCOMPARE(BlackColumns(shot, 12, 80, 96), QList<int>({91, 92, 93}));
        QCOMPARE(BlackColumns(shot, 13, 80, 96), QList<int>({92}));

        // Pressing the main part: pressed face there, hover face in the arrow part, glyph still.
        mouse.Press({10, 10});
        shot = Grab(*host.button);
        difference = CompareSlice(shot, 0, 6, Skin(1), 0);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        difference = CompareSlice(shot, 88, 2, Skin(0), 0);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        QCOMPARE(BlackColumns(shot, 11, 80, 96), QList<int>({90, 91, 92, 93, 94}));
        // The main part has to be let go before the arrow part is pressed, so that the next grab
        // shows one press only.
        mouse.Release({10, 10});

        // Pressing the arrow part: pressed face there, glyph one row down, main part unchanged.
        mouse.Press({89, 10});
        shot = Grab(*host.button);
        difference = CompareSlice(shot, 0, 6, Skin(0), 0);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        difference = CompareSlice(shot, 88, 2, Skin(1), 0);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        // Row 12 held the three-pixel row of the glyph before; finding the five-pixel row there
        // shows the move down by one.
        QCOMPARE(BlackColumns(shot, 12, 80, 96), QList<int>({90, 91, 92, 93, 94}));
    }

    // Grey whenever the button cannot be used: disabled itself, in a disabled window, or in a
    // window a modal dialog blocks; black again once it can.
    void captionIsBlackOrGreyWhenDisabled_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QRgb>("colour");
        QTest::newRow("enabled") << "enabled" << qRgb(0, 0, 0);
        QTest::newRow("disabled") << "disabled" << qRgb(100, 100, 100);
        QTest::newRow("in a disabled window") << "window disabled" << qRgb(100, 100, 100);
        QTest::newRow("under a modal dialog") << "window blocked" << qRgb(100, 100, 100);
    }
    void captionIsBlackOrGreyWhenDisabled() {
        QFETCH(QString, how);
        QFETCH(QRgb, colour);

        ButtonHost host(97, 25);
        QFont font = host.button->font();
        // Smoothed text would add in-between greys and break the exact set of two colours checked
        // below.
        font.setStyleStrategy(QFont::NoAntialias);
        host.button->setFont(font);
        host.button->SetCaption(QStringLiteral("ШШШ"));
        host.button->SetEnabled(how != QLatin1String("disabled"));
        host.Show();
        // In the "disabled" row the button is already off at this point, so this image is grey too
        // and the last comparison expects grey again.
        const QImage usable = Grab(*host.button);
        // Built in each row but shown only in one. It is declared after the host, so it is
        // destroyed first and the parent window never tries to delete an object on the stack.
        QDialog modal(&host.window);
        modal.setWindowModality(Qt::ApplicationModal);
        if (how == QLatin1String("window disabled")) {
            host.window.setEnabled(false);
        } else if (how == QLatin1String("window blocked")) {
            // show() returns at once, whereas exec() would hold the test in the dialog's own event
            // loop.
            modal.show();
        }
        const QImage shot = Grab(*host.button);
        const QRect caption = host.button->findChild<QWidget*>("txt")->geometry();
        QSet<QRgb> colours;
        // QRect's bottom() and right() are the last row and column inside the rectangle, hence <=
        // in both loops.
        for (int y = caption.top(); y <= caption.bottom(); ++y) {
            for (int x = caption.left(); x <= caption.right(); ++x) {
                colours.insert(shot.pixel(x, y));
            }
        }
        // The set must match exactly: a third colour fails, and so does a caption that was never
        // painted, since only the background would be found.
        QCOMPARE(colours, QSet<QRgb>({qRgb(0xF0, 0xF0, 0xF0), colour}));
        // Only the caption changes colour: the face stays as it is.
        QVERIFY(CompareSlice(shot, 0, 6, quob::SkinPictures().at(10), 0).isEmpty() ==
                CompareSlice(usable, 0, 6, quob::SkinPictures().at(10), 0).isEmpty());

        // Both obstacles are undone whatever the row; undoing one that was never set changes
        // nothing. The full image must then match the first grab.
        host.window.setEnabled(true);
        modal.hide();
        QCOMPARE(Grab(*host.button), usable);
    }

    void layoutCentresPiecesAndPlacesTheCaption_data() {
        QTest::addColumn<int>("align");
        QTest::addColumn<int>("captionLeft");
        // 16-pixel icon at left 3; a centred caption uses 97\2 - width\2
        QTest::newRow("after the icon") << 0 << 22;
        // The -1 marks a position that depends on the font and is worked out in the test. After
        // the icon it is fixed: 3 + 16 + 3 = 22.
        QTest::newRow("centred") << 1 << -1;
        QTest::newRow("any other value centres") << -5 << -1;
    }
    void layoutCentresPiecesAndPlacesTheCaption() {
        QFETCH(int, align);
        QFETCH(int, captionLeft);

        ButtonHost host(97, 25);
        host.button->SetAlign(align);
        host.button->SetMode(3);
        host.Show();
        const QWidget* txt = host.button->findChild<QWidget*>("txt");
        if (captionLeft < 0) {
            // 97\2 is 48, so a caption 50 pixels wide would start at 48 - 25 = 23.
            captionLeft = 48 - txt->width() / 2;
        }
        QCOMPARE(txt->x(), captionLeft);
        QCOMPARE(txt->y(), 12 - txt->height() / 2);
        // The icon's top is 25\2 - 16\2 = 12 - 8 = 4.
        QCOMPARE(host.button->findChild<QWidget*>("img")->geometry(), QRect(3, 4, 16, 16));
        // The hit area spans the whole button even in Mode 3, where the arrow part lies over its
        // last nine columns.
        QCOMPARE(host.button->findChild<QWidget*>("pal")->geometry(), QRect(0, 0, 97, 25));
        QCOMPARE(host.button->findChild<QWidget*>("down_img")->geometry(), QRect(88, 0, 9, 25));
        QCOMPARE(host.button->findChild<QWidget*>("down_ico")->geometry(), QRect(90, 11, 5, 3));
    }

    // Each layout pass sets the width from the caption; the control lays out again on every
    // resize until the width settles.
    void autoSizeSetsTheWidthFromTheCaption_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("align");
        QTest::addColumn<bool>("emptyCaption");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QList<int>>("widths");

        // The width is the caption's left, its 50 pixels and 5 more: 22 + 50 + 5 = 77. With an
        // arrow part, its 9 columns bring this to 86.
        QTest::newRow("after the icon") << 0 << 0 << false << true << QList<int>{77};
        // A centred caption starts at width\2 - 25, so each new width moves it and changes the
        // sum. From 97 it starts at 23, giving 23 + 50 + 5 = 78; from 78 it starts at 14, giving
        // 69; and so on until 60 gives 5 + 50 + 5 = 60 and nothing changes any more.
        QTest::newRow("centred settles step by step")
            << 0 << 1 << false << true << QList<int>{78, 69, 64, 62, 61, 60};
        QTest::newRow("hidden control settles too") << 0 << 1 << false << false << QList<int>{60};
        QTest::newRow("empty caption") << 0 << 1 << true << true << QList<int>{22};
        QTest::newRow("split button adds the arrow part")
            << 3 << 0 << false << true << QList<int>{86};
        QTest::newRow("glyph button adds the arrow part")
            << 2 << 0 << false << true << QList<int>{86};
    }
    void autoSizeSetsTheWidthFromTheCaption() {
        QFETCH(int, mode);
        QFETCH(int, align);
        QFETCH(bool, emptyCaption);
        QFETCH(bool, shown);
        QFETCH(QList<int>, widths);

        ButtonHost host(97, 25);
        QFont font = host.button->font();
        // This call sets the font's size as well, so setFont has to come after it.
        const QString caption = emptyCaption ? QString() : CaptionOfWidth(font, 50);
        if (!emptyCaption && caption.isEmpty()) {
            // Skips the row instead of failing it, because the expected widths hold only for a
            // 50-pixel caption.
            QSKIP("no caption 50 pixels wide in the available fonts");
        }
        host.button->setFont(font);
        host.button->SetCaption(caption);
        host.button->SetMode(mode);
        host.button->SetAlign(align);
        if (shown) {
            host.Show();
        }
        QList<int> seen;
        // Notes the new width of each resize event and lets the event through by returning false.
        // A filter runs before the button's own handler, so a resize made while another is being
        // handled is listed after it, in the order the widths were set.
        struct Recorder : QObject {
            QList<int>* seen;
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::Resize) {
                    *seen << static_cast<QResizeEvent*>(event)->size().width();
                }
                return false;
            }
        } recorder;
        recorder.seen = &seen;
        // Installed after the window is shown, so its first resizes stay out of the list, and
        // before SetAutoSize, so the first step is in it. The list pointer must be set by then, as
        // the filter writes through it.
        host.button->installEventFilter(&recorder);

        host.button->SetAutoSize(true);

        // Read with no event loop in between, so the width has to settle within the SetAutoSize
        // call itself.
        QCOMPARE(host.button->width(), widths.last());
        // Qt holds back resize events for a hidden widget until it is shown, so the steps can be
        // compared only for a visible one; the final width holds for both.
        if (shown) {
            QCOMPARE(seen, widths);
        }
        if (align == 0 && !emptyCaption) {
            QCOMPARE(host.button->findChild<QWidget*>("txt")->x(), 22);
        }
    }
};

// Defines a main() of its own, so this test has to be built as a separate program from other tests
// that do the same.
QTEST_MAIN(ButtonLookTest)
#include "button_look_test.moc"

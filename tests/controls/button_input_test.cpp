// How the skinned button answers the mouse, the hover timer and the keyboard.
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "controls/skin_pictures.h"
#include "tests/support/button_host.h"

using quob::SDButton;
using quob::test::ButtonHost;
using quob::test::CompareSlice;
using quob::test::Grab;
using quob::test::Mouse;

// Builds a fresh ButtonHost in each test function and for each data row, so no state carries over
// between cases. Input reaches the button by three routes: the Mouse helper, QTest events sent to
// the window or widget, and hand-made key events. The answers are read from signal spies, from
// order lists shared by several connections, and from grabbed pixels compared with the skin
// pictures. A slot ending in _data fills the rows for the slot of the same name.
class ButtonInputTest : public QObject {
    Q_OBJECT

  private slots:
    // The host is never shown and no pointer is moved, so the signal can only come from the
    // button's own timer. The spies are attached before the event loop first runs, which means no
    // earlier tick can slip by uncounted.
    void firstTickAfterCreationReportsALoneMouseOut() {
        ButtonHost host(97, 25);
        QSignalSpy in(host.button, &SDButton::MouseIn);
        QSignalSpy out(host.button, &SDButton::MouseOut);
        // wait() spins the event loop and returns at the first MouseOut. The count of one is
        // therefore read right after that tick, and the stopped timer checked below is what rules
        // out a second report.
        QVERIFY(out.wait(2000));
        QCOMPARE(out.count(), 1);
        QCOMPARE(in.count(), 0);
        QVERIFY(!host.button->findChild<QTimer*>("Out")->isActive());
        QVERIFY(!host.button->MouseInside());
    }

    // The pointer's pixel offset is compared with the surface's units: the far edge itself
    // counts as inside, and a control narrower than 16 pixels measures 16 units.
    void hoverEndsOnlyBeyondTheFarEdge_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<bool>("inside");

        // A 97-pixel control covers columns 0 to 96, so 97 already lies one pixel off it and still
        // counts as inside; 98 is the first column that ends the hover.
        QTest::newRow("x = W") << QSize(97, 25) << QPoint(97, 5) << true;
        QTest::newRow("x = W + 1") << QSize(97, 25) << QPoint(98, 5) << false;
        QTest::newRow("y = H") << QSize(97, 25) << QPoint(5, 25) << true;
        QTest::newRow("y = H + 1") << QSize(97, 25) << QPoint(5, 26) << false;
        // The near edges have no such slack: -1 on either axis is already outside.
        QTest::newRow("left of the origin") << QSize(97, 25) << QPoint(-1, 5) << false;
        QTest::newRow("above the origin") << QSize(97, 25) << QPoint(5, -1) << false;
        QTest::newRow("narrow control, 16 px out") << QSize(10, 25) << QPoint(16, 5) << true;
        QTest::newRow("narrow control, 17 px out") << QSize(10, 25) << QPoint(17, 5) << false;
    }
    void hoverEndsOnlyBeyondTheFarEdge() {
        QFETCH(QSize, size);
        QFETCH(QPoint, pointer);
        QFETCH(bool, inside);

        ButtonHost host(size.width(), size.height());
        host.Show();
        QSignalSpy in(host.button, &SDButton::MouseIn);
        QSignalSpy out(host.button, &SDButton::MouseOut);
        Mouse mouse(*host.button);
        // Two moves in a row must give one MouseIn: the second arrives while the pointer is
        // already inside and must not be reported again.
        mouse.Move({3, 3});
        mouse.Move({4, 4});
        QCOMPARE(in.count(), 1);
        QVERIFY(host.button->MouseInside());

        // The pointer has to be placed before the tick, which judges the hover by where it finds
        // the pointer. Calling Out_Timer directly gives exactly one tick at a known moment, with
        // no waiting on the interval.
        host.PointAt(pointer);
        host.button->Out_Timer();
        QCOMPARE(out.count(), inside ? 0 : 1);
        QCOMPARE(host.button->MouseInside(), inside);
        // The timer keeps running while the pointer is inside, as later ticks must still notice it
        // leaving, and stops together with the MouseOut report.
        QCOMPARE(host.button->findChild<QTimer*>("Out")->isActive(), inside);
    }

    void leavingRestoresTheRestLook() {
        ButtonHost host(97, 25);
        host.button->SetCaption(QString());
        host.button->SetMode(4);
        host.Show();
        Mouse mouse(*host.button);
        mouse.Move({10, 10});
        // Picture 0 is the hovered face and picture 10 the resting face of Mode 4. CompareSlice
        // returns an empty string when the columns match, so this first check proves the hover
        // look was there to be undone.
        QVERIFY(CompareSlice(Grab(*host.button), 0, 6, quob::SkinPictures().at(0), 0).isEmpty());
        // Column 200 is far beyond the 97-pixel width, so this tick must end the hover.
        host.PointAt({200, 10});
        host.button->Out_Timer();
        const QString difference =
            CompareSlice(Grab(*host.button), 0, 6, quob::SkinPictures().at(10), 0);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    void toggleButtonTurnsOverAtThePressBeforeClick() {
        ButtonHost host(97, 25);
        host.button->SetMode(1);
        host.Show();
        // Both signals write into one list because two separate spies would count them but could
        // not show which came first.
        QStringList order;
        connect(host.button, &SDButton::PropertyChanged,
                [&order](const QString& name) { order << "report " + name; });
        // Check is read while Click is being raised, so the text "Check 1" proves that the toggle
        // had already happened by then.
        connect(host.button, &SDButton::Click, [&order, &host](int) {
            order << QStringLiteral("Click with Check %1").arg(host.button->Check());
        });
        Mouse mouse(*host.button);

        mouse.Click({10, 10});
        QCOMPARE(order, QStringList({"report Check", "Click with Check 1"}));

        // Any button toggles, but only the left one clicks.
        order.clear();
        // The button was left checked by the first click, so this press turns it off again: one
        // report, no Click, and Check back to false.
        mouse.Click({10, 10}, Qt::RightButton);
        QCOMPARE(order, QStringList({"report Check"}));
        QVERIFY(!host.button->Check());
    }

    // The window system delivers a double-click as a press, a release, a double-click event and
    // a release; the control answers it exactly as one click, reports and look alike.
    void doubleClickActsAsOneClick_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("x");
        QTest::addColumn<Qt::MouseButton>("which");

        QTest::newRow("toggle, left button") << 1 << 10 << Qt::LeftButton;
        QTest::newRow("toggle, right button") << 1 << 10 << Qt::RightButton;
        QTest::newRow("bordered push button") << 4 << 10 << Qt::LeftButton;
        // Column 92 falls on the arrow glyph of a 97-pixel button, while column 10 in the other
        // rows is on the main part.
        QTest::newRow("arrow glyph") << 2 << 92 << Qt::LeftButton;
    }
    void doubleClickActsAsOneClick() {
        QFETCH(int, mode);
        QFETCH(int, x);
        QFETCH(Qt::MouseButton, which);

        QStringList reported[2];
        QImage looks[2];
        // The bool doubles as the array index: slot 0 holds the single click, slot 1 the
        // double-click. Each pass makes its own host so that both start unchecked and with the
        // same look.
        for (const bool twice : {false, true}) {
            ButtonHost host(97, 25);
            host.button->SetMode(mode);
            host.button->SetCaption(QStringLiteral("Кнопка"));
            host.Show();
            QVERIFY(QTest::qWaitForWindowExposed(&host.window));
            // The pointer is put where the clicks land, so a hover tick that fires while events
            // are processed finds it inside in both passes.
            host.PointAt({x, 12});
            QStringList& order = reported[twice];
            connect(host.button, &SDButton::PropertyChanged,
                    [&order](const QString& name) { order << "report " + name; });
            connect(host.button, &SDButton::Click, [&order] { order << "Click"; });
            connect(host.button, &SDButton::ArrowClick, [&order] { order << "ArrowClick"; });
            // The events go to the native window rather than the widget, so they take the path of
            // real input. The handle is there because the window has been shown, and the position
            // has to be mapped to window coordinates.
            QWindow* window = host.window.windowHandle();
            const QPoint at = host.button->mapTo(&host.window, QPoint(x, 12));
            if (twice) {
                QTest::mouseDClick(window, which, {}, at);
            } else {
                QTest::mouseClick(window, which, {}, at);
            }
            // The final state is added to the list as well: a double-click that toggled twice
            // would end with "Check 0" where the single click ends with "Check 1".
            order << QStringLiteral("Check %1").arg(host.button->Check());
            looks[twice] = Grab(*host.button);
        }
        // The "Check" line alone makes a size of 1, so this demands at least one signal. Without
        // it two silent buttons would compare equal and the test would pass on nothing.
        QVERIFY(reported[0].size() > 1);
        QCOMPARE(reported[1], reported[0]);
        QCOMPARE(looks[1], looks[0]);
    }

    void releaseAwayFromTheButtonIsNoClick() {
        ButtonHost host(97, 25);
        host.Show();
        QSignalSpy click(host.button, &SDButton::Click);
        Mouse mouse(*host.button);
        // The press is on the button but the release, at column 150, is past its 97 pixels; the
        // button still receives it and has to judge by the position.
        mouse.Press({10, 10});
        mouse.Release({150, 10});
        QCOMPARE(click.count(), 0);
    }

    // A transparent arrow part still lies over the hit area in Mode 2, so its strip answers
    // as the arrow; the whole button shows the press unless it is a split button.
    void arrowPiecesRaiseArrowClickAndNoClick_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<int>("arrowClicks");
        // This column is an index into the skin pictures: 1 is the pressed face and 0 the hovered
        // one.
        QTest::addColumn<int>("mainFaceWhilePressed");

        QTest::newRow("glyph button, glyph") << 2 << 92 << 0 << 1 << 1;
        // The arrow part begins at column 88 and its glyph at 90, so 89 hits the part without
        // touching the glyph.
        QTest::newRow("glyph button, bare strip") << 2 << 89 << 0 << 1 << 1;
        QTest::newRow("glyph button, main part") << 2 << 10 << 1 << 0 << 1;
        QTest::newRow("split button, glyph") << 3 << 92 << 0 << 1 << 0;
        QTest::newRow("split button, arrow part") << 3 << 89 << 0 << 1 << 0;
        QTest::newRow("bordered button has no arrow") << 4 << 92 << 1 << 0 << 1;
    }
    void arrowPiecesRaiseArrowClickAndNoClick() {
        QFETCH(int, mode);
        QFETCH(int, x);
        QFETCH(int, clicks);
        QFETCH(int, arrowClicks);
        QFETCH(int, mainFaceWhilePressed);

        // Mode first, as a stored instance is read: painting in Mode 0 would hide the arrow part.
        ButtonHost host(97, 25);
        host.button->SetMode(mode);
        host.button->SetCaption(QString());
        host.Show();
        QSignalSpy click(host.button, &SDButton::Click);
        QSignalSpy arrowClick(host.button, &SDButton::ArrowClick);
        Mouse mouse(*host.button);
        // The move puts the button in its hovered look before the press. A split button keeps that
        // face on its main part while the arrow part is down, which is why those rows expect
        // picture 0.
        mouse.Move({x, 12});
        mouse.Press({x, 12});
        // The grab has to sit between press and release, while the pressed face is still showing.
        const QString difference = CompareSlice(Grab(*host.button), 0, 6,
                                                quob::SkinPictures().at(mainFaceWhilePressed), 0);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        mouse.Release({x, 12});
        QCOMPARE(click.count(), clicks);
        QCOMPARE(arrowClick.count(), arrowClicks);
    }

    void disabledButtonIgnoresTheMouse() {
        ButtonHost host(97, 25);
        host.button->SetEnabled(false);
        host.Show();
        QSignalSpy in(host.button, &SDButton::MouseIn);
        QSignalSpy click(host.button, &SDButton::Click);
        // Taken before the click, so the last comparison catches a hovered or pressed look that
        // stays behind even though no signal was raised.
        const QImage before = Grab(*host.button);
        Mouse(*host.button).Click({10, 10});
        QCOMPARE(in.count(), 0);
        QCOMPARE(click.count(), 0);
        QCOMPARE(Grab(*host.button), before);
    }

    void accessKeyClicksWithoutPressOrToggle() {
        ButtonHost host(97, 25);
        // Mode 1 is used because a press there would flip Check and report it; zero reports then
        // proves that the access key goes straight to Click.
        host.button->SetMode(1);
        host.button->SetCaption(QStringLiteral("&Open"));
        host.Show();
        host.window.activateWindow();
        // The window must be active before the keys are sent, since shortcuts and focus only work
        // in an active window.
        QVERIFY(QTest::qWaitForWindowActive(&host.window));
        // With the focus on the button, the plain letter sent later really reaches it, so its
        // silence means something.
        host.button->setFocus();
        QSignalSpy click(host.button, &SDButton::Click);
        QSignalSpy reports(host.button, &SDButton::PropertyChanged);
        const QImage before = Grab(*host.button);

        QTest::keyClick(&host.window, Qt::Key_O, Qt::AltModifier);
        QCOMPARE(click.count(), 1);
        QCOMPARE(reports.count(), 0);
        QVERIFY(!host.button->Check());
        QCOMPARE(Grab(*host.button), before);

        // The letter alone does nothing, focus or not.
        QTest::keyClick(&host.window, Qt::Key_O);
        QCOMPARE(click.count(), 1);

        // The count stays at 1 from the first Alt+O, which shows that the disabled button added
        // nothing.
        host.button->SetEnabled(false);
        QTest::keyClick(&host.window, Qt::Key_O, Qt::AltModifier);
        QCOMPARE(click.count(), 1);
    }

    // Space shows the pressed face while it is held and clicks on release; Enter clicks at once.
    // Both toggle a Mode 1 button once, at the press, as the mouse does.
    void spaceAndEnterPressLikeTheMouse_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("key");
        QTest::newRow("push button, Space") << 4 << int(Qt::Key_Space);
        QTest::newRow("push button, Enter") << 4 << int(Qt::Key_Return);
        QTest::newRow("push button, keypad Enter") << 4 << int(Qt::Key_Enter);
        QTest::newRow("toggle button, Space") << 1 << int(Qt::Key_Space);
        QTest::newRow("toggle button, Enter") << 1 << int(Qt::Key_Return);
    }
    void spaceAndEnterPressLikeTheMouse() {
        QFETCH(int, mode);
        QFETCH(int, key);
        ButtonHost host(97, 25);
        host.button->SetCaption(QString());
        host.button->SetMode(mode);
        host.Show();
        host.button->setFocus();
        QStringList order;
        connect(host.button, &SDButton::PropertyChanged,
                [&order](const QString& name) { order << "report " + name; });
        connect(host.button, &SDButton::Click, [&order](int) { order << "Click"; });
        // Grabbed after setFocus, so a look that depends on focus would be the same in this image
        // and in the one compared with it at the end.
        const QImage rest = Grab(*host.button);
        const QImage& pressedFace = quob::SkinPictures().at(1);

        // The events are built by hand because QTest's key functions have no way to set the
        // auto-repeat flag. sendEvent delivers them directly and at once, so the window need not
        // be active.
        const auto send = [&host, key](QEvent::Type type, bool autoRepeat) {
            QKeyEvent event(type, key, Qt::NoModifier, key == Qt::Key_Space ? " " : "\r",
                            autoRepeat);
            QApplication::sendEvent(host.button, &event);
        };
        send(QEvent::KeyPress, false);
        if (key == Qt::Key_Space) {
            send(QEvent::KeyPress, true);  // held: the keyboard repeats it
            QVERIFY(CompareSlice(Grab(*host.button), 0, 6, pressedFace, 0).isEmpty());
            // One real press and one repeat have arrived by now. A repeat that toggled again would
            // add a second "report Check", and no Click may appear before the release.
            QCOMPARE(order, mode == 1 ? QStringList({"report Check"}) : QStringList());
            // A held key can also arrive as release and press pairs marked as repeats. Such a
            // release must not count as letting go, or holding Space would click over and over.
            send(QEvent::KeyRelease, true);
            send(QEvent::KeyPress, true);
        }
        send(QEvent::KeyRelease, false);
        QCOMPARE(order,
                 mode == 1 ? QStringList({"report Check", "Click"}) : QStringList({"Click"}));
        // A checked Mode 1 button keeps the pressed face after the release, so only the push
        // button can be compared with its resting look.
        if (mode == 1) {
            QVERIFY(host.button->Check());
        } else {
            QCOMPARE(Grab(*host.button), rest);
        }
    }

    void spaceLetGoElsewhereIsNoClick() {
        ButtonHost host(97, 25);
        host.button->SetMode(4);
        // Created before the host is shown so that it appears along with the window; a child added
        // to a visible window stays hidden and could not take the focus.
        QWidget* other = new QWidget(&host.window);
        other->setFocusPolicy(Qt::StrongFocus);
        other->setGeometry(0, 50, 20, 20);
        host.Show();
        host.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&host.window));
        host.button->setFocus();
        const QImage rest = Grab(*host.button);
        QSignalSpy click(host.button, &SDButton::Click);
        QTest::keyPress(host.button, Qt::Key_Space);
        // Losing the focus must drop the held press. The release goes first to the widget that now
        // has the focus, then to the button itself, and even that direct one must not click.
        other->setFocus();
        QTest::keyRelease(other, Qt::Key_Space);
        QTest::keyRelease(host.button, Qt::Key_Space);
        QCOMPARE(click.count(), 0);
        QCOMPARE(Grab(*host.button), rest);

        // Nor one disabled while it is held.
        host.button->setFocus();
        QTest::keyPress(host.button, Qt::Key_Space);
        // Switching off and on again leaves the button usable at the release, so only a press
        // forgotten at the moment of disabling keeps the count at 0.
        host.button->SetEnabled(false);
        host.button->SetEnabled(true);
        QTest::keyRelease(host.button, Qt::Key_Space);
        QCOMPARE(click.count(), 0);
    }

    void eventsCarryTheArrayIndex() {
        ButtonHost host(97, 25);
        host.button->SetIndex(5);
        host.Show();
        QSignalSpy click(host.button, &SDButton::Click);
        QSignalSpy in(host.button, &SDButton::MouseIn);
        // A single click at a fresh position also brings the pointer in, so this one call raises
        // both MouseIn and Click.
        Mouse(*host.button).Click({10, 10});
        QCOMPARE(click.count(), 1);
        // The outer first() picks the first emission and the inner one its first argument, the
        // index set above.
        QCOMPARE(click.first().first().toInt(), 5);
        QCOMPARE(in.first().first().toInt(), 5);
    }
};

// Supplies a main() with the QApplication that widgets need. The moc output is included after it
// because a Q_OBJECT class defined in a .cpp file must be complete before its generated code is
// compiled.
QTEST_MAIN(ButtonInputTest)
#include "button_input_test.moc"

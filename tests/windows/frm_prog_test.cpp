// The main window driven like a person would: real widgets and real SDButtons clicked with the
// mouse, the dialogs answered from a script.
#include "windows/frm_prog.h"

#include <QAccessible>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMimeData>
#include <QProgressBar>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QUrl>
#include <chrono>
#include <memory>

#include "app/command_line.h"
#include "archive/archive.h"
#include "base/error.h"
#include "controls/sd_button.h"
#include "messages/error_texts.h"
#include "platform/files.h"
#include "tests/support/qt_files.h"
#include "tests/support/scripted_person.h"
#include "windows/member_list.h"
#include "windows/qt_translations.h"

namespace quob::test {
namespace {

// The bytes of a literal, embedded zeros included, without its terminating zero.
template <std::size_t N>
QByteArray Bytes(const char (&literal)[N]) {
    // The length is passed because a QByteArray made from the pointer alone would stop at the
    // first zero byte. N counts the terminating zero, so "QUOB1\x01" has N = 7 and gives 6 bytes,
    // and "\x00" has N = 2 and gives one zero byte.
    return QByteArray(literal, N - 1);
}

// Reads the names from the model in row order, so comparing the result with a list of names checks
// the sorting as well as the content.
QStringList ListedMembers(const frm_prog& window) {
    QStringList shown;
    const QAbstractItemModel* model = window.fl_list()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        shown << model->index(row, 0).data().toString();
    }
    return shown;
}

QModelIndex Row(const MemberList* list, int row) {
    return list->model()->index(row, 0);
}

// Sorted by name with regard to case, so B.txt comes before a.txt here while the window's own list
// shows a.txt first. Hidden files are included, which lets a comparison catch a leftover whose
// name begins with a dot; folders are left out.
QStringList FilesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Presses and releases the left button on the middle of the button, on whatever piece of the
// control lies there, as the window system would.
void Click(SDButton* button) {
    // The event has to go to the piece under the point, because a mouse event sent straight to the
    // button would bypass its children. The point is then mapped into that piece's coordinates;
    // when no child lies there the button is its own target and the point stays as it is.
    const QPoint middle = button->rect().center();
    QWidget* target = button->childAt(middle);
    if (target == nullptr) {
        target = button;
    }
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(button, middle));
}

// A double-click on the middle of the button, delivered through the window as the window system
// would: press, release, double-click, release.
void DoubleClick(SDButton* button) {
    QWidget* window = button->window();
    // The event is given to the native window, which takes positions in the window's coordinates,
    // hence the mapping from the button. Qt then finds the widget under the point itself.
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {},
                       button->mapTo(window, button->rect().center()));
}

// A press and release of the right button on the middle of the button, through the window.
void RightClick(SDButton* button) {
    QWidget* window = button->window();
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, {},
                      button->mapTo(window, button->rect().center()));
}

// Replaces the path box's text as typing would (QTest::keyClicks takes Latin-1 only).
void Type(QLineEdit* box, const QString& text) {
    // Selecting everything first makes the new text replace the old. The events are sent to the
    // box directly and handled before this returns, so the box needs no focus and the caller can
    // click a button right after. An empty text cannot be typed, so the selection is deleted with
    // a key instead.
    box->selectAll();
    if (text.isEmpty()) {
        QTest::keyClick(box, Qt::Key_Delete);
        return;
    }
    // The whole text travels in a single key press: the line edit inserts the event's text and the
    // key code plays no part, which is how Cyrillic paths get in.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(box, &press);
}

// One digit for each command in index order, not in the order on the screen. "1100000" means only
// choosing and adding are possible; "1111110" means all but cmd(6), "Распаковать", whose button
// stands above cmd(5).
QString EnabledCommands(const frm_prog& window) {
    QString flags;
    for (int index = 0; index < kCommandCount; ++index) {
        flags += window.cmd(index)->Enabled() ? u'1' : u'0';
    }
    return flags;
}

// For archives made as fixtures: any failure fails the test.
class QuietObserver : public ArchiveObserver {
  public:
    // QFAIL marks the running test as failed but returns from this callback only, so the archive
    // work goes on. The tests therefore also wrap CreateArchive in QVERIFY, which is what ends
    // them when a fixture could not be made.
    void ShowError(const Error& failure) override { QFAIL(DescribeError(failure).c_str()); }
    void OnKeptAsStored(const std::string& name) override { QFAIL(name.c_str()); }
};

}  // namespace

// Drives a real main window whose dialogs are answered by a ScriptedPerson. Each test or data row
// gets new folders from init, builds its window with Start or StartActive and loses both in
// cleanup. Answers have to be queued before the click or key that needs them, because the dialog
// is run inside that click. Hooks such as duringWork also run inside it, while the progress window
// is up.
class FrmProgTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls initTestCase once before the tests, and init and cleanup around each test
    // function or data row. A slot whose name ends in _data fills the table of rows for the slot
    // of the same name.
    void initTestCase();
    void init();
    void cleanup();

    void layout_data();
    void layout();
    void startState();
    void editThroughTheWindow();
    void methodZeroArchiveTurnsNoCompressionOn();
    void damagedArchive_data();
    void damagedArchive();
    void progressWindowComesAndGoes_data();
    void progressWindowComesAndGoes();
    void droppedFilesAreAdded();
    void selectedMembersDragOutAsCopies();
    void doubleClickOpensTheMember();
    void ctrlClickKeepsTheSelectionShown();
    void keysRunTheCommandsOfEnabledButtons();
    void keysFollowTheFocus();
    void focusMarkOnlyWhenReachedByKeyboard();
    void listShowsItHasTheKeyboard();
    void keysPressTheButtonsAndChooseTheCompression();
    void assistiveTechnologyNamesEveryControl();
    void screenReaderSeesWindowsAndOneFocus();
    void buttonsLookDisabledWhileTheWindowIs();
    void qtDialogsSpeakTheDesktopsLanguage();
    void chooseStartsInTheFolderOfTheLastArchive();
    void renameBoxIsWideEnoughForTheName();
    void errorBoxComesOverAPaintedProgressWindow();
    void terminationDuringWorkClosesAndKeepsTheArchive_data();
    void terminationDuringWorkClosesAndKeepsTheArchive();
    void busyCursorWhileACommandWorksButNotOverDialogs();
    void doubleClickOnAButtonActsOnce();
    void membersThatDoNotDecodeOpenWithOneWarning();
    void saveStoresTheCompressionChoiceOnTheScreen();
    void stoppingASaveLeavesEverythingAsItWas_data();
    void stoppingASaveLeavesEverythingAsItWas();
    void escapeAtEveryMomentOfASaveTellsTheTruth_data();
    void escapeAtEveryMomentOfASaveTellsTheTruth();
    void stoppingAnOpenLeavesTheListAsItWas_data();
    void stoppingAnOpenLeavesTheListAsItWas();
    void membersAreListedWhileTheyAreWritten();
    void decliningTheStopLetsTheWorkFinish();
    void closeBoxDuringASaveStopsItThenCloses();
    void archivesOfAFixedSetOfMembers();
    void questionsBeforeALoss();

  private:
    // Shows a new window and runs its load with commandLine.
    void Start(const QString& commandLine = {});
    // Start, with the window active so that its keys and the focus work.
    void StartActive();
    // Presses key on the widget that has the focus, as the keyboard would.
    static void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Gives a path in the test's own folder without creating anything. An empty name gives the
    // folder itself.
    QString Path(const QString& name) const { return files_->filePath(name); }
    QString AddFile(const QString& name, const QByteArray& content);
    // Presses Escape in the progress window, or the main window's close box, once the status
    // line shows phase.
    void InterruptIn(const QString& phase, bool byCloseBox);
    // The work folder's files with their contents.
    QMap<QString, QByteArray> WorkFolderContents() const;

    // One home serves the whole run, so settings kept by one window are there for the next, even
    // in a later test. The two folders below are renewed for each test.
    QTemporaryDir home_;
    std::unique_ptr<QTemporaryDir> files_;
    // Handed to the window as the place for its work folders. It is kept apart from files_, so
    // that a test can list what the window left behind without seeing its own fixtures.
    std::unique_ptr<QTemporaryDir> temp_;
    std::unique_ptr<frm_prog> window_;
    // Points to the person owned by the window, so it is valid only as long as that window.
    // Whoever resets window_ must also clear this or call Start, which sets it again.
    ScriptedPerson* person_ = nullptr;
};

// HOME has to be set before the first window is made, since the start state takes its proposed
// archive path from the home folder and startState compares it with home_.
void FrmProgTest::initTestCase() {
    QVERIFY(home_.isValid());
    qputenv("HOME", home_.path().toUtf8());
    // The window keeps settings: here in the test's own place under the temporary home.
    QStandardPaths::setTestModeEnabled(true);
}

void FrmProgTest::init() {
    files_ = std::make_unique<QTemporaryDir>();
    temp_ = std::make_unique<QTemporaryDir>();
    QVERIFY(files_->isValid() && temp_->isValid());
}

// The count has to be read before the window goes, because the window owns the person. This check
// covers tests that do not look at the count themselves. The window is then destroyed before the
// folders, as its work folder lies inside temp_.
void FrmProgTest::cleanup() {
    if (person_ != nullptr) {
        QCOMPARE(person_->unexpectedDialogs, 0);
    }
    window_.reset();
    person_ = nullptr;
    files_.reset();
    temp_.reset();
}

// The window is given a factory for its person; the lambda keeps a plain pointer to what it hands
// over. On a second call in the same test the new window is fully built before the assignment
// destroys the old one, so a test that needs the first run to be over must reset window_ itself. A
// failed QVERIFY in here returns from Start only.
void FrmProgTest::Start(const QString& commandLine) {
    window_ = std::make_unique<frm_prog>(
        [this](QWidget& main) {
            auto person = std::make_unique<ScriptedPerson>(main);
            person_ = person.get();
            return person;
        },
        temp_->path().toStdString());
    window_->show();
    // The load runs only once the window is on the screen, so an archive named on the command line
    // is opened, with its progress window, over a visible main window.
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    window_->Form_Load(commandLine);
}

// Qt reports no focus widget for an inactive window, and Press sends its key to the focus widget.
// Tests that use Press therefore start here and not with Start.
void FrmProgTest::StartActive() {
    Start();
    QApplication::setActiveWindow(window_.get());
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
}

void FrmProgTest::Press(int key, Qt::KeyboardModifiers modifiers) {
    // After a progress window the main window gets the keyboard back once events have run.
    QTRY_VERIFY(QApplication::focusWidget() != nullptr);
    QWidget* focus = QApplication::focusWidget();
    // The receiver is whatever has the focus at this moment, so a test places the focus first. The
    // same key can mean different things: Delete removes a member when the list has the focus, but
    // a character when the path box has it.
    QTest::keyClick(focus, static_cast<Qt::Key>(key), modifiers);
}

// Writes the file and adds it through "Добавить" with the dialog answered by its path.
QString FrmProgTest::AddFile(const QString& name, const QByteArray& content) {
    // The answer is queued before the click because the dialog opens and is answered within it; on
    // return the member has been added. The source file stays in the test folder, so listings of
    // that folder made later include it beside the archives. The command button must be enabled,
    // or the click does nothing and the answer stays queued.
    const QString path = Path(name);
    WriteBytes(path, content);
    person_->fileAnswers.push_back(path);
    Click(window_->cmd(1));
    return path;
}

void FrmProgTest::layout_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("pixels");
    // Empty for the labels, the path box and the list: the test compares a caption only when the
    // control is an SDButton.
    QTest::addColumn<QString>("caption");
    // Twips / 15; cmd(6) stands above cmd(5).
    QTest::newRow("lbl(0)") << "lbl0" << QRect(16, 16, 321, 17) << "";
    QTest::newRow("lbl(1)") << "lbl1" << QRect(16, 304, 337, 17) << "";
    QTest::newRow("fl") << "fl" << QRect(16, 32, 273, 25) << "";
    QTest::newRow("fl_list") << "fl_list" << QRect(16, 72, 273, 226) << "";
    QTest::newRow("cmd(0)") << "cmd0" << QRect(304, 32, 97, 25) << "Выбрать";
    QTest::newRow("cmd(1)") << "cmd1" << QRect(304, 72, 97, 25) << "Добавить";
    QTest::newRow("cmd(2)") << "cmd2" << QRect(304, 96, 97, 25) << "Удалить";
    QTest::newRow("cmd(3)") << "cmd3" << QRect(304, 136, 97, 25) << "Открыть";
    QTest::newRow("cmd(4)") << "cmd4" << QRect(304, 160, 97, 25) << "Переименовать";
    // The two choices touch: the first begins at 200 and is 17 pixels high, so the second begins
    // at 217.
    QTest::newRow("compr(0)") << "compr0" << QRect(304, 200, 97, 17) << "Без сжатия";
    QTest::newRow("compr(1)") << "compr1" << QRect(304, 217, 97, 17) << "Алгоритм RLE";
    QTest::newRow("cmd(6)") << "cmd6" << QRect(304, 248, 97, 25) << "Распаковать";
    QTest::newRow("cmd(5)") << "cmd5" << QRect(304, 272, 97, 25) << "Запаковать";
}

void FrmProgTest::layout() {
    QFETCH(QString, control);
    QFETCH(QRect, pixels);
    QFETCH(QString, caption);
    Start();
    QCOMPARE(window_->windowTitle(), QStringLiteral("Quorvane Quob 1.1"));
    // Equal minimum and maximum sizes are what keep the window from being resized.
    QCOMPARE(window_->minimumSize(), QSize(414, 329));
    QCOMPARE(window_->maximumSize(), QSize(414, 329));
    QVERIFY(
        !(window_->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(!window_->windowIcon().isNull());

    // Controls are found by object name, so renaming an object breaks this lookup and the tests
    // that name focused objects.
    QWidget* widget = window_->findChild<QWidget*>(control);
    QVERIFY(widget != nullptr);
    QCOMPARE(widget->geometry(), pixels);
    if (auto* button = qobject_cast<SDButton*>(widget)) {
        QCOMPARE(button->Caption(), caption);
        QCOMPARE(button->Align(), 1);
        // Buttons whose name begins with "compr" are the toggles and have mode 1; the commands
        // have mode 4.
        QCOMPARE(button->Mode(), control.startsWith(QLatin1String("compr")) ? 1 : 4);
    } else if (control.startsWith(QLatin1String("fl"))) {
        // The prefix "fl" matches both the path box and the member list, which share one font. The
        // labels get no check here beyond their geometry.
        QCOMPARE(widget->font().family(), QStringLiteral("Courier New"));
        QCOMPARE(widget->font().pointSizeF(), 9.75);
    }
}

void FrmProgTest::startState() {
    Start();
    // Windows takes the home folder from the user's profile, not from HOME.
#ifdef _WIN32
    const QString home = QDir::homePath();
#else
    const QString home = home_.path();
#endif
    QCOMPARE(window_->fl()->text(), home + QStringLiteral("/Новый архив.quob"));
    // An empty list leaves only choosing and adding. The compression pair starts on RLE, and tests
    // that save without touching the pair rely on this.
    QCOMPARE(EnabledCommands(*window_), QStringLiteral("1100000"));
    QVERIFY(!window_->compr(0)->Check());
    QVERIFY(window_->compr(1)->Check());
    QCOMPARE(window_->lbl(1)->palette().color(QPalette::WindowText), QColor(0x00, 0x40, 0x00));
    QVERIFY(window_->lbl(1)->font().bold());

    // Keyboard focus: fl, fl_list, cmd(0)..cmd(6), compr(0), compr(1), and round again.
    std::vector<QWidget*> expected{window_->fl(), window_->fl_list()};
    for (int index = 0; index < kCommandCount; ++index) {
        expected.push_back(window_->cmd(index));
    }
    expected.push_back(window_->compr(0));
    expected.push_back(window_->compr(1));
    std::vector<QWidget*> order;
    // The focus chain is a ring, so the walk ends when it is back at the path box. Widgets that
    // Tab cannot reach and those of other windows are skipped. Disabled buttons still count, since
    // a focus policy does not depend on being enabled; that is why all commands are expected
    // although five of them are off.
    QWidget* widget = window_->fl();
    do {
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->window() == window_.get()) {
            order.push_back(widget);
        }
        widget = widget->nextInFocusChain();
    } while (widget != window_->fl());
    QCOMPARE(order, expected);

    // A disabled button ignores the mouse.
    Click(window_->cmd(5));
    // Had the click worked, it would have saved an archive at the proposed path.
    QVERIFY(!QFile::exists(window_->fl()->text()));
}

void FrmProgTest::editThroughTheWindow() {
    Start();
    const QString work = QString::fromStdString(window_->WorkFolder());
    AddFile(QStringLiteral("B.txt"), "bb");
    // One member is enough for everything but unpacking, which waits until there is an archive on
    // disk.
    QCOMPARE(EnabledCommands(*window_), QStringLiteral("1111110"));
    AddFile(QStringLiteral("a.txt"), "aaa");
    // Without regard to case, unlike QListWidget's own sorting.
    QCOMPARE(ListedMembers(*window_), QStringList({"a.txt", "B.txt"}));
    QCOMPARE(window_->fl_list()->CurrentRow(), 0);
    // The work folder holds the same two names in the other order, because FilesIn sorts with
    // regard to case.
    QCOMPARE(FilesIn(work), QStringList({"B.txt", "a.txt"}));

    // Type the archive path, choose no compression, save.
    const QString archive = Path(QStringLiteral("Мой архив.quob"));
    Type(window_->fl(), archive);
    Click(window_->compr(0));
    QVERIFY(window_->compr(0)->Check() && !window_->compr(1)->Check());
    Click(window_->compr(0));
    // A second click on the chosen option must not turn it off, or neither of the pair would be
    // chosen.
    QVERIFY(window_->compr(0)->Check() && !window_->compr(1)->Check());
    Click(window_->cmd(5));
    // The byte after "QUOB1" is the method, here 0. Each entry gives a name, a start counted from
    // 1 and the position just past the end: B.txt at 1 to 3 has 3 - 1 = 2 bytes, "bb", and a.txt
    // at 3 to 6 has 6 - 3 = 3 bytes, "aaa". The literal is cut after the hex escapes because B, a
    // and b are hex digits and would otherwise be read as part of them.
    QCOMPARE(ReadBytes(archive), Bytes("QUOB1\x00\x01"
                                       "B.txt?1?3\x02"
                                       "a.txt?3?6\x02\x01"
                                       "bbaaa"));
    QCOMPARE(EnabledCommands(*window_), QStringLiteral("1111111"));

    // Save again compressed, over the old archive.
    Click(window_->compr(1));
    // Saving over the archive that the window itself wrote asks nothing, so no answer is queued.
    Click(window_->cmd(5));
    QCOMPARE(ReadBytes(archive).left(6), Bytes("QUOB1\x01"));
    QCOMPARE(FilesIn(work), QStringList({"B.txt", "a.txt"}));
    // A compressed save must leave the extracted members in the work folder as they were, since
    // later edits and saves start from them.
    QCOMPARE(ReadBytes(work + "/a.txt"), QByteArray("aaa"));

    // Reopen through "Выбрать" after turning the compression choice over.
    Click(window_->compr(0));
    person_->fileAnswers.push_back(archive);
    Click(window_->cmd(0));
    QCOMPARE(person_->fileRequests.back().dialogTitle, QStringLiteral("Выберите архив..."));
    // Opening takes the pair from the archive: its method byte is 1, so RLE is chosen again
    // although the choice was turned over just before.
    QVERIFY(window_->compr(1)->Check() && !window_->compr(0)->Check());
    QCOMPARE(ListedMembers(*window_), QStringList({"a.txt", "B.txt"}));
    // Asked for again because opening an archive can give the window another work folder than the
    // one noted at the start.
    const QString reopened = QString::fromStdString(window_->WorkFolder());
    QCOMPARE(ReadBytes(reopened + "/B.txt"), QByteArray("bb"));
    QCOMPARE(ReadBytes(reopened + "/a.txt"), QByteArray("aaa"));

    // Rename B.txt to z.txt: the entry keeps its place and stays selected.
    window_->fl_list()->SetCurrentRow(1);
    person_->inputAnswers.push_back(QStringLiteral("z.txt"));
    Click(window_->cmd(4));
    QCOMPARE(person_->inputsAsked.back().defaultAnswer, QStringLiteral("B.txt"));
    QCOMPARE(ListedMembers(*window_), QStringList({"a.txt", "z.txt"}));
    QCOMPARE(window_->fl_list()->CurrentRow(), 1);
    // The rename has to reach the file as well as the list, because a save packs what is in the
    // work folder.
    QCOMPARE(FilesIn(reopened), QStringList({"a.txt", "z.txt"}));

    // Delete a.txt.
    window_->fl_list()->SetCurrentRow(0);
    Click(window_->cmd(2));
    QCOMPARE(ListedMembers(*window_), QStringList({"z.txt"}));
    QCOMPARE(FilesIn(reopened), QStringList({"z.txt"}));

    // Extract into a folder that does not exist yet.
    const QString destination = Path(QStringLiteral("out/inner"));
    person_->inputAnswers.push_back(destination);
    Click(window_->cmd(6));
    // The box offers a folder of its own as default; the queued answer replaces it, so nothing is
    // unpacked there.
    QVERIFY(
        person_->inputsAsked.back().defaultAnswer.endsWith(QStringLiteral("/Архив Quorvane Quob")));
    QCOMPARE(FilesIn(destination), QStringList({"z.txt"}));
    QCOMPARE(ReadBytes(destination + "/z.txt"), QByteArray("bb"));
    // This is the only message of the whole test, which also shows that the saves, the open, the
    // rename and the delete told nothing.
    QCOMPARE(person_->messages.size(), std::size_t{1});
    QCOMPARE(person_->messages.back().text, QStringLiteral("Файлы успешно распакованы!"));
    QCOMPARE(person_->messages.back().icon, MessageIcon::Information);

    // The archive itself was only read since the last save.
    QCOMPARE(ReadBytes(archive).left(6), Bytes("QUOB1\x01"));
}

void FrmProgTest::methodZeroArchiveTurnsNoCompressionOn() {
    const QString archive = Path(QStringLiteral("stored.quob"));
    // A stored archive written by hand: method 0 and one entry from 1 to 3, so x.txt is the two
    // data bytes "xy".
    WriteBytes(archive, Bytes("QUOB1\x00\x01x.txt?1?3\x02\x01xy"));
    // Opened from the command line, the way a file manager starts the program.
    Start(CommandLineText({QStringLiteral("quob-gui"), archive}));
    QCOMPARE(window_->fl()->text(), archive);
    QVERIFY(window_->compr(0)->Check());
    QVERIFY(!window_->compr(1)->Check());
    QCOMPARE(ListedMembers(*window_), QStringList({"x.txt"}));
    // The extracted file is checked too, since a list filled from the catalog alone would show the
    // same name.
    QCOMPARE(ReadBytes(QString::fromStdString(window_->WorkFolder()) + "/x.txt"), QByteArray("xy"));
    QCOMPARE(EnabledCommands(*window_), QStringLiteral("1111111"));
    QVERIFY(person_->messages.empty());
    // Both phases of a read, though nothing is decoded.
    QCOMPARE(person_->phasesShown, QStringList({QStringLiteral("Распаковка файлов..."),
                                                QStringLiteral("Декомпрессия...")}));
}

void FrmProgTest::membersThatDoNotDecodeOpenWithOneWarning() {
    const QString archive = Path(QStringLiteral("old.quob"));
    // The method is 1, but the data is no valid RLE. a.txt covers positions 1 to 4, the three
    // bytes "ABC", and b.txt covers 4 to 6, the two zeros. Both are expected to open with exactly
    // these stored bytes.
    WriteBytes(archive, Bytes("QUOB1\x01\x01"
                              "a.txt?1?4\x02"
                              "b.txt?4?6\x02\x01"
                              "ABC"
                              "\x00\x00"));
    Start();
    person_->fileAnswers.push_back(archive);
    Click(window_->cmd(0));
    QCOMPARE(ListedMembers(*window_), QStringList({"a.txt", "b.txt"}));
    const QString work = QString::fromStdString(window_->WorkFolder());
    QCOMPARE(ReadBytes(work + "/a.txt"), QByteArray("ABC"));
    QCOMPARE(ReadBytes(work + "/b.txt"), Bytes("\x00\x00"));
    // One warning names both members; a warning for each would make the count 2.
    QCOMPARE(person_->messages.size(), std::size_t{1});
    QCOMPARE(person_->messages.front().icon, MessageIcon::Warning);
    QVERIFY(person_->messages.front().text.contains(QStringLiteral("«a.txt», «b.txt»")));
    QCOMPARE(EnabledCommands(*window_), QStringLiteral("1111111"));
}

void FrmProgTest::damagedArchive_data() {
    QTest::addColumn<QByteArray>("bytes");
    // Each row breaks at a different stage of reading: the signature, the end of the catalog, and
    // an entry checked against the data. In the last one, 1 to 9 asks for 8 bytes while only the 2
    // bytes "xy" follow.
    QTest::newRow("no signature") << Bytes("PK\x03\x04 not ours");
    QTest::newRow("catalog never ends") << Bytes("QUOB1\x01\x01x.txt?1?3");
    QTest::newRow("member outside the data") << Bytes("QUOB1\x00\x01x.txt?1?9\x02\x01xy");
}

void FrmProgTest::damagedArchive() {
    QFETCH(QByteArray, bytes);
    const QString damaged = Path(QStringLiteral("damaged.quob"));
    WriteBytes(damaged, bytes);
    QString readerMessage;
    // The expected text comes from reading the same file without a window, so the test holds the
    // window to the reader's own message and needs no change when the wording does. A fixture that
    // reads well ends the test here, as nothing could be compared.
    try {
        TestArchive(damaged.toStdString());
        QFAIL("the fixture is a good archive");
    } catch (const Error& error) {
        readerMessage = QString::fromStdString(DescribeError(error));
    }

    Start();
    AddFile(QStringLiteral("keep.txt"), "kept");
    const QString work = QString::fromStdString(window_->WorkFolder());
    person_->fileAnswers.push_back(damaged);
    // The question about unsaved changes comes before the archive is read, so it needs an answer
    // even though the open then fails.
    person_->WillAnswerQuestion(Answer::No);  // the added member is not saved
    Click(window_->cmd(0));

    QCOMPARE(person_->messages.size(), std::size_t{1});
    QCOMPARE(person_->messages.front().text, readerMessage);
    QCOMPARE(person_->messages.front().icon, MessageIcon::Stop);
    // As it was: the list, the work folder and its content.
    QCOMPARE(ListedMembers(*window_), QStringList({"keep.txt"}));
    // The same folder path, not just the same files: a failed open must not move the window to
    // another work folder.
    QCOMPARE(QString::fromStdString(window_->WorkFolder()), work);
    QCOMPARE(FilesIn(work), QStringList({"keep.txt"}));
    QCOMPARE(ReadBytes(work + "/keep.txt"), QByteArray("kept"));
    QVERIFY(window_->isEnabled());
    QVERIFY(person_->ProgressWindow() == nullptr);
    QCOMPARE(ReadBytes(damaged), bytes);
}

void FrmProgTest::progressWindowComesAndGoes_data() {
    QTest::addColumn<QString>("archiveName");
    QTest::addColumn<bool>("succeeds");
    QTest::newRow("save succeeds") << "ok.quob" << true;
    // The folder "missing" is not created, so the archive cannot be written there.
    QTest::newRow("save fails: no such folder") << "missing/ok.quob" << false;
}

void FrmProgTest::progressWindowComesAndGoes() {
    QFETCH(QString, archiveName);
    QFETCH(bool, succeeds);
    Start();
    AddFile(QStringLiteral("a.bin"), QByteArray(100000, 'a'));
    AddFile(QStringLiteral("b.bin"), QByteArray(100, 'b'));
    Type(window_->fl(), Path(archiveName));

    // The second round shows that a save can run again after the first, whether that one succeeded
    // or failed. Only the progress records are cleared; messages add up over the rounds, which is
    // fine as they are only tested for being empty.
    for (int round = 0; round < 2; ++round) {
        person_->progressSeen.clear();
        Click(window_->cmd(5));
        QVERIFY(!person_->progressSeen.empty());
        // Each record was taken inside the save, at the moment an item was reported. The main
        // window must be disabled at all of them, or the person could edit the list during the
        // save.
        for (const SeenProgress& seen : person_->progressSeen) {
            QVERIFY(!seen.mainWindowEnabled);
            QVERIFY(seen.progressShown);
            QCOMPARE(seen.size, QSize(309, 86));
            QVERIFY(seen.frameless && seen.boldStatus);
            QVERIFY(seen.item == QLatin1String("a.bin") || seen.item == QLatin1String("b.bin"));
        }
        QCOMPARE(person_->progressSeen.front().status, QStringLiteral("Сжатие файлов..."));
        // A failing save need not get as far as packing, so its last status is left open. The
        // first status is the same in both rows.
        if (succeeds) {
            QCOMPARE(person_->progressSeen.back().status, QStringLiteral("Запаковка файлов..."));
        }
        QVERIFY(person_->ProgressWindow() == nullptr);
        QVERIFY(window_->isEnabled());
        QCOMPARE(QFile::exists(Path(archiveName)), succeeds);
        QCOMPARE(person_->messages.empty(), succeeds);
        if (!succeeds) {
            // The failure is told while the work is still under way.
            QVERIFY(!person_->messages.back().mainWindowEnabled);
        }
    }
    // The window takes input again: the list still answers the buttons.
    window_->fl_list()->SetCurrentRow(1);
    // Row 1 is b.bin. Deleting it needs both the list and the button to react, so it proves that
    // the window is usable again after its time disabled.
    Click(window_->cmd(2));
    QCOMPARE(ListedMembers(*window_), QStringList({"a.bin"}));
}

void FrmProgTest::droppedFilesAreAdded() {
    Start();
    const QString one = Path(QStringLiteral("one.txt"));
    const QString two = Path(QStringLiteral("Two.txt"));
    WriteBytes(one, "1");
    WriteBytes(two, "22");
    QVERIFY(QDir(files_->path()).mkdir(QStringLiteral("folder")));

    // Imitates a drag from a file manager. The events go to the viewport, because that is the
    // widget of an item view that receives drags, and the enter event comes before the drop as in
    // a real drag. The events only borrow the mime data, so it has to live until the queued events
    // have run.
    const auto drop = [this](const QStringList& paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : paths) {
            urls << QUrl::fromLocalFile(path);
        }
        data.setUrls(urls);
        QWidget* viewport = window_->fl_list()->viewport();
        const QPoint at = viewport->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &dropped);
        QCoreApplication::processEvents();
        return dropped.isAccepted();
    };

    // The folder between the two files is skipped without spoiling the drop: the drop is accepted
    // and both files are added, sorted without regard to case.
    QVERIFY(drop({two, Path(QStringLiteral("folder")), one}));
    QCOMPARE(ListedMembers(*window_), QStringList({"one.txt", "Two.txt"}));
    const QString work = QString::fromStdString(window_->WorkFolder());
    QCOMPARE(ReadBytes(work + "/Two.txt"), QByteArray("22"));
    QCOMPARE(ReadBytes(work + "/one.txt"), QByteArray("1"));
    QCOMPARE(EnabledCommands(*window_), QStringLiteral("1111110"));
    // Dropped files must come in without the file dialog.
    QVERIFY(person_->fileRequests.empty());

    // With an empty path box "Добавить" is off, and so are drops.
    Type(window_->fl(), QString());
    // Called directly so that the button states match the emptied box before the drop is tried.
    window_->TestButtons();
    WriteBytes(Path(QStringLiteral("three.txt")), "3");
    QVERIFY(!drop({Path(QStringLiteral("three.txt"))}));
    QCOMPARE(ListedMembers(*window_), QStringList({"one.txt", "Two.txt"}));
}

void FrmProgTest::selectedMembersDragOutAsCopies() {
    Start();
    AddFile(QStringLiteral("b.txt"), "b");
    AddFile(QStringLiteral("a.txt"), "a");
    MemberList* list = window_->fl_list();
    QVERIFY(list->dragEnabled());
    // Only copying is offered, so a program that takes the drop cannot ask for the file to be
    // moved out of the work folder.
    QCOMPARE(list->model()->supportedDragActions(), Qt::CopyAction);
    list->SetCurrentRow(1);
    // mimeData hands a new object to its caller, which has to delete it.
    const std::unique_ptr<QMimeData> dragged(
        list->model()->mimeData(list->selectionModel()->selectedIndexes()));
    QVERIFY(dragged != nullptr);
    // Row 1 is b.txt because the list is sorted, although it was added first. The link leads to
    // the extracted file in the work folder.
    QCOMPARE(dragged->urls(),
             QList<QUrl>({QUrl::fromLocalFile(QString::fromStdString(window_->WorkFolder()) +
                                              QStringLiteral("/b.txt"))}));
}

void FrmProgTest::doubleClickOpensTheMember() {
    Start();
    AddFile(QStringLiteral("b.txt"), "b");
    AddFile(QStringLiteral("a.txt"), "a");
    MemberList* list = window_->fl_list();
    const QRect second = list->visualRect(Row(list, 1));
    // A real double-click begins with an ordinary click. The click selects row 1, and the
    // double-click must then open that member.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second.center());
    // Comparing with a list of one path also proves that the file was opened once only.
    QCOMPARE(
        person_->openedOnDesktop,
        std::vector<QString>({QString::fromStdString(JoinPath(window_->WorkFolder(), "b.txt"))}));
}

void FrmProgTest::ctrlClickKeepsTheSelectionShown() {
    Start();
    AddFile(QStringLiteral("a.txt"), "a");
    MemberList* list = window_->fl_list();
    const QRect first = list->visualRect(Row(list, 0));
    // In many item views Ctrl with a click takes a selected row out of the selection. Here the row
    // has to stay selected, or the commands would act on a member that no longer looks chosen.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, first.center());
    QVERIFY(list->selectionModel()->isSelected(Row(list, 0)));
    QCOMPARE(list->CurrentRow(), 0);
}

void FrmProgTest::keysRunTheCommandsOfEnabledButtons() {
    StartActive();
    // In index order, so the last two are packing, cmd(5), and unpacking, cmd(6), the reverse of
    // their places on the screen.
    const QStringList tips{"Выбрать (Ctrl+O)",    "Добавить (Insert)",  "Удалить (Delete)",
                           "Открыть (Enter)",     "Переименовать (F2)", "Запаковать (Ctrl+S)",
                           "Распаковать (Ctrl+E)"};
    for (int index = 0; index < kCommandCount; ++index) {
        QCOMPARE(window_->cmd(index)->toolTip(), tips.at(index));
    }

    // With an empty list only choose and add have keys that do something.
    window_->fl_list()->setFocus(Qt::OtherFocusReason);
    // None of these keys may act while its button is disabled. Nothing is queued for them either,
    // so a dialog that opened would leave a record that the check below finds.
    for (const int key : {int(Qt::Key_Delete), int(Qt::Key_Return), int(Qt::Key_F2)}) {
        Press(key);
    }
    Press(Qt::Key_S, Qt::ControlModifier);
    Press(Qt::Key_E, Qt::ControlModifier);
    QVERIFY(person_->fileRequests.empty() && person_->inputsAsked.empty());

    WriteBytes(Path(QStringLiteral("b.txt")), "b");
    person_->fileAnswers.push_back(Path(QStringLiteral("b.txt")));
    Press(Qt::Key_Insert);
    QCOMPARE(person_->fileRequests.back().dialogTitle, QStringLiteral("Добавить файл..."));
    QCOMPARE(ListedMembers(*window_), QStringList({"b.txt"}));

    person_->inputAnswers.push_back(QStringLiteral("c.txt"));
    Press(Qt::Key_F2);
    QCOMPARE(ListedMembers(*window_), QStringList({"c.txt"}));

    const QString work = QString::fromStdString(window_->WorkFolder());
    Press(Qt::Key_Return);
    Press(Qt::Key_Enter, Qt::KeypadModifier);
    // Two equal entries are expected, one for Return and one for Enter on the keypad.
    QCOMPARE(
        person_->openedOnDesktop,
        std::vector<QString>(2, QString::fromStdString(JoinPath(work.toStdString(), "c.txt"))));

    const QString archive = Path(QStringLiteral("keys.quob"));
    Type(window_->fl(), archive);
    Press(Qt::Key_S, Qt::ControlModifier);
    QVERIFY(QFile::exists(archive));
    person_->inputAnswers.push_back(Path(QStringLiteral("out")));
    Press(Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(FilesIn(Path(QStringLiteral("out"))), QStringList({"c.txt"}));

    // An empty answer chooses no archive, so c.txt is still listed for the Delete that follows.
    person_->fileAnswers.push_back(QString());
    Press(Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(person_->fileRequests.back().dialogTitle, QStringLiteral("Выберите архив..."));

    Press(Qt::Key_Delete);
    QVERIFY(ListedMembers(*window_).isEmpty());

    person_->WillAnswerQuestion(Answer::No);  // the delete is not saved
    Press(Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!window_->isVisible());
    // The work folder may be removed after the window has closed, so the test waits for that
    // before it looks.
    window_->WaitForRetiredWorkFolders();
    QVERIFY(!QDir(work).exists());
}

void FrmProgTest::keysFollowTheFocus() {
    StartActive();
    AddFile(QStringLiteral("a.txt"), "a");
    // In the path box Delete and the box's own editing keys edit the text.
    const QString archive = Path(QStringLiteral("x.quob"));
    Type(window_->fl(), archive);
    window_->fl()->setFocus(Qt::OtherFocusReason);
    window_->fl()->setCursorPosition(0);
    Press(Qt::Key_Delete);
    // With the cursor at 0 Delete takes away the first character of the path, so mid(1) is what
    // remains. The member list must not have reacted to the same key.
    QCOMPARE(window_->fl()->text(), archive.mid(1));
    QCOMPARE(ListedMembers(*window_), QStringList({"a.txt"}));
    // In the path box Return does not open the selected member, as it does in the list.
    Press(Qt::Key_Return);
    QVERIFY(person_->openedOnDesktop.empty());
    // The window's keys still reach their commands from there.
    Type(window_->fl(), archive);
    Press(Qt::Key_S, Qt::ControlModifier);
    QVERIFY(QFile::exists(archive));
    // An empty answer makes the scripted input box return Rejected. Nothing is unpacked, but the
    // recorded title shows that the key reached its command.
    person_->inputAnswers.push_back(QString());
    Press(Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(person_->inputsAsked.back().title, QStringLiteral("РасQUOBовка"));
    QCOMPARE(window_->fl()->text(), archive);
}

void FrmProgTest::focusMarkOnlyWhenReachedByKeyboard() {
    StartActive();
    SDButton* choose = window_->cmd(0);
    // The picture without focus is the reference for the pixel comparisons below.
    const QImage rest = choose->grab().toImage();

    choose->setFocus(Qt::MouseFocusReason);
    QVERIFY(choose->hasFocus());
    QCOMPARE(choose->grab().toImage(), rest);

    // Tab from the list reaches "Выбрать".
    window_->fl_list()->setFocus(Qt::MouseFocusReason);
    Press(Qt::Key_Tab);
    QVERIFY(choose->hasFocus());
    const QImage marked = choose->grab().toImage();
    QVERIFY(marked != rest);
    // The mark is a dotted black frame inside the border; the face around it is unchanged.
    const QRect frame = marked.rect().adjusted(3, 3, -3, -3);
    // The frame is the button's rectangle drawn in by 3 pixels on each side. Only its outline, one
    // pixel wide, may differ from the reference. For a picture of 97 by 25 the frame is 91 by 19,
    // and more than 91 / 2 = 45 black pixels are asked for; the outline has 216, so a dotted line
    // passes and a few stray dots do not.
    int black = 0;
    for (int y = 0; y < marked.height(); ++y) {
        for (int x = 0; x < marked.width(); ++x) {
            const bool onFrame =
                frame.contains(x, y) && !frame.adjusted(1, 1, -1, -1).contains(x, y);
            if (marked.pixel(x, y) == rest.pixel(x, y)) {
                continue;
            }
            QVERIFY2(onFrame, qPrintable(QStringLiteral("changed at %1,%2").arg(x).arg(y)));
            black += marked.pixel(x, y) == qRgb(0, 0, 0) ? 1 : 0;
        }
    }
    QVERIFY(black > frame.width() / 2);

    // Backtab marks too; a click moves the focus without a mark.
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    // Backtab goes from the button to the list and Tab comes back, so the mark must have been
    // drawn afresh and look the same.
    Press(Qt::Key_Tab);
    QVERIFY(choose->hasFocus());
    QCOMPARE(choose->grab().toImage(), marked);
    SDButton* rle = window_->compr(1);
    const QImage rleBefore = rle->grab().toImage();
    rle->setFocus(Qt::MouseFocusReason);
    QCOMPARE(rle->grab().toImage(), rleBefore);
    // Losing the focus has to remove the mark that the keyboard had put on this button.
    QCOMPARE(choose->grab().toImage(), rest);
}

// Space and Enter press the focused button as a click does; the arrows choose within the
// compression pair; a disabled button handing the focus on leaves no focus mark.
void FrmProgTest::keysPressTheButtonsAndChooseTheCompression() {
    StartActive();
    window_->fl_list()->setFocus(Qt::MouseFocusReason);
    Press(Qt::Key_Tab);
    Press(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), window_->cmd(1));
    WriteBytes(Path(QStringLiteral("a.txt")), "aaaa");
    person_->WillChooseFile(Path(QStringLiteral("a.txt")));
    Press(Qt::Key_Space);
    QCOMPARE(ListedMembers(*window_), QStringList({"a.txt"}));
    WriteBytes(Path(QStringLiteral("b.txt")), "b");
    person_->WillChooseFile(Path(QStringLiteral("b.txt")));
    // Return on a focused button presses that button. It must not run the list's command for
    // Return, so b.txt is added and a.txt is not opened.
    Press(Qt::Key_Return);
    QCOMPARE(ListedMembers(*window_), QStringList({"a.txt", "b.txt"}));

    // Tab to "Алгоритм RLE", then an arrow: "Без сжатия" has the keyboard, marked, and is chosen.
    window_->cmd(5)->setFocus(Qt::MouseFocusReason);
    Press(Qt::Key_Tab);  // "Распаковать" is off: no archive yet
    // The first Tab passes over the disabled cmd(6) and lands on compr(0); this one goes on to
    // compr(1).
    Press(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), window_->compr(1));
    Press(Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), window_->compr(0));
    QVERIFY(window_->compr(0)->FocusMarked());
    QVERIFY(window_->compr(0)->Check() && !window_->compr(1)->Check());
    const QString archive = Path(QStringLiteral("keys.quob"));
    Type(window_->fl(), archive);
    Press(Qt::Key_S, Qt::ControlModifier);
    // Five bytes of signature come first, so the method is the byte at index 5. It must follow the
    // choice made with the arrow.
    QCOMPARE(ReadBytes(archive).mid(5, 1), Bytes("\x00"));
    // With two options any arrow means the other one. The loop starts on "Без сжатия": Right
    // chooses RLE, Left goes back, Down chooses RLE again. Each step also checks that exactly one
    // of the pair is on.
    for (const int key : {int(Qt::Key_Right), int(Qt::Key_Left), int(Qt::Key_Down)}) {
        const bool noneBefore = window_->compr(0)->Check();
        Press(key);
        QCOMPARE(window_->compr(0)->Check(), !noneBefore);
        QCOMPARE(window_->compr(1)->Check(), noneBefore);
    }

    // A click on "Удалить" for each member: the last one's delete disables the buttons from
    // "Удалить" on, and the focus they hand on carries no mark.
    window_->fl_list()->SetCurrentRow(0);
    Click(window_->cmd(2));
    window_->fl_list()->SetCurrentRow(0);
    Click(window_->cmd(2));
    QVERIFY(ListedMembers(*window_).isEmpty());
    // The cast gives null if the focus went to something that is no SDButton, such as the list.
    // The receiver must be enabled, and it carries no mark because a click and not the keyboard
    // brought the focus there.
    auto* focused = qobject_cast<SDButton*>(QApplication::focusWidget());
    QVERIFY(focused != nullptr && focused->Enabled());
    QVERIFY(!focused->FocusMarked());
}

// With the keyboard the list frames its current row, however the focus came; without it, not.
void FrmProgTest::listShowsItHasTheKeyboard() {
    StartActive();
    AddFile(QStringLiteral("a.txt"), "a");
    AddFile(QStringLiteral("b.txt"), "b");
    MemberList* list = window_->fl_list();
    // As on desktops whose selection looks the same in an active view and an inactive one.
    QPalette colours = list->palette();
    for (const QPalette::ColorRole role :
         {QPalette::Highlight, QPalette::HighlightedText, QPalette::Base, QPalette::Text}) {
        // With the inactive colours set equal to the active ones the selection looks the same with
        // and without focus, so a difference between the two pictures has to come from the frame.
        colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, role));
    }
    list->setPalette(colours);
    window_->cmd(0)->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();  // the list lays its rows out
    const QImage without = list->viewport()->grab().toImage();
    list->setFocus(Qt::MouseFocusReason);
    QVERIFY(list->hasFocus());
    const QImage with = list->viewport()->grab().toImage();
    QVERIFY(with != without);
    // A dotted frame in the row's text colour, on the current row only.
    const QRect current = list->visualRect(Row(list, 0));
    const QRgb text = colours.color(QPalette::HighlightedText).rgb();
    int framed = 0;
    // Counts the pixels along the row's top edge that took the text colour when the focus came. A
    // dotted line colours about half of them, so asking for more than a third allows for where the
    // dots begin and end.
    for (int x = current.left(); x <= current.right(); ++x) {
        framed += with.pixel(x, current.top()) == text && without.pixel(x, current.top()) != text;
    }
    QVERIFY2(framed > current.width() / 3, qPrintable(QString::number(framed)));
    // Outside the current row the two pictures must be equal, so no other row and no empty area
    // may change with the focus.
    for (int y = 0; y < with.height(); ++y) {
        for (int x = 0; x < with.width(); ++x) {
            if (with.pixel(x, y) != without.pixel(x, y)) {
                QVERIFY2(current.contains(x, y), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            }
        }
    }
}

void FrmProgTest::assistiveTechnologyNamesEveryControl() {
    Start();
    for (int index = 0; index < kCommandCount; ++index) {
        // These interfaces belong to Qt, which caches them for the widgets, so the test does not
        // delete them.
        QAccessibleInterface* button = QAccessible::queryAccessibleInterface(window_->cmd(index));
        QVERIFY(button != nullptr);
        QCOMPARE(button->role(), QAccessible::Button);
        QCOMPARE(button->text(QAccessible::Name), window_->cmd(index)->Caption());
        QCOMPARE(button->state().disabled, !window_->cmd(index)->Enabled());
        QVERIFY(button->state().focusable);
    }
    QAccessibleInterface* none = QAccessible::queryAccessibleInterface(window_->compr(0));
    QAccessibleInterface* rle = QAccessible::queryAccessibleInterface(window_->compr(1));
    QCOMPARE(none->role(), QAccessible::CheckBox);
    QCOMPARE(none->text(QAccessible::Name), QStringLiteral("Без сжатия"));
    QCOMPARE(rle->text(QAccessible::Name), QStringLiteral("Алгоритм RLE"));
    QVERIFY(none->state().checkable && rle->state().checkable);
    QVERIFY(!none->state().checked && rle->state().checked);

    // Pressing through the interface is a click, run from the event loop: the pair turns over as
    // by the mouse.
    QVERIFY(none->actionInterface() != nullptr);
    // The action only queues the click, which is why the events have to run before the states are
    // compared.
    none->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCoreApplication::processEvents();
    QVERIFY(none->state().checked && !rle->state().checked);
    // A disabled button cannot be pressed that way either.
    QAccessibleInterface* save = QAccessible::queryAccessibleInterface(window_->cmd(5));
    // Saving is off with an empty list. A click that got through would show up as progress steps
    // or as a message.
    save->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCoreApplication::processEvents();
    QVERIFY(person_->progressSeen.empty() && person_->messages.empty());
    // The press returns before the dialog the click opens: a reader is never held up by it.
    QAccessibleInterface* add = QAccessible::queryAccessibleInterface(window_->cmd(1));
    person_->fileAnswers.push_back(QString());
    add->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Still empty here: the click waits in the event loop. If the action opened the dialog itself,
    // the request would already be recorded.
    QVERIFY(person_->fileRequests.empty());
    QCoreApplication::processEvents();
    QCOMPARE(person_->fileRequests.size(), std::size_t{1});

    QAccessibleInterface* path = QAccessible::queryAccessibleInterface(window_->fl());
    QCOMPARE(path->text(QAccessible::Name), QStringLiteral("Текущий файл архива:"));
    bool labelled = false;
    // Each relation pairs another object with the kind of tie. The path box must have the label
    // above it as its label, so that a reader can connect the two.
    for (const auto& [other, relation] : path->relations(QAccessible::Label)) {
        labelled = labelled || other->object() == window_->lbl(0);
    }
    QVERIFY(labelled);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(window_->fl_list());
    QCOMPARE(list->role(), QAccessible::List);
    QVERIFY(!list->text(QAccessible::Name).isEmpty());
}

namespace {

// Every object below iface in the tree assistive technology walks.
void CollectAccessible(QAccessibleInterface* iface, std::vector<QAccessibleInterface*>& all) {
    // The parent goes in before its children, and a child for which Qt gives no interface is
    // skipped.
    all.push_back(iface);
    for (int child = 0; child < iface->childCount(); ++child) {
        if (QAccessibleInterface* below = iface->child(child)) {
            CollectAccessible(below, all);
        }
    }
}

// Gives "name/class" for objects, such as "fl/QLineEdit", and "row a.txt" for a list row. All
// focused entries are returned, so a window that reports two at once fails the comparison with a
// list of one.
QStringList FocusedObjects(QWidget* window) {
    std::vector<QAccessibleInterface*> all;
    CollectAccessible(QAccessible::queryAccessibleInterface(window), all);
    QStringList focused;
    for (QAccessibleInterface* iface : all) {
        if (!iface->state().focused) {
            continue;
        }
        const QObject* object = iface->object();
        // A list row is no object of its own: named by its text.
        focused << (object != nullptr ? object->objectName() + u'/' +
                                            QLatin1String(object->metaObject()->className())
                                      : QStringLiteral("row ") + iface->text(QAccessible::Name));
    }
    return focused;
}

}  // namespace

void FrmProgTest::screenReaderSeesWindowsAndOneFocus() {
    StartActive();
    AddFile(QStringLiteral("a.txt"), "a");
    QAccessibleInterface* main = QAccessible::queryAccessibleInterface(window_.get());
    QCOMPARE(main->role(), QAccessible::Window);
    QCOMPARE(main->text(QAccessible::Name), QStringLiteral("Quorvane Quob 1.1"));

    // The buttons' pieces are no objects of their own.
    for (int index = 0; index < kCommandCount; ++index) {
        // The button is built from child widgets; if they showed up here, a reader would meet one
        // button as several objects.
        QCOMPARE(QAccessible::queryAccessibleInterface(window_->cmd(index))->childCount(), 0);
    }
    // One focused object: the list's current row while the list has the keyboard.
    const std::vector<std::pair<QWidget*, QString>> focusTable{
        {window_->fl(), QStringLiteral("fl/QLineEdit")},
        {window_->fl_list(), QStringLiteral("row a.txt")},
        {window_->cmd(1), QStringLiteral("cmd1/quob::SDButton")},
        {window_->compr(0), QStringLiteral("compr0/quob::SDButton")},
    };
    for (const auto& [focus, named] : focusTable) {
        // For the list the row is expected alone: the list itself must not report the focus as
        // well.
        focus->setFocus(Qt::TabFocusReason);
        QCOMPARE(FocusedObjects(window_.get()), QStringList(named));
    }

    // The progress window: a window named after its phase, with a named bar that only shows.
    Type(window_->fl(), Path(QStringLiteral("a.quob")));
    QString progressRole;
    QString progressName;
    QString barName;
    QStringList barActions;
    // Starts with the value that the check below refuses, so the test also fails if the hook did
    // not run at all.
    bool barSettable = true;
    QString barShows;
    // The hook runs inside the click that saves, while the locals it writes to are still alive. It
    // copies what it sees and leaves the checks for later, because QVERIFY returns without a value
    // and this function has to return a bool. Returning true ends it after the first step.
    person_->duringWork = [&](const QString& status) {
        QAccessibleInterface* shown =
            QAccessible::queryAccessibleInterface(person_->ProgressWindow());
        progressRole = QString::number(shown->role());
        progressName = shown->text(QAccessible::Name) + u'|' + status;
        QAccessibleInterface* bar =
            QAccessible::queryAccessibleInterface(person_->ProgressWindow()->Bar());
        barName = bar->text(QAccessible::Name);
        barActions = bar->actionInterface() ? bar->actionInterface()->actionNames() : QStringList();
        // A value to set is what the desktop's bridge offers as increase and decrease.
        barSettable = bar->valueInterface() != nullptr;
        barShows = bar->text(QAccessible::Value);
        return true;
    };
    Click(window_->cmd(5));
    QCOMPARE(progressRole, QString::number(QAccessible::Window));
    QCOMPARE(progressName, QStringLiteral("Сжатие файлов...|Сжатие файлов..."));
    QCOMPARE(barName, QStringLiteral("Ход работы"));
    QVERIFY2(!barActions.contains(QAccessibleActionInterface::increaseAction()) &&
                 !barActions.contains(QAccessibleActionInterface::decreaseAction()),
             qPrintable(barActions.join(u',')));
    QVERIFY(!barSettable);
    QVERIFY2(barShows.endsWith(u'%'), qPrintable(barShows));
}

namespace {

// The colours of the caption piece of button, as it is shown now.
QSet<QRgb> CaptionColours(SDButton* button) {
    // Grabbing draws the button as it would look now, so the test can sample it in the middle of a
    // save. Only the area of the child named "txt" is read, which keeps the colours of the face
    // and the border out. The top byte of each pixel is set to full alpha, so that the values
    // equal those made by qRgb.
    const QImage shot = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect caption = button->findChild<QWidget*>(QStringLiteral("txt"))->geometry();
    QSet<QRgb> colours;
    for (int y = caption.top(); y <= caption.bottom(); ++y) {
        for (int x = caption.left(); x <= caption.right(); ++x) {
            colours.insert(shot.pixel(x, y) | 0xFF000000u);
        }
    }
    return colours;
}

}  // namespace

// While a save runs the window is disabled: "Выбрать", enabled itself, shows a grey caption.
void FrmProgTest::buttonsLookDisabledWhileTheWindowIs() {
    Start();
    AddFile(QStringLiteral("a.txt"), "a");
    Type(window_->fl(), Path(QStringLiteral("a.quob")));
    SDButton* choose = window_->cmd(0);
    const QSet<QRgb> usable = CaptionColours(choose);
    QVERIFY(usable.contains(qRgb(0, 0, 0)));
    QSet<QRgb> working;
    // Samples the button at the first progress step, when the main window is disabled.
    person_->duringWork = [&](const QString&) {
        working = CaptionColours(choose);
        return true;
    };
    Click(window_->cmd(5));
    // The button's own state did not change during the save; only the disabled window made it look
    // grey. Afterwards the colours must be those from before.
    QVERIFY(choose->Enabled());
    QVERIFY(!working.contains(qRgb(0, 0, 0)));
    QVERIFY(working.contains(qRgb(100, 100, 100)));
    QCOMPARE(CaptionColours(choose), usable);
}

void FrmProgTest::qtDialogsSpeakTheDesktopsLanguage() {
    QTranslator* russian = InstallQtTranslations(QLocale(QLocale::Russian, QLocale::Russia));
    QVERIFY(russian != nullptr);
    const QString lookIn = QCoreApplication::translate("QFileDialog", "Look in:");
    const QString cancel = QCoreApplication::translate("QPlatformTheme", "Cancel");
    // The translator is taken out before the first comparison. A comparison that fails returns at
    // once, and a translator still installed would change the texts that later tests see.
    QCoreApplication::removeTranslator(russian);
    delete russian;
    QCOMPARE(cancel, QStringLiteral("Отмена"));
    QVERIFY(lookIn != QLatin1String("Look in:"));
    QVERIFY(!lookIn.contains(QLatin1String("Look")));
}

void FrmProgTest::chooseStartsInTheFolderOfTheLastArchive() {
    Start();
    person_->fileAnswers.push_back(QString());
    Click(window_->cmd(0));
    QCOMPARE(person_->fileRequests.back().fileName, QString());

    QVERIFY(QDir(files_->path()).mkpath(QStringLiteral("saved/here")));
    const QString saved = Path(QStringLiteral("saved/here"));
    AddFile(QStringLiteral("a.txt"), "a");
    Type(window_->fl(), saved + QStringLiteral("/a.quob"));
    Click(window_->cmd(5));
    person_->fileAnswers.push_back(QString());
    Click(window_->cmd(0));
    // The save put this folder in place; no archive has been opened so far.
    QCOMPARE(person_->fileRequests.back().folder, saved);

    // Remembered across runs; an archive opened elsewhere moves the start there.
    const QString elsewhere = Path(QStringLiteral("elsewhere"));
    QVERIFY(QDir(files_->path()).mkdir(QStringLiteral("elsewhere")));
    QVERIFY(QFile::copy(saved + QStringLiteral("/a.quob"), elsewhere + QStringLiteral("/b.quob")));
    // The first window is gone before the second is made, so the folder can only come from the
    // saved settings. Start alone would build the new window while the old one still lived.
    window_.reset();
    Start();
    person_->fileAnswers.push_back(elsewhere + QStringLiteral("/b.quob"));
    Click(window_->cmd(0));
    // This request was made before b.quob was chosen, so it still starts in the folder of the
    // save. The folder of the opened archive shows only in the next request.
    QCOMPARE(person_->fileRequests.back().folder, saved);
    QCOMPARE(ListedMembers(*window_), QStringList({"a.txt"}));
    person_->fileAnswers.push_back(QString());
    Click(window_->cmd(0));
    QCOMPARE(person_->fileRequests.back().folder, elsewhere);
}

void FrmProgTest::renameBoxIsWideEnoughForTheName() {
    Start();
    AddFile(QStringLiteral("short.txt"), "s");
    // The empty answer cancels the rename; all the test wants here is the width that the box would
    // have had.
    person_->inputAnswers.push_back(QString());
    Click(window_->cmd(4));
    const int usual = person_->inputsAsked.back().width;
    // The whole title shows beside a title bar's icon and buttons, even for a short name.
    QFont titleFont = window_->font();
    titleFont.setBold(true);
    const int titleWidth =
        QFontMetrics(titleFont).horizontalAdvance(person_->inputsAsked.back().title);
    // The title is measured in bold, and 100 pixels are added for the icon and the buttons beside
    // it.
    QVERIFY2(usual >= titleWidth + 100,
             qPrintable(QStringLiteral("%1 for %2").arg(usual).arg(titleWidth)));

    const QString longName = QString(50, u'д') + QStringLiteral(".txt");
    // The first click gives the member the long name. The second opens the box again with that
    // name as its default, and its width is the one that counts.
    person_->inputAnswers.push_back(longName);
    Click(window_->cmd(4));
    person_->inputAnswers.push_back(QString());
    Click(window_->cmd(4));
    QCOMPARE(person_->inputsAsked.back().defaultAnswer, longName);
    const int screenWidth = window_->screen()->availableGeometry().width();
    const int nameWidth = window_->fontMetrics().horizontalAdvance(longName);
    // A precondition: if the name did not fit on this screen, the box could not be wider than it
    // and the next check would mean nothing.
    QVERIFY(nameWidth < screenWidth);
    QVERIFY2(
        person_->inputsAsked.back().width > nameWidth,
        qPrintable(
            QStringLiteral("%1 for %2").arg(person_->inputsAsked.back().width).arg(nameWidth)));
    QVERIFY(person_->inputsAsked.back().width > usual);

    // A name wider than the screen gets the screen's width, no more.
    const QString hugeName = QString(200, u'W');
    person_->inputAnswers.push_back(hugeName);
    Click(window_->cmd(4));
    person_->inputAnswers.push_back(QString());
    Click(window_->cmd(4));
    QCOMPARE(person_->inputsAsked.back().defaultAnswer, hugeName);
    // Exactly the available width: the box grows with the name up to this limit and stops there.
    QCOMPARE(person_->inputsAsked.back().width, screenWidth);
}

void FrmProgTest::errorBoxComesOverAPaintedProgressWindow() {
    QWidget main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    // This person stands on a plain widget without the main window. person_ stays null, so cleanup
    // has no count to check.
    ScriptedPerson person(main);
    person.ProgressBegin();
    person.ProgressPhase(QStringLiteral("Сжатие файлов..."));
    // Items come faster than the window is given time to paint them...
    person.ProgressItem(QStringLiteral("first.bin"));
    // No events run between the two calls, so the second name may not be painted yet. The scripted
    // person marks the item line as pending at each change and clears the mark when a paint event
    // arrives.
    person.ProgressItem(QStringLiteral("second.bin"));
    // ...but a failure shown now comes over the window as it stands.
    person.MsgBox(QStringLiteral("Ошибка"), MessageIcon::Stop);
    person.ProgressEnd();
    QCOMPARE(person.messages.size(), std::size_t{1});
    QVERIFY(!person.messages.back().mainWindowEnabled);
    // True only if the line was painted between the last item and the moment the box was to
    // appear, so the box does not cover a window that still shows an old name.
    QVERIFY(person.messages.back().progressPainted);
}

void FrmProgTest::busyCursorWhileACommandWorksButNotOverDialogs() {
    Start();
    AddFile(QStringLiteral("a.txt"), "a");
    Click(window_->cmd(3));
    Type(window_->fl(), Path(QStringLiteral("busy.quob")));
    Click(window_->cmd(5));
    person_->inputAnswers.push_back(Path(QStringLiteral("out")));
    Click(window_->cmd(6));
    // Opening the member gives the first entry and the items of the save and the unpacking give
    // more. More than one means that progress steps were recorded too, not only the desktop open.
    QVERIFY(person_->busyWhileWorking.size() > 1);
    for (const bool busy : person_->busyWhileWorking) {
        QVERIFY(busy);
    }
    QVERIFY(!person_->inputsAsked.back().busyCursor);
    QCOMPARE(person_->messages.back().text, QStringLiteral("Файлы успешно распакованы!"));
    QVERIFY(!person_->messages.back().busyCursor);
    // Override cursors stack in Qt, so a null here shows that each one set was also taken back.
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
}

void FrmProgTest::doubleClickOnAButtonActsOnce() {
    Start();
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        AddFile(QString::fromLatin1(name), name);
    }
    // The list alone could not tell one press from two where the second found nothing to do, so
    // the signal is counted as well. If both presses counted, b.txt would be deleted along with
    // a.txt.
    QSignalSpy clicks(window_->cmd(2), &SDButton::Click);
    DoubleClick(window_->cmd(2));
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(ListedMembers(*window_), QStringList({"b.txt", "c.txt"}));
    QCOMPARE(FilesIn(QString::fromStdString(window_->WorkFolder())),
             QStringList({"b.txt", "c.txt"}));

    // A toggle button turns over once, and the pair stays exclusive.
    DoubleClick(window_->compr(0));
    QVERIFY(window_->compr(0)->Check() && !window_->compr(1)->Check());
}

// A right press turns a toggle button over without a Click, so the pair is not made exclusive;
// the save takes the method from what the buttons show.
void FrmProgTest::saveStoresTheCompressionChoiceOnTheScreen() {
    Start();
    AddFile(QStringLiteral("a.txt"), "aaaa");
    const QString archive = Path(QStringLiteral("a.quob"));
    Type(window_->fl(), archive);

    RightClick(window_->compr(0));
    QVERIFY(window_->compr(0)->Check() && window_->compr(1)->Check());
    Click(window_->cmd(5));
    // With both buttons on the file gets method 0. The byte is 0 whenever "Без сжатия" shows as
    // chosen, whatever the other button shows.
    QCOMPARE(ReadBytes(archive).mid(5, 1), Bytes("\x00"));

    RightClick(window_->compr(0));
    RightClick(window_->compr(1));
    QVERIFY(!window_->compr(0)->Check() && !window_->compr(1)->Check());
    Click(window_->cmd(5));
    // With both off "Без сжатия" is not chosen, so the method is 1, RLE.
    QCOMPARE(ReadBytes(archive).mid(5, 1), Bytes("\x01"));

    // A left click makes the pair exclusive again.
    Click(window_->compr(0));
    QVERIFY(window_->compr(0)->Check() && !window_->compr(1)->Check());
    Click(window_->cmd(5));
    QCOMPARE(ReadBytes(archive).mid(5, 1), Bytes("\x00"));
}

void FrmProgTest::InterruptIn(const QString& phase, bool byCloseBox) {
    // Only arms the hook; the interruption happens during the next command. The hook answers false
    // and stays armed until the status equals phase, then acts once and is dropped. The phase is
    // captured by value because the hook outlives this call. The answer to the question that
    // follows has to be queued by the test.
    person_->duringWork = [this, phase, byCloseBox](const QString& status) {
        if (status != phase) {
            return false;
        }
        if (byCloseBox) {
            window_->close();
        } else {
            QTest::keyClick(person_->ProgressWindow(), Qt::Key_Escape);
        }
        return true;
    };
}

// A map from name to bytes lets one comparison cover names and contents together.
QMap<QString, QByteArray> FrmProgTest::WorkFolderContents() const {
    const QString work = QString::fromStdString(window_->WorkFolder());
    QMap<QString, QByteArray> contents;
    for (const QString& name : FilesIn(work)) {
        contents.insert(name, ReadBytes(work + u'/' + name));
    }
    return contents;
}

void FrmProgTest::stoppingASaveLeavesEverythingAsItWas_data() {
    QTest::addColumn<QString>("phase");
    // The number serves as the index of the button to click and equals the method byte that ends
    // up in the archive.
    QTest::addColumn<int>("method");
    QTest::newRow("while compressing") << QStringLiteral("Сжатие файлов...") << 1;
    QTest::newRow("while packing, RLE") << QStringLiteral("Запаковка файлов...") << 1;
    QTest::newRow("while packing, stored") << QStringLiteral("Запаковка файлов...") << 0;
}

void FrmProgTest::stoppingASaveLeavesEverythingAsItWas() {
    QFETCH(QString, phase);
    QFETCH(int, method);
    Start();
    AddFile(QStringLiteral("a.bin"), QByteArray(300000, 'a'));
    const QString archive = Path(QStringLiteral("kept.quob"));
    Type(window_->fl(), archive);
    Click(window_->cmd(5));
    const QByteArray before = ReadBytes(archive);
    QVERIFY(!before.isEmpty());
    // Added after the first save, so the interrupted save has something new to write and the old
    // archive can be told from the new one.
    AddFile(QStringLiteral("b.bin"), QByteArray(200000, 'b'));
    Click(window_->compr(method));
    const QMap<QString, QByteArray> work = WorkFolderContents();
    // Taken after the second file was added. A temporary archive left behind by the stopped save
    // would appear as an extra name in the later comparison.
    const QStringList besideArchive = FilesIn(files_->path());

    InterruptIn(phase, false);
    person_->WillAnswerStop(true);
    Click(window_->cmd(5));

    QCOMPARE(person_->stopQuestions, 1);
    const SeenQuestion& asked = person_->questions.back();
    QCOMPARE(asked.text, QStringLiteral("Прервать текущую операцию?"));
    QCOMPARE(asked.title, QStringLiteral("quob2"));
    // No is the default, so pressing Enter without reading does not throw the work away.
    QVERIFY(asked.noIsDefault);
    QVERIFY(!asked.mainWindowEnabled);
    // Nothing is told: the person asked for it.
    QVERIFY(person_->messages.empty());
    QCOMPARE(ReadBytes(archive), before);
    QCOMPARE(FilesIn(files_->path()), besideArchive);
    QCOMPARE(WorkFolderContents(), work);
    QCOMPARE(ListedMembers(*window_), QStringList({"a.bin", "b.bin"}));
    QVERIFY(person_->ProgressWindow() == nullptr);
    QVERIFY(window_->isEnabled());
    QVERIFY(window_->isVisible());

    // The stop was for that save only.
    Click(window_->cmd(5));
    // The repeated save includes b.bin, so the file must change. The number of stop questions
    // stays at 1: neither the hook nor the earlier answer reaches into this save.
    QVERIFY(ReadBytes(archive) != before);
    QCOMPARE(FilesIn(files_->path()), besideArchive);
    QCOMPARE(person_->stopQuestions, 1);
}

void FrmProgTest::escapeAtEveryMomentOfASaveTellsTheTruth_data() {
    QTest::addColumn<int>("method");
    QTest::newRow("stored") << 0;
    QTest::newRow("RLE") << 1;
}

// Escape and Yes at each progress step of a save, while the question is up as the archive takes
// its name, and after that: what the window then says and shows is what is on disk.
void FrmProgTest::escapeAtEveryMomentOfASaveTellsTheTruth() {
    QFETCH(int, method);
    // The rounds go through these in order. Step is repeated with a growing step number until a
    // save runs through; each of the others takes one round.
    enum class Moment { Step, QuestionUpAtTheRename, AfterTheRename, CloseBoxAfterTheRename, Done };
    Moment kind = Moment::Step;
    int step = 0;
    int stopsTried = 0;
    while (kind != Moment::Done) {
        // A new window in each round also brings a new person, so the counters and messages below
        // start from zero. The test folder stays the same, which is why the archive of the
        // previous round is removed.
        Start();
        AddFile(QStringLiteral("a.bin"), QByteArray(120000, 'a') + QByteArray(5000, 'x'));
        AddFile(QStringLiteral("b.bin"), QByteArray(700, 'b'));
        AddFile(QStringLiteral("d.bin"), QByteArray(3000, 'd'));
        const QString archive = Path(QStringLiteral("moments.quob"));
        QFile::remove(archive);
        Type(window_->fl(), archive);
        Click(window_->compr(method));
        Click(window_->cmd(5));
        const QByteArray before = ReadBytes(archive);
        AddFile(QStringLiteral("c.bin"), QByteArray(90000, 'c'));
        const QString expectedPath = Path(QStringLiteral("expected.quob"));
        QuietObserver quiet;
        // Packs the same work folder with the same method directly, giving the bytes that a
        // finished save has to produce. Each round can then tell the old archive from the new one
        // exactly.
        QVERIFY(CreateArchive(window_->WorkFolder(), expectedPath.toStdString(),
                              static_cast<std::uint8_t>(method), quiet));
        const QByteArray saved = ReadBytes(expectedPath);
        QVERIFY(QFile::remove(expectedPath));

        // Every item and byte count of the save is a moment.
        window_->SetReportInterval(std::chrono::milliseconds(0));
        int steps = 0;
        const auto pressEscape = [this] {
            QTest::keyClick(person_->ProgressWindow(), Qt::Key_Escape);
        };
        if (kind == Moment::AfterTheRename) {
            person_->atProgressEnd = pressEscape;
        } else if (kind == Moment::CloseBoxAfterTheRename) {
            person_->atProgressEnd = [this] { window_->close(); };
        } else {
            // Counts the steps from 0 and interrupts at number step. After true the hook is gone,
            // so steps ends at step + 1 if the interruption happened. With five steps in all, the
            // round with step 5 finds no such step and ends with steps = 5.
            person_->duringWork = [&, this](const QString&) {
                if (steps++ != step) {
                    return false;
                }
                // Queued only when the key is about to be pressed, so a save with no step left to
                // interrupt leaves no unused answer.
                person_->WillAnswerStop(true);
                if (kind == Moment::QuestionUpAtTheRename) {
                    // The work reaches its point of no return while the person reads the question.
                    person_->whileAskedToStop = [this] { QVERIFY(person_->PassPointOfNoReturn()); };
                }
                pressEscape();
                return true;
            };
        }
        Click(window_->cmd(5));
        const QString moment =
            QStringLiteral("method %1, moment %2 step %3").arg(method).arg(int(kind)).arg(step);
        QVERIFY2(person_->unexpectedDialogs == 0, qPrintable(moment));
        QVERIFY2(person_->ProgressWindow() == nullptr && window_->isEnabled(), qPrintable(moment));
        switch (kind) {
            case Moment::Step:
                // steps is greater than step exactly when the key was pressed. Otherwise each
                // moment has been tried, this save was not disturbed, and the next kind begins at
                // step 0.
                if (steps <= step) {
                    // No step left: the save ran to its end untouched.
                    QVERIFY2(ReadBytes(archive) == saved, qPrintable(moment));
                    kind = Moment::QuestionUpAtTheRename;
                    step = 0;
                    continue;
                }
                // Stopped: nothing said, the previous archive kept, the edits still unsaved.
                QVERIFY2(person_->messages.empty(), qPrintable(moment));
                QVERIFY2(ReadBytes(archive) == before, qPrintable(moment));
                // The old archive on disk and the unsaved flag belong together: a stop that
                // cleared the flag would let c.bin be lost without a question.
                QVERIFY2(window_->HasUnsavedChanges(), qPrintable(moment));
                ++step;
                ++stopsTried;
                break;
            case Moment::QuestionUpAtTheRename:
                QCOMPARE(person_->stopQuestions, 1);
                // The person answered Yes, but the archive had its new name by then. The window
                // must say so, because silence would suggest that the save had been stopped.
                QCOMPARE(person_->messages.size(), std::size_t{1});
                QCOMPARE(person_->messages.back().text,
                         QStringLiteral("Архив уже сохранён: остановить было поздно."));
                QCOMPARE(ReadBytes(archive), saved);
                QVERIFY(!window_->HasUnsavedChanges());
                kind = Moment::AfterTheRename;
                break;
            case Moment::AfterTheRename:
                // Too late to stop: nothing is asked, the save ends.
                QCOMPARE(person_->stopQuestions, 0);
                QVERIFY(person_->messages.empty());
                QCOMPARE(ReadBytes(archive), saved);
                QVERIFY(!window_->HasUnsavedChanges());
                kind = Moment::CloseBoxAfterTheRename;
                break;
            case Moment::CloseBoxAfterTheRename:
                // The close box waits for the end, then closes: nothing is left unsaved.
                QCOMPARE(person_->stopQuestions, 0);
                QVERIFY(person_->messages.empty());
                QCOMPARE(ReadBytes(archive), saved);
                // The close can come after the click has returned, so events are run until the
                // window has gone.
                QTRY_VERIFY(!window_->isVisible());
                kind = Moment::Done;
                break;
            // The loop condition keeps this value out; the case completes the switch over the
            // enumeration.
            case Moment::Done:
                break;
        }
    }
    // Every phase had its steps.
    QVERIFY2(stopsTried >= 4, qPrintable(QString::number(stopsTried)));
}

void FrmProgTest::stoppingAnOpenLeavesTheListAsItWas_data() {
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("phase");
    QTest::newRow("stored, writing the members") << 0 << QStringLiteral("Декомпрессия...");
    QTest::newRow("RLE, checking the members") << 1 << QStringLiteral("Распаковка файлов...");
    QTest::newRow("RLE, writing the members") << 1 << QStringLiteral("Декомпрессия...");
}

void FrmProgTest::stoppingAnOpenLeavesTheListAsItWas() {
    QFETCH(int, method);
    QFETCH(QString, phase);
    // The archive to open is packed from a plain folder, without the window, so that its method is
    // the one of the row.
    const QString members = Path(QStringLiteral("members"));
    QVERIFY(QDir().mkpath(members));
    WriteBytes(members + "/x.txt", QByteArray(100000, 'x'));
    WriteBytes(members + "/y.txt", QByteArray(100000, 'y'));
    const QString other = Path(QStringLiteral("other.quob"));
    QuietObserver quiet;
    QVERIFY(CreateArchive(members.toStdString(), other.toStdString(),
                          static_cast<std::uint8_t>(method), quiet));
    Start();
    AddFile(QStringLiteral("keep.txt"), "kept");
    const QString current = Path(QStringLiteral("current.quob"));
    Type(window_->fl(), current);
    const QString work = QString::fromStdString(window_->WorkFolder());
    // The state of the parent folder before the open. A work folder begun for the new archive and
    // not removed after the stop would appear as an extra entry.
    const QStringList workFolders =
        QDir(temp_->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    InterruptIn(phase, false);
    person_->WillAnswerStop(true);
    person_->WillChooseFile(other);
    // Asked before the reading starts, so the test needs this answer and the one to the stop
    // question, in two separate queues.
    person_->WillAnswerQuestion(Answer::No);  // keep.txt is not saved
    Click(window_->cmd(0));

    QCOMPARE(person_->stopQuestions, 1);
    QVERIFY(person_->messages.empty());
    QCOMPARE(window_->fl()->text(), current);
    QCOMPARE(ListedMembers(*window_), QStringList({"keep.txt"}));
    // Path box, list, work folder and contents all have to belong to the same archive after the
    // stop; a mixture would make the next save write the wrong members.
    QCOMPARE(QString::fromStdString(window_->WorkFolder()), work);
    QCOMPARE(WorkFolderContents(), (QMap<QString, QByteArray>{{"keep.txt", "kept"}}));
    // The stored archive's method does not stay on the pair: the list's members were not read.
    QVERIFY(!window_->compr(0)->Check() && window_->compr(1)->Check());
    QCOMPARE(QDir(temp_->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), workFolders);
    QVERIFY(window_->isEnabled());
}

// Once the whole archive is checked its members are listed, while they are still being written;
// the window takes no input until the open is done.
void FrmProgTest::membersAreListedWhileTheyAreWritten() {
    const QString members = Path(QStringLiteral("members"));
    QVERIFY(QDir().mkpath(members));
    WriteBytes(members + "/b.txt", QByteArray(100000, 'b'));
    WriteBytes(members + "/A.txt", QByteArray(100000, 'a'));
    const QString other = Path(QStringLiteral("other.quob"));
    QuietObserver quiet;
    QVERIFY(CreateArchive(members.toStdString(), other.toStdString(), kMethodRle, quiet));
    Start();
    AddFile(QStringLiteral("keep.txt"), "kept");

    QStringList listedWhileWriting;
    // Starts as true, so the test fails if the writing phase was not seen.
    bool enabledWhileWriting = true;
    person_->duringWork = [&](const QString& status) {
        if (status != QStringLiteral("Декомпрессия...")) {
            return false;
        }
        // Both values are taken within the first step of the writing phase and compared after the
        // click, when the open is over.
        listedWhileWriting = ListedMembers(*window_);
        enabledWhileWriting = window_->isEnabled();
        return true;
    };
    person_->WillChooseFile(other);
    person_->WillAnswerQuestion(Answer::No);  // keep.txt is not saved
    Click(window_->cmd(0));
    QCOMPARE(listedWhileWriting, QStringList({"A.txt", "b.txt"}));
    QVERIFY(!enabledWhileWriting);
    QCOMPARE(ListedMembers(*window_), QStringList({"A.txt", "b.txt"}));
    // The first member is selected, so the commands that need a member can be used at once.
    QCOMPARE(window_->State().Selected(), 0);
    QCOMPARE(FilesIn(QString::fromStdString(window_->WorkFolder())),
             QStringList({"A.txt", "b.txt"}));
    QVERIFY(person_->messages.empty());
    QVERIFY(window_->isEnabled());
}

void FrmProgTest::decliningTheStopLetsTheWorkFinish() {
    const QString other = Path(QStringLiteral("other.quob"));
    WriteBytes(other, Bytes("QUOB1\x00\x01x.txt?1?3\x02\x01xy"));
    Start();
    AddFile(QStringLiteral("a.bin"), QByteArray(300000, 'a'));
    const QString archive = Path(QStringLiteral("saved.quob"));
    Type(window_->fl(), archive);

    InterruptIn(QStringLiteral("Сжатие файлов..."), false);
    person_->WillAnswerStop(false);
    Click(window_->cmd(5));
    QCOMPARE(person_->stopQuestions, 1);
    // The Escape was taken back, so the archive is complete and has method 1, the choice a new
    // window starts with.
    QVERIFY(ReadBytes(archive).startsWith("QUOB1\x01"));

    // This time the close box interrupts an open. The earlier save left nothing unsaved, so only
    // the stop question needs an answer.
    InterruptIn(QStringLiteral("Декомпрессия..."), true);
    person_->WillAnswerStop(false);
    person_->WillChooseFile(other);
    Click(window_->cmd(0));
    QCOMPARE(person_->stopQuestions, 2);
    QCOMPARE(ListedMembers(*window_), QStringList({"x.txt"}));
    QVERIFY(person_->messages.empty());
    // Runs the waiting events: a close that had been put off until after the work would take
    // effect here.
    QTest::qWait(0);
    QVERIFY(window_->isVisible());
}

void FrmProgTest::closeBoxDuringASaveStopsItThenCloses() {
    Start();
    AddFile(QStringLiteral("a.bin"), QByteArray(300000, 'a'));
    const QString archive = Path(QStringLiteral("kept.quob"));
    Type(window_->fl(), archive);
    Click(window_->cmd(5));
    const QByteArray before = ReadBytes(archive);
    AddFile(QStringLiteral("b.bin"), QByteArray(200000, 'b'));
    // Noted while the window still has its work folder, as the check at the end comes after the
    // close.
    const QString work = QString::fromStdString(window_->WorkFolder());
    const QStringList besideArchive = FilesIn(files_->path());

    InterruptIn(QStringLiteral("Запаковка файлов..."), true);
    person_->WillAnswerStop(true);
    // The stopped save left b.bin unsaved: closing asks, and No closes.
    person_->WillAnswerQuestion(Answer::No);
    Click(window_->cmd(5));

    QCOMPARE(person_->stopQuestions, 1);
    QVERIFY(person_->messages.empty());
    // Stopping through the close box keeps the old archive just as Escape does; the answer No then
    // drops the unsaved b.bin without writing.
    QCOMPARE(ReadBytes(archive), before);
    QCOMPARE(FilesIn(files_->path()), besideArchive);
    QTRY_VERIFY(!window_->isVisible());
    QCOMPARE(person_->questions.back().text,
             QStringLiteral("Сохранить изменения в архиве «kept.quob»?"));
    window_->WaitForRetiredWorkFolders();
    QVERIFY(!QFileInfo::exists(work));
}

// Typing another archive's path and saving asks before replacing it; Enter opens the typed path;
// closing with unsaved edits asks whether to save them.
void FrmProgTest::questionsBeforeALoss() {
    const QString members = Path(QStringLiteral("members"));
    QVERIFY(QDir().mkpath(members));
    WriteBytes(members + "/x.txt", "x");
    // Another archive with other content, made without the window, so that saving over it would
    // lose something.
    const QString other = Path(QStringLiteral("b.quob"));
    QuietObserver quiet;
    QVERIFY(CreateArchive(members.toStdString(), other.toStdString(), kMethodRle, quiet));
    const QByteArray otherBytes = ReadBytes(other);
    StartActive();
    AddFile(QStringLiteral("a.txt"), "a");
    const QString archive = Path(QStringLiteral("a.quob"));
    Type(window_->fl(), archive);
    Press(Qt::Key_S, Qt::ControlModifier);
    QVERIFY(QFile::exists(archive));
    // There was no file at the typed path, so nothing could be lost and nothing is asked.
    QVERIFY(person_->questions.empty());

    window_->fl()->setFocus(Qt::OtherFocusReason);
    Type(window_->fl(), other);
    person_->WillAnswerQuestion(Answer::No);
    Press(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(person_->questions.size(), std::size_t{1});
    // A copy, not a reference: later questions are added to the same vector and may move its
    // elements.
    const SeenQuestion replace = person_->questions.back();
    QCOMPARE(replace.text, QStringLiteral("Файл «b.quob» уже существует. Заменить его?"));
    QCOMPARE(replace.title, QStringLiteral("quob2"));
    QCOMPARE(replace.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(replace.defaultButton, QMessageBox::No);
    QCOMPARE(ReadBytes(other), otherBytes);

    Press(Qt::Key_Return);
    QCOMPARE(ListedMembers(*window_), QStringList({"x.txt"}));
    QCOMPARE(window_->fl()->text(), other);
    // Still one question: a.txt was saved to a.quob, and the declined save changed nothing, so
    // opening b.quob loses nothing.
    QCOMPARE(person_->questions.size(), std::size_t{1});

    window_->fl_list()->setFocus(Qt::OtherFocusReason);
    Press(Qt::Key_Delete);
    person_->WillAnswerQuestion(Answer::Cancel);
    Press(Qt::Key_Q, Qt::ControlModifier);
    // Cancel keeps the window open with its edit, and the next close has to ask again.
    QVERIFY(window_->isVisible());
    const SeenQuestion unsaved = person_->questions.back();
    QCOMPARE(unsaved.text, QStringLiteral("Сохранить изменения в архиве «b.quob»?"));
    QCOMPARE(unsaved.title, QStringLiteral("quob2"));
    QCOMPARE(unsaved.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Here the default is Yes, while the question about replacing a file defaults to No: in both
    // cases the default is the answer that loses nothing.
    QCOMPARE(unsaved.defaultButton, QMessageBox::Yes);
    QCOMPARE(window_->windowTitle(), QStringLiteral("Quorvane Quob 1.1"));

    person_->WillAnswerQuestion(Answer::No);
    window_->close();
    QVERIFY(!window_->isVisible());
    // One question about replacing, one answered with Cancel and one with No.
    QCOMPARE(person_->questions.size(), std::size_t{3});
    QCOMPARE(ReadBytes(other), otherBytes);
}

void FrmProgTest::terminationDuringWorkClosesAndKeepsTheArchive_data() {
    QTest::addColumn<bool>("duringSave");
    QTest::newRow("during a save") << true;
    QTest::newRow("during an open") << false;
}

// A logout or kill asks the window to close while an archive is written or read: the work is
// abandoned, nothing is shown, the window closes, the work folder goes and every archive stays.
void FrmProgTest::terminationDuringWorkClosesAndKeepsTheArchive() {
    QFETCH(bool, duringSave);
    Start();
    AddFile(QStringLiteral("a.bin"), QByteArray(300000, 'a'));
    AddFile(QStringLiteral("b.bin"), QByteArray(200, 'b'));
    const QString archive = Path(QStringLiteral("x.quob"));
    Type(window_->fl(), archive);
    Click(window_->cmd(5));
    const QByteArray saved = ReadBytes(archive);
    QVERIFY(!saved.isEmpty());
    AddFile(QStringLiteral("c.bin"), QByteArray(5000, 'c'));
    const QString workFolder = QString::fromStdString(window_->WorkFolder());
    const std::size_t messagesBefore = person_->messages.size();

    // Closes from inside the first progress step. No answer to a stop question is queued, because
    // a termination must not wait for anybody.
    person_->duringWork = [this](const QString&) {
        window_->CloseForTermination();
        return true;
    };
    if (duringSave) {
        Click(window_->cmd(5));
    } else {
        person_->fileAnswers.push_back(archive);
        // The open first asks about the unsaved c.bin. This comes before the work and so before
        // the termination.
        person_->WillAnswerQuestion(Answer::No);  // c.bin is not saved
        Click(window_->cmd(0));
    }
    QTRY_VERIFY(!window_->isVisible());
    window_->WaitForRetiredWorkFolders();
    QCOMPARE(person_->messages.size(), messagesBefore);
    QCOMPARE(ReadBytes(archive), saved);
    // The empty name gives the test folder itself. The three sources and the archive are all there
    // is, so no half-written archive was left.
    QCOMPARE(FilesIn(Path(QString())), QStringList({"a.bin", "b.bin", "c.bin", "x.quob"}));
    QVERIFY(!QFileInfo::exists(workFolder));
    QVERIFY(window_->WorkFolder().empty());
    // Hidden entries are listed too, so a remainder of any name in the window's temporary folder
    // would be found.
    QCOMPARE(QDir(temp_->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

namespace {

// The same members on every system, for archives that the Linux and the Windows window must make
// byte for byte alike: Cyrillic names and text, an empty file, long runs, bytes of every value.
QMap<QString, QByteArray> FixedMembers() {
    QByteArray runs;
    for (int i = 0; i < 20000; ++i) {
        // For i from 0 to 2 three pieces of ten A follow each other, a run of 30 equal bytes; for
        // i from 3 to 6 come "run 3" to "run 6", without long runs. The pattern repeats every 7
        // numbers, so the packer keeps changing between the two kinds of data.
        runs += i % 7 < 3 ? QByteArray("AAAAAAAAAA") : QByteArray("run ") + QByteArray::number(i);
    }
    QByteArray everyByte;
    // 64 rounds of 256 values give 16384 bytes. Neighbours always differ, also where 255 is
    // followed by 0, so there is no run to shorten.
    for (int round = 0; round < 64; ++round) {
        for (int value = 0; value < 256; ++value) {
            everyByte += char(value);
        }
    }
    return {{QStringLiteral("a.txt"), QByteArray("abc")},
            {QStringLiteral("empty"), QByteArray()},
            {QStringLiteral("Ёж и ёлка.txt"),
             QStringLiteral("Съешь же ещё этих мягких французских булок").toUtf8()},
            {QStringLiteral("runs.txt"), runs},
            {QStringLiteral("bytes.bin"), everyByte}};
}

}  // namespace

// Saves the fixed members under both methods through the window (into QUOB_WINDOW_ARCHIVES_OUT
// when set, as window-0.quob and window-1.quob), then opens each archive (those of
// QUOB_WINDOW_ARCHIVES_IN when set: another system's) and finds the members again.
// tests/cross compares the two systems' archives.
void FrmProgTest::archivesOfAFixedSetOfMembers() {
    const QMap<QString, QByteArray> members = FixedMembers();
    const QString out = qEnvironmentVariable("QUOB_WINDOW_ARCHIVES_OUT", files_->path());
    // Without either variable both name the test folder, and the test reads back what it has just
    // written. With only the output set, the archives are read from there.
    const QString in = qEnvironmentVariable("QUOB_WINDOW_ARCHIVES_IN", out);
    for (const int method : {0, 1}) {
        Start();
        for (auto member = members.begin(); member != members.end(); ++member) {
            AddFile(member.key(), member.value());
        }
        const QString archive = QStringLiteral("%1/window-%2.quob").arg(out).arg(method);
        Type(window_->fl(), archive);
        Click(window_->compr(method));
        Click(window_->cmd(5));
        QVERIFY2(QFile::exists(archive), qPrintable(archive));
        QCOMPARE(person_->messages.size(), std::size_t{0});
        // Checked here because the window is dropped inside the loop: cleanup then finds no person
        // and skips its own check.
        QCOMPARE(person_->unexpectedDialogs, 0);
        window_.reset();
        person_ = nullptr;
    }
    for (const int method : {0, 1}) {
        // The archive is opened through the command line of a new window, so nothing from the
        // window that wrote it can help.
        Start(QStringLiteral("%1/window-%2.quob").arg(in).arg(method));
        QVERIFY(window_->compr(method)->Check());
        // Names and bytes are compared in one step, which covers the empty file and the Cyrillic
        // name too.
        QCOMPARE(WorkFolderContents(), members);
        QCOMPARE(person_->messages.size(), std::size_t{0});
        QCOMPARE(person_->unexpectedDialogs, 0);
        window_.reset();
        person_ = nullptr;
    }
}

}  // namespace quob::test

// Supplies main with an application object and runs the slots of the class. The include that
// follows brings in the meta-object code, which is needed here because the Q_OBJECT class is
// defined in a source file and not in a header.
QTEST_MAIN(quob::test::FrmProgTest)
#include "frm_prog_test.moc"

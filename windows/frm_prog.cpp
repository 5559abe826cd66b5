#include "windows/frm_prog.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QScreen>
#include <QShortcut>
#include <exception>

#include "app/archive_folder_memory.h"
#include "app/command_line.h"
#include "base/version.h"
#include "controls/sd_button.h"
#include "controls/stored_buttons.h"
#include "platform/temp_base.h"
#include "resources/resource_paths.h"
#include "windows/busy_cursor.h"
#include "windows/member_list.h"
#include "windows/twips.h"
#include "windows/widget_person.h"
#include "windows/window_accessible.h"
#include "windows/window_pictures.h"

namespace quob {
namespace {

constexpr int kAddCommand = 1;

const QColor kCreditColour(0x00, 0x40, 0x00);

struct ButtonPlace {
    int left, top, width, height;  // twips
};

// cmd(6) "Распаковать" stands above cmd(5) "Запаковать".
constexpr std::array<ButtonPlace, kCommandCount> kCommandPlaces{{
    {4560, 480, 1455, 375},
    {4560, 1080, 1455, 375},
    {4560, 1440, 1455, 375},
    {4560, 2040, 1455, 375},
    {4560, 2400, 1455, 375},
    {4560, 4080, 1455, 375},
    {4560, 3720, 1455, 375},
}};
constexpr std::array<ButtonPlace, kCompressionCount> kCompressionPlaces{{
    {4560, 3000, 1455, 255},
    {4560, 3255, 1455, 255},
}};

// The keys of the commands. Delete and Enter act on the list's entry, so they work only there;
// elsewhere Delete edits the path box and Enter is the box's own.
struct CommandKey {
    int index;
    QKeyCombination key;
    bool inListOnly;
};
constexpr std::array<CommandKey, 8> kCommandKeys{{
    {0, Qt::CTRL | Qt::Key_O, false},
    {1, QKeyCombination(Qt::Key_Insert), false},
    {2, QKeyCombination(Qt::Key_Delete), true},
    {3, QKeyCombination(Qt::Key_Return), true},
    {3, QKeyCombination(Qt::Key_Enter), true},
    {4, QKeyCombination(Qt::Key_F2), false},
    {5, Qt::CTRL | Qt::Key_S, false},
    {6, Qt::CTRL | Qt::Key_E, false},
}};
constexpr QKeyCombination kCloseKey = Qt::CTRL | Qt::Key_Q;

// How each command's key is named in its button's tooltip.
constexpr std::array<const char*, kCommandCount> kShownKeys{
    "Ctrl+O", "Insert", "Delete", "Enter", "F2", "Ctrl+S", "Ctrl+E",
};

QRect PlaceRect(const ButtonPlace& place) {
    return TwipsRect(place.left, place.top, place.width, place.height);
}

}  // namespace

frm_prog::frm_prog(PersonFactory makePerson, std::string tempBase)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      state_(InitialArchivePath()) {
    InstallWindowAccessibility();
    setWindowTitle(QStringLiteral("Quorvane Quob ") + QLatin1String(kVersionShort));
    setWindowIcon(WindowIcon());
    setFixedSize(Twips(6210), Twips(4935));
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, kWindowBackground);
    setPalette(colours);
    setFont(DefaultWindowFont());

    CreateControls();
    ApplyStoredButtonProperties();

    person_ = makePerson ? makePerson(*this) : std::make_unique<WidgetPerson>(*this);
    folders_ = std::make_unique<ArchiveFolderMemory>();
    commands_ =
        std::make_unique<MainWindowCommands>(state_, *person_, std::move(tempBase), folders_.get());

    BindModel();
    BindKeys();
    MirrorCommandsEnabled();
    MirrorCompression();
    PlaceInScreenCentre();
}

frm_prog::~frm_prog() = default;

std::string frm_prog::DefaultTempBase() {
    return TempFolderBase();
}

void frm_prog::CreateControls() {
    lbl_[0] = new QLabel(QStringLiteral("Текущий файл архива:"), this);
    lbl_[0]->setObjectName(QStringLiteral("lbl0"));
    lbl_[0]->setGeometry(TwipsRect(240, 240, 4815, 255));

    fl_ = new QLineEdit(state_.PathText(), this);
    lbl_[0]->setBuddy(fl_);
    fl_->setObjectName(QStringLiteral("fl"));
    fl_->setFont(FixedPitchFont());
    fl_->setGeometry(TwipsRect(240, 480, 4095, 375));

    fl_list_ = new MemberList(this);
    fl_list_->setObjectName(QStringLiteral("fl_list"));
    fl_list_->setFont(FixedPitchFont());
    fl_list_->setGeometry(TwipsRect(240, 1080, 4095, 3390));
    fl_list_->setModel(&state_.MemberModel());
    fl_list_->setAccessibleName(QStringLiteral("Файлы архива"));

    for (int index = 0; index < kCommandCount; ++index) {
        cmd_[index] = new SDButton(this, index);
        cmd_[index]->setObjectName(QStringLiteral("cmd%1").arg(index));
        cmd_[index]->setGeometry(PlaceRect(kCommandPlaces[index]));
    }
    for (int index = 0; index < kCompressionCount; ++index) {
        compr_[index] = new SDButton(this, index);
        compr_[index]->setObjectName(QStringLiteral("compr%1").arg(index));
        compr_[index]->setGeometry(PlaceRect(kCompressionPlaces[index]));
    }

    lbl_[1] = new QLabel(
        QStringLiteral("Quorvane Quob %1 — архивы с RLE-сжатием").arg(QLatin1String(kVersionShort)),
        this);
    lbl_[1]->setObjectName(QStringLiteral("lbl1"));
    lbl_[1]->setGeometry(TwipsRect(240, 4560, 5055, 255));
    QFont credit = DefaultWindowFont();
    credit.setBold(true);
    lbl_[1]->setFont(credit);
    QPalette creditColours = lbl_[1]->palette();
    creditColours.setColor(QPalette::WindowText, kCreditColour);
    lbl_[1]->setPalette(creditColours);

    QWidget* previous = fl_;
    setTabOrder(previous, fl_list_);
    previous = fl_list_;
    for (SDButton* button : cmd_) {
        setTabOrder(previous, button);
        previous = button;
    }
    for (SDButton* button : compr_) {
        setTabOrder(previous, button);
        previous = button;
    }
}

// The captions, modes and the initial check come from the window's stored button definitions,
// compiled into the program.
void frm_prog::ApplyStoredButtonProperties() {
    for (const StoredButton& stored : LoadStoredButtons(resources::MainWindowButtonsPath())) {
        SDButton* button = nullptr;
        if (stored.array == QLatin1String("cmd") && stored.index >= 0 &&
            stored.index < kCommandCount) {
            button = cmd_[stored.index];
        } else if (stored.array == QLatin1String("compr") && stored.index >= 0 &&
                   stored.index < kCompressionCount) {
            button = compr_[stored.index];
        }
        if (button != nullptr) {
            button->ReadProperties(stored.properties);
        }
    }
}

void frm_prog::BindModel() {
    connect(&state_, &MainWindowState::PathTextChanged, this, [this](const QString& text) {
        if (fl_->text() != text) {
            fl_->setText(text);
        }
    });
    connect(fl_, &QLineEdit::textEdited, this,
            [this](const QString& text) { state_.SetPathText(text); });
    connect(fl_, &QLineEdit::returnPressed, this, [this] {
        const BusyCursor busy;
        RunCommand([&] { commands_->fl_Enter(); });
    });

    // The view follows the model's rows by itself; only the selection is mirrored.
    connect(&state_, &MainWindowState::MembersChanged, this, &frm_prog::MirrorSelection);
    connect(&state_, &MainWindowState::SelectionChanged, this, &frm_prog::MirrorSelection);
    connect(fl_list_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (!mirroring_ && !state_.MemberModel().Changing()) {
                    state_.Select(current.isValid() ? current.row() : kNoSelection);
                }
            });
    connect(fl_list_, &QAbstractItemView::doubleClicked, this, [this] { fl_list_DblClick(); });
    // Queued, so that the drag's source is released before any dialog of the add shows.
    connect(fl_list_, &MemberList::FilesDropped, this, &frm_prog::AddDroppedFiles,
            Qt::QueuedConnection);

    connect(&state_, &MainWindowState::CompressionChanged, this, &frm_prog::MirrorCompression);
    connect(&state_, &MainWindowState::CommandsEnabledChanged, this,
            &frm_prog::MirrorCommandsEnabled);

    for (SDButton* button : cmd_) {
        connect(button, &SDButton::Click, this, [this](int index) { cmd_Click(index); });
    }
    for (SDButton* button : compr_) {
        connect(button, &SDButton::Click, this, [this](int index) { compr_Click(index); });
        // A press with any mouse button turns a toggle button over before any Click, and only a
        // left click raises one: the model follows what the button shows, so a save stores the
        // choice on the screen.
        connect(button, &SDButton::PropertyChanged, this, [this, button](const QString& name) {
            if (name == QLatin1String("Check")) {
                state_.SetComprCheck(button->Index(), button->Check());
            }
        });
    }
}

void frm_prog::BindKeys() {
    for (int index = 0; index < kCommandCount; ++index) {
        cmd_[index]->setToolTip(QStringLiteral("%1 (%2)").arg(
            cmd_[index]->Caption(), QString::fromLatin1(kShownKeys[index])));
    }
    for (const CommandKey& command : kCommandKeys) {
        QWidget* owner = command.inListOnly ? static_cast<QWidget*>(fl_list_) : this;
        auto* shortcut = new QShortcut(QKeySequence(command.key), owner);
        shortcut->setContext(command.inListOnly ? Qt::WidgetShortcut : Qt::WindowShortcut);
        const int index = command.index;
        connect(shortcut, &QShortcut::activated, this, [this, index] { RunCommandKey(index); });
        shortcuts_.push_back(shortcut);
    }
    auto* closeKey = new QShortcut(QKeySequence(kCloseKey), this);
    closeKey->setContext(Qt::WindowShortcut);
    connect(closeKey, &QShortcut::activated, this, &QWidget::close);
    shortcuts_.push_back(closeKey);
    // The path box would take some of these keys as its own editing keys (Ctrl+E: end of line).
    fl_->installEventFilter(this);
    for (SDButton* button : compr_) {
        button->installEventFilter(this);
    }
}

// The arrows move within the compression pair and choose, as in a group of radio buttons.
bool frm_prog::MoveWithinCompressionPair(const QObject* watched, const QKeyEvent& key) {
    const int index = watched == compr_[0] ? 0 : watched == compr_[1] ? 1 : -1;
    const bool arrow = key.key() == Qt::Key_Left || key.key() == Qt::Key_Right ||
                       key.key() == Qt::Key_Up || key.key() == Qt::Key_Down;
    if (index < 0 || !arrow || (key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        return false;
    }
    SDButton* other = compr_[1 - index];
    other->setFocus(compr_[index]->FocusMarked() ? Qt::TabFocusReason : Qt::OtherFocusReason);
    other->PressFromKeyboard();
    return true;
}

bool frm_prog::IsWindowKey(const QKeySequence& pressed) const {
    for (const QShortcut* shortcut : shortcuts_) {
        if (shortcut->context() == Qt::WindowShortcut && shortcut->key() == pressed) {
            return true;
        }
    }
    return false;
}

bool frm_prog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        MoveWithinCompressionPair(watched, *static_cast<QKeyEvent*>(event))) {
        return true;
    }
    if (watched == fl_ && event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (IsWindowKey(QKeySequence(key->keyCombination()))) {
            event->ignore();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// A key does what its button does: nothing while the button is disabled.
void frm_prog::RunCommandKey(int index) {
    if (cmd_.at(index)->Enabled() && isEnabled()) {
        cmd_Click(index);
    }
}

void frm_prog::MirrorSelection() {
    const QScopedValueRollback quiet(mirroring_, true);
    const int selected = state_.Selected();
    if (selected == kNoSelection) {
        fl_list_->SetCurrentRow(-1);
    } else if (fl_list_->CurrentRow() != selected) {
        fl_list_->SetCurrentRow(selected);
    }
}

void frm_prog::MirrorCompression() {
    for (int index = 0; index < kCompressionCount; ++index) {
        if (compr_[index]->Check() != state_.ComprCheck(index)) {
            compr_[index]->SetCheck(state_.ComprCheck(index));
        }
    }
}

void frm_prog::MirrorCommandsEnabled() {
    for (int index = 0; index < kCommandCount; ++index) {
        if (cmd_[index]->Enabled() != state_.CommandEnabled(index)) {
            cmd_[index]->SetEnabled(state_.CommandEnabled(index));
        }
    }
    fl_list_->SetTakesDrops(state_.CommandEnabled(kAddCommand));
}

template <typename Command>
void frm_prog::RunCommand(Command&& command) {
    ++commandsRunning_;
    struct Finish {
        frm_prog& window;
        ~Finish() {
            if (--window.commandsRunning_ == 0 && window.closeRequested_) {
                QMetaObject::invokeMethod(&window, &QWidget::close, Qt::QueuedConnection);
            }
        }
    } finish{*this};
    command();
}

void frm_prog::CloseForTermination() {
    closeRequested_ = true;
    person_->Abandon();
    if (commandsRunning_ == 0) {
        close();
    }
}

void frm_prog::Form_Load(const QString& commandLineText) {
    const BusyCursor busy;
    RunCommand([&] { commands_->Form_Load(commandLineText); });
}

void frm_prog::TestButtons() {
    commands_->TestButtons();
}

void frm_prog::QuobOpen() {
    const BusyCursor busy;
    RunCommand([&] { commands_->QuobOpen(); });
}

void frm_prog::compr_Click(int index) {
    try {
        commands_->compr_Click(index);
    } catch (const std::exception&) {
        // Only the pair's own buttons call this, with 0 or 1.
    }
    // A toggle button turns itself over before it reports the click; the model decides.
    MirrorCompression();
}

void frm_prog::cmd_Click(int index) {
    const BusyCursor busy;
    RunCommand([&] { commands_->cmd_Click(index); });
}

void frm_prog::fl_list_DblClick() {
    const BusyCursor busy;
    RunCommand([&] { commands_->fl_list_DblClick(); });
}

void frm_prog::AddDroppedFiles(const QStringList& paths) {
    if (isEnabled()) {
        const BusyCursor busy;
        RunCommand([&] { commands_->AddFiles(paths); });
    }
}

void frm_prog::PlaceInScreenCentre() {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect client = rect();
        client.moveCenter(screen->availableGeometry().center());
        move(client.topLeft());
    }
}

// While a command works the window stays open: the work runs inside its events. With the
// progress window up, the person is asked whether to stop the work; on Yes it stops, and the
// window closes as soon as the command has returned.
// Past the point where the work can be undone (an archive taking its name) nothing is asked: the
// window closes once the work has ended.
void frm_prog::closeEvent(QCloseEvent* event) {
    if (!isEnabled() || commandsRunning_ > 0) {
        event->ignore();
        if (!isEnabled() && !closeRequested_ &&
            (person_->PastPointOfNoReturn() || person_->AskToStop())) {
            closeRequested_ = true;
        }
        return;
    }
    if (!unloaded_ && !person_->Abandoned()) {
        bool mayClose = false;
        RunCommand([&] { mayClose = commands_->MayClose(); });
        if (!mayClose) {
            closeRequested_ = false;
            event->ignore();
            return;
        }
    }
    if (!unloaded_) {
        commands_->Form_Unload();
        unloaded_ = true;
    }
    event->accept();
}

}  // namespace quob

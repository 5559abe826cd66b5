/*
 * Presents a button to Qt's accessibility layer. The factory matches an object by class name and
 * wraps it; role, text and state then read the live button at each query, so nothing is cached
 * here. A press is posted to the event loop and emits Click with the button's index.
 */
#include "controls/sd_button_accessible.h"

#include "controls/sd_button.h"

namespace quob {
namespace {

constexpr int kToggleMode = 1;

// "&Файл" is read "Файл"; "&&" stands for one "&".
QString WithoutMnemonic(const QString& caption) {
    // A "&" is dropped and the character after it is copied unread, so "A&&B" gives "A&B". A "&"
    // at the very end has nothing to mark and stays.
    QString plain;
    plain.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == u'&' && i + 1 < caption.size()) {
            ++i;
        }
        plain += caption.at(i);
    }
    return plain;
}

}  // namespace

SDButtonAccessible::SDButtonAccessible(SDButton* button)
    : QAccessibleWidget(button, QAccessible::Button) {}

SDButton* SDButtonAccessible::Button() const {
    return static_cast<SDButton*>(widget());
}

QAccessible::Role SDButtonAccessible::role() const {
    return Button()->Mode() == kToggleMode ? QAccessible::CheckBox : QAccessible::Button;
}

QString SDButtonAccessible::text(QAccessible::Text t) const {
    // A name set explicitly on the widget wins over the caption; the base class returns it.
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
        return WithoutMnemonic(Button()->Caption());
    }
    return QAccessibleWidget::text(t);
}

QAccessible::State SDButtonAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    if (Button()->Mode() == kToggleMode) {
        state.checkable = true;
        state.checked = Button()->Check();
    }
    return state;
}

QStringList SDButtonAccessible::actionNames() const {
    return {pressAction()};
}

void SDButtonAccessible::doAction(const QString& actionName) {
    if (actionName != pressAction() || !widget()->isEnabled()) {
        return;
    }
    SDButton* button = Button();
    // Queued on the button: nothing comes of it when the button is gone or disabled meanwhile.
    QMetaObject::invokeMethod(
        button,
        [button] {
            if (button->isEnabled()) {
                emit button->Click(button->Index());
            }
        },
        Qt::QueuedConnection);
}

QAccessibleInterface* SDButtonAccessibleFactory(const QString& className, QObject* object) {
    // The cast below rests on this exact name match.
    if (className == QLatin1String(SDButton::staticMetaObject.className()) && object != nullptr &&
        object->isWidgetType()) {
        return new SDButtonAccessible(static_cast<SDButton*>(object));
    }
    return nullptr;
}

}  // namespace quob

/*
 * Gives Qt's accessibility layer its interfaces for a few widget classes. Qt calls one registered
 * factory with a class name and an object, and the name decides which interface is built. For
 * other widgets the factory declines, so Qt's own interfaces still serve them.
 */
#include "windows/window_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QProgressBar>
#include <QWidget>

#include "windows/frm_prog.h"
#include "windows/member_list.h"
#include "windows/member_list_accessible.h"
#include "windows/progress.h"

namespace quob {
namespace {

// The progress window's bar only shows how far the work is: it offers no value to set, which
// assistive technology would offer as actions to increase and decrease it.
class ShownProgress : public QAccessibleWidget {
  public:
    explicit ShownProgress(QProgressBar* bar) : QAccessibleWidget(bar, QAccessible::ProgressBar) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value || t == QAccessible::Description) {
            return static_cast<const QProgressBar*>(widget())->text();
        }
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* WindowAccessibleFactory(const QString& className, QObject* object) {
    if (object == nullptr || !object->isWidgetType()) {
        return nullptr;
    }
    if (className == QLatin1String(frm_prog::staticMetaObject.className()) ||
        className == QLatin1String(progress::staticMetaObject.className())) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    }
    // The direct parent decides: a bar put inside a container within the progress window would
    // fall through to Qt's interface, which does offer a value to set.
    if (className == QLatin1String("QProgressBar") &&
        qobject_cast<progress*>(object->parent()) != nullptr) {
        return new ShownProgress(static_cast<QProgressBar*>(object));
    }
    if (className == QLatin1String(MemberList::staticMetaObject.className())) {
        return new MemberListAccessible(static_cast<MemberList*>(object));
    }
    // Null sends Qt on to other factories, then to the base class's name.
    return nullptr;
}

}  // namespace

void InstallWindowAccessibility() {
    // The initializer of a static local runs once, so repeated calls register one factory.
    static const bool installed = [] {
        QAccessible::installFactory(&WindowAccessibleFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace quob

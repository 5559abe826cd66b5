#pragma once

// What assistive technology is told about an SDButton: a push button named by its caption, or,
// in Mode 1, a check box that says whether it is on. Pressing it through the interface clicks
// the button the way its access key does: no press look, no toggle.

#include <QAccessibleWidget>

namespace quob {

class SDButton;

class SDButtonAccessible : public QAccessibleWidget {
  public:
    explicit SDButtonAccessible(SDButton* button);

    QAccessible::Role role() const override;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

  private:
    SDButton* Button() const;
};

// For QAccessible::installFactory: the interface for SDButton objects, null for any other.
QAccessibleInterface* SDButtonAccessibleFactory(const QString& className, QObject* object);

}  // namespace quob

#pragma once

// What assistive technology is told about an SDButton: a push button named by its caption, or,
// in Mode 1, a check box that says whether it is on; its pieces (caption, pictures, hit area)
// are no objects of their own. Pressing it through the interface clicks the button the way its
// access key does (no press look, no toggle), from the event loop: the press returns at once,
// before whatever dialog the click opens.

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
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

  private:
    SDButton* Button() const;
};

// For QAccessible::installFactory: the interface for SDButton objects, null for any other.
QAccessibleInterface* SDButtonAccessibleFactory(const QString& className, QObject* object);

}  // namespace quob

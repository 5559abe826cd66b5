#pragma once

#include <QWidget>
#include <cstdint>

class QLabel;
class QProgressBar;

namespace quob {

// The window shown while an archive is read or written: no title bar, a bold status line `lbl`,
// the current item `L` under it, a bar of the phase's bytes under that, and the box picture.
// It offers no way to close it; its owner destroys it when the work ends.
class progress : public QWidget {
    Q_OBJECT

  public:
    progress();

    // Sets the item line at once; the screen shows it when events are next processed.
    void Label(const QString& text);
    // Sets the status line and starts the bar of the new phase at zero.
    void SetStatus(const QString& text);
    // done of total bytes of the phase; a total of 0 shows an empty bar.
    void SetBytes(std::uint64_t done, std::uint64_t total);

    // Shows the window in the centre of the screen, above owner (which may be null).
    void ShowCentred(QWidget* owner);

    QLabel* lbl() const { return lbl_; }
    QLabel* L() const { return L_; }
    QProgressBar* Bar() const { return bar_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QLabel* lbl_;
    QLabel* L_;
    QLabel* Image1_;
    QProgressBar* bar_;
};

}  // namespace quob

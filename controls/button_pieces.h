#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace quob {

// A picture piece of the skinned button: the icon, the hit area or an arrow piece. It reports
// the mouse to its owner and draws its picture over whatever lies below; without a picture it
// is transparent but still receives the mouse.
class PicturePiece : public QWidget {
    Q_OBJECT

  public:
    enum class Fit {
        OwnSize,  // takes the size of each picture it is given
        Stretch,  // stretches its picture to its box
    };

    PicturePiece(QWidget* parent, Fit fit);

    QPixmap Picture() const { return picture_; }
    void SetPicture(const QPixmap& picture);

  signals:
    // Raised for every button; moves are reported with or without a button held.
    void MouseDown();
    void MouseMove();
    void MouseUp();
    // A left-button press and release, released over the piece.
    void Clicked();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // The second press of a double-click and its release do nothing: a double-click is one click.
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    Fit fit_;
    QPixmap picture_;
    bool leftPressed_ = false;
    Qt::MouseButton ignoredRelease_ = Qt::NoButton;
};

// The caption piece: a transparent label that sizes itself to its text. An "&" marks the
// access key and is shown as an underline.
class CaptionPiece : public QWidget {
    Q_OBJECT

  public:
    explicit CaptionPiece(QWidget* parent);

    QString Text() const { return text_; }
    void SetText(const QString& text);
    void SetColor(const QColor& color);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void FitToText();

    QString text_;
    QColor color_ = Qt::black;
};

}  // namespace quob

// The windows' decorative pictures, drawn by the program itself for the
// device pixel ratio they are shown at, so that they stay crisp when scaled.
#pragma once

#include <QPixmap>
#include <QSize>
#include <QWidget>

namespace norvane {

// A dusk sky over dark oak leaves, sized to the window's client area.
QPixmap BackgroundPicture(QSize size, qreal ratio);
// A small key, for the password dialog.
QPixmap KeyPicture(QSize size, qreal ratio);

// A widget that shows one of the pictures above, drawn at its own ratio.
class TPictureBox : public QWidget {
public:
    using TPainter = QPixmap (*)(QSize size, qreal ratio);
    TPictureBox(QWidget* parent, TPainter painter) : QWidget(parent), FPainter(painter) {}

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TPainter FPainter;
};

}  // namespace norvane

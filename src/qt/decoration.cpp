// The pictures are painted with QPainter: gradients and simple shapes.
#include "qt/decoration.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace norvane {

namespace {

// A picture of `size` logical pixels holding `ratio` device pixels for each.
QPixmap Canvas(QSize size, qreal ratio) {
    // A size of 200 by 100 at ratio 1.5 gives 300 by 150 device pixels; once the ratio is set,
    // painters work in the logical 200 by 100. The pixels start out undefined, so the caller must
    // cover them.
    QPixmap picture(size * ratio);
    picture.setDevicePixelRatio(ratio);
    return picture;
}

}  // namespace

QPixmap BackgroundPicture(QSize size, qreal ratio) {
    QPixmap picture = Canvas(size, ratio);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0.0, QColor(28, 36, 66));
    sky.setColorAt(0.6, QColor(86, 70, 110));
    sky.setColorAt(1.0, QColor(196, 128, 92));
    painter.fillRect(QRect(QPoint(0, 0), size), sky);
    // A row of rounded leaves along the bottom edge.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(24, 40, 30, 220));
    const int step = 18;
    // Starts half a step outside the left edge and runs past the right one, so neither corner is
    // left bare.
    for (int x = -step / 2, i = 0; x < size.width() + step; x += step, ++i) {
        // The remainders run 0, 7, 5, 3, 1, 8, 6, 4, 2, so the heights vary from 10 to 18 without
        // a random source and each repaint looks the same.
        const int height = 10 + (i * 7) % 9;
        // Centred on the bottom edge, so only the upper half shows; a width of 24 at steps of 18
        // makes neighbours overlap.
        painter.drawEllipse(QPoint(x, size.height()), step / 2 + 3, height);
    }
    return picture;
}

QPixmap KeyPicture(QSize size, qreal ratio) {
    QPixmap picture = Canvas(size, ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal h = size.height();
    painter.setPen(QPen(QColor(230, 190, 60), h / 6.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(h * 0.15, h * 0.25, h * 0.5, h * 0.5));
    const qreal y = h * 0.5;
    // The shaft starts at 0.65 h, where the ring ends (0.15 h + 0.5 h).
    painter.drawLine(QPointF(h * 0.65, y), QPointF(size.width() - h * 0.2, y));
    painter.drawLine(QPointF(size.width() - h * 0.45, y), QPointF(size.width() - h * 0.45, y + h * 0.25));
    return picture;
}

void TPictureBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Drawn afresh at each paint, so a new size or screen ratio needs no cached picture to be
    // discarded.
    painter.drawPixmap(0, 0, FPainter(size(), devicePixelRatioF()));
}

}  // namespace norvane

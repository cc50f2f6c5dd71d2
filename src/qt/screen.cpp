// Qt's rectangles, screens and font metrics, for the application layer's rules.
#include "qt/screen.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>

namespace norvane {

// Turns a Qt window into the plain rectangles and margins of the application layer and applies
// that layer's answers back to the window. FitToScreen ties the parts together: margins and screen
// area go into FittedInside, and the frame that comes out is split again into a client size and a
// frame corner. Equal frame and client rectangles are taken to mean that no frame is known yet, so
// kUsualFrame stands in.
TMargins FrameMarginsOf(const QWidget& window) {
    const QRect frame = window.frameGeometry(), client = window.geometry();
    if (frame == client) return kUsualFrame;
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

TRect FrameOf(const QWidget& window) {
    // pos() is the frame's corner for a window; its size comes with the margins.
    const TMargins margins = FrameMarginsOf(window);
    return {window.pos().x(), window.pos().y(), window.width() + margins.left + margins.right,
            window.height() + margins.top + margins.bottom};
}

TRect AvailableArea(const QWidget* window) {
    const QScreen* screen = window ? window->screen() : nullptr;
    // A null window, or one without a screen, falls back to the primary screen; with no screen at
    // all the result is a default TRect.
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? ToRect(screen->availableGeometry()) : TRect();
}

void FitToScreen(QWidget& window) {
    const TMargins margins = FrameMarginsOf(window);
    const TRect area = AvailableArea(&window);
    // No usable area to fit into, so the window keeps its place and size.
    if (area.Empty()) return;
    // A window whose layout asks for more than the screen has may still be made smaller.
    if (QLayout* layout = window.layout()) layout->setSizeConstraint(QLayout::SetNoConstraint);
    // The minimum is a client size, so the margins are added below to compare it with frames.
    const QSize least = window.minimumSize();
    const TRect fitted = FittedInside(FrameOf(window), area,
                                      {least.width() + margins.left + margins.right,
                                       least.height() + margins.top + margins.bottom});
    const TRect client = fitted.ShrunkBy(margins);
    // resize() takes the client size but move() takes the frame's corner, hence `client` here and
    // `fitted` in the next line.
    if (client.Size() != TSize{window.width(), window.height()}) window.resize(client.width, client.height);
    window.move(fitted.left, fitted.top);
}

void KeepOnScreen(QWidget& window) {
    const TRect area = AvailableArea(&window);
    if (!window.isVisible() || area.Empty()) return;
    const TRect frame = FrameOf(window);
    const TRect kept = KeptInside(frame, area);
    if (kept.TopLeft() != frame.TopLeft()) window.move(kept.left, kept.top);
}

TTextWidth TextWidthIn(const QFont& font) {
    // The metrics are captured by value, so the returned function does not depend on the caller's
    // font object.
    return [metrics = QFontMetrics(font)](std::u16string_view text) {
        return metrics.horizontalAdvance(
            QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size())));
    };
}

QString Wrapped(const QString& text, int width, const QFont& font) {
    const std::u16string wrapped =
        WrappedText({reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())}, width,
                    TextWidthIn(font));
    return QString(reinterpret_cast<const QChar*>(wrapped.data()), static_cast<qsizetype>(wrapped.size()));
}

}  // namespace norvane

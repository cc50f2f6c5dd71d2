// The controls of a design as Qt widgets.
#include "qt/widgets.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleOption>

#include "norvane/platform/secure_memory.h"

namespace norvane {
namespace {

// Marks the windows that WindowAccessibility makes frames.
constexpr const char* kFrameProperty = "norvaneFrameWindow";
// The width of the focus ring on buttons, in logical pixels.
constexpr int kFocusRingWidth = 2;

// Shows every character of a password field as "X".
class TPasswordStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter) return 'X';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Draws the keyboard focus on a button as a ring two pixels wide in the
// highlight colour inside its edge, plain to see on any background, over the
// style's own mark (a faint line of one pixel).
class TFocusRingStyle : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        QProxyStyle::drawControl(element, option, painter, widget);
        if (element != CE_PushButton || !(option->state & State_HasFocus) || !widget) return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(QPen(option->palette.color(QPalette::Highlight), kFocusRingWidth));
        painter->setBrush(Qt::NoBrush);
        // Inside the style's own edge; the pen straddles the path.
        const QRectF ring = QRectF(widget->rect()).adjusted(3, 3, -3, -3);
        painter->drawRect(ring);
        painter->restore();
    }
};

// A top-level window that is no dialog is a frame to accessibility (Qt's own
// treats a plain widget as a filler, whatever it is).
QAccessibleInterface* WindowAccessibility(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget && widget->isWindow() && widget->property(kFrameProperty).toBool())
        return new QAccessibleWidget(widget, QAccessible::Window);
    return nullptr;
}

void Place(QWidget& widget, const TControlDesign& control) {
    widget.setObjectName(control.name);
    widget.setGeometry(control.bounds.left, control.bounds.top, control.bounds.width, control.bounds.height);
    if (control.font) widget.setFont(FontOf(*control.font));
}

}  // namespace

QFont FontOf(const TFontDesign& design) {
    QFont font(design.family);
    font.setPixelSize(design.pixelHeight);
    return font;
}

QString Caption(const char* text) {
    return QString::fromUtf8(text);
}

void SetUpWindow(QWidget& window, const TWindowDesign& design) {
    window.setObjectName(design.name);
    window.setWindowTitle(Caption(design.caption));
    window.setFixedSize(design.client.width, design.client.height);
    if (design.font) window.setFont(FontOf(*design.font));
}

QPushButton* MakeButton(QWidget* parent, const TControlDesign& control) {
    auto* button = new QPushButton(Caption(control.caption), parent);
    Place(*button, control);
    auto* style = new TFocusRingStyle;
    style->setParent(button);
    button->setStyle(style);
    button->setDefault(control.isDefault);
    return button;
}

QLabel* MakeLabel(QWidget* parent, const TControlDesign& control) {
    auto* label = new QLabel(Caption(control.caption), parent);
    Place(*label, control);
    label->setTextFormat(Qt::PlainText);
    if (control.textColour)
        label->setStyleSheet(QString("color: %1; background: transparent;").arg(control.textColour));
    return label;
}

void MakeFrameWindow(QWidget& window) {
    static const bool installed = [] {
        QAccessible::installFactory(WindowAccessibility);
        return true;
    }();
    (void)installed;
    window.setProperty(kFrameProperty, true);
}

QLineEdit* MakePasswordField(QWidget* parent, const TControlDesign& control) {
    auto* field = new QLineEdit(parent);
    Place(*field, control);
    auto* style = new TPasswordStyle;
    style->setParent(field);
    field->setStyle(style);
    field->setEchoMode(QLineEdit::Password);
    // A password is Windows-1252 text, left to right. Said outright (the key
    // that sets a field's direction), the empty field's cursor need not ask
    // the input method which way typing goes, which Qt 6.4 on a Wayland
    // compositor without a keyboard does through a text input that does not
    // exist: a crash at start.
    QKeyEvent leftToRight(QEvent::KeyPress, Qt::Key_Direction_L, Qt::NoModifier);
    QCoreApplication::sendEvent(field, &leftToRight);
    return field;
}

void WipeField(QLineEdit& field) {
    // The text it gives shares the field's own buffer, so writing through it
    // reaches the field; text the program did not allocate is left alone.
    QString text = field.text();  // data_ptr() and constData() do not detach it
    if (!text.isEmpty() && text.data_ptr().d_ptr() != nullptr)
        SecureZero(const_cast<QChar*>(text.constData()), static_cast<std::size_t>(text.size()) * sizeof(QChar));
    field.clear();
}

std::u16string_view TypedText(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

}  // namespace norvane

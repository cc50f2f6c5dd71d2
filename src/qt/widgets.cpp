// The controls of a design as Qt widgets.
#include "qt/widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>

#include "norvane/platform/secure_memory.h"

namespace norvane {
namespace {

// Shows every character of a password field as "X".
class TPasswordStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter) return 'X';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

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

QLineEdit* MakePasswordField(QWidget* parent, const TControlDesign& control) {
    auto* field = new QLineEdit(parent);
    Place(*field, control);
    auto* style = new TPasswordStyle;
    style->setParent(field);
    field->setStyle(style);
    field->setEchoMode(QLineEdit::Password);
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

// Widgets made from the application layer's window designs: each control of
// a design becomes the Qt widget of its kind at its place, with its caption,
// font and colour; names are the controls' names, so tests find them.
#pragma once

#include <QFont>
#include <QString>
#include <string_view>

#include "app/desktop/window_design.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace norvane {

QFont FontOf(const TFontDesign& design);
QString Caption(const char* text);

// Sets up a top-level window from its design: name, caption, font, a fixed client size.
void SetUpWindow(QWidget& window, const TWindowDesign& design);
// A button whose keyboard focus shows as a ring two pixels wide.
QPushButton* MakeButton(QWidget* parent, const TControlDesign& control);
QLabel* MakeLabel(QWidget* parent, const TControlDesign& control);
// Makes a top-level window a frame named by its title to accessibility.
void MakeFrameWindow(QWidget& window);
// A single-line field that shows every character as "X".
QLineEdit* MakePasswordField(QWidget* parent, const TControlDesign& control);

// Overwrites the field's text where the field keeps it, then empties the field.
void WipeField(QLineEdit& field);
// The field's text as the application layer takes it (UTF-16, no copy).
std::u16string_view TypedText(const QString& text);

}  // namespace norvane

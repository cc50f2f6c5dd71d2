// The windows' decorative pictures, drawn by the program itself.
#pragma once

#include <QPixmap>
#include <QSize>

namespace norvane {

// A dusk sky over dark oak leaves, sized to the window's client area.
QPixmap BackgroundPicture(QSize size);
// A small key, for the password dialog.
QPixmap KeyPicture(QSize size);

}  // namespace norvane

// The layouts of the two windows, as data: every component that acts, with
// its properties and extra entries.
#pragma once

#include "platform/layout.h"

namespace norvane {

// Form1: the four cipher managers (and, with the application, the hidden text holders).
const TWindowLayout& MainWindowLayout();

}  // namespace norvane

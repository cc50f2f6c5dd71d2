// The layouts of the two windows, as data: every component that acts, with
// its properties and extra entries, in the order of creation.
#pragma once

#include "platform/layout.h"

namespace norvane {

// Form1: the hidden text holders, the four cipher managers and the two file dialogs.
const TWindowLayout& MainWindowLayout();
// PasswordDlg: the password field, the two hash managers and the MD5 component.
const TWindowLayout& PasswordDialogLayout();

}  // namespace norvane

// The key chain: the password, the salt text and the encrypt dialog's file
// name turned into one key text that keys the main window's four cipher managers.
#pragma once

#include <string>

#include "app/windows.h"

namespace norvane {

// The texts of one run of the chain; overwritten when dropped.
struct TKeyChainTexts {
    std::string D1, D2, K1, K2, K3;
    ~TKeyChainTexts();
};

// Steps 2 to 9 of confirming a password: reads P from the dialog's Password,
// S from EHashKey and N from OpenDialog1's file name; leaves D1 in Password,
// D2 in Edit1, K2 in Edit2, K3 in EHashKey, and all four managers keyed from K3.
TKeyChainTexts RunKeyChain(TMainWindowComponents& form, TPasswordDialogComponents& dialog);

}  // namespace norvane

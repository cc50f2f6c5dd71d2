// The key chain: the password, the salt text and the encrypt dialog's file
// name turned into one key text that keys the main window's four cipher managers.
#pragma once

#include <string_view>

#include "norvane/app/forms.h"
#include "norvane/platform/secure_memory.h"

namespace norvane {

// The texts of one run of the chain.
struct TKeyChainTexts {
    SecureString D1, D2, K1, K2, K3;
};

// Confirming a password: from `password`, the text of EHashKey (the salt)
// and OpenDialog1's file name, the chain of digests and encrypted texts D1,
// D2, K1, K2 and K3; leaves D1 in Password, D2 in Edit1, K2 in Edit2, K3 in
// EHashKey, and all four managers keyed from K3.
TKeyChainTexts RunKeyChain(std::string_view password, TMainWindowComponents& form, TPasswordDialogComponents& dialog);

// D1, the first key text of the chain, for a password: what two entries of
// one password are compared by, without keeping the password.
SecureString FirstKeyText(std::string_view password, TPasswordDialogComponents& dialog);

}  // namespace norvane

// The key chain, step by step.
#include "norvane/app/key_chain.h"

#include "norvane/core/format_hex.h"

namespace norvane {

SecureString FirstKeyText(std::string_view password, TPasswordDialogComponents& dialog) {
    return dialog.HashManager2.AlgorithmClass().DigestText(password, nullptr, -1);
}

TKeyChainTexts RunKeyChain(std::string_view password, TMainWindowComponents& form, TPasswordDialogComponents& dialog) {
    TKeyChainTexts t;
    // Step 2: the first digest replaces the typed password.
    t.D1 = FirstKeyText(password, dialog);
    dialog.Password.SetText(t.D1);
    // Step 3.
    t.D2 = dialog.HashManager1.AlgorithmClass().DigestText(t.D1, nullptr, -1);
    form.Edit1.SetText(t.D2);
    // Step 4.
    form.CipherManager1.SetKeyText(t.D1);
    form.CipherManager2.SetKeyText(t.D1);
    // Step 5: N is the encrypt dialog's current file name, S the salt in EHashKey.
    t.K1 = JoinSecrets({form.CipherManager1.EncipherText(form.OpenDialog1.FileName),
                        form.CipherManager2.EncipherText(form.EHashKey.Text()), t.D2});
    form.EHashKey.SetText(t.K1);
    // Step 6.
    for (TCipherManager* manager : {&form.CipherManager1, &form.CipherManager2, &form.CipherManager3})
        manager->SetKeyText(t.K1);
    // Step 7.
    t.K2 = JoinSecrets({form.CipherManager1.EncipherText(form.OpenDialog1.FileName),
                        form.CipherManager2.EncipherText(t.K1), t.D2, t.K1, form.CipherManager3.EncipherText(t.K1)});
    form.Edit2.SetText(t.K2);
    form.EHashKey.SetText(t.K2);
    // Step 8: the hexadecimal text of the MD5 digest of K2.
    SecureBytes digest(16);
    dialog.MD5Component1.DigestOfText(t.K2);
    dialog.MD5Component1.CopyDigest(digest.data());
    t.K3 = HexOfBytes(digest.data(), 16);
    form.EHashKey.SetText(t.K3);
    // Step 9.
    for (TCipherManager* manager :
         {&form.CipherManager1, &form.CipherManager2, &form.CipherManager3, &form.CipherManager4})
        manager->SetKeyText(t.K3);
    return t;
}

}  // namespace norvane

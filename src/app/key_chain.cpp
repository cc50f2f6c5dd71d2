// The key chain, step by step.
#include "norvane/app/key_chain.h"

#include "norvane/core/format_hex.h"

namespace norvane {

SecureString FirstKeyText(std::string_view password, TPasswordDialogComponents& dialog) {
    return dialog.HashManager2.AlgorithmClass().DigestText(password, nullptr, -1);
}

TKeyChainTexts RunKeyChain(std::string_view password, TMainWindowComponents& form, TPasswordDialogComponents& dialog) {
    TKeyChainTexts t;
    // D1: the password's digest (HashManager2) replaces the typed password in its field.
    t.D1 = FirstKeyText(password, dialog);
    dialog.Password.SetText(t.D1);
    // D2: the digest of D1 (HashManager1), kept in Edit1.
    t.D2 = dialog.HashManager1.AlgorithmClass().DigestText(t.D1, nullptr, -1);
    form.Edit1.SetText(t.D2);
    // The first two managers keyed from D1.
    form.CipherManager1.SetKeyText(t.D1);
    form.CipherManager2.SetKeyText(t.D1);
    // K1: the encrypt dialog's file name N and the salt text S in EHashKey, each
    // encrypted as text by one of them, then D2; K1 replaces the salt.
    t.K1 = JoinSecrets({form.CipherManager1.EncipherText(form.OpenDialog1.FileName),
                        form.CipherManager2.EncipherText(form.EHashKey.Text()), t.D2});
    form.EHashKey.SetText(t.K1);
    // The first three managers keyed from K1.
    for (TCipherManager* manager : {&form.CipherManager1, &form.CipherManager2, &form.CipherManager3})
        manager->SetKeyText(t.K1);
    // K2: N, K1 and K1 again encrypted as text by those three, with D2 and K1
    // between them; kept in Edit2 and in EHashKey.
    t.K2 = JoinSecrets({form.CipherManager1.EncipherText(form.OpenDialog1.FileName),
                        form.CipherManager2.EncipherText(t.K1), t.D2, t.K1, form.CipherManager3.EncipherText(t.K1)});
    form.Edit2.SetText(t.K2);
    form.EHashKey.SetText(t.K2);
    // K3: the hexadecimal text of the MD5 digest of K2, the key text at last.
    SecureBytes digest(16);
    dialog.MD5Component1.DigestOfText(t.K2);
    dialog.MD5Component1.CopyDigest(digest.data());
    t.K3 = HexOfBytes(digest.data(), 16);
    form.EHashKey.SetText(t.K3);
    // All four managers keyed from K3: the file command's key streams.
    for (TCipherManager* manager :
         {&form.CipherManager1, &form.CipherManager2, &form.CipherManager3, &form.CipherManager4})
        manager->SetKeyText(t.K3);
    return t;
}

}  // namespace norvane

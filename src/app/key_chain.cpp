// The key chain, step by step.
#include "app/key_chain.h"

#include "platform/secure_memory.h"

namespace norvane {
namespace {

// A text of the chain that is overwritten when it goes.
struct TWipedText {
    std::string text;
    ~TWipedText() { SecureZero(text.data(), text.size()); }
};

// The parts joined into one text, its room reserved first so that no partly
// joined copy is left behind in freed memory.
std::string Join(std::initializer_list<std::string_view> parts) {
    std::size_t length = 0;
    for (std::string_view part : parts)
        length += part.size();
    std::string joined;
    joined.reserve(length);
    for (std::string_view part : parts)
        joined += part;
    return joined;
}

}  // namespace

TKeyChainTexts::~TKeyChainTexts() {
    for (std::string* text : {&D1, &D2, &K1, &K2, &K3})
        SecureZero(text->data(), text->size());
}

TKeyChainTexts RunKeyChain(TMainWindowComponents& form, TPasswordDialogComponents& dialog) {
    TKeyChainTexts t;
    // Step 2: the first digest replaces the typed password.
    t.D1 = dialog.HashManager2.AlgorithmClass().DigestText(dialog.Password.Text(), nullptr, -1);
    dialog.Password.SetText(t.D1);
    // Step 3.
    t.D2 = dialog.HashManager1.AlgorithmClass().DigestText(t.D1, nullptr, -1);
    form.Edit1.SetText(t.D2);
    // Step 4.
    form.CipherManager1.SetKeyText(t.D1);
    form.CipherManager2.SetKeyText(t.D1);
    // Step 5: N is the encrypt dialog's current file name, S the salt in EHashKey.
    {
        const TWipedText n{form.CipherManager1.EncipherText(form.OpenDialog1.FileName)};
        const TWipedText s{form.CipherManager2.EncipherText(form.EHashKey.Text())};
        t.K1 = Join({n.text, s.text, t.D2});
    }
    form.EHashKey.SetText(t.K1);
    // Step 6.
    for (TCipherManager* manager : {&form.CipherManager1, &form.CipherManager2, &form.CipherManager3})
        manager->SetKeyText(t.K1);
    // Step 7.
    {
        const TWipedText n{form.CipherManager1.EncipherText(form.OpenDialog1.FileName)};
        const TWipedText k1By2{form.CipherManager2.EncipherText(t.K1)};
        const TWipedText k1By3{form.CipherManager3.EncipherText(t.K1)};
        t.K2 = Join({n.text, k1By2.text, t.D2, t.K1, k1By3.text});
    }
    form.Edit2.SetText(t.K2);
    form.EHashKey.SetText(t.K2);
    // Step 8: the hexadecimal text of the MD5 digest of K2.
    unsigned char digest[16];
    dialog.MD5Component1.DigestOfText(t.K2);
    dialog.MD5Component1.CopyDigest(digest);
    t.K3 = HexOfBytes(digest, 16);
    SecureZero(digest, sizeof digest);
    form.EHashKey.SetText(t.K3);
    // Step 9.
    for (TCipherManager* manager :
         {&form.CipherManager1, &form.CipherManager2, &form.CipherManager3, &form.CipherManager4})
        manager->SetKeyText(t.K3);
    return t;
}

}  // namespace norvane

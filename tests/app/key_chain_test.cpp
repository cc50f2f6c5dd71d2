// The key chain against the end-to-end vectors computed outside this code
// base, its lengths for a table of passwords, and its determinism.
#include <gtest/gtest.h>

#include <map>

#include "app/application.h"
#include "app/fake_user_interface.h"
#include "support/test_support.h"

namespace norvane {
namespace {

// The first `count` bytes of a manager's key stream: a run over zero bytes.
std::string KeyStream(TCipherManager& manager, std::size_t count) {
    std::string zeros(count, '\0');
    manager.CipherObject().ProcessBuffer(zeros.data(), static_cast<std::int64_t>(count), actEncipher);
    return zeros;
}

std::string Lower(std::string hex) {
    for (char& c : hex)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return hex;
}

TEST(KeyChain, EndToEndVectors) {
    const auto cases = test::LoadStringObjects("keychain.json");
    ASSERT_EQ(cases.size(), 2u);
    for (const auto& fields : cases) {
        const std::map<std::string, std::string> v(fields.begin(), fields.end());
        SCOPED_TRACE(v.at("name"));
        test::FakeUserInterface ui;
        TNorvaneApplication app(ui, "/opt/norvane/");
        app.PasswordDlg().Password.SetText(test::HexToBytes(v.at("password_hex")));
        const TKeyChainTexts t = RunKeyChain(app.Form1(), app.PasswordDlg());
        EXPECT_EQ(t.D1, v.at("D1"));
        EXPECT_EQ(t.D2, v.at("D2"));
        EXPECT_EQ(t.K1, v.at("K1"));
        EXPECT_EQ(t.K2, v.at("K2"));
        EXPECT_EQ(t.K3, v.at("K3"));
        const std::string idea = KeyStream(app.Form1().CipherManager1, 64);
        const std::string blowfish = KeyStream(app.Form1().CipherManager2, 64);
        EXPECT_EQ(Lower(test::BytesToHex(idea)), v.at("I64"));
        EXPECT_EQ(Lower(test::BytesToHex(blowfish)), v.at("B64"));
        for (TCipherManager* m : {&app.Form1().CipherManager3, &app.Form1().CipherManager4})
            EXPECT_EQ(KeyStream(*m, 64), blowfish);
    }
}

TEST(KeyChain, FileCommandXorsBothKeyStreams) {
    const auto cases = test::LoadStringObjects("keychain.json");
    for (const auto& fields : cases) {
        const std::map<std::string, std::string> v(fields.begin(), fields.end());
        test::FakeUserInterface ui;
        TNorvaneApplication app(ui, "/opt/norvane/");
        app.PasswordDlg().Password.SetText(test::HexToBytes(v.at("password_hex")));
        app.OKBtnClick();
        test::TempDir dir;
        const std::string name = dir.Path("zeros");
        test::WriteFile(name, std::string(64, '\0'));
        ui.answers.push_back(name);
        app.Button1Click();
        EXPECT_EQ(Lower(test::BytesToHex(test::ReadFile(name))), v.at("IB64")) << v.at("name");
    }
}

TEST(KeyChain, LengthsForEveryKindOfPassword) {
    std::string everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte += static_cast<char>(b);
    for (const std::string& password : {std::string(), std::string("x"), std::string(1000, 'p'), everyByte}) {
        test::FakeUserInterface ui;
        TNorvaneApplication app(ui, "/");
        app.PasswordDlg().Password.SetText(password);
        const TKeyChainTexts t = RunKeyChain(app.Form1(), app.PasswordDlg());
        EXPECT_EQ(t.D1.size(), 44u);
        EXPECT_EQ(t.D2.size(), 56u);
        EXPECT_EQ(t.K1.size(), 68u);
        EXPECT_EQ(t.K2.size(), 308u);
        EXPECT_EQ(t.K3.size(), 32u);
        // What the holders keep at the end.
        EXPECT_EQ(app.PasswordDlg().Password.Text(), t.D1);
        EXPECT_EQ(app.Form1().Edit1.Text(), t.D2);
        EXPECT_EQ(app.Form1().Edit2.Text(), t.K2);
        EXPECT_EQ(app.Form1().EHashKey.Text(), t.K3);
    }
}

TEST(KeyChain, SamePasswordInTwoRunsOfTheProgram) {
    std::string k3[2], stream[2];
    for (int run = 0; run < 2; ++run) {
        test::FakeUserInterface ui;
        TNorvaneApplication app(ui, "/");
        app.PasswordDlg().Password.SetText("correct horse");
        k3[run] = RunKeyChain(app.Form1(), app.PasswordDlg()).K3;
        stream[run] = KeyStream(app.Form1().CipherManager1, 32) + KeyStream(app.Form1().CipherManager4, 32);
    }
    EXPECT_EQ(k3[0], k3[1]);
    EXPECT_EQ(stream[0], stream[1]);
}

}  // namespace
}  // namespace norvane

// The key chain, through the session as both programs run it, against the
// end-to-end vectors computed outside this code base, its lengths for a table
// of passwords, and its determinism; the session's own rules.
#include <gtest/gtest.h>

#include <map>

#include "app/desktop/application.h"
#include "norvane/core/windows1252.h"
#include "support/fake_user_interface.h"
#include "norvane/app/session.h"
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
        TSession session;
        const TKeyChainTexts t = session.ConfirmPassword(test::HexToBytes(v.at("password_hex")));
        EXPECT_EQ(t.D1, v.at("D1"));
        EXPECT_EQ(t.D2, v.at("D2"));
        EXPECT_EQ(t.K1, v.at("K1"));
        EXPECT_EQ(t.K2, v.at("K2"));
        EXPECT_EQ(t.K3, v.at("K3"));
        const std::string idea = KeyStream(session.Form1().CipherManager1, 64);
        const std::string blowfish = KeyStream(session.Form1().CipherManager2, 64);
        EXPECT_EQ(Lower(test::BytesToHex(idea)), v.at("I64"));
        EXPECT_EQ(Lower(test::BytesToHex(blowfish)), v.at("B64"));
        for (TCipherManager* m : {&session.Form1().CipherManager3, &session.Form1().CipherManager4})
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
        ui.passwordAgain = std::string(Windows1252ToUtf8(test::HexToBytes(v.at("password_hex"))).view());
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
        TSession session;
        const TKeyChainTexts t = session.ConfirmPassword(password);
        EXPECT_EQ(t.D1.size(), 44u);
        EXPECT_EQ(t.D2.size(), 56u);
        EXPECT_EQ(t.K1.size(), 68u);
        EXPECT_EQ(t.K2.size(), 308u);
        EXPECT_EQ(t.K3.size(), 32u);
        // What the holders keep at the end.
        EXPECT_EQ(session.PasswordDlg().Password.Text(), t.D1);
        EXPECT_EQ(session.Form1().Edit1.Text(), t.D2);
        EXPECT_EQ(session.Form1().Edit2.Text(), t.K2);
        EXPECT_EQ(session.Form1().EHashKey.Text(), t.K3);
    }
}

TEST(KeyChain, SamePasswordInTwoRunsOfTheProgram) {
    SecureString k3[2];
    std::string stream[2];
    for (int run = 0; run < 2; ++run) {
        TSession session("correct horse");
        k3[run] = session.Form1().EHashKey.Text();
        stream[run] = KeyStream(session.Form1().CipherManager1, 32) + KeyStream(session.Form1().CipherManager4, 32);
    }
    EXPECT_EQ(k3[0], k3[1]);
    EXPECT_EQ(stream[0], stream[1]);
}

// A second key chain in one session would salt with the first one's key text
// and give keys no other run can reproduce: it is refused, the keys untouched.
TEST(Session, ConfirmsThePasswordOnce) {
    TSession session("first");
    const SecureString k3 = session.Form1().EHashKey.Text();
    EXPECT_THROW(session.ConfirmPassword("first"), ESessionError);
    EXPECT_EQ(session.Form1().EHashKey.Text(), k3);
    EXPECT_EQ(TSession("first").Form1().EHashKey.Text(), k3);
}

// The command order is the managers 2, 3, 1, 4 of the main window.
TEST(Session, CommandOrderNamesTheManagers) {
    TSession session;
    std::vector<std::string> names;
    for (TCipherManager* manager : session.CommandOrder())
        names.push_back(manager->Name());
    EXPECT_EQ(names,
              (std::vector<std::string>{"CipherManager2", "CipherManager3", "CipherManager1", "CipherManager4"}));
}

}  // namespace
}  // namespace norvane

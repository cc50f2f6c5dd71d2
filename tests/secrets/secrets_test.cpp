// Secrets are overwritten before their memory is freed: this test binary
// replaces the global operator delete with one that looks into every block
// before it is freed, and counts blocks that still hold a password, a key
// text or a key schedule of a key chain run.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/fake_user_interface.h"
#include "support/test_support.h"

namespace {

constexpr int kMaxMarkers = 16;
struct Marker {
    unsigned char bytes[64];
    std::size_t length;
};
Marker markers[kMaxMarkers];
std::atomic<int> markerCount{0};
std::atomic<bool> watching{false};
std::atomic<int> unwipedFrees{0};

void Inspect(void* block, std::size_t size) {
    if (!watching.load() || block == nullptr) return;
    for (int i = 0; i < markerCount.load(); ++i)
        if (memmem(block, size, markers[i].bytes, markers[i].length) != nullptr) ++unwipedFrees;
}

void Watch(const std::string& secret) {
    Marker& marker = markers[markerCount.load()];
    marker.length = std::min<std::size_t>(secret.size(), sizeof marker.bytes);
    std::memcpy(marker.bytes, secret.data(), marker.length);
    ++markerCount;
}

}  // namespace

void operator delete(void* block) noexcept {
    if (block) Inspect(block, malloc_usable_size(block));
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    operator delete(block);
}
void operator delete[](void* block) noexcept {
    operator delete(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    operator delete(block);
}

namespace norvane {
namespace {

// The texts of one password's key chain, and the first bytes of its IDEA key stream.
std::vector<std::string> SecretsOf(const std::string& password) {
    test::FakeUserInterface ui;
    TNorvaneApplication app(ui, "/");
    app.PasswordDlg().Password.SetText(password);
    const TKeyChainTexts t = RunKeyChain(app.Form1(), app.PasswordDlg());
    std::string stream(32, '\0');
    app.Form1().CipherManager1.CipherObject().ProcessBuffer(stream.data(), 32, actEncipher);
    return {password, t.D1, t.D2, t.K1, t.K2, t.K3, stream};
}

// One password's key chain and a file command, as the desktop program runs them.
void RunProgramOnce(const std::string& password, const std::string& file) {
    test::FakeUserInterface ui;
    TNorvaneApplication app(ui, "/");
    app.PasswordDlg().Password.SetText(password);
    app.OKBtnClick();
    ui.answers.push_back(file);
    app.Button1Click();
    app.Button2Click();
}

TEST(Secrets, NoFreedBlockHoldsAPasswordOrAKeyText) {
    RegisterStartup();
    test::TempDir dir;
    const std::string file = dir.Path("file");
    test::WriteFile(file, test::PatternBytes(300000));
    const std::string password = "correct horse battery staple";
    for (const std::string& secret : SecretsOf(password))
        Watch(secret);
    watching = true;
    RunProgramOnce(password, file);
    watching = false;
    EXPECT_EQ(unwipedFrees.load(), 0);
}

}  // namespace
}  // namespace norvane

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

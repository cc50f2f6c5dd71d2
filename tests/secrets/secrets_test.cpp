// Secrets are overwritten before their memory is freed, through the real
// entry points of both programs: the command-line tool with a password file
// and with standard input, run in this process (the password read as UTF-8
// text and converted to Windows-1252 on the way), and the desktop program's OK
// handler with the password typed into its field. This binary replaces the
// global operator delete with one that looks into every block before it is
// freed, and after each run looks at the stack below it, for the password, the
// key chain's texts, the ciphers' raw keys and the first bytes of a key stream.
// A frame's leftovers on the stack are overwritten by the next call made at
// its depth (the key set-up enciphers right after the key schedule is made),
// so the ciphers' Init, through which every key enters a cipher, is also
// checked on its own, the stack looked at as soon as it returns. The session's
// kept key stream lives outside the heap, in a secret region: the region's
// hook shows each one as it is given back, and it must hold none of it.
// (The region's wiping itself is tested in secret_region_test.cpp.)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "app/desktop/application.h"
#include "norvane/app/startup.h"
#include "norvane/app/session.h"
#include "cli/cli.h"
#include "norvane/hash/ripemd256.h"
#include "norvane/managers/algorithm_registry.h"
#include "norvane/managers/cipher_manager.h"
#include "norvane/platform/secret_region.h"
#include "norvane/platform/secure_memory.h"
#include "support/test_support.h"

#ifdef NORVANE_WITH_GUI
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "qt/main_window.h"
#include "qt/password_dialog.h"
#include "gui/scripted_dialogs.h"
#endif

namespace {

constexpr int kMaxMarkers = 16;
struct Marker {
    char name[8];
    unsigned char bytes[32];
    std::size_t length;
};
Marker markers[kMaxMarkers];
std::atomic<int> markerCount{0};
std::atomic<bool> watching{false};
std::atomic<int> unwipedFrees{0};
char firstUnwiped[8];

int MarkerIn(const void* area, std::size_t size) {
    for (int i = 0; i < markerCount.load(); ++i)
        if (memmem(area, size, markers[i].bytes, markers[i].length) != nullptr) return i;
    return -1;
}

// The stack below the caller, where the frames of the calls it made were,
// looked at from a stack of its own: a search on the stack under watch would
// overwrite the very frames it looks for.
constexpr std::size_t kDeadStackBytes = 256 * 1024;
ucontext_t searchContext, watchedContext;
alignas(16) char searchStack[256 * 1024];
const unsigned char* deadStackTop = nullptr;
int deadStackMarker = -1;

void SearchTheDeadStack() {
    deadStackMarker = MarkerIn(deadStackTop - kDeadStackBytes, kDeadStackBytes);
}

__attribute__((noinline)) int MarkerOnTheDeadStack() {
    volatile unsigned char here = 0;
    deadStackTop = const_cast<const unsigned char*>(&here);
    getcontext(&searchContext);
    searchContext.uc_stack.ss_sp = searchStack;
    searchContext.uc_stack.ss_size = sizeof searchStack;
    searchContext.uc_link = &watchedContext;
    makecontext(&searchContext, SearchTheDeadStack, 0);
    swapcontext(&watchedContext, &searchContext);
    return deadStackMarker;
}

// Runs `run` 16 KiB further down the stack than its caller, so that looking
// at the stack afterwards, which takes some stack itself, overwrites nothing
// that the run left there.
__attribute__((noinline)) void RunBelow(const std::function<void()>& run) {
    volatile unsigned char padding[16 * 1024];
    padding[0] = 0;
    run();
    __asm__ __volatile__("" : : "r"(padding) : "memory");
}

// Zeroes the stack below the caller, so that what the test itself left there
// is not taken for what the run under watch left.
__attribute__((noinline)) void ClearTheDeadStack() {
    unsigned char below[kDeadStackBytes];
    norvane::SecureZero(below, sizeof below);
}

void Inspect(void* block, std::size_t size) {
    if (!watching.load() || block == nullptr) return;
    const int found = MarkerIn(block, size);
    if (found >= 0 && unwipedFrees++ == 0) std::memcpy(firstUnwiped, markers[found].name, sizeof firstUnwiped);
}

// The secret regions given back while watching, and the bytes they held.
std::atomic<int> releasedRegions{0};
std::atomic<std::size_t> releasedRegionBytes{0};
void InspectRegion(const unsigned char* data, std::size_t size) {
    if (!watching.load()) return;
    ++releasedRegions;
    releasedRegionBytes += size;
    Inspect(const_cast<unsigned char*>(data), size);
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
constexpr std::size_t kFileSize = 300000;

namespace {

// What one password leaves behind if nothing is wiped. A secret's first 16
// bytes are enough: a freed block holding part of a text shows that way too.
void WatchSecretsOf(const std::string& password) {
    markerCount = 0;
    auto watch = [](const char* name, std::string_view secret) {
        Marker& marker = markers[markerCount.load()];
        std::strncpy(marker.name, name, sizeof marker.name - 1);
        marker.length = std::min<std::size_t>(secret.size(), 16);
        std::memcpy(marker.bytes, secret.data(), marker.length);
        ++markerCount;
    };
    TSession session;
    const TKeyChainTexts t = session.ConfirmPassword(password);
    // The ciphers' raw keys: the RIPEMD-256 digest of K3, of which IDEA takes 16 bytes.
    const SecureString rawKey = THash_RipeMD256::ClassDescriptor().DigestText(t.K3, nullptr, 1);
    SecureString stream(32, '\0');
    session.Form1().CipherManager1.CipherObject().ProcessBuffer(stream.data(), 32, actEncipher);
    // The combined key stream, which the session keeps: what a file of zeros becomes.
    SecureString kept(32, '\0');
    TMemoryStream zeros;
    zeros.Write(kept.data(), 32);
    TransformStreamInPlace(zeros, "zeros", session.CommandOrder(), actEncipher);
    std::memcpy(kept.data(), zeros.Memory(), 32);
    SecureZero(zeros.Memory(), 32);
    watch("P", password);
    watch("D1", t.D1);
    watch("D2", t.D2);
    watch("K1", t.K1);
    watch("K2", t.K2);
    watch("K3", t.K3);
    watch("key", rawKey);
    watch("stream", stream);
    watch("kept", kept);
}

class Secrets : public ::testing::Test {
protected:
    // A password longer than a short text keeps inside itself, so that any
    // copy of it is a block of the heap.
    const std::string password = "correct horse battery staple, twice over";
    test::TempDir dir;
    std::string file;

    void SetUp() override {
        RegisterStartup();
        file = dir.Path("file");
        test::WriteFile(file, test::PatternBytes(kFileSize));
        WatchSecretsOf(password);
    }
    // From here on, a freed block that holds a secret counts.
    void Watch() {
        ClearTheDeadStack();
        unwipedFrees = 0;
        releasedRegions = 0;
        releasedRegionBytes = 0;
        TSecretRegion::SetReleaseHook(InspectRegion);
        watching = true;
    }
    void TearDown() override { TSecretRegion::SetReleaseHook(nullptr); }
    // The kept key stream was there to be found: a region held at least the
    // file's worth of it when it was given back.
    void ExpectTheKeptStreamWasLookedAt() {
        EXPECT_GE(releasedRegions.load(), 1);
        EXPECT_GE(releasedRegionBytes.load(), kFileSize);
    }
    // Stops watching; checks what was freed and what the stack holds.
    void ExpectNothingLeft() {
        const int onStack = MarkerOnTheDeadStack();  // before anything else runs there
        watching = false;
        EXPECT_EQ(unwipedFrees.load(), 0) << "first unwiped secret: " << firstUnwiped;
        EXPECT_EQ(onStack, -1) << "left on the stack: " << (onStack >= 0 ? markers[onStack].name : "");
    }
    int Cli(const std::vector<std::string>& options) {
        std::vector<std::string> arguments{"norvane-cli"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        int status = -1;
        RunBelow([&] { status = cli::RunCli(static_cast<int>(arguments.size()), argv.data()); });
        return status;
    }
};

TEST_F(Secrets, CommandLinePasswordFile) {
    const std::string passwordFile = dir.Path("pw");
    test::WriteFile(passwordFile, password + "\n");
    Watch();
    EXPECT_EQ(Cli({"encrypt", "--quiet", "--password-file", passwordFile, file}), 0);
    EXPECT_EQ(Cli({"decrypt", "--quiet", "--password-file", passwordFile, file}), 0);
    ExpectNothingLeft();
    ExpectTheKeptStreamWasLookedAt();
    EXPECT_EQ(test::ReadFile(file), test::PatternBytes(kFileSize));
}

TEST_F(Secrets, CommandLineStandardInput) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const std::string line = password + "\n";
    ASSERT_EQ(::write(pipeEnds[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
    ::close(pipeEnds[1]);
    const int savedInput = ::dup(STDIN_FILENO);
    ::dup2(pipeEnds[0], STDIN_FILENO);
    ::close(pipeEnds[0]);
    Watch();
    const int status = Cli({"encrypt", "--quiet", "--password-file", "-", file});
    ::dup2(savedInput, STDIN_FILENO);
    ::close(savedInput);
    EXPECT_EQ(status, 0);
    ExpectNothingLeft();
}

// Keys a cipher from raw key bytes in a frame of its own.
__attribute__((noinline)) void KeyACipher(TCipher& cipher, const SecureString& key) {
    cipher.Init(key.data(), static_cast<std::int64_t>(key.size()), nullptr);
}

TEST(KeySetUp, LeavesNoRawKeyOnTheStack) {
    RegisterStartup();
    const SecureString digest = DefaultHashClass().DigestText("9C16FDBC7BA542167241263E015E5CF5", nullptr, 1);
    for (const auto& entry : CipherRegistry().Entries()) {
        const auto keySize =
            std::min<std::size_t>(digest.size(), static_cast<std::size_t>(entry.algorithmClass->KeySize));
        const SecureString key(digest.data(), keySize);
        markerCount = 0;
        Marker& marker = markers[markerCount++];
        std::strncpy(marker.name, "key", sizeof marker.name - 1);
        marker.length = std::min<std::size_t>(16, keySize);
        std::memcpy(marker.bytes, key.data(), marker.length);
        TRef<TCipher> cipher(entry.algorithmClass->Create("", nullptr));
        ClearTheDeadStack();
        RunBelow([&] { KeyACipher(*cipher, key); });
        EXPECT_EQ(MarkerOnTheDeadStack(), -1) << entry.algorithmClass->Name;
    }
}

#ifdef NORVANE_WITH_GUI
TEST_F(Secrets, DesktopProgramOKHandler) {
    {
        test::ScriptedDialogs dialogs;
        dialogs.passwordAgain = QString::fromStdString(password);
        TForm1 form(dialogs);
        form.show();
        QApplication::processEvents();
        Watch();
        QTest::keyClicks(form.PasswordDlg().Password(), QString::fromStdString(password));
        RunBelow([&] { QTest::mouseClick(form.PasswordDlg().OKBtn(), Qt::LeftButton); });
        ASSERT_TRUE(form.Button1()->isEnabled());
        dialogs.answers.push_back(file);
        QTest::mouseClick(form.Button1(), Qt::LeftButton);
        ASSERT_EQ(dialogs.messages, std::vector<std::string>{"Encrypted - " + file});
        form.close();
        QApplication::processEvents();
    }
    ExpectNothingLeft();
    ExpectTheKeptStreamWasLookedAt();
}
#endif

}  // namespace
}  // namespace norvane

int main(int argc, char** argv) {
#ifdef NORVANE_WITH_GUI
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

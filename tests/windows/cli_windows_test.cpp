// norvane-cli.exe run as a Windows user runs it: the desktop program's bytes,
// arguments beyond ASCII, files other programs hold, standard streams that
// carry bytes unchanged, no console to prompt on, the help asked for the
// Windows way, devices' names, readers that go away, files put in place with
// what they keep, new outputs with their source's access, long names, and
// Ctrl-C and Ctrl-Break in the middle of a file.
#include <gtest/gtest.h>
#include <signal.h>
#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "norvane/app/session.h"
#include "norvane/platform/file_stream.h"
#include "platform/windows/system.h"
#include "support/process.h"
#include "support/test_support.h"
#include "support/programs.h"

namespace norvane {
namespace {

class CliOnWindows : public ::testing::Test {
protected:
    test::TempDir dir;
    const std::string passwordFile = File("password", "secret");

    std::string File(const std::string& name, const std::string& content) {
        const std::string path = dir.Path(name);
        test::WriteFile(path, content);
        return path;
    }
    static test::ProcessResult Run(const std::vector<std::string>& arguments, const std::string& input = "") {
        std::vector<std::string> command{test::kCliPath};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return test::RunProcess(command, input);
    }
    // A file's access control list in the system's words (SDDL); "" where it has none.
    static std::wstring AccessListOf(const std::string& name) {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (::GetNamedSecurityInfoW(windows::Wide(name).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                    nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
            return std::wstring();
        wchar_t* text = nullptr;
        ::ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                               &text, nullptr);
        std::wstring result = text != nullptr ? text : L"";
        ::LocalFree(text);
        ::LocalFree(descriptor);
        return result;
    }
    // What the desktop program's file command makes of the content under "secret".
    static std::string ViaSession(const std::string& content) {
        const test::TempDir scratch;
        const std::string name = scratch.Path("via-session");
        test::WriteFile(name, content);
        TSession("secret").TransformInPlace(name, actEncipher);
        return test::ReadFile(name);
    }
};

TEST_F(CliOnWindows, EncryptsAsTheDesktopProgramAndDecryptsBack) {
    const std::string plain = "line one\r\nline two\n\x1A\x00 end" + test::PatternBytes(70000);
    const std::string name = File("notes.txt", plain);
    auto result = Run({"encrypt", "--password-file", passwordFile, name});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "Encrypted - " + name + "\n");
    EXPECT_EQ(test::ReadFile(name), ViaSession(plain));
    // The password from standard input this time.
    result = Run({"decrypt", "--password-file", "-", name}, "secret\r\n");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(test::ReadFile(name), plain);
}

TEST_F(CliOnWindows, ArgumentsBeyondAsciiNameTheirFiles) {
    const std::string plain = test::PatternBytes(3000);
    const std::string name = File("r\xC3\xA9sum\xC3\xA9 \xE2\x82\xAC \xD0\x96.txt", plain);  // "résumé € Ж.txt"
    const std::string password = File("m\xC3\xB6t de passe", "secret");
    auto result = Run({"encrypt", "-p", password, name});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "Encrypted - " + name + "\n");
    EXPECT_EQ(test::ReadFile(name), ViaSession(plain));
    result = Run({"decrypt", "-p", password, "-o", dir.Path("\xE6\x97\xA5\xE6\x9C\xAC.txt"), name});  // "日本.txt"
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(test::ReadFile(dir.Path("\xE6\x97\xA5\xE6\x9C\xAC.txt")), plain);
}

TEST_F(CliOnWindows, AFileAnotherProgramHoldsIsReportedAndTheOthersDone) {
    const std::string held = File("held.txt", "keep"), free = File("free.txt", "free");
    {
        const TFileStream other(held, TFileOpenMode::ReadShared);  // another program reads it
        const auto result = Run({"encrypt", "-p", passwordFile, held, free});
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find("Cannot open file " + held + ": " + kFileInUseReason), std::string::npos)
            << result.err;
        EXPECT_NE(result.err.find("Encrypted - " + free), std::string::npos) << result.err;
    }
    EXPECT_EQ(test::ReadFile(held), "keep");
    EXPECT_EQ(test::ReadFile(free), ViaSession("free"));
}

TEST_F(CliOnWindows, RecursionWalksFoldersWithTheSystemsNames) {
    std::filesystem::create_directories(test::PathOf(dir.Path("top\\sub \xC3\xBC")));  // "sub ü"
    const std::string one = File("top\\one.txt", "one"), two = File("top\\sub \xC3\xBC\\two.txt", "two");
    auto result = Run({"encrypt", "-r", "-p", passwordFile, dir.Path("top")});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("Encrypted - " + two), std::string::npos) << result.err;
    EXPECT_EQ(test::ReadFile(one), ViaSession("one"));
    EXPECT_EQ(test::ReadFile(two), ViaSession("two"));
    result = Run({"decrypt", "-r", "-p", passwordFile, dir.Path("top") + "\\"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(test::ReadFile(one), "one");
    EXPECT_EQ(test::ReadFile(two), "two");
}

TEST_F(CliOnWindows, AtomicAndForcedOutputPutANewFileInPlaceAndLeaveNoOther) {
    const std::string plain = test::PatternBytes(300000);
    const std::string name = File("atomic.txt", plain), destination = File("existing.txt", "old");
    auto result = Run({"encrypt", "--atomic", "-p", passwordFile, name});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(test::ReadFile(name), ViaSession(plain));
    result = Run({"decrypt", "-f", "-o", destination, "-p", passwordFile, name});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(test::ReadFile(destination), plain);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Root()))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"atomic.txt", "existing.txt", "password"}));
}

TEST_F(CliOnWindows, ANameDifferingOnlyInCaseIsTheSameFile) {
    const std::string name = File("A.TXT", "abc");
    const auto result = Run({"encrypt", "-p", passwordFile, "--force", "-o", dir.Path("a.txt"), name});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("input and output are the same file"), std::string::npos) << result.err;
    EXPECT_EQ(test::ReadFile(name), "abc");
}

TEST_F(CliOnWindows, StandardStreamsCarryEveryByteUnchanged) {
    // Line ends, Ctrl-Z and zero bytes pass in both directions untouched.
    const std::string plain = std::string("a\nb\r\nc\x1A\x00\r", 8) + test::PatternBytes(100000);
    const std::string encrypted = ViaSession(plain);
    auto result = Run({"decrypt", "-p", passwordFile, "-o", "-", "-"}, encrypted);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(result.out == plain) << "standard output changed the bytes";
    const std::string key = File("key", "k");
    result = Run({"encipher", "--cipher", "IDEA", "--format", "copy", "--key-file", key}, plain);
    ASSERT_EQ(result.status, 0) << result.err;
    result = Run({"decipher", "--cipher", "IDEA", "--format", "copy", "--key-file", key}, result.out);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(result.out == plain) << "a round trip through the standard streams changed the bytes";
}

TEST_F(CliOnWindows, MistakesTouchNothing) {
    const std::string name = File("f.txt", "abc");
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {{"encrypt", "-p", passwordFile, "--bogus", name}, 2, "unknown option"},
        {{"encrypt", "-x", passwordFile, name}, 2, "unknown option"},
        {{"encrypt", name}, 1, "--password-file"},  // no console to ask on
        {{"decrypt", "-p", dir.Path("missing"), name}, 1, "missing"},
    };
    for (const Case& c : cases) {
        const auto result = Run(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments[1];
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
        EXPECT_EQ(test::ReadFile(name), "abc") << c.arguments[1];
    }
}

// -? and /? are the help, as Windows users ask for it; the help speaks of
// what Windows has: no descriptors, no /dev/fd, Ctrl-C and Ctrl-Break.
TEST_F(CliOnWindows, HelpIsAskedForAndSaysWhatWindowsHas) {
    const std::string tool = Run({"--help"}).out, encrypt = Run({"encrypt", "--help"}).out;
    const std::pair<std::vector<std::string>, std::string> asked[] = {
        {{"-?"}, tool}, {{"/?"}, tool}, {{"encrypt", "/?"}, encrypt}, {{"encrypt", "-?"}, encrypt}};
    for (const auto& [arguments, help] : asked) {
        const auto result = Run(arguments);
        EXPECT_EQ(result.status, 0) << arguments.back() << result.err;
        EXPECT_EQ(result.out, help) << arguments.back();
    }
    for (const char* absent : {"--password-fd", "/dev/fd", "signal"}) {
        EXPECT_EQ(encrypt.find(absent), std::string::npos) << absent;
        EXPECT_EQ(tool.find(absent), std::string::npos) << absent;
    }
    for (const char* present : {"Ctrl-C", "Ctrl-Break", "UTF-16"})
        EXPECT_NE(encrypt.find(present), std::string::npos) << present;
    const auto result = Run({"decrypt", "--password-fd", "0", File("f.txt", "abc")}, "secret");
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("unknown option '--password-fd'"), std::string::npos) << result.err;
}

// Operands that cannot be a file (characters Windows refuses, a device's
// reserved name) or do not exist are reported before the password is asked
// for (here: there is no console to ask on), and alone, it is not asked for.
TEST_F(CliOnWindows, BadOperandsAreReportedBeforeThePassword) {
    const std::string good = File("good.txt", "good");
    const std::pair<std::string, std::string> operands[] = {
        {dir.Path("a?b.txt"), ""},      {dir.Path("missing.txt"), test::MissingFileReason()},
        {"CON", "not a regular file"},  {"NUL", "not a regular file"},
        {"COM1", "not a regular file"},
    };
    for (const auto& [operand, reason] : operands) {
        for (bool withGood : {false, true}) {
            std::vector<std::string> arguments = {"encrypt", operand};
            if (withGood) arguments.push_back(good);
            const auto result = Run(arguments);
            EXPECT_EQ(result.status, 1) << operand;
            EXPECT_EQ(result.err.find("norvane-cli: Cannot open file " + operand + ": " + reason), 0u) << result.err;
            EXPECT_EQ(result.err.find("--password-file") != std::string::npos, withGood) << result.err;
        }
    }
    EXPECT_EQ(test::ReadFile(good), "good");
}

// A device's reserved name as the output is no regular file either.
TEST_F(CliOnWindows, ADeviceNameIsNoOutput) {
    const std::string name = File("f.txt", "abc");
    for (const char* device : {"CON", "NUL", "AUX"}) {
        const auto result = Run({"encrypt", "-p", passwordFile, "-f", "-o", device, name});
        EXPECT_EQ(result.status, 1) << device;
        EXPECT_EQ(result.err, std::string("norvane-cli: Cannot create file ") + device + ": not a regular file\n");
    }
    EXPECT_EQ(test::ReadFile(name), "abc");
}

// A reader of standard output that goes away ends the tool quietly with 141,
// SIGPIPE's status on Linux.
TEST_F(CliOnWindows, AReaderThatStopsEndsTheRunQuietly) {
    const std::string plain = test::PatternBytes(4 << 20, 7);
    const std::string name = File("large.bin", plain), key = File("key", "k");
    auto result = test::RunProcess({test::kCliPath, "decrypt", "-p", passwordFile, "-o", "-", name}, "", 10);
    EXPECT_EQ(result.status, 141);
    EXPECT_EQ(result.err, "");
    result = test::RunProcess({test::kCliPath, "decipher", "--cipher", "IDEA", "--format", "copy", "--key-file", key},
                              plain, 10);
    EXPECT_EQ(result.status, 141);
    EXPECT_EQ(result.err, "");
}

// A file put in place keeps the replaced file's hidden and system attributes
// and its access control list, by --atomic and by --output --force alike.
TEST_F(CliOnWindows, AReplacedFileKeepsItsAttributesAndAccess) {
    const std::string source = File("source.txt", "source");
    const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    // Read for everyone, all for the owner, nothing inherited: "protected".
    const wchar_t* const acl = L"D:P(A;;FA;;;OW)(A;;FR;;;WD)";
    PSECURITY_DESCRIPTOR wanted = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(acl, SDDL_REVISION_1, &wanted, nullptr));
    const std::vector<std::vector<std::string>> runs = {
        {"encrypt", "--atomic", "-p", passwordFile, dir.Path("desktop.ini")},
        {"encrypt", "-f", "-o", dir.Path("desktop.ini"), "-p", passwordFile, source},
    };
    for (const auto& arguments : runs) {
        const std::string name = File("desktop.ini", "[.ShellClassInfo]");
        const std::wstring wide = windows::Wide(name);
        ASSERT_TRUE(::SetFileAttributesW(wide.c_str(), kept));
        PACL dacl = nullptr;
        BOOL present = FALSE, defaulted = FALSE;
        ::GetSecurityDescriptorDacl(wanted, &present, &dacl, &defaulted);
        ::SetNamedSecurityInfoW(const_cast<wchar_t*>(wide.c_str()), SE_FILE_OBJECT,
                                DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr, dacl,
                                nullptr);
        const std::wstring before = AccessListOf(name);
        // Where the system keeps the list as set (Wine derives it from the POSIX permission bits instead).
        const bool aclsKept = !before.empty() && before != AccessListOf(source);
        const auto result = Run(arguments);
        ASSERT_EQ(result.status, 0) << arguments[1] << result.err;
        EXPECT_EQ(::GetFileAttributesW(wide.c_str()) & kept, kept) << arguments[1];
        if (aclsKept) {
            EXPECT_EQ(AccessListOf(name), before) << arguments[1];
        }
        ::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
        std::filesystem::remove(test::PathOf(name));
    }
    ::LocalFree(wanted);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Root()), {}), 2);  // no temporary left
}

// A new output has its source's access control list, not the one its folder
// would give a new file: a file only its owner may read is decrypted to one.
TEST_F(CliOnWindows, ANewOutputHasItsSourcesAccess) {
    const std::string sealed = File("sealed.txt", ViaSession("the plain text"));
    PSECURITY_DESCRIPTOR ownerOnly = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;OW)", SDDL_REVISION_1, &ownerOnly,
                                                                       nullptr));
    PACL dacl = nullptr;
    BOOL present = FALSE, defaulted = FALSE;
    ::GetSecurityDescriptorDacl(ownerOnly, &present, &dacl, &defaulted);
    std::wstring wide = windows::Wide(sealed);
    ::SetNamedSecurityInfoW(wide.data(), SE_FILE_OBJECT,
                            DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr, dacl,
                            nullptr);
    ::LocalFree(ownerOnly);
    const std::wstring sealedList = AccessListOf(sealed);
    const auto result = Run({"decrypt", "-q", "-p", passwordFile, "-o", dir.Path("plain.txt"), sealed});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(test::ReadFile(dir.Path("plain.txt")), "the plain text");
    // Where the system keeps the list as set (Wine derives it from the POSIX permission bits instead).
    if (!sealedList.empty() && sealedList != AccessListOf(passwordFile)) {
        EXPECT_EQ(AccessListOf(dir.Path("plain.txt")), sealedList);
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Root()), {}), 3);  // no temporary left
}

// A read-only file is refused in place, by --atomic and as --output alike.
TEST_F(CliOnWindows, AReadOnlyFileIsRefusedEveryWay) {
    const std::string source = File("source.txt", "source"), readOnly = File("r3.txt", "keep");
    ASSERT_TRUE(::SetFileAttributesW(windows::Wide(readOnly).c_str(), FILE_ATTRIBUTE_READONLY));
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{readOnly}, "Cannot open file " + readOnly},
        {{"--atomic", readOnly}, "Cannot open file " + readOnly},
        {{"-o", readOnly, "-f", source}, "Cannot create file " + readOnly},
    };
    for (const auto& [operands, says] : cases) {
        std::vector<std::string> arguments = {"encrypt", "-p", passwordFile};
        arguments.insert(arguments.end(), operands.begin(), operands.end());
        const auto result = Run(arguments);
        EXPECT_EQ(result.status, 1) << says;
        EXPECT_EQ(result.err, "norvane-cli: " + says + ": " + test::ReadOnlyFileReason() + "\n");
    }
    EXPECT_EQ(test::ReadFile(readOnly), "keep");
    ::SetFileAttributesW(windows::Wide(readOnly).c_str(), FILE_ATTRIBUTE_NORMAL);
}

// An output another program holds open is refused for that reason before the
// work, and before the password is asked for.
TEST_F(CliOnWindows, AnOutputAnotherProgramHoldsIsRefusedBeforeTheWork) {
    const std::string source = File("source.txt", "source"), out = File("out.txt", "old");
    const HANDLE other =
        ::CreateFileW(windows::Wide(out).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    for (bool withPassword : {false, true}) {
        std::vector<std::string> arguments = {"encrypt", "-f", "-o", out, source};
        if (withPassword) arguments.insert(arguments.end(), {"-p", passwordFile});
        const auto result = Run(arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "norvane-cli: Cannot create file " + out + ": " + kFileInUseReason + "\n");
    }
    ::CloseHandle(other);
    EXPECT_EQ(test::ReadFile(out), "old");
}

// Names past 260 characters work whole.
TEST_F(CliOnWindows, LongNamesWork) {
    std::string folder = dir.Path("");
    for (int i = 0; i < 6; ++i)
        folder += std::string(50, static_cast<char>('a' + i)) + "\\";
    std::filesystem::create_directories(test::PathOf(folder));
    const std::string plain = test::PatternBytes(5000), name = folder + "long \xE2\x82\xAC.txt";
    ASSERT_GT(name.size(), 260u);
    test::WriteFile(name, plain);
    auto result = Run({"encrypt", "-p", passwordFile, name});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(test::ReadFile(name), ViaSession(plain));
    result = Run({"decrypt", "--atomic", "-p", passwordFile, name});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(test::ReadFile(name), plain);
    // Taken apart by the system's own calls, which the C++ library's folder walk cannot follow so deep.
    ::DeleteFileW(windows::Wide(name).c_str());
    for (std::string inner = folder; inner.size() > dir.Path("").size();) {
        ::RemoveDirectoryW(windows::Wide(inner).c_str());
        inner.erase(inner.find_last_of('\\', inner.size() - 2) + 1);
    }
}

// Ctrl-C and Ctrl-Break in the middle of a large file put it back and end
// with the status of the signal they stand for.
class CtrlKeys : public CliOnWindows, public ::testing::WithParamInterface<int> {};

// The test build of the tool stands still after its first megabyte until the
// key comes (support/windows/held_cli.cpp), so the key always comes mid-file.
TEST_P(CtrlKeys, InTheMiddleOfAFileRestoreIt) {
    const int signal = GetParam();
    const std::string plain = test::PatternBytes(std::size_t{4} << 20);
    const std::string name = File("large.bin", plain), mark = dir.Path("held");
    ::SetEnvironmentVariableA("NORVANE_TEST_STOP_AT", "1048576");
    ::SetEnvironmentVariableA("NORVANE_TEST_HELD_MARK", mark.c_str());
    test::RunningProcess process({test::kCliHeldPath, "encrypt", "-p", passwordFile, name});
    ::SetEnvironmentVariableA("NORVANE_TEST_STOP_AT", nullptr);
    ::SetEnvironmentVariableA("NORVANE_TEST_HELD_MARK", nullptr);
    // Until the run stands still in the file (the bound only catches a hang).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!std::filesystem::exists(test::PathOf(mark)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(std::filesystem::exists(test::PathOf(mark)));
    if (!process.Signal(signal)) GTEST_SKIP() << "this system cannot press the key on a console";
    EXPECT_EQ(process.Wait(), 128 + signal);
    EXPECT_TRUE(test::ReadFile(name) == plain) << "the file was not restored";
}

INSTANTIATE_TEST_SUITE_P(CliOnWindows, CtrlKeys, ::testing::Values(SIGINT, SIGBREAK),
                         [](const auto& key) { return key.param == SIGINT ? "CtrlC" : "CtrlBreak"; });

}  // namespace
}  // namespace norvane

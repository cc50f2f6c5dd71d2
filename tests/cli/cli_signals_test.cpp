// Signals during a file command. Every signal whose default action ends the
// process and that can be caught, sent by another process mid-file, restores
// the file (in place, its modification time too) or discards the new file
// (--atomic) and ends with 128 + its number; a fault of the tool itself ends
// it at once, without a restore. The runs stop themselves mid-file
// (held_process.h), so that the signal always comes in the middle, whatever
// the machine's speed.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>

#include <chrono>
#include <filesystem>

#include "norvane/app/file_command.h"
#include "support/cli_fixture.h"
#include "support/held_process.h"
#include "support/process.h"

namespace norvane {
namespace {

using test::ReadFile;

// Two chunks; the run stops after writing the first.
const std::string kContent = test::PatternBytes(2 * kFileCommandChunk, 3);
constexpr std::uint64_t kFirstChunk = kFileCommandChunk;

// The first number past the classic signals, which glibc keeps for its
// threads (SIGRTMIN comes after its two): no handler can be set through the
// C library, but by default it ends the process.
constexpr int kLibrarySignal = 32;

// Every signal whose default action ends the process, besides SIGKILL and
// SIGSTOP, which cannot be caught, and SIGXFSZ, which the tool ignores. The
// real-time signals are one range to the tool: its two ends and its middle.
std::vector<int> TerminatingSignals() {
    return {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,
            SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM,   SIGTERM,
            SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR, SIGSYS,
            kLibrarySignal, SIGRTMIN, (SIGRTMIN + SIGRTMAX) / 2, SIGRTMAX};
}

std::string SignalName(int signal) {
    if (signal >= SIGRTMIN) return "RTMIN" + std::to_string(signal - SIGRTMIN);
    const char* name = ::sigabbrev_np(signal);
    return name ? name : "Signal" + std::to_string(signal);
}

class Signals : public test::CliTest, public ::testing::WithParamInterface<int> {};

TEST_P(Signals, SentByAnotherProcessMidFileRestore) {
    const int signal = GetParam();
    for (const char* mode : {"--quiet", "--atomic"}) {
        const std::string name = File("file", kContent);
        // Put back as well: the file keeps no trace of the command.
        const auto past = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400);
        std::filesystem::last_write_time(name, past);
        test::HeldRun run({"encrypt", mode, "-p", passwordFile, name}, {test::StopAt({kFirstChunk})}, dir.Path("log"));
        ASSERT_TRUE(run.WaitUntilStopped()) << mode << ReadFile(dir.Path("log"));
        if (std::string(mode) == "--quiet") {
            ASSERT_FALSE(ReadFile(name) == kContent);  // half rewritten
        }
        run.Signal(signal);
        run.Continue();
        EXPECT_EQ(run.Wait(), 128 + signal) << mode << ReadFile(dir.Path("log"));
        EXPECT_TRUE(ReadFile(name) == kContent) << mode;
        EXPECT_TRUE(std::filesystem::last_write_time(name) == past) << mode;
        EXPECT_EQ(test::NewFilesLeftIn(dir.Root()), std::vector<std::string>{}) << mode;
        EXPECT_NE(ReadFile(dir.Path("log")).find(name + " was left unchanged"), std::string::npos)
            << mode << ReadFile(dir.Path("log"));
    }
}

INSTANTIATE_TEST_SUITE_P(Cli, Signals, ::testing::ValuesIn(TerminatingSignals()),
                         [](const auto& signal) { return SignalName(signal.param); });

// A signal ignored by whoever started the run cannot end it, and stays
// ignored: a hangup of a run under nohup lets it go on to its end.
TEST_F(Signals, ASignalIgnoredWhenTheRunStartedLeavesItGoingOn) {
    const std::string name = File("file", kContent);
    const std::string expected = File("expected", kContent);
    ASSERT_EQ(Run({"encrypt", "--quiet", "-p", passwordFile, expected}).status, 0);
    test::HeldRun run({"encrypt", "--quiet", "-p", passwordFile, name}, {test::StopAt({kFirstChunk})}, dir.Path("log"),
                      {"nohup"});
    ASSERT_TRUE(run.WaitUntilStopped()) << ReadFile(dir.Path("log"));
    run.Signal(SIGHUP);
    run.Continue();
    EXPECT_EQ(run.Wait(), 0) << ReadFile(dir.Path("log"));
    EXPECT_TRUE(ReadFile(name) == ReadFile(expected));
}

// The two numbers that glibc keeps (32 and 33) end a process that has no
// thread yet, as the tool waiting for its password: each is an interrupt
// there too. (Once a thread runs, glibc's own handler of 33 ignores it.)
TEST_F(Signals, TheNumbersTheCLibraryKeepsInterruptTheWaitForThePassword) {
    const std::string name = File("file", kContent);
    for (const int signal : {kLibrarySignal, kLibrarySignal + 1}) {
        test::RunningProcess waiting({test::kCliPath, "encrypt", "--password-file", "-", name}, dir.Path("log"), true);
        ASSERT_TRUE(waiting.WaitUntilCatching(test::kCliPath, signal, std::chrono::steady_clock::now() + test::kHangGuard)) << signal;
        waiting.Signal(signal);
        EXPECT_EQ(waiting.Wait(), 128 + signal) << signal;
        EXPECT_FALSE(waiting.EndedBySignal()) << signal;
        EXPECT_EQ(ReadFile(dir.Path("log")), "norvane-cli: interrupted while waiting for the password; nothing was done\n")
            << signal;
        EXPECT_TRUE(ReadFile(name) == kContent) << signal;
    }
}

// A fault of the tool's own, mid-file: the process that faulted rewrites
// nothing more and restores nothing; it ends by the signal's default action.
TEST_F(Signals, AFaultOfTheToolItselfEndsItWithoutARestore) {
    struct Fault {
        const char* name;  // as the held tool commits it
        int signal;
    };
    const Fault faults[] = {
        {"segv", SIGSEGV},  {"bus", SIGBUS},   {"ill", SIGILL},   {"fpe", SIGFPE},  {"trap", SIGTRAP},
        {"abort", SIGABRT}, {"7", SIGBUS},     {"11", SIGSEGV},   {"5", SIGTRAP},   {"31", SIGSYS},
    };
    const std::string firstChunkDone =
        ViaApplication(kContent).substr(0, kFirstChunk) + kContent.substr(kFirstChunk);
    for (const Fault& fault : faults) {
        const std::string name = File("file", kContent);
        // The sanitizers' reports aside, so that the default action shows as it does in the tool.
        test::HeldRun run({"encrypt", "-p", passwordFile, name},
                          {test::StopAt({kFirstChunk}), test::FaultAt(fault.name),
                           "ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0"},
                          dir.Path("log"));
        EXPECT_EQ(run.Wait(), 128 + fault.signal) << fault.name << ReadFile(dir.Path("log"));
        EXPECT_TRUE(ReadFile(name) == firstChunkDone) << fault.name;
        // What it wrote is journaled: the file is left to recover.
        const std::vector<std::string> journals = test::JournalsIn(dir.Root());
        EXPECT_EQ(journals.size(), 1u) << fault.name;
        for (const std::string& journal : journals) std::filesystem::remove(journal);
        EXPECT_EQ(ReadFile(dir.Path("log")).find("interrupted"), std::string::npos)
            << fault.name << ReadFile(dir.Path("log"));
    }
}

// An interrupt while the last file is flushed, its every byte written: there
// is nothing left to stop or restore, and the file stays done, but the run
// still ends as interrupted, never as a success.
TEST_F(Signals, AnInterruptDuringTheLastFlushEndsTheRunAsInterrupted) {
    for (const std::string mode : {"in place", "--atomic"}) {
        const std::string name = File("file", kContent);
        std::vector<std::string> arguments{"encrypt", "-p", passwordFile, name};
        if (mode == "--atomic") arguments.insert(arguments.begin() + 1, mode);
        test::HeldRun run(arguments, {test::AtFlush("stop")}, dir.Path("log"));
        ASSERT_TRUE(run.WaitUntilStopped()) << mode << ReadFile(dir.Path("log"));
        run.Signal(SIGTERM);
        run.Continue();
        EXPECT_EQ(run.Wait(), 128 + SIGTERM) << mode << ReadFile(dir.Path("log"));
        EXPECT_TRUE(ReadFile(name) == ViaApplication(kContent)) << mode;
        const std::string log = ReadFile(dir.Path("log"));
        EXPECT_NE(log.find("Encrypted - " + name + "\n"), std::string::npos) << mode << log;
        EXPECT_NE(log.find("norvane-cli: interrupted"), std::string::npos) << mode << log;
    }
}

// SIGKILL, which nothing catches, while earlier files of a batch still flush:
// every file that was wholly transformed has been named by then. The flushes
// never end here, and the run stops itself in the second file.
TEST_F(Signals, ABatchKilledWhileItFlushesHasNamedEveryFileItTransformedWhole) {
    const std::string first = File("first", kContent);
    const std::string second = File("second", kContent);
    test::HeldRun run({"encrypt", "-p", passwordFile, first, second},
                      {test::AtFlush("hold"), test::StopAt({kContent.size() + kFirstChunk})}, dir.Path("log"));
    ASSERT_TRUE(run.WaitUntilStopped()) << ReadFile(dir.Path("log"));
    run.Signal(SIGKILL);
    EXPECT_EQ(run.Wait(), 128 + SIGKILL);
    EXPECT_TRUE(ReadFile(first) == ViaApplication(kContent));
    EXPECT_FALSE(ReadFile(second) == ViaApplication(kContent));
    EXPECT_EQ(ReadFile(dir.Path("log")), "Encrypted - " + first + "\n");
}

}  // namespace
}  // namespace norvane

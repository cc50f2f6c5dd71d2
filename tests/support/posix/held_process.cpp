// Hold points in the environment, waitid for a stop without taking the
// process's end, /proc for pending signals, and fork and exec for a held run.
#include "support/held_process.h"
#include "support/test_support.h"
#include "support/programs.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <thread>

// Starts a test build of the tool, lets it stop itself at chosen points and steers it with signals
// from there. StopAt and FaultAt make environment entries for the HeldRun constructor, which forks
// and executes the tool. A test then waits for the stop, sends a signal, waits until it is pending
// and continues the process. The polling functions never reap the child, so that HeldRun::Wait can
// still collect its status. Their loops and Wait give up after kHangGuard.
extern char** environ;

namespace norvane::test {
namespace {

std::atomic<int> runs{0};  // HeldRuns made, for their files' names

// WNOWAIT leaves the ended child unreaped, so a later waitpid still gets its status. With WNOHANG,
// waitid also returns 0 when nothing has happened; the zeroed si_pid tells that case apart.
bool Ended(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// The mask of a "SigPnd:"-like line of /proc/PID/status.
std::uint64_t StatusMask(const std::string& status, const std::string& field) {
    // The conversion skips the tab after the field and ends at the line break:
    // "SigPnd:\t0000000000000002" gives 2. A missing field, as in an empty status text, gives 0.
    const std::size_t at = status.find(field);
    return at == std::string::npos ? 0 : std::stoull(status.substr(at + field.size()), nullptr, 16);
}

}  // namespace

std::string StopAt(const std::vector<std::uint64_t>& bytes) {
    std::string counts;
    for (const std::uint64_t count : bytes) {
        if (!counts.empty()) counts += ',';
        counts += std::to_string(count);
    }
    return "NORVANE_TEST_STOP_AT=" + counts;
}

std::string FaultAt(const std::string& fault) {
    return "NORVANE_TEST_FAULT=" + fault;
}

std::string StopBeforeRename() {
    return "NORVANE_TEST_STOP_BEFORE_RENAME=1";
}

std::string AtFlush(const std::string& hold) {
    return "NORVANE_TEST_AT_FLUSH=" + hold;
}

bool WaitUntilStopped(pid_t pid, const std::function<void()>& meanwhile) {
    const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
    while (std::chrono::steady_clock::now() < deadline) {
        siginfo_t info{};
        // Without WNOWAIT this takes the stop report, so the next call waits for a new stop and
        // does not see this one again.
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WSTOPPED | WNOHANG) == 0 && info.si_pid == pid)
            return true;
        if (Ended(pid)) return false;
        // A callback replaces the sleep, so it has to wait a little itself or this loop spins.
        if (meanwhile)
            meanwhile();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// True also when the process is no longer in the stopped state, which includes having ended. Call
// it only after WaitUntilStopped has returned true.
bool WaitUntilPending(pid_t pid, int signal) {
    // Signals count from 1 and mask bits from 0: SIGTERM, 15, is bit 14, or 0x4000.
    const std::uint64_t bit = std::uint64_t{1} << (signal - 1);
    const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string status = ReadFile("/proc/" + std::to_string(pid) + "/status");
        // Signals sent to the whole process are listed under ShdPnd, those sent to one thread
        // under SigPnd.
        if ((StatusMask(status, "ShdPnd:") | StatusMask(status, "SigPnd:")) & bit) return true;
        // The system sent it and went on to continue the process itself (a hangup does).
        if (status.find("State:\tT") == std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

void Continue(pid_t pid) {
    ::kill(pid, SIGCONT);
}

HeldRun::HeldRun(const std::vector<std::string>& arguments, const std::vector<std::string>& variables,
                 const std::string& errorLog, const std::vector<std::string>& prefix)
    : FThreadFile((std::filesystem::temp_directory_path() /
                   ("norvane-held-thread-" + std::to_string(::getpid()) + "-" + std::to_string(++runs)))
                      .string()) {
    std::vector<std::string> environment = variables;
    environment.push_back("NORVANE_TEST_HELD_THREAD=" + FThreadFile);
    std::vector<std::string> words = prefix;
    words.push_back(test::kCliHeldPath);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv, envp;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    // An entry given here replaces the test's own of the same name.
    auto given = [&](const char* entry) {
        const std::string_view name(entry, std::strcspn(entry, "="));
        for (const std::string& added : environment)
            if (added.compare(0, name.size() + 1, std::string(name) + "=") == 0) return true;
        return false;
    };
    for (char** entry = environ; *entry; ++entry)
        if (!given(*entry)) envp.push_back(*entry);
    for (const std::string& entry : environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    FPid = ::fork();
    if (FPid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        const int log = ::open(errorLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(log, 2);
        for (const int descriptor : {null, log})
            if (descriptor > 2) ::close(descriptor);
        ::setsid();
        ::execvpe(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
}

HeldRun::~HeldRun() {
    if (!FWaited && FPid > 0) {
        ::kill(FPid, SIGKILL);
        Wait();
    }
    std::error_code ignored;
    std::filesystem::remove(FThreadFile, ignored);
}

// A signal sent to the process while it stands still reaches whichever of
// its threads the system picks once it goes on, and the thread that stopped
// may write on meanwhile. Sent to that thread, the signal is taken there
// before it writes another byte: what the test sees does not hang on which
// thread runs first.
void HeldRun::Signal(int signal) {
    const std::string thread = ReadFile(FThreadFile);
    if (signal != SIGKILL && !thread.empty()) {
        ::syscall(SYS_tgkill, FPid, std::atoi(thread.c_str()), signal);
        return;
    }
    ::kill(FPid, signal);
}

// The first result is kept, since a child can be reaped only once. A child that is still stopped
// does not count as ended: without a Continue it uses up the time and is killed.
int HeldRun::Wait() {
    const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
    while (!FWaited) {
        int raw = 0;
        const pid_t ended = ::waitpid(FPid, &raw, WNOHANG);
        if (ended == FPid) {
            // Exit status 3 stays 3, while an end by SIGINT, 2, gives 130.
            FStatus = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            FWaited = true;
        } else if (ended < 0 || std::chrono::steady_clock::now() > deadline) {
            ::kill(FPid, SIGKILL);
            ::waitpid(FPid, &raw, 0);
            FWaited = true;  // FStatus stays -1: it had to be killed
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return FStatus;
}

}  // namespace norvane::test

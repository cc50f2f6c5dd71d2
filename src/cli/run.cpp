// norvane-cli's commands as a function of the command line: parse and check
// the whole line, then dispatch through the table; every failure becomes an
// exit status with its message. main.cpp adds the process set-up.
#include <cstdio>
#include <cstring>
#include <new>

#include "norvane/app/startup.h"
#include "cli/cli.h"
#include "cli/parser.h"
#include "cli/system.h"
#include "cli/terminal.h"
#include "norvane/version.h"
#include "norvane/platform/exceptions.h"

namespace norvane::cli {
namespace {

// Standard output is written through the C library's buffer: a failure to
// write it (a full disk, a closed descriptor) shows only when it is flushed.
int FlushStandardOutput(int status) {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
    // A reader that went away ends the tool quietly, as SIGPIPE ends it on POSIX.
    if (ReaderWentAway() || ReaderGone(kStandardOutput)) return 128 + kReaderGoneSignal;
    Complain(std::string("Cannot write standard output: ") + std::strerror(errno));
    return status == kSuccess ? kFailure : status;
}

int Dispatch(int argc, char** argv) {
    const TParsedLine line = ParseCommandLine(argc, argv);
    switch (line.kind) {
        case TParsedLine::TKind::Help:
            WriteText(stdout, HelpText(line.command));
            return kSuccess;
        case TParsedLine::TKind::Version:
            WriteText(stdout, std::string("norvane-cli ") + NORVANE_VERSION + "\n");
            return kSuccess;
        case TParsedLine::TKind::Run:
            break;
    }
    return line.command->Run(line.options, line.operands);
}

}  // namespace

void Complain(const std::string& message) {
    WriteText(stderr, "norvane-cli: " + message + "\n");
}

void Warn(const std::string& message) {
    WriteText(stderr, "norvane-cli: warning: " + message + "\n");
}

int RunCli(int argc, char** argv) {
    int status = kFailure;
    try {
        RegisterStartup();
        status = Dispatch(argc, argv);
    } catch (const UsageError& e) {
        Complain(e.what());
        WriteText(stderr, UsageHint(e.Command()));
        status = kUsageError;
    } catch (const Exception& e) {
        Complain(e.MessageWithReason());
    } catch (const std::bad_alloc&) {
        Complain("out of memory");
    } catch (const std::exception& e) {
        Complain(e.what());
    }
    return FlushStandardOutput(status);
}

}  // namespace norvane::cli

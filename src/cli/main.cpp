// norvane-cli's entry: the process set-up, then the command line; nothing
// that goes wrong ends in an abort.
#include <signal.h>

#include <cstdio>
#include <exception>
#include <new>

#include "cli/cli.h"
#include "cli/terminal.h"

int main(int argc, char** argv) {
    try {
        norvane::cli::KeepStandardDescriptors();
        norvane::cli::ForbidCoreDumps();
        // A write beyond the file size limit fails with an error instead of ending the process.
        ::signal(SIGXFSZ, SIG_IGN);
        return norvane::cli::RunCli(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("norvane-cli: out of memory\n", stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "norvane-cli: %s\n", e.what());
    } catch (...) {
        std::fputs("norvane-cli: an unexpected failure\n", stderr);
    }
    return norvane::cli::kFailure;
}

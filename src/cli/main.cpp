// norvane-cli's entry: the process set-up, then the command line.
#include <signal.h>

#include <iostream>

#include "cli/cli.h"
#include "cli/terminal.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    norvane::cli::ForbidCoreDumps();
    // A write beyond the file size limit fails with an error instead of ending the process.
    ::signal(SIGXFSZ, SIG_IGN);
    return norvane::cli::RunCli(argc, argv);
}

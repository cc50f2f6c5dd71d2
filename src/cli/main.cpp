// norvane-cli's entry: the process set-up, then the command line as UTF-8;
// nothing that goes wrong ends in an abort.
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "app/journal_place.h"
#include "cli/cli.h"
#include "cli/system.h"
#include "cli/terminal.h"

int main(int argc, char** argv) {
    try {
        norvane::cli::PrepareProcess();
        // One command over its files, then the end: a folder's journals are read once.
        norvane::KeepJournalListings();
        std::vector<std::string> arguments = norvane::cli::ProgramArguments(argc, argv);
        std::vector<char*> words;
        for (std::string& argument : arguments)
            words.push_back(argument.data());
        words.push_back(nullptr);
        return norvane::cli::RunCli(static_cast<int>(arguments.size()), words.data());
    } catch (const std::bad_alloc&) {
        std::fputs("norvane-cli: out of memory\n", stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "norvane-cli: %s\n", e.what());
    } catch (...) {
        std::fputs("norvane-cli: an unexpected failure\n", stderr);
    }
    return norvane::cli::kFailure;
}

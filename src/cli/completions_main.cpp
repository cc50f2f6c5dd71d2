// Writes the shell completions of norvane-cli into a folder at build time:
// norvane-cli (bash), _norvane-cli (zsh) and norvane-cli.fish.
#include <cstdio>
#include <fstream>

#include "norvane/app/startup.h"
#include "cli/completions.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: norvane-completions FOLDER\n", stderr);
        return 2;
    }
    norvane::RegisterStartup();
    const std::string folder = argv[1];
    const std::pair<const char*, std::string> scripts[] = {
        {"/norvane-cli", norvane::cli::BashCompletion()},
        {"/_norvane-cli", norvane::cli::ZshCompletion()},
        {"/norvane-cli.fish", norvane::cli::FishCompletion()},
    };
    for (const auto& [name, text] : scripts) {
        std::ofstream out(folder + name, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) {
            std::fprintf(stderr, "norvane-completions: cannot write %s%s\n", folder.c_str(), name);
            return 1;
        }
    }
    return 0;
}

// norvane-cli's commands as a function of the command line: the dispatch,
// the shared input helpers and the exit statuses; main.cpp adds the process set-up.
#include <unistd.h>

#include <cstdio>

#include "app/application.h"
#include "cli/cli.h"
#include "cli/secret_input.h"
#include "norvane/version.h"

namespace norvane::cli {

void Complain(const std::string& message) {
    std::fprintf(stderr, "norvane-cli: %s\n", message.c_str());
}

SecureString ReadStandardInput() {
    // The input may be a password or a key text: it lives in a secret text.
    return ReadSecret(STDIN_FILENO, "-", kMaxTextInput);
}

int RunCli(int argc, char** argv) {
    RegisterStartup();
    try {
        const Arguments arguments = ParseArguments(argc, argv);
        const std::string& command = arguments.command;
        if (command == "--help") {
            std::fputs(kUsageText, stdout);
            return kSuccess;
        }
        if (command == "--version") {
            std::printf("norvane-cli %s\n", NORVANE_VERSION);
            return kSuccess;
        }
        if (command == "encrypt" || command == "decrypt") return RunFileCommand(arguments);
        if (command == "digest") return RunDigest(arguments);
        if (command == "encipher" || command == "decipher") return RunCipherText(arguments);
        if (command == "list") return RunList();
        return RunSelftest();
    } catch (const UsageError& e) {
        Complain(e.what());
        std::fputs(kUsageText, stderr);
        return kUsageError;
    } catch (const Exception& e) {
        Complain(e.MessageWithReason());
        return kFailure;
    }
}

}  // namespace norvane::cli

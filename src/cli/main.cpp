// norvane-cli: the entry, the shared input helpers and the exit statuses.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <iterator>

#include "app/application.h"
#include "cli/cli.h"
#include "cli/terminal.h"
#include "norvane/version.h"
#include "platform/file_stream.h"
#include "platform/secure_memory.h"

namespace norvane::cli {

void Complain(const std::string& message) {
    std::fprintf(stderr, "norvane-cli: %s\n", message.c_str());
}

std::string ReadStandardInput() {
    // Gathered in memory that is wiped as it grows: the input may be a password or a key.
    SecureBytes gathered;
    char piece[4096];
    while (std::cin.read(piece, sizeof piece) || std::cin.gcount() > 0)
        gathered.insert(gathered.end(), piece, piece + std::cin.gcount());
    SecureZero(piece, sizeof piece);
    return std::string(gathered.begin(), gathered.end());
}

std::string ReadSecretFile(const std::string& name) {
    std::string bytes;
    if (name == "-") {
        bytes = ReadStandardInput();
    } else {
        TFileStream file(name, TFileOpenMode::ReadShared);
        bytes.resize(static_cast<std::size_t>(file.Size()));
        bytes.resize(static_cast<std::size_t>(file.Read(bytes.data(), static_cast<std::int64_t>(bytes.size()))));
    }
    if (!bytes.empty() && bytes.back() == '\n') {
        bytes.pop_back();
        if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
    }
    return bytes;
}

}  // namespace norvane::cli

int main(int argc, char** argv) {
    using namespace norvane::cli;
    std::ios::sync_with_stdio(false);
    norvane::cli::ForbidCoreDumps();
    // A write beyond the file size limit fails with an error instead of ending the process.
    ::signal(SIGXFSZ, SIG_IGN);
    norvane::RegisterStartup();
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
    } catch (const norvane::Exception& e) {
        Complain(e.Message());
        return kFailure;
    }
}

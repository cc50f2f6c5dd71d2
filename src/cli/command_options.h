// The options of norvane-cli's commands, one struct for each family of
// commands: each handler takes its own, and a value not given is empty.
// The table of commands (command_table.cpp) names their fields.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace norvane::cli {

// Where the password comes from and how it is read: encrypt, decrypt, check and recover.
struct TPasswordOptions {
    std::optional<std::string> passwordFile;
    std::optional<std::int32_t> passwordFd;
    std::optional<std::string> passwordEnv;  // a variable's name
    std::optional<std::string> askpass;      // a program's name
    bool rawPassword = false, emptyPassword = false;
};

// encrypt and decrypt.
struct TFileCommandOptions : TPasswordOptions {
    std::optional<std::string> output;
    bool atomic = false, force = false, recursive = false, quiet = false;
    std::optional<std::int64_t> keepKeyStream;
};

// check: the password as encrypt and decrypt take it, or a list of them.
struct TCheckOptions : TPasswordOptions {
    std::optional<std::string> passwordList;
};

// recover: the password, and what to do.
struct TRecoverOptions : TPasswordOptions {
    bool undo = false, findBoundary = false;
};

// digest.
struct TDigestOptions {
    std::optional<std::string> hash;  // a name the registry knows
    std::optional<std::int32_t> format;
    std::optional<std::string> check;
};

// encipher and decipher.
struct TCipherTextOptions {
    std::optional<std::string> cipher, mode;  // names the registries know
    std::optional<std::string> keyFile;
    std::optional<std::int32_t> format;
};

// list and selftest take none.
struct TNoOptions {};

// What every command takes besides its own.
struct TCommonOptions {
    bool help = false;
};

// The tool's own, before the command.
struct TToolOptions {
    bool help = false, version = false;
};

}  // namespace norvane::cli

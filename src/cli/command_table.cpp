// The table of commands: names, help texts, options and handlers.
#include "cli/command_table.h"

#include "cli/commands.h"
#include "cli/system_texts.h"

namespace norvane::cli {
namespace {

using K = TValueKind;

// The options that say where the password comes from and how it is read,
// as the options of TOptions, of those this system offers.
template <class TOptions>
std::vector<TOption<TOptions>> PasswordOptions() {
    std::vector<TOption<TOptions>> options = {
        {'p', "password-file", &TPasswordOptions::passwordFile, K::Path, "PATH", kPasswordFileHelp},
        {0, "password-fd", &TPasswordOptions::passwordFd, K::Descriptor, "N",
         "Read the password from the open file descriptor N."},
        {0, "password-env", &TPasswordOptions::passwordEnv, K::Variable, "NAME",
         "Read the password from the environment variable NAME, as a password file is read, and remove it from "
         "the environment (its bytes wiped where the system keeps them in the process), so that neither a "
         "program started later nor a look at the process's environment finds it."},
        {0, "askpass", &TPasswordOptions::askpass, K::Path, "PROGRAM",
         "Run PROGRAM (found on the PATH when it names no folder; never through a shell) with a prompt as its "
         "one argument, and read the password from the first line it writes, as a password file is read: "
         "systemd-ask-password, ssh-askpass, or a script around secret-tool lookup. A program that fails is "
         "an error."},
        {0, "raw-password", &TPasswordOptions::rawPassword, K::Flag, "",
         "Take the bytes of the password source as they stand, without decoding or conversion."},
        {0, "empty-password", &TPasswordOptions::emptyPassword, K::Flag, "",
         "Take an empty password from the password file, descriptor or variable; without this option an empty one is "
         "refused, as a source that should have held a password (an empty pipe, an unset variable) most "
         "likely failed."},
    };
    const TOptionField<TOptions> descriptor = &TPasswordOptions::passwordFd;
    std::erase_if(options, [&](const TOption<TOptions>& option) {
        return !kPasswordDescriptors && option.field == descriptor;
    });
    return options;
}

// The password options followed by `more`.
template <class TOptions>
std::vector<TOption<TOptions>> AfterPasswordOptions(const std::vector<TOption<TOptions>>& more) {
    std::vector<TOption<TOptions>> options = PasswordOptions<TOptions>();
    options.insert(options.end(), more.begin(), more.end());
    return options;
}

// The password sources exclude each other (TOptionList keeps the pairs of
// options it has: this system may offer no descriptor).
template <class TOptions>
std::vector<TExclusion<TOptions>> PasswordSources() {
    const TOptionField<TOptions> sources[] = {&TPasswordOptions::passwordFile, &TPasswordOptions::passwordFd,
                                              &TPasswordOptions::passwordEnv, &TPasswordOptions::askpass};
    std::vector<TExclusion<TOptions>> pairs;
    for (std::size_t i = 0; i < std::size(sources); ++i)
        for (std::size_t j = i + 1; j < std::size(sources); ++j)
            pairs.push_back({sources[i], sources[j]});
    return pairs;
}

// The password sources' pairs and `more`.
template <class TOptions>
std::vector<TExclusion<TOptions>> AfterPasswordSources(std::vector<TExclusion<TOptions>> more) {
    std::vector<TExclusion<TOptions>> pairs = PasswordSources<TOptions>();
    pairs.insert(pairs.end(), more.begin(), more.end());
    return pairs;
}

TOptionList<TFileCommandOptions> FileCommandOptions() {
    using O = TFileCommandOptions;
    return {AfterPasswordOptions<O>({
                {'o', "output", &O::output, K::Path, "PATH",
                 "Write the result to PATH and leave FILE untouched; one FILE only. - is standard output. An "
                 "existing PATH is refused unless --force is given."},
                {0, "atomic", &O::atomic, K::Flag, "",
                 "Write each result to a new file beside FILE, flush it and rename it over FILE, instead of "
                 "rewriting FILE in place."},
                {'f', "force", &O::force, K::Flag, "",
                 "Do what is otherwise refused: replace an existing --output PATH; write to standard output when "
                 "it is a terminal; encrypt a FILE that looks encrypted under this password already, or decrypt "
                 "one that does not look encrypted."},
                {'r', "recursive", &O::recursive, K::Flag, "",
                 "Transform every regular file below each FILE that is a directory, in sorted order; symbolic "
                 "links below it are skipped."},
                {'q', "quiet", &O::quiet, K::Flag, "", "Write no status lines and no progress."},
                {0, "keep-key-stream", &O::keepKeyStream, K::Size, "SIZE",
                 "Keep at most SIZE bytes (K, M or G after the number: KiB, MiB, GiB) of the key stream in locked "
                 "memory while the command runs, so that the files after the first and the restore after an "
                 "interrupt need not generate it again. The default and the most is an eighth of the memory, at "
                 "most 1G, and at most half of what the process's memory limits leave beyond 64M; 0 keeps "
                 "nothing."},
            }),
            AfterPasswordSources<O>({{&O::output, &O::atomic}, {&O::output, &O::recursive}})};
}

// check: the password as encrypt and decrypt take it, or a list of them.
TOptionList<TCheckOptions> CheckOptions() {
    using O = TCheckOptions;
    return {AfterPasswordOptions<O>({
                {0, "password-list", &O::passwordList, K::Path, "LIST",
                 "Try each line of LIST (one password a line, read as a password file is; - for standard input) "
                 "and name the line of the first password under which FILE is recognised; never the password "
                 "itself."},
            }),
            AfterPasswordSources<O>({{&O::passwordList, &O::passwordFile},
                                     {&O::passwordList, &O::passwordFd},
                                     {&O::passwordList, &O::passwordEnv},
                                     {&O::passwordList, &O::askpass}})};
}

// recover: the password as check takes it, and what to do.
TOptionList<TRecoverOptions> RecoverOptions() {
    using O = TRecoverOptions;
    return {AfterPasswordOptions<O>({
                {0, "undo", &O::undo, K::Flag, "",
                 "Put FILE back as it was before the command that was stopped, rather than finish that command."},
                {0, "find-boundary", &O::findBoundary, K::Flag, "",
                 "Find the byte where a command stopped part-way left FILE transformed before and as it was "
                 "after, from what FILE holds; nothing is written. Found where the content allows it (text, data "
                 "that is not compressed); compressed data looks random on both sides."},
            }),
            AfterPasswordSources<O>({{&O::undo, &O::findBoundary}})};
}

TOptionList<TDigestOptions> DigestOptions() {
    using O = TDigestOptions;
    return {{
        {.longName = "hash",
         .field = &O::hash,
         .value = K::Hash,
         .valueName = "NAME",
         .help = "The hash (see list), regardless of case.",
         .required = true},
        {0, "format", &O::format, K::Format, "FORMAT", "The text format of the digests (default hexl)."},
        {'c', "check", &O::check, K::Path, "SUMFILE",
         "Check the digests listed in SUMFILE (- for standard input) instead of writing digests."},
    }};
}

const TOperandEntry kFiles = {"FILE", K::Directory, 1, true, "The files; - is standard input, which needs --output."};

// The names of the modes that `pick` keeps, as a list ("a, b or c"), with
// " (the default)" after the default one when `markDefault`.
std::string ModeList(bool (*pick)(const TCipherModeEntry&), const char* last, bool markDefault) {
    std::vector<std::string> names;
    for (const TCipherModeEntry& mode : kCipherModes)
        if (pick(mode))
            names.push_back(mode.name + std::string(markDefault && mode.mode == kDefaultCipherTextMode ? " (the default)"
                                                                                                     : ""));
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) text += (i == 0 ? "" : i + 1 == names.size() ? last : ", ") + names[i];
    return text;
}

const char* ModeHelp() {
    static const std::string help =
        "The cipher mode: " + ModeList([](const TCipherModeEntry&) { return true; }, " or ", true) + ".";
    return help.c_str();
}

const char* EncipherHelp() {
    static const std::string help =
        "Enciphers standard input with a block cipher and writes the result as one line of text in the chosen "
        "format. In the MAC modes (" +
        ModeList([](const TCipherModeEntry& mode) { return mode.mac; }, ", ", false) +
        ") it writes the MAC of the input instead: the feedback register after the run.";
    return help.c_str();
}

TOptionList<TCipherTextOptions> CipherTextOptions(const char* formatHelp) {
    using O = TCipherTextOptions;
    return {{
        {.longName = "cipher",
         .field = &O::cipher,
         .value = K::Cipher,
         .valueName = "NAME",
         .help = "The block cipher (see list), regardless of case.",
         .required = true},
        {0, "mode", &O::mode, K::Mode, "MODE", ModeHelp()},
        {.longName = "key-file",
         .field = &O::keyFile,
         .value = K::Path,
         .valueName = "PATH",
         .help = "Read the key text from PATH (- for standard input, which then cannot carry the data), less one "
                 "trailing line end.",
         .required = true},
        {0, "format", &O::format, K::Format, "FORMAT", formatHelp},
    }};
}

}  // namespace

const std::vector<TCommand>& Commands() {
    static const std::vector<TCommand> commands = {
        {"encrypt",
         "[OPTION]... FILE...",
         "Encrypt files under a password",
         "Encrypts each FILE under a password and reports \"Encrypted - FILE\" on standard error. By default a "
         "file is rewritten in place: same name, same length, no copy kept. Without a password option the "
         "password is asked for twice on the terminal.",
         FileCommandOptions(),
         {kFiles},
         RunFileCommand},
        {"decrypt",
         "[OPTION]... FILE...",
         "Decrypt files under a password",
         "Decrypts each FILE under a password and reports \"Decrypted - FILE\" on standard error. By default a "
         "file is rewritten in place: same name, same length, no copy kept. Without a password option the "
         "password is asked for on the terminal.",
         FileCommandOptions(),
         {kFiles},
         RunFileCommand},
        {"check",
         "[OPTION]... FILE...",
         "Tell whether files are encrypted under a password",
         "Writes nothing. Says for each FILE what it is and what the password would make of it: \"FILE: "
         "encrypted under this password (decrypts to ...)\", \"FILE: not encrypted (...)\" or \"FILE: not "
         "recognised either way (wrong password, or a type not known)\". Beyond the first bytes it samples the "
         "file, and says \"FILE: partly encrypted under this password, up to about N\" of a file that a command "
         "stopped part-way. Exit status 0 when every answer is known, 3 when a file is partly encrypted.",
         CheckOptions(),
         {{"FILE", K::Path, 1, true, "The files; their first 4096 bytes, a few more blocks and their last are read."}},
         RunCheck},
        {"recover",
         "[OPTION]... FILE...",
         "Finish or undo a command that was stopped part-way",
         "Brings each FILE that a rewrite in place left half-done (killed, a crash, a power cut) to the "
         "command's complete result, or with --undo back to its original bytes, from the journal the rewrite "
         "kept beside it or in NORVANE's state folder, under the password the command ran with; the recovery "
         "keeps the journal too, so that it can be stopped and run again. Says what it did and how many bytes "
         "it rewrote. Exit status 0 when every FILE is whole and on the disk, 3 when a sector matches neither "
         "side (a device that tore it; its offset is said, the journal kept), 1 otherwise. "
         "With --find-boundary, for a file without a journal, says for each FILE where a command stopped part-way (killed, a crash, a power "
         "cut) left it transformed up to a byte and as it was after it: \"FILE: encrypted under this password up "
         "to byte N, not encrypted from there on\", or why it cannot tell. Writes nothing. The key stream is "
         "generated up to the boundary.",
         RecoverOptions(),
         {{"FILE", K::Path, 1, true, "The files."}},
         RunRecover},
        {"digest",
         "--hash NAME [OPTION]... [FILE]...",
         "Digest files with a hash",
         "Writes the digest of each FILE (standard input when none is given, or for -) as \"DIGEST  NAME\", "
         "one line each. With --check, reads such lines from SUMFILE, digests each named file again and "
         "reports \"NAME: OK\" or \"NAME: FAILED\".",
         DigestOptions(),
         {{"FILE", K::Path, 0, true, "The files; - or none is standard input."}},
         RunDigest},
        {"encipher",
         "--cipher NAME --key-file PATH [OPTION]...",
         "Encipher standard input",
         EncipherHelp(),
         CipherTextOptions("The text format of the result (default base64)."),
         {},
         RunCipherText},
        {"decipher",
         "--cipher NAME --key-file PATH [OPTION]...",
         "Decipher standard input",
         "Reads one text in the chosen format from standard input (one trailing line end is dropped, except in "
         "the copy format), deciphers it and writes the bytes as they are. The MAC modes cannot decipher.",
         CipherTextOptions("The text format of the input (default base64)."),
         {},
         RunCipherText},
        {"list",
         "",
         "List the hashes, ciphers and text formats",
         "Lists the registered hash classes, cipher classes and text formats with the names that the options "
         "accept.",
         {},
         {},
         RunList},
        {"selftest",
         "",
         "Check every algorithm against its known answer",
         "Checks every registered hash and cipher against its known answer and the key chain against its known "
         "result for the empty password; prints one PASS or FAIL line per check.",
         {},
         {},
         RunSelftest},
    };
    return commands;
}

const TCommand* FindCommand(std::string_view name) {
    for (const TCommand& command : Commands())
        if (name == command.name) return &command;
    return nullptr;
}

const TOptionList<TCommonOptions>& CommonOptions() {
    static const TOptionList<TCommonOptions> options = {{
        {'h', "help", &TCommonOptions::help, K::Flag, "", "Show this help and exit."},
    }};
    return options;
}

const TOptionList<TToolOptions>& ToolOptions() {
    static const TOptionList<TToolOptions> options = {{
        {'h', "help", &TToolOptions::help, K::Flag, "", "Show this help and exit."},
        {'V', "version", &TToolOptions::version, K::Flag, "", "Show the version and exit."},
    }};
    return options;
}

}  // namespace norvane::cli

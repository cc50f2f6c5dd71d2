// What the commands need of the system besides the files of the platform
// layer: the arguments as UTF-8, reads and writes of descriptors that an
// interrupt can end, terminals, and what a name is. One implementation per
// system (posix/, windows/).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "norvane/platform/file_stream.h"
#include "norvane/platform/folder.h"
#include "norvane/platform/secure_memory.h"

namespace norvane::cli {

inline constexpr int kStandardInput = 0;
inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

// The program's arguments, argv[0] first, as UTF-8 text (Windows: from the
// wide command line, whatever the code page).
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Waits until the descriptor can be read (`forWriting`: written) without
// blocking, or has failed; false once an interrupt arrived. An interrupt that
// comes just before a blocking read would not end it: this wait looks at the
// interrupt at least ten times a second.
bool WaitForDescriptor(int descriptor, bool forWriting = false);

// One read of at most `count` bytes once the descriptor has data: the bytes
// read, 0 at the end of the input. Raises EReadError("Cannot read " + source,
// reason), the reason "interrupted" once an interrupt arrived.
std::size_t ReadSome(int descriptor, void* buffer, std::size_t count, const std::string& source);
// One write of at most `count` bytes: the bytes written, at least one. Raises
// EWriteError("Cannot write " + name, reason), "interrupted" as above.
std::size_t WriteSome(int descriptor, const void* buffer, std::size_t count, const std::string& name);

// Whether the word asks for help in the system's own way, besides -h and
// --help: "-?" and "/?" on Windows (where "/?" can never name a file); none on POSIX.
bool IsSystemHelpWord(const std::string& word);

// Writes UTF-8 text to a standard stream (stdout, stderr): to a console as its
// characters (Windows: WriteConsoleW, whatever the console's code page),
// elsewhere as the bytes, through the stream's buffer.
void WriteText(std::FILE* stream, std::string_view text);

// Why a read of the descriptor could never give a byte and would wait forever
// (a pipe or socket open for writing only, a listening socket), or "" when it
// may give one or fails at once of itself (a file open for writing only).
// POSIX; on Windows such a read fails at once.
std::string NeverReadable(int descriptor);

// The value of the environment variable `name` (UTF-8 text on Windows,
// whatever the code page), taken out of the environment: the variable is
// removed, and its bytes in the process's environment are wiped where the
// system keeps them there (POSIX); none when it is not set.
std::optional<SecureString> TakeEnvironmentVariable(const std::string& name);

// A program run for a secret (--askpass): `program` (found on the PATH when
// it names no folder; never through a shell) with `argument`, its standard
// output a pipe read through Output(), its standard input and error the
// tool's own. Raises Exception when it cannot be started. Ended (killed) if
// still running when it goes.
class TSecretProgram {
public:
    TSecretProgram(const std::string& program, const std::string& argument);
    ~TSecretProgram();
    TSecretProgram(const TSecretProgram&) = delete;
    TSecretProgram& operator=(const TSecretProgram&) = delete;

    int Output() const { return FOutput; }
    // Waits for the program to end: 0 when it succeeded, else its exit
    // status (128 + the signal that ended it).
    int Wait();

private:
    int FOutput = -1;
    std::intptr_t FProcess = -1;  // a pid on POSIX, a process handle on Windows
    bool FWaited = false;
};

// Whether the descriptor is a terminal (Windows: a console).
bool IsTerminal(int descriptor);
// Whether the terminal on the descriptor takes the escape that clears the
// rest of a line (Windows: a console with virtual-terminal processing on).
bool TakesLineEscapes(int descriptor);
// Whether the descriptor is a pipe whose reader went away.
bool ReaderGone(int descriptor);
// The identity of the file open on the descriptor, when it is a regular file.
std::optional<TFileIdentity> IdentityOfDescriptor(int descriptor);

// A file opened for reading as a descriptor (a password or key file, a FIFO),
// closed when it goes. Raises EFOpenError(name, reason); an interrupt ends the
// wait for a FIFO's writer ("interrupted").
class TInputFile {
public:
    explicit TInputFile(const std::string& name);
    ~TInputFile();
    TInputFile(const TInputFile&) = delete;
    TInputFile& operator=(const TInputFile&) = delete;
    int Descriptor() const { return FDescriptor; }

private:
    int FDescriptor = -1;
};

// The name of `entry` in `folder`, joined with the system's separator.
std::string JoinName(const std::string& folder, const std::string& entry);

// A folder walk holds each folder from the one named down to the one it
// reads open, and so does the file command that reaches a file found by it.
// How deep a folder may lie below the one named (0) for that to fit in the
// files the process may have open, with room for what the command opens
// besides (its file, the files whose flush runs, a new file).
std::size_t WalkDepthLimit();
// Whether the system's reason for a failed open is that the process has as
// many files open as it may.
bool OpenFileLimitReached(const std::string& reason);
// Why a folder `depth` folders below the one named cannot be opened by the
// walk or reached again: "too deep for the open-file limit (ulimit -n 1024):
// ...".
std::string TooDeepReason(std::size_t depth);

}  // namespace norvane::cli

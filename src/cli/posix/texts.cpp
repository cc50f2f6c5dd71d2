// POSIX: passwords from files, pipes and descriptors; interrupts are signals.
#include "cli/command_table.h"
#include "cli/system_texts.h"

namespace norvane::cli {

// Holds the wording and the one switch that differ by system, as constants that the shared
// command-line code reads.
const bool kPasswordDescriptors = true;

const char* const kPasswordFileHelp =
    "Read the password from PATH: a file, a pipe, /dev/fd/N, or - for standard input. It holds text (UTF-8, or "
    "UTF-16 with a byte-order mark) less one trailing line end, converted to Windows-1252 as a typed password is.";

const char* const kRawPasswordNeedsSource = "--raw-password needs --password-file, --password-fd, --password-env or --askpass";

const char* const kExitStatusText =
    "Exit status:\n"
    "  0      success\n"
    "  1      a file or an input failed; the other files were still processed\n"
    "  2      usage error; nothing was done\n"
    "  3      check or recover found a file partly encrypted (a command on it was stopped\n"
    "         part-way)\n"
    "  128+N  interrupted by signal N, after restoring the file in progress; 141 (SIGPIPE)\n"
    "         when the reader of standard output went away\n";

}  // namespace norvane::cli

// Windows: passwords from files, named pipes and standard input; interrupts
// are the console's events, numbered as the signals they stand for.
#include "cli/command_table.h"
#include "cli/system_texts.h"

namespace norvane::cli {

const bool kPasswordDescriptors = false;

const char* const kPasswordFileHelp =
    "Read the password from PATH: a file, a named pipe (\\\\.\\pipe\\NAME), or - for standard input. It holds "
    "text (UTF-8, or UTF-16 with a byte-order mark, as Notepad saves it) less one trailing line end, converted "
    "to Windows-1252 as a typed password is.";

const char* const kRawPasswordNeedsSource = "--raw-password needs --password-file, --password-env or --askpass";

const char* const kExitStatusText =
    "Exit status:\n"
    "  0      success\n"
    "  1      a file or an input failed; the other files were still processed\n"
    "  2      usage error; nothing was done\n"
    "  3      check or recover found a file partly encrypted (a command on it was stopped\n"
    "         part-way)\n"
    "  130    Ctrl-C, after restoring the file in progress; 149 for Ctrl-Break, 129 when the\n"
    "         console was closed, 143 at log-off or shut-down\n"
    "  141    the reader of standard output went away\n";

}  // namespace norvane::cli

// What norvane-cli needs of the process and the terminal: the signals that
// interrupt a file command, core dumps kept off, the standard descriptors
// kept in place, and the password prompt.
#pragma once

#include "platform/secure_memory.h"

namespace norvane::cli {

// Every terminating signal that can be caught (SIGHUP, SIGINT, SIGQUIT,
// SIGTERM, SIGPIPE, SIGXCPU ...) only records itself from here on, without
// restarting the call it interrupts; the file commands then restore what they
// were doing and end with 128 + the signal.
void CatchInterrupts();
// The first signal that arrived, or 0.
int InterruptSignal();
// Waits until the descriptor can be read (`forWriting`: written) without
// blocking, or has failed; false once an interrupt arrived. A signal that
// comes just before a blocking read would not wake it: this wait looks at the
// interrupt flag at least ten times a second.
bool WaitForDescriptor(int descriptor, bool forWriting = false);

// No core dump may show the keys this process holds.
void ForbidCoreDumps();

// A standard descriptor (0, 1, 2) that is closed is filled with /dev/null
// opened the other way round, so that it still fails as a closed one would
// (a read of standard input gives EBADF) while no file the tool opens can
// take its number and receive what was meant for standard output.
void KeepStandardDescriptors();

// Asks for the password on the terminal without echo (twice when `confirm`)
// and gives the typed text. Raises Exception when there is no terminal, the
// answers differ, the input ends before Enter, or a signal interrupts; the
// terminal's echo is back on in every case.
SecureString PromptPassword(bool confirm);

}  // namespace norvane::cli

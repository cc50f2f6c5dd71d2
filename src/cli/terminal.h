// What norvane-cli needs of the process and the terminal: the process set-up,
// the interrupts that stop a file command, and the password prompt. One
// implementation per system (posix/, windows/).
#pragma once

#include "norvane/platform/secure_memory.h"

namespace norvane::cli {

// The set-up before anything else runs. No core dump (Windows: no crash
// report, and none with the heap) may show the keys this process holds. A
// standard descriptor (0, 1, 2) that is closed is filled with the null device
// opened the other way round, so that it still fails as a closed one would
// while no file the tool opens can take its number. Standard input and output
// carry bytes unchanged. POSIX: SIGXFSZ is ignored, so that a write beyond the
// file size limit fails as an error instead of ending the process.
void PrepareProcess();

// Every interrupt only records itself from here on, without restarting the
// call it interrupts; the file commands then restore what they were doing and
// end with 128 + its number. POSIX: every signal whose default action ends
// the process and that can be caught (SIGXFSZ aside, which is ignored), the
// real-time signals included, and those the C library keeps for itself
// while they would end it (platform/posix/ending_signals.h). A fault of the process itself is no interrupt:
// SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP or SIGSYS raised by the
// kernel for its own instruction or call, or sent by the process to itself
// (abort()), ends it at once by the default action, without a restore. Windows:
// the console's events, numbered as the signals they stand for: Ctrl-C as
// SIGINT (2), Ctrl-Break as SIGBREAK (21), closing the console as SIGHUP (1),
// log-off and shut-down as SIGTERM (15).
void CatchInterrupts();
// The number of the first interrupt that arrived, or 0.
int InterruptSignal();
// Records an interrupt unless one came before; safe in a signal handler (the
// platforms' handlers call it).
void NoteInterrupt(int signal);
// The number of SIGPIPE, which Windows lacks: the interrupt of a reader of
// standard output that went away, and 128 + it the status, on both systems.
inline constexpr int kReaderGoneSignal = 13;
// Records that the reader of standard output went away, as SIGPIPE does on
// POSIX (Windows: a write to a pipe whose reader closed it).
void NoteReaderGone();
// Whether that interrupt says that the reader of standard output went away.
bool ReaderWentAway();

// Asks for the password on the terminal (Windows: the console) without echo,
// twice when `confirm`, and gives its Windows-1252 bytes. Raises Exception
// when there is no terminal, the answers differ, the text holds a character
// outside Windows-1252, the input ends before Enter, or an interrupt comes;
// the terminal's echo is back on in every case. POSIX: continued after a stop
// (SIGCONT), the prompt turns echo off again, as a shell turns it on meanwhile,
// and starts its line again, shown anew (Ctrl-Z discards what was typed).
SecureString PromptPassword(bool confirm);

}  // namespace norvane::cli

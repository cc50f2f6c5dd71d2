// POSIX: the signals that would end the process, caught so that a program
// ends in order instead (its file put back first), and no core dumps. Both
// programs take them from here.
#pragma once

namespace norvane::posix {

// Told of a signal that asks the process to end, in the signal handler: it
// must be async-signal-safe.
using TSignalNote = void (*)(int signal);

// Catches every signal whose default action ends the process and that a
// handler can catch, the real-time signals included, for `note`; SIGXFSZ
// aside, which IgnoreFileSizeSignal leaves to the write it fails, and any
// signal ignored when the process started (a hangup under nohup), which
// cannot end it. The numbers
// that the C library keeps for its threads and gives no handler (glibc: 32
// and 33) are caught through the kernel while they still have the default
// action, which would end the process; the library's own handler, once it
// sets one, ignores them from other processes. A fault of the process itself
// is no request to end: SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP or
// SIGSYS raised by the kernel for its own instruction or call, or sent by the
// process to itself (abort()), ends it at once by the handling from before (a
// sanitizer's report in its test builds). `restart`: whether the calls a
// signal interrupts are restarted. Called again, it keeps the handling from
// before the first time.
void CatchEndingSignals(TSignalNote note, bool restart);
// Puts back the handling from before CatchEndingSignals.
void ReleaseEndingSignals();

// No core dump may show the keys this process holds: not dumpable (no
// ptrace by the same user either) and a core size limit of 0.
void ForbidCoreDumps();
// A write beyond the file size limit fails as an error, instead of SIGXFSZ
// ending the process.
void IgnoreFileSizeSignal();

}  // namespace norvane::posix

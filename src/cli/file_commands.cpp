// encrypt and decrypt: the whole command line checked first, then the
// password, the key chain once, and the file command on each file.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

#include "norvane/app/file_replace.h"
#include "app/key_stream_budget.h"
#include "app/rewrite_queue.h"
#include "norvane/app/session.h"
#include "cli/cli.h"
#include "cli/commands.h"
#include "cli/content.h"
#include "cli/password.h"
#include "cli/progress.h"
#include "cli/streams.h"
#include "cli/system.h"
#include "cli/system_texts.h"
#include "cli/targets.h"
#include "cli/terminal.h"
#include "norvane/core/quoted_name.h"
#include "norvane/platform/exceptions.h"
#include "norvane/platform/file_stream.h"
#include "norvane/platform/file_system.h"

namespace norvane::cli {
namespace {

const std::string kStandard = "-";

struct TFileCommand {
    const TFileCommandOptions& options;
    bool encrypt;
    std::string output;  // "" in place or atomic, "-" standard output, or a file
    bool quiet;
};

// Everything the user can get wrong on the command line, before anything is read.
void CheckUsage(const TInvocation<TFileCommandOptions>& invocation) {
    const auto& operands = invocation.Operands();
    const TCommand* command = &invocation.Command();
    const TFileCommandOptions& options = invocation.Options();
    const bool hasStandardInput = std::count(operands.begin(), operands.end(), kStandard) > 0;
    if (options.output && operands.size() != 1) throw UsageError("--output takes exactly one FILE", command);
    if (hasStandardInput && !options.output)
        throw UsageError("FILE - (standard input) needs --output; there is no file to rewrite in place", command);
    if (options.rawPassword && !options.passwordFile && !options.passwordFd && !options.passwordEnv &&
        !options.askpass)
        throw UsageError(kRawPasswordNeedsSource, command);
    if (hasStandardInput && PasswordFromStandardInput(options))
        throw UsageError("standard input cannot carry both the password and the data", command);
}

// The output named by --output is refused before the password is asked for,
// as the engine would refuse it: something other than a regular file, the
// input itself under another name, an existing file without --force, one that
// cannot be held for replacing (read-only, or held by another program), or a
// terminal without --force.
void CheckOutput(const std::string& input, const std::string& output, bool force) {
    const std::optional<TFileIdentity> source =
        input != kStandard ? IdentityOfFile(input) : IdentityOfDescriptor(kStandardInput);
    if (output == kStandard) {
        if (!force && IsTerminal(kStandardOutput))
            throw Exception("standard output is a terminal; the result is binary data (--force writes it anyway)");
        // As cat refuses it: the result would be written over (or after) the bytes still to be read.
        if (source && source == IdentityOfDescriptor(kStandardOutput))
            throw EWriteError("Cannot write standard output", "input and output are the same file");
        return;
    }
    const TNameTarget target = ExamineName(output);
    if (target.kind == TNameTarget::TKind::Other) throw EFCreateError(output, "not a regular file");
    if (!target.identity) return;
    if (source == target.identity) throw EFCreateError(output, "input and output are the same file");
    if (!force) throw Exception(QuotedName(output) + " exists; use --force to replace it");
    const TFilePlace place = PlaceOfName(output);
    const TFileHold hold(*place.folder, place.leaf, *target.identity, output);
}

// The operands that cannot be transformed are reported and dropped before the
// password is asked for, as the file command would report them: names that
// lead nowhere or cannot be a file on the system (Windows: characters it
// refuses, a device's reserved name), devices and pipes, and folders without
// --recursive.
void DropUnusable(TTargets& targets) {
    using TKind = TFolderEntry::TKind;
    std::vector<TTarget> usable;
    for (TTarget& file : targets.files) {
        TFolderEntry entry;
        entry.kind = TKind::RegularFile;
        if (file.name != kStandard && !file.walked) entry = ExaminePath(file.name, true);
        const char* reason = entry.kind == TKind::Missing  ? entry.reason.c_str()
                             : entry.kind == TKind::Folder ? kFolderReason
                             : entry.kind == TKind::Other  ? "not a regular file"
                                                           : nullptr;
        if (reason == nullptr) {
            usable.push_back(std::move(file));
        } else {
            Complain(EFOpenError(file.name, reason).MessageWithReason());
            ++targets.failures;
        }
    }
    targets.files = std::move(usable);
}

struct TOutcome {
    TOutcome(TFileCommandResult done, std::string after, std::unique_ptr<TUnflushedRewrite> written = nullptr)
        : result(done), afterInterrupt(std::move(after)), unflushed(std::move(written)) {}
    TFileCommandResult result;
    std::string afterInterrupt;                    // what to say of the file after an interrupt
    std::unique_ptr<TUnflushedRewrite> unflushed;  // in place: written, its flush running
};

std::string LeftUnchanged(const std::string& name) {
    return QuotedName(name) + " was left unchanged";
}

// An in-place rewrite started: written and flushing, or cancelled and restored.
TOutcome Started(std::unique_ptr<TUnflushedRewrite> rewrite, const std::string& file) {
    const TFileCommandResult result = rewrite ? TFileCommandResult::Completed : TFileCommandResult::Cancelled;
    return {result, LeftUnchanged(file), std::move(rewrite)};
}

TOutcome TransformOne(TSession& session, const TFileCommand& command, const TTarget& operand,
                      TWalkedPlaces& walkedPlaces, TFileCommandObserver& progress) {
    const TProcessAction action = command.encrypt ? actEncipher : actDecipher;
    const std::string& file = operand.name;
    // Also where the result goes elsewhere: the file is half-done until it is recovered.
    if (file != kStandard && !operand.walked) RefusePendingJournal(file);
    if (operand.walked) {
        if (!command.options.atomic)
            return Started(session.StartPlace(walkedPlaces.Reach(operand), operand.walked->identity, action, &progress),
                           file);
        return {session.TransformPlace(walkedPlaces.Reach(operand), operand.walked->identity, true, action, &progress),
                LeftUnchanged(file)};
    }
    if (command.output == kStandard) {
        TDescriptorOutput out(kStandardOutput, "standard output");
        if (file == kStandard) return {TransformStandardInput(session, out, &progress), ""};
        TFileStream source(file, TFileOpenMode::ReadShared);
        progress.Opened(source);
        return {session.TransformStreams(source, out, file, action, &progress), ""};
    }
    if (!command.output.empty()) {
        // Without --force an existing file is never replaced, also one that appears during the run.
        const bool replace = command.options.force;
        const std::string afterInterrupt = ExamineName(command.output).kind == TNameTarget::TKind::Nothing
                                               ? "nothing was written to " + QuotedName(command.output)
                                               : LeftUnchanged(command.output);
        if (file == kStandard)
            return {TransformStandardInputTo(session, command.output, replace, &progress), afterInterrupt};
        const TReplaceTarget target = replace ? TReplaceTarget::OtherFile : TReplaceTarget::NewFile;
        return {session.TransformReplacing(file, command.output, target, action, &progress), afterInterrupt};
    }
    if (command.options.atomic)
        return {session.TransformReplacing(file, file, TReplaceTarget::Source, action, &progress), LeftUnchanged(file)};
    return Started(session.StartInPlace(file, action, &progress), file);
}

TInterruptWord InterruptWord(const TFileCommand& command) {
    if (command.output == kStandard) return TInterruptWord::Stopping;
    if (!command.output.empty() || command.options.atomic) return TInterruptWord::Discarding;
    return TInterruptWord::Restoring;
}

// "Encrypted - FILE", as each file is done.
void ReportDone(const TFileCommand& command, const std::string& shown, bool statusLines) {
    if (!statusLines) return;
    WriteText(stderr, (command.encrypt ? "Encrypted - " : "Decrypted - ") + shown + "\n");
    std::fflush(stderr);
}

// What a run over the files says, in the order the files end: each file
// rewritten in place is named as soon as its last byte is written, in order,
// so that a run ended by SIGKILL has named every file it transformed whole;
// each is flushed while the next ones are transformed, a few at once, and a
// failed flush restores its file and says so then. Reports come between
// files only, with no progress line on the screen; a failure is said where
// it happens, after the files before it; a recursive run ends with its count.
class TRunReport {
public:
    TRunReport(const TFileCommand& command, bool statusLines, std::size_t failedBefore)
        : FCommand(command), FStatusLines(statusLines), FFailed(failedBefore),
          FFlushing(kBatchFlushesAtOnce, [this](const std::string& name, const Exception* failure) {
              if (failure) {
                  Complain(failure->MessageWithReason());
                  --FDone;
                  ++FFailed;
                  return;
              }
              ++FDone;
              ReportDone(FCommand, name, FStatusLines);
          }) {}

    // A file whose every byte is written and lasts.
    void Done(const std::string& shown) {
        FFlushing.FinishAll();
        ++FDone;
        ReportDone(FCommand, shown, FStatusLines);
    }
    // A file whose bytes are written, its flush to come while the next ones run.
    void Flushing(std::unique_ptr<TUnflushedRewrite> rewrite, const std::string& shown) {
        FFlushing.FinishFlushed();
        FFlushing.Add(std::move(rewrite), shown);
    }
    // A file put in place whose folder could not be flushed: done, but the run fails.
    void DoneButFolderUnflushed(const std::string& shown, const std::string& message) {
        FFlushing.FinishAll();
        ReportDone(FCommand, shown, FStatusLines);
        Complain(message);
        ++FDone;
        FUnflushed = true;
    }
    // A file that failed; `message` is said unless empty.
    void Failed(const std::string& message) {
        FFlushing.FinishAll();
        if (!message.empty()) Complain(message);
        ++FFailed;
    }
    // While a file is transformed: lets go of the files before it whose flushes went well.
    void LetGoOfFlushed() { FFlushing.FinishFlushedWell(); }
    // Before the run ends early: every file before is finished and reported.
    void FinishAll() { FFlushing.FinishAll(); }
    // The run's status once every file had its turn, after the count of a recursive run.
    int End(bool recursive) {
        FFlushing.FinishAll();
        if (recursive && !FCommand.quiet)
            WriteText(stderr, std::to_string(FDone) + (FDone == 1 ? " file " : " files ") +
                                  (FCommand.encrypt ? "encrypted, " : "decrypted, ") + std::to_string(FFailed) +
                                  " failed\n");
        return FFailed == 0 && !FUnflushed ? kSuccess : kFailure;
    }

private:
    const TFileCommand& FCommand;
    const bool FStatusLines;
    std::size_t FDone = 0, FFailed;
    bool FUnflushed = false;  // a file was put in place, but its folder was not flushed
    TRewriteQueue FFlushing;
};

// The progress of one file, which first gives the batch a chance to let go
// of the files before it whose flushes went well; `opened` is told of the
// file once the command holds it open, before anything is written.
class TProgressAndFlushed : public TFileCommandObserver {
public:
    TProgressAndFlushed(TProgressLine& line, std::function<void()> poll, std::function<void(TStream&)> opened)
        : FLine(line), FPoll(std::move(poll)), FOpened(std::move(opened)) {}
    bool Progress(std::int64_t done, std::int64_t total) override {
        FPoll();
        return FLine.Progress(done, total);
    }
    void RestoreProgress(std::int64_t done, std::int64_t total) override { FLine.RestoreProgress(done, total); }
    void Opened(TStream& file) override { FOpened(file); }

private:
    TProgressLine& FLine;
    std::function<void()> FPoll;
    std::function<void(TStream&)> FOpened;
};

int Interrupted() {
    return 128 + InterruptSignal();
}

// An interrupt before the first file: nothing was touched.
int InterruptedBeforeTheFiles(const char* during) {
    Complain(std::string("interrupted") + during + "; nothing was done");
    return Interrupted();
}

}  // namespace

int RunFileCommand(const TInvocation<TFileCommandOptions>& invocation) {
    CheckUsage(invocation);
    const TFileCommandOptions& options = invocation.Options();
    TFileCommand command{options, invocation.Name() == "encrypt", options.output.value_or(""), options.quiet};
    const std::vector<std::string>& operands = invocation.Operands();
    if (options.output) CheckOutput(operands.front(), command.output, options.force);

    const bool recursive = options.recursive;
    TTargets targets = CollectTargets(operands, recursive);
    DropUnusable(targets);
    if (!recursive) {
        if (const auto twice = NamedTwice(targets.files)) {
            Complain(QuotedName(*twice) + " is named twice; transforming it twice would restore it. Nothing was done.");
            return kFailure;
        }
    }
    // The result on standard output is the data: no status line, no progress around it.
    const bool statusLines = !command.quiet && command.output != kStandard;
    // Without a file left there is nothing to ask the password for.
    if (targets.files.empty()) return TRunReport(command, statusLines, targets.failures).End(recursive);

    CatchInterrupts();
    std::optional<TSession> session = SessionUnlessInterrupted(options, command.encrypt);
    if (!session) return InterruptedBeforeTheFiles(" while waiting for the password");
    if (InterruptSignal() != 0) return InterruptedBeforeTheFiles("");

    // Every file is XORed with the same key stream from offset 0: its first
    // bytes are generated once and kept for the files after the first and
    // for the restore after an interrupt.
    session->KeepKeyStream(KeyStreamBudget(options.keepKeyStream));
    const std::vector<TTarget>& files = targets.files;

    TWalkedPlaces walkedPlaces;
    // After the session, which the files still flushing need until the report goes.
    TRunReport report(command, statusLines, targets.failures);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string& file = files[i].name;
        const std::string shown = file == kStandard ? "standard input" : QuotedName(file);
        if (InterruptSignal() != 0) {
            report.FinishAll();
            Complain("interrupted before " + shown + ", which was left unchanged, as were the files after it");
            return Interrupted();
        }
        TProgressLine progress(shown, i + 1, files.size(), statusLines, InterruptWord(command));
        // The guard: a file this command would undo is left alone unless
        // --force. It judges the file through the descriptor that the command
        // opened, before anything is written: what the name leads to
        // meanwhile (a link swapped in below a walked folder) is never judged.
        const auto guard = [&](TStream& opened) {
            if (options.force) return;
            if (const auto refusal = GuardRefusal(*session, opened, file, command.encrypt)) throw Exception(*refusal);
        };
        TProgressAndFlushed observer(progress, [&] { report.LetGoOfFlushed(); }, guard);
        TOutcome outcome{TFileCommandResult::Completed, ""};
        try {
            outcome = TransformOne(*session, command, files[i], walkedPlaces, observer);
        } catch (const EFolderFlushError& e) {
            // The file is done; only its folder's flush failed.
            progress.Clear();
            report.DoneButFolderUnflushed(shown, e.Message());
            continue;
        } catch (const Exception& e) {
            progress.Clear();
            // A reader of standard output that went away is no failure to report.
            const bool readerGone = ReaderWentAway() && command.output == kStandard;
            report.Failed(readerGone ? std::string() : e.MessageWithReason());
            if (InterruptSignal() != 0) return Interrupted();
            continue;
        }
        progress.Clear();
        if (outcome.result == TFileCommandResult::Cancelled) {
            report.FinishAll();
            if (!outcome.afterInterrupt.empty()) Complain(outcome.afterInterrupt);
            return Interrupted();
        }
        if (outcome.unflushed)
            report.Flushing(std::move(outcome.unflushed), shown);
        else
            report.Done(shown);
    }
    const int status = report.End(recursive);
    // An interrupt while the last flushes ran found nothing left to stop, but
    // the run was still asked to end early: it ends as interrupted.
    if (InterruptSignal() != 0) {
        Complain("interrupted after the last file; nothing was left to restore");
        return Interrupted();
    }
    return status;
}

}  // namespace norvane::cli

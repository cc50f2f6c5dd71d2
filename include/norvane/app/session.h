// The application's state for one password, without windows: the components
// of the main window and the password dialog as their layouts load them, the
// key chain over them, the order in which the file commands run the four
// cipher managers, and the file commands themselves. The desktop program and
// the command-line tool are both views over one session.
#pragma once

#include <array>
#include <memory>
#include <span>
#include <string>

#include "norvane/app/file_command.h"
#include "norvane/app/file_replace.h"
#include "norvane/app/forms.h"
#include "norvane/app/key_chain.h"
#include "norvane/app/key_stream.h"

namespace norvane {

// A key chain asked to run a second time in one session.
class ESessionError : public Exception {
public:
    using Exception::Exception;
};

class TSession {
public:
    // The components as the layouts load them: nothing keyed, EHashKey holding
    // the salt, the encrypt dialog without a file name. The registries must be
    // filled first (RegisterStartup).
    TSession();
    // A session whose key chain ran on the password's bytes from those defaults.
    explicit TSession(std::string_view password);
    ~TSession();
    TSession(const TSession&) = delete;
    TSession& operator=(const TSession&) = delete;

    TMainWindowComponents& Form1() { return FForm1; }
    TPasswordDialogComponents& PasswordDlg() { return FPasswordDlg; }

    // Runs the key chain on the password's bytes, the encrypt dialog's current
    // file name and EHashKey's current text. Once per session: a second run
    // would take the first one's key text for its salt, so it is refused.
    TKeyChainTexts ConfirmPassword(std::string_view password);
    bool Keyed() const { return FKeyed; }

    // The managers in the order every file command runs them.
    std::array<TCipherManager*, 4> CommandOrder();

    // The file commands (see file_command.h and file_replace.h). They share
    // one key stream, made on first use and made again whenever a manager was
    // keyed again or changed its class; its kept part serves every command.
    TFileCommandResult TransformInPlace(const std::string& name, TProcessAction action,
                                        TFileCommandObserver* observer = nullptr);
    TFileCommandResult TransformReplacing(const std::string& source, const std::string& destination,
                                          TReplaceTarget target, TProcessAction action,
                                          TFileCommandObserver* observer = nullptr);
    TFileCommandResult TransformStreams(TStream& source, TStream& destination, const std::string& name,
                                        TProcessAction action, TFileCommandObserver* observer = nullptr);
    // A file found by a folder walk, in place or replaced as a whole: reached
    // without following a link, and only while it is the file `expected`.
    TFileCommandResult TransformPlace(const TFilePlace& place, const TFileIdentity& expected, bool replacing,
                                      TProcessAction action, TFileCommandObserver* observer = nullptr);

    // What `action` would make of a file's first bytes, in memory; nothing
    // is written (the guard against encrypting twice looks at it).
    SecureBytes TransformBytes(std::span<const unsigned char> bytes, TProcessAction action);

    // The in-place commands up to their flush, which runs while the caller
    // goes on (see StartFileInPlace): a batch's flushes overlap its work.
    // Nothing may key the managers again until Finish.
    std::unique_ptr<TUnflushedRewrite> StartInPlace(const std::string& name, TProcessAction action,
                                                    TFileCommandObserver* observer = nullptr);
    std::unique_ptr<TUnflushedRewrite> StartPlace(const TFilePlace& place, const TFileIdentity& expected,
                                                  TProcessAction action, TFileCommandObserver* observer = nullptr);

    // Keeps the key stream's first `bytes` between file commands (by default
    // DefaultKeyStreamBudget()), so that the files of a session generate them
    // once and a cancel restores at the speed of the disk; 0 keeps nothing.
    // The kept bytes are wiped when the session ends or its keys change.
    void KeepKeyStream(std::int64_t bytes);
    std::int64_t KeyStreamBudget() const { return FKeepBytes; }
    // The shared key stream, current for the managers' keys; null when a
    // manager does not run in cmOFB.
    TFileKeyStream* KeyStream();

private:
    TMainWindowComponents FForm1;
    TPasswordDialogComponents FPasswordDlg;
    bool FKeyed = false;
    std::int64_t FKeepBytes;
    std::unique_ptr<TFileKeyStream> FKeyStream;
};

}  // namespace norvane

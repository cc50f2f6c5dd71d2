// The session: the key chain once, the command order, and the shared key stream.
#include "norvane/app/session.h"

#include "app/key_stream_budget.h"

namespace norvane {

// Runs the file commands of one password over the four managers of FForm1. The key chain keys
// those managers once; after that each command passes on the same CommandOrder() and the shared
// stream from KeyStream(). That stream is made lazily and dropped when the password is confirmed
// or the budget changes, so the next command builds a fresh one. The session owns both the
// managers and the stream, and the commands only borrow pointers to them.
TSession::TSession() : FKeepBytes(DefaultKeyStreamBudget()) {}

// The delegated constructor completes the object first, so if ConfirmPassword throws, the
// destructor still runs.
TSession::TSession(std::string_view password) : TSession() {
    ConfirmPassword(password);
}

TSession::~TSession() = default;

TKeyChainTexts TSession::ConfirmPassword(std::string_view password) {
    if (FKeyed)
        throw ESessionError("The password was confirmed already; a second key chain would not match the first.");
    // Set before the chain runs: a chain that throws halfway may have changed the components, so a
    // retry in this session is refused too.
    FKeyed = true;
    FKeyStream.reset();
    return RunKeyChain(password, FForm1, FPasswordDlg);
}

// The order is 2, 3, 1, 4, not that of the names. The pointers lead into FForm1 and end with the
// session.
std::array<TCipherManager*, 4> TSession::CommandOrder() {
    return {&FForm1.CipherManager2, &FForm1.CipherManager3, &FForm1.CipherManager1, &FForm1.CipherManager4};
}

void TSession::KeepKeyStream(std::int64_t bytes) {
    // Asking for the same size again keeps the stream and the bytes it has already generated.
    if (bytes == FKeepBytes) return;
    FKeepBytes = bytes;
    FKeyStream.reset();
}

TFileKeyStream* TSession::KeyStream() {
    if (!FKeyStream || !FKeyStream->MadeFrom(CommandOrder())) {
        // The old stream is freed before its successor is made, so that two kept parts do not take
        // up memory at once.
        FKeyStream.reset();
        FKeyStream = TFileKeyStream::ForManagers(CommandOrder(), FKeepBytes);
    }
    return FKeyStream.get();
}

TFileCommandResult TSession::TransformInPlace(const std::string& name, TProcessAction action,
                                              TFileCommandObserver* observer) {
    return TransformFileInPlace(name, CommandOrder(), action, observer, KeyStream());
}

TFileCommandResult TSession::TransformReplacing(const std::string& source, const std::string& destination,
                                                TReplaceTarget target, TProcessAction action,
                                                TFileCommandObserver* observer) {
    return TransformFileReplacing(source, destination, target, CommandOrder(), action, observer, KeyStream());
}

TFileCommandResult TSession::TransformPlace(const TFilePlace& place, const TFileIdentity& expected, bool replacing,
                                            TProcessAction action, TFileCommandObserver* observer) {
    return replacing ? TransformPlaceReplacing(place, expected, CommandOrder(), action, observer, KeyStream())
                     : TransformPlaceInPlace(place, expected, CommandOrder(), action, observer, KeyStream());
}

std::unique_ptr<TUnflushedRewrite> TSession::StartInPlace(const std::string& name, TProcessAction action,
                                                          TFileCommandObserver* observer) {
    return StartFileInPlace(name, CommandOrder(), action, observer, KeyStream());
}

std::unique_ptr<TUnflushedRewrite> TSession::StartPlace(const TFilePlace& place, const TFileIdentity& expected,
                                                        TProcessAction action, TFileCommandObserver* observer) {
    return StartPlaceInPlace(place, expected, CommandOrder(), action, observer, KeyStream());
}

TFileCommandResult TSession::TransformStreams(TStream& source, TStream& destination, const std::string& name,
                                              TProcessAction action, TFileCommandObserver* observer) {
    return TransformStream(source, destination, name, CommandOrder(), action, observer, KeyStream());
}

// Runs the ordinary stream command between two memory streams, with no name and no observer, and
// copies the result out.
SecureBytes TSession::TransformBytes(std::span<const unsigned char> bytes, TProcessAction action) {
    TMemoryStream source, destination;
    source.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    // Writing left the position at the end; without this the command would find nothing to read.
    source.SetPosition(0);
    TransformStream(source, destination, "", CommandOrder(), action, nullptr, KeyStream());
    return SecureBytes(destination.Memory(), destination.Memory() + destination.Size());
}

}  // namespace norvane

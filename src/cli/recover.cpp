// recover: a file that a command stopped part-way left transformed up to some
// byte and as it was after it. --find-boundary finds that byte from what the
// file holds, and writes nothing: the survey places it between two blocks
// (its samples, then a search that halves the span between them by the bytes
// as they are), and the bytes of those blocks are then judged one by one both
// ways, through the key stream generated up to there (as far as putting the
// file right would generate it anyway).
//
// Without --find-boundary, a file is brought back from the journal its
// rewrite kept: finished, or with --undo put back as it was.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "app/content_guard.h"
#include "app/content_survey.h"
#include "norvane/app/file_command.h"
#include "app/journal_place.h"
#include "app/journal_recovery.h"
#include "app/journal_store.h"
#include "cli/cli.h"
#include "cli/commands.h"
#include "cli/password.h"
#include "cli/progress.h"
#include "cli/terminal.h"
#include "norvane/core/quoted_name.h"
#include "norvane/platform/file_stream.h"

namespace norvane::cli {
namespace {

// Of the bytes judged one by one, the places whose evidence falls short of
// the best by less than this (in nats: one in 2^20) are all taken as where the
// boundary may be.
constexpr double kBoundaryMargin = 20 * 0.6931471805599453;
// The writes of a file command end on whole sectors of the file.
constexpr std::int64_t kSector = 512;
// Key stream generated at a time while reaching the boundary, between looks at the progress.
constexpr std::int64_t kReachStep = std::int64_t{1} << 20;

// The outcome for one file.
struct TFound {
    int status = kSuccess;
    std::string line;
};

// How likely each byte value is in the plain part, against random bytes: the
// natural log of its share in bytes known to be plain (each value counted
// half once more, so that none is impossible), plus ln 256.
std::array<double, 256> PlainOdds(std::span<const unsigned char> plainA, std::span<const unsigned char> plainB) {
    std::array<double, 256> counts{};
    for (const unsigned char byte : plainA)
        ++counts[byte];
    for (const unsigned char byte : plainB)
        ++counts[byte];
    const double total = static_cast<double>(plainA.size() + plainB.size()) + 128;
    std::array<double, 256> odds{};
    for (std::size_t v = 0; v < 256; ++v)
        odds[v] = std::log((counts[v] + 0.5) / total) + std::log(256.0);
    return odds;
}

class TBoundarySearch {
public:
    TBoundarySearch(TSession& session, TStream& file, const std::string& shown, TContentRecogniser& recogniser)
        : FSession(session), FFile(file), FShown(shown), FRecogniser(recogniser) {}

    TFound Find(const SecureBytes& firstBytes, const TFileSurvey& survey) {
        const bool encryptedFirst = survey.parts == TFileParts::EncryptedThenPlain;
        // The survey narrowed the span to a block on each side.
        const std::int64_t low = survey.low, high = survey.high - kSampleBytes;
        // The bytes from the last block like the start to the end of the first one unlike it.
        const std::int64_t end = std::min(survey.size, high + kSampleBytes);
        SecureBytes raw = BytesAt(FFile, low, end - low);
        if (static_cast<std::int64_t>(raw.size()) != end - low) return Cut();
        SecureBytes decrypted = raw;
        if (!KeyStreamInto(low, decrypted)) return Interrupted();
        const std::size_t n = raw.size();
        const std::size_t tail = std::min<std::size_t>(n, static_cast<std::size_t>(kSampleBytes));
        if (!encryptedFirst) {
            // A random part after a plain one is encrypted under this password
            // only when it decrypts to something plain.
            const std::span<const unsigned char> last(decrypted.data() + n - tail, tail);
            if (!LooksPlain(last, FRecogniser))
                return {kFailure, FShown + ": cannot find a boundary: from about " + std::to_string(survey.about) +
                                      " on it looks random, and it does not decrypt to anything recognisable under "
                                      "this password there (compressed or random data, or another password)"};
        }
        // The start's side and the other side, each as it reads in plain.
        const SecureBytes& startSide = encryptedFirst ? decrypted : raw;
        const SecureBytes& otherSide = encryptedFirst ? raw : decrypted;
        const SecureBytes firstPlain = encryptedFirst ? FSession.TransformBytes(firstBytes, actDecipher) : firstBytes;
        const auto odds = PlainOdds(firstPlain, std::span<const unsigned char>(otherSide.data() + n - tail, tail));
        // The evidence for each place c: the start's side plain before it, the other side after.
        std::vector<double> score(n + 1, 0.0);
        double after = 0;
        for (std::size_t i = 0; i < n; ++i)
            after += odds[otherSide[i]];
        double before = 0;
        for (std::size_t c = 0; c <= n; ++c) {
            score[c] = before + after;
            if (c < n) {
                before += odds[startSide[c]];
                after -= odds[otherSide[c]];
            }
        }
        const double best = *std::max_element(score.begin(), score.end());
        std::int64_t first = -1, last = -1, sector = -1;
        int sectors = 0;
        for (std::size_t c = 0; c <= n; ++c) {
            if (score[c] < best - kBoundaryMargin) continue;
            const std::int64_t at = low + static_cast<std::int64_t>(c);
            if (first < 0) first = at;
            last = at;
            if (at % kSector == 0) {
                ++sectors;
                sector = at;
            }
        }
        if (first == last) return Exact(first, encryptedFirst, "");
        if (sectors == 1)
            return Exact(sector, encryptedFirst, " (at the start of a sector, where the writes of a command end)");
        return {kFailure, FShown + ": " + Sides(encryptedFirst) + ", the boundary somewhere between bytes " +
                              std::to_string(first) + " and " + std::to_string(last) +
                              "; the bytes there cannot tell which"};
    }

private:
    static std::string Sides(bool encryptedFirst) {
        return encryptedFirst ? "encrypted under this password at its start, not encrypted after"
                              : "not encrypted at its start, encrypted under this password after";
    }
    TFound Exact(std::int64_t at, bool encryptedFirst, const std::string& how) {
        const std::string b = std::to_string(at);
        return {
            kSuccess,
            FShown + (encryptedFirst
                          ? ": encrypted under this password up to byte " + b + how + ", not encrypted from there on"
                          : ": not encrypted up to byte " + b + how + ", encrypted under this password from there on")};
    }
    TFound Cut() { return {kFailure, FShown + ": it was cut while it was read; try again"}; }
    TFound Interrupted() { return {128 + InterruptSignal(), ""}; }

    // XORs the key stream at `offset` into the bytes: generated from the
    // start, with progress, where the session keeps none of it.
    bool KeyStreamInto(std::int64_t offset, SecureBytes& bytes) {
        const std::int64_t end = offset + static_cast<std::int64_t>(bytes.size());
        TFileKeyStream* stream = FSession.KeyStream();  // there: FindBoundary asks first
        TProgressLine progress(FShown, 1, 1, true, TInterruptWord::Stopping);
        stream->Restart(end);
        for (std::int64_t done = 0; done < offset;) {
            if (!progress.Progress(done, offset)) return false;
            const std::int64_t n = std::min(kReachStep, offset - done);
            stream->Skip(n);
            done += n;
        }
        stream->XorInto(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        return true;
    }

    TSession& FSession;
    TStream& FFile;
    const std::string& FShown;
    TContentRecogniser& FRecogniser;
};

TFound FindBoundary(TSession& session, const std::string& name, TContentRecogniser& recogniser) {
    const std::string shown = QuotedName(name);
    if (!session.KeyStream())
        return {kFailure, shown +
                              ": cannot find a boundary: a cipher does not run in cmOFB, so the bytes past the "
                              "start cannot be decrypted on their own"};
    TFileStream file(name, TFileOpenMode::ReadShared);
    const SecureBytes firstBytes = FirstBytesOf(file);
    const TContentReading start = ReadContent(session, firstBytes, recogniser);
    const TFileSurvey survey = SurveyFile(session, file, start, recogniser);
    switch (survey.parts) {
        case TFileParts::EncryptedThenPlain:
        case TFileParts::PlainThenEncrypted:
        case TFileParts::PlainThenRandom:
        case TFileParts::PlainThenRandomData:
            return TBoundarySearch(session, file, shown, recogniser).Find(firstBytes, survey);
        case TFileParts::AsTheStart:
            break;
    }
    if (firstBytes.empty()) return {kSuccess, shown + ": empty, nothing to find"};
    switch (start.Verdict()) {
        case TContentVerdict::CannotTell:
            return {kFailure, shown +
                                  ": cannot find a boundary: its start is not recognised either way (wrong "
                                  "password, or a type not known)"};
        case TContentVerdict::EncryptedUnderThisPassword:
        case TContentVerdict::NotEncrypted:
            break;
    }
    const bool encrypted = start.Verdict() == TContentVerdict::EncryptedUnderThisPassword;
    if (!survey.restJudged && !survey.samples.empty())
        return {kFailure, shown +
                              ": cannot find a boundary: past its start it looks random either way (compressed "
                              "or random data), so a part " +
                              (encrypted ? "not encrypted" : "encrypted") + " would not show"};
    return {kSuccess, shown + ": no boundary found: every part looked at is " +
                          (encrypted ? "encrypted under this password" : "not encrypted") + ", as its start is"};
}

// Recovers one file from its journal: the exit status for it, its line said.
int RecoverFile(TSession& session, const std::string& name, TRecoveryGoal goal) {
    const std::string shown = QuotedName(name);
    TFileStream file(name, TFileOpenMode::ReadWriteExclusive);
    const TFileIdentity identity = file.Identity();
    // A file copied or moved with its journal has another identity here.
    const std::optional<TJournalOfFile> found = FindJournalOfFile(name, identity, file.Size());
    if (!found) {
        Complain(shown + ": no journal of a stopped rewrite is there, so there is nothing to recover (\"recover "
                         "--find-boundary\" looks for where a command without one stopped)");
        return kFailure;
    }
    if (!found->others.empty()) {
        Complain(shown + ": " + MovedJournalsText(found->others) +
                 " are beside it, each made for a file of its name and length; none is taken on a guess: remove "
                 "those that are not this file's, then recover it");
        return kFailure;
    }
    const std::string& journal = found->journal;
    TFileKeyStream* keyStream = session.KeyStream();
    if (!keyStream) {
        Complain(shown + ": cannot recover it: a cipher does not run in cmOFB, and a journal is kept only for "
                         "rewrites through the key stream");
        return kFailure;
    }
    TFileJournalStore store(journal);
    const TRecoveryResult result =
        RecoverFromJournal(file, identity, name, store, *keyStream, goal, JournalHashThreads(), found->moved);
    const std::string rewritten = std::to_string(result.bytesRewritten) + " bytes rewritten";
    if (result.untouched) {
        std::printf("%s: the stopped command had not touched it yet; it is as it was, and its journal is removed%s\n",
                    shown.c_str(), goal == TRecoveryGoal::Finish ? " (run the command again to do it)" : "");
        return kSuccess;
    }
    if (!result.complete) {
        std::string offsets;
        for (const std::int64_t offset : result.tornSectors)
            offsets += (offsets.empty() ? "" : ", ") + std::to_string(offset);
        std::printf("%s: %s; the sectors at bytes %s match neither side (a device that tore them): they are left "
                    "as they are, and the journal is kept\n",
                    shown.c_str(), rewritten.c_str(), offsets.c_str());
        return kPartlyEncrypted;
    }
    std::printf("%s: %s; %s\n", shown.c_str(),
                goal == TRecoveryGoal::Finish ? "finished, as the stopped command would have left it"
                                              : "put back as it was before the stopped command",
                rewritten.c_str());
    return kSuccess;
}

// recover FILE...: each file from its journal, finished or undone.
int RecoverFiles(const TInvocation<TRecoverOptions>& invocation) {
    const TRecoveryGoal goal = invocation.Options().undo ? TRecoveryGoal::Undo : TRecoveryGoal::Finish;
    CatchInterrupts();
    std::optional<TSession> session = SessionUnlessInterrupted(invocation.Options(), false);
    if (!session) return 128 + InterruptSignal();
    int status = kSuccess;
    for (const std::string& name : invocation.Operands()) {
        int fileStatus = kFailure;
        try {
            fileStatus = RecoverFile(*session, name, goal);
        } catch (const Exception& e) {
            Complain(e.MessageWithReason());
        }
        std::fflush(stdout);
        if (fileStatus != kSuccess && status != kPartlyEncrypted) status = fileStatus;
    }
    return status;
}

}  // namespace

int RunRecover(const TInvocation<TRecoverOptions>& invocation) {
    if (!invocation.Options().findBoundary) return RecoverFiles(invocation);
    TContentRecogniser& recogniser = SystemRecogniser();
    CatchInterrupts();
    std::optional<TSession> session = SessionUnlessInterrupted(invocation.Options(), false);
    if (!session) return 128 + InterruptSignal();
    int status = kSuccess;
    for (const std::string& name : invocation.Operands()) {
        TFound found;
        try {
            found = FindBoundary(*session, name, recogniser);
        } catch (const Exception& e) {
            if (InterruptSignal() != 0) return 128 + InterruptSignal();
            Complain(e.MessageWithReason());
            status = kFailure;
            continue;
        }
        if (found.status > kFailure) return found.status;  // interrupted
        std::printf("%s\n", found.line.c_str());
        std::fflush(stdout);
        if (found.status != kSuccess) status = found.status;
    }
    return status;
}

}  // namespace norvane::cli

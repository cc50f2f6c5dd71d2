// The crash simulator: the journaled rewrite runs over a file and a journal
// that record every write, flush, creation and removal; for every step of the
// run, and for every state a power cut could leave there (each write since
// its file's last flush kept in any subset of its 512-byte sectors), the disk
// is built and recovered, and the file must be byte for byte the original or
// the complete result (the same bytes transformed without a stop), the
// original when undoing. The same for a crash during a recovery. Exhaustive
// where a step leaves few states, sampled with a fixed seed where it leaves many.
#include <gtest/gtest.h>

#include <iostream>
#include <random>

#include "support/journal_recording.h"
#include "app/journal_recovery.h"
#include "app/journaled_rewrite.h"
#include "norvane/app/session.h"
#include "support/test_support.h"

namespace norvane {
namespace {

using test::TDiskEvent;
using test::TDiskLog;
using test::TDiskState;
using test::TRecordingFile;
using test::TRecordingStore;

constexpr std::int64_t kRegion = 4 * kJournalSector;  // small, so that a few KiB take several regions
constexpr TFileIdentity kIdentity{7, 9};
// At most this many states of one step are checked one by one; beyond, this many chosen at random.
constexpr std::uint64_t kExhaustiveUpTo = 256;
constexpr std::uint64_t kSampled = 48;

std::string Transformed(TSession& session, const std::string& bytes, TProcessAction action) {
    TMemoryStream stream;
    stream.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    TransformStreamInPlace(stream, "memory", session.CommandOrder(), action, nullptr, session.KeyStream());
    return std::string(reinterpret_cast<const char*>(stream.Memory()), bytes.size());
}

// The sector masks of the states a power cut can leave after `steps` events:
// every one when they are few, else a fixed-seed sample with the two extremes.
std::vector<std::map<std::size_t, std::uint64_t>> StatesAt(const std::vector<TDiskEvent>& events, std::size_t steps,
                                                           std::uint64_t exhaustiveUpTo, std::uint64_t sampled) {
    const std::vector<std::size_t> pending = test::PendingWrites(events, steps);
    std::vector<int> sectors;
    int bits = 0;
    for (const std::size_t i : pending) {
        sectors.push_back(static_cast<int>(test::SectorsTouched(events[i])));
        bits += sectors.back();
    }
    auto masksOf = [&](std::uint64_t combination) {
        std::map<std::size_t, std::uint64_t> masks;
        for (std::size_t w = 0; w < pending.size(); ++w) {
            masks[pending[w]] = combination & ((std::uint64_t{1} << sectors[w]) - 1);
            combination >>= sectors[w];
        }
        return masks;
    };
    std::vector<std::map<std::size_t, std::uint64_t>> states;
    if (bits < 63 && (std::uint64_t{1} << bits) <= exhaustiveUpTo) {
        for (std::uint64_t combination = 0; combination < (std::uint64_t{1} << bits); ++combination)
            states.push_back(masksOf(combination));
        return states;
    }
    std::mt19937_64 random(steps * 7919 + pending.size());
    states.push_back(masksOf(0));
    std::map<std::size_t, std::uint64_t> all;
    for (std::size_t w = 0; w < pending.size(); ++w)
        all[pending[w]] = (std::uint64_t{1} << sectors[w]) - 1;
    states.push_back(all);
    while (states.size() < sampled) {
        std::map<std::size_t, std::uint64_t> masks;
        for (std::size_t w = 0; w < pending.size(); ++w)
            masks[pending[w]] = random() & ((std::uint64_t{1} << sectors[w]) - 1);
        states.push_back(masks);
    }
    return states;
}

struct TRecovered {
    std::string file;
    TRecoveryResult result;
    bool journalLeft;
};

TRecovered Recover(const TDiskState& disk, TFileKeyStream& keys, TRecoveryGoal goal, TDiskLog* log = nullptr) {
    TRecordingFile file(log, 0, disk.file);
    TRecordingStore store(log, disk.journal);
    TRecovered recovered;
    recovered.result = RecoverFromJournal(file, kIdentity, "file", store, keys, goal, 1);
    recovered.file = file.Bytes();
    recovered.journalLeft = store.Bytes().has_value();
    return recovered;
}

// Checks a disk state: without a journal the file is whole one way or the
// other; with one, both goals give their bytes exactly and leave no journal.
// Returns the number of recoveries run.
int CheckState(const TDiskState& disk, TFileKeyStream& keys, const std::string& original, const std::string& result,
               const std::string& where) {
    if (!disk.journal) {
        EXPECT_TRUE(disk.file == original || disk.file == result) << where << ": no journal, and the file is neither";
        return 0;
    }
    for (const TRecoveryGoal goal : {TRecoveryGoal::Finish, TRecoveryGoal::Undo}) {
        const bool finish = goal == TRecoveryGoal::Finish;
        TRecovered recovered;
        try {
            recovered = Recover(disk, keys, goal);
        } catch (const std::exception& e) {
            ADD_FAILURE() << where << (finish ? ", finish: " : ", undo: ") << e.what();
            continue;
        }
        if (recovered.result.untouched) {
            EXPECT_TRUE(recovered.file == original) << where << ": a journal torn while it was made, file touched";
        } else {
            EXPECT_TRUE(recovered.result.complete) << where;
            EXPECT_TRUE(recovered.result.tornSectors.empty()) << where;
            EXPECT_TRUE(recovered.file == (finish ? result : original))
                << where << (finish ? ": finish" : ": undo") << " did not give the bytes exactly";
        }
        EXPECT_FALSE(recovered.journalLeft) << where;
    }
    return 2;
}

struct TCrashCase {
    std::int64_t size;
    TJournalAction action;
    bool kept;  // the key stream kept in memory, or generated again at every restart
};

std::string CaseName(const TCrashCase& c) {
    return std::to_string(c.size) + (c.action == TJournalAction::Encipher ? " bytes, encrypt" : " bytes, decrypt") +
           (c.kept ? ", kept stream" : ", stream generated again");
}

void PrintTo(const TCrashCase& c, std::ostream* out) {
    *out << CaseName(c);
}

class JournalCrash : public ::testing::TestWithParam<TCrashCase> {};

TEST_P(JournalCrash, EveryPowerCutRecoversToTheOriginalOrTheResult) {
    const TCrashCase& c = GetParam();
    TSession session("crash simulator");
    if (!c.kept) session.KeepKeyStream(0);
    TFileKeyStream& keys = *session.KeyStream();
    const std::string original = test::PatternBytes(static_cast<std::size_t>(c.size), 33);
    const std::string result =
        Transformed(session, original, c.action == TJournalAction::Encipher ? actEncipher : actDecipher);

    TDiskLog log;
    {
        TRecordingFile file(&log, 0, original);
        TRecordingStore store(&log);
        JournaledTransform(file, store, keys, c.action, kIdentity, "file", kRegion, 1);
        ASSERT_TRUE(file.Bytes() == result) << "the journaled rewrite itself";
        ASSERT_FALSE(store.Bytes());
    }
    const std::vector<TDiskEvent> events = log.Events();
    const TDiskState start{original, std::nullopt};
    std::uint64_t states = 0, recoveries = 0;
    for (std::size_t steps = 0; steps <= events.size(); ++steps) {
        for (const auto& masks : StatesAt(events, steps, kExhaustiveUpTo, kSampled)) {
            const TDiskState disk = test::DiskAfter(start, events, steps, masks);
            recoveries += CheckState(disk, keys, original, result, CaseName(c) + ", step " + std::to_string(steps));
            ++states;
        }
        if (::testing::Test::HasFailure()) break;
    }
    std::cout << "  " << CaseName(c) << ": " << events.size() << " steps, " << states << " crash states, "
              << recoveries << " recoveries checked\n";
    EXPECT_GT(states, events.size());
}

// The same cases, a suite of their own so that the two halves run side by side.
class JournalCrashInRecovery : public JournalCrash {};

// A recovery stopped by a power cut at any of its own steps is recovered the
// same way, whichever goal either recovery had.
TEST_P(JournalCrashInRecovery, APowerCutDuringRecoveryIsRecoveredTheSameWay) {
    const TCrashCase& c = GetParam();
    if (c.size == 0) GTEST_SKIP() << "an empty file has no step to stop in";
    TSession session("crash simulator");
    if (!c.kept) session.KeepKeyStream(0);
    TFileKeyStream& keys = *session.KeyStream();
    const std::string original = test::PatternBytes(static_cast<std::size_t>(c.size), 34);
    const std::string result =
        Transformed(session, original, c.action == TJournalAction::Encipher ? actEncipher : actDecipher);
    TDiskLog log;
    {
        TRecordingFile file(&log, 0, original);
        TRecordingStore store(&log);
        JournaledTransform(file, store, keys, c.action, kIdentity, "file", kRegion, 1);
    }
    const std::vector<TDiskEvent> events = log.Events();

    // Crash states of the first run that leave a journal, a few per step.
    std::mt19937 random(35);
    std::uint64_t states = 0, recoveries = 0;
    for (std::size_t steps = 1; steps <= events.size(); steps += 1 + random() % 3) {
        const auto masks = StatesAt(events, steps, 4, 4);
        const TDiskState crashed = test::DiskAfter({original, std::nullopt}, events, steps, masks[random() % masks.size()]);
        if (!crashed.journal) continue;
        for (const TRecoveryGoal first : {TRecoveryGoal::Finish, TRecoveryGoal::Undo}) {
            TDiskLog recoveryLog;
            try {
                Recover(crashed, keys, first, &recoveryLog);
            } catch (const std::exception& e) {
                ADD_FAILURE() << CaseName(c) << ", step " << steps << ": " << e.what();
                continue;
            }
            const std::vector<TDiskEvent> again = recoveryLog.Events();
            for (std::size_t inner = 0; inner <= again.size(); ++inner) {
                for (const auto& innerMasks : StatesAt(again, inner, 16, 8)) {
                    const TDiskState disk = test::DiskAfter(crashed, again, inner, innerMasks);
                    recoveries += CheckState(disk, keys, original, result,
                                             CaseName(c) + ", step " + std::to_string(steps) +
                                                 (first == TRecoveryGoal::Finish ? ", finishing" : ", undoing") +
                                                 ", its step " + std::to_string(inner));
                    ++states;
                }
            }
            if (::testing::Test::HasFailure()) return;
        }
    }
    std::cout << "  " << CaseName(c) << ": " << states << " crash states within recoveries, " << recoveries
              << " recoveries checked\n";
}

std::vector<TCrashCase> Cases() {
    std::vector<TCrashCase> cases;
    for (const TJournalAction action : {TJournalAction::Encipher, TJournalAction::Decipher})
        for (const std::int64_t size : {std::int64_t{0}, std::int64_t{1}, std::int64_t{511}, std::int64_t{512},
                                        std::int64_t{4096}, kRegion - 1, kRegion, kRegion + 1, 5 * kRegion + 100})
            cases.push_back({size, action, true});
    // The stream generated again at each restart gives the same bytes: checked on two sizes.
    cases.push_back({kRegion + 1, TJournalAction::Encipher, false});
    cases.push_back({2 * kRegion + 7, TJournalAction::Decipher, false});
    return cases;
}

std::string ParamName(const ::testing::TestParamInfo<TCrashCase>& param) {
    return std::to_string(param.param.size) + (param.param.action == TJournalAction::Encipher ? "_encrypt" : "_decrypt") +
           (param.param.kept ? "" : "_generated");
}

INSTANTIATE_TEST_SUITE_P(Sizes, JournalCrash, ::testing::ValuesIn(Cases()), ParamName);
INSTANTIATE_TEST_SUITE_P(Sizes, JournalCrashInRecovery, ::testing::ValuesIn(Cases()), ParamName);

}  // namespace
}  // namespace norvane

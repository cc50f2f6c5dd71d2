// A restored file keeps its modification time: a cancel or a failure part-way
// leaves no trace, and a completed command leaves the system's new time.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "norvane/app/session.h"
#include "norvane/platform/exceptions.h"
#include "support/cancel_after.h"
#include "support/test_support.h"

namespace norvane {
namespace {

namespace fs = std::filesystem;

using test::CancelAfter;

class ModificationTime : public ::testing::Test {
protected:
    TSession session{"times"};
    test::TempDir dir;
    const std::string content = test::PatternBytes(3 * kFileCommandChunk + 99, 7);
    // A time well in the past, with a fraction of a second that a careless
    // restore (seconds only) would lose.
    const fs::file_time_type past =
        fs::file_time_type::clock::now() - std::chrono::hours(24 * 400) + std::chrono::milliseconds(123);

    // A file whose time is set to `past`, as precisely as the system keeps it
    // (on Windows the library sets whole seconds); `before` is the time it got.
    std::string OldFile(const std::string& leaf) {
        const std::string name = dir.Path(leaf);
        test::WriteFile(name, content);
        fs::last_write_time(name, past);
        before = fs::last_write_time(name);
        return name;
    }
    fs::file_time_type before;
};

TEST_F(ModificationTime, ACancelPutsItBack) {
    struct Case {
        const char* label;
        std::function<TFileCommandResult(const std::string&, TFileCommandObserver&)> run;
    };
    const Case cases[] = {
        {"one file",
         [&](const std::string& name, TFileCommandObserver& observer) {
             return TransformFileInPlace(name, session.CommandOrder(), actEncipher, &observer);
         }},
        {"a batch's file, its flush apart",
         [&](const std::string& name, TFileCommandObserver& observer) {
             return session.StartInPlace(name, actEncipher, &observer) ? TFileCommandResult::Completed
                                                                       : TFileCommandResult::Cancelled;
         }},
    };
    for (const Case& c : cases) {
        const std::string name = OldFile("cancelled");
        CancelAfter observer(2);
        EXPECT_EQ(c.run(name, observer), TFileCommandResult::Cancelled) << c.label;
        EXPECT_EQ(test::ReadFile(name), content) << c.label;
        EXPECT_EQ(fs::last_write_time(name), before) << c.label;
    }
}

TEST_F(ModificationTime, ACompletedCommandLeavesTheNewTime) {
    const std::string name = OldFile("done");
    EXPECT_EQ(TransformFileInPlace(name, session.CommandOrder(), actEncipher), TFileCommandResult::Completed);
    EXPECT_GT(fs::last_write_time(name), past);
}

TEST_F(ModificationTime, ATimeThatCannotBePutBackIsSaid) {
    // The content is back, the time not (on POSIX only a file's owner may set
    // it): a cancel then says so, and so does a failure's message.
    struct Case {
        const char* label;
        std::int64_t failWriteAt;
        TFileCommandObserver* observer;
        const char* opening;
    };
    CancelAfter cancel(2);
    const Case cases[] = {
        {"cancel", -1, &cancel, "Cancelled. Its content is restored, but not its modification time: Not permitted."},
        {"failure", 2 * kFileCommandChunk + 1, nullptr, "Cannot write file"},
    };
    for (const Case& c : cases) {
        test::TFailingStream stream;
        stream.Write(content.data(), static_cast<std::int64_t>(content.size()));
        stream.failWriteAt = c.failWriteAt;
        TInPlaceHooks hooks;
        hooks.restored = [] { throw EWriteError("Not permitted"); };
        try {
            TransformStreamInPlace(stream, "file", session.CommandOrder(), actEncipher, c.observer, nullptr, hooks);
            ADD_FAILURE() << c.label << ": no exception";
        } catch (const EFileCommandError& e) {
            EXPECT_EQ(e.Message().rfind(c.opening, 0), 0u) << c.label << ": " << e.Message();
            EXPECT_NE(e.Message().find("Its content is restored, but not its modification time: Not permitted."),
                      std::string::npos)
                << c.label << ": " << e.Message();
            EXPECT_EQ(e.Message().find("left unchanged"), std::string::npos) << c.label << ": " << e.Message();
        }
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.Memory()), content.size()), content) << c.label;
    }
}

}  // namespace
}  // namespace norvane

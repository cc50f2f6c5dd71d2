// A file command's run as any front end has it: the window after the timer,
// one report at a time on its way, the restore after Cancel, the result or
// the failure handed back, and nothing left behind when the loop ends early.
#include "app/desktop/file_command_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "support/fake_user_interface.h"
#include "app/messages.h"

namespace norvane {
namespace {

using test::FakeUserInterface;

// What the taskbar button or the launcher was told, one text a state: "Running 25".
std::vector<std::string> Told(const FakeUserInterface& ui) {
    std::vector<std::string> told;
    for (const TCommandProgress& state : ui.commandProgress) {
        const char* stage = state.stage == TCommandStage::Running    ? "Running"
                            : state.stage == TCommandStage::Stopping ? "Stopping"
                            : state.stage == TCommandStage::Failed   ? "Failed"
                                                                     : "Ended";
        told.push_back(std::string(stage) + " " + std::to_string(state.percent));
    }
    return told;
}

TEST(FileCommandRun, TheWindowAppearsOnlyWhenTheTimerGoesOffBeforeTheEnd) {
    FakeUserInterface ui;
    ui.timerFiresAtOnce = false;
    TFileCommandRun quick(ui, "/data/f.bin", actEncipher);
    EXPECT_EQ(quick.Exec([](TFileCommandObserver* observer) {
        observer->Progress(10, 10);
        return TFileCommandResult::Completed;
    }),
              TFileCommandResult::Completed);
    // The fake keeps the delay it was asked for after the timer has been stopped, so this can be
    // read once Exec has returned.
    EXPECT_EQ(ui.timerMs, TFileCommandRun::kShowAfterMs);
    EXPECT_FALSE(ui.timer) << "stopped when the work ended";
    EXPECT_TRUE(ui.progress.empty());

    // The timer goes off while the work runs: the window shows its state then and is gone at the end.
    TFileCommandRun slow(ui, "/data/f.bin", actDecipher);
    EXPECT_EQ(slow.Exec([&](TFileCommandObserver* observer) {
        // No window exists yet, so this report draws nothing, but its numbers must be kept: the
        // first view recorded below shows 5 of 20.
        observer->Progress(5, 20);
        // The timer is fired by hand between the two reports, which fixes the order of the views:
        // the window opens with 5 of 20, then the second report updates it to 15 of 20, that is 75
        // percent.
        ui.Post([&] { ui.timer(); });
        observer->Progress(15, 20);
        return TFileCommandResult::Completed;
    }),
              TFileCommandResult::Completed);
    ASSERT_EQ(ui.progress.size(), 2u);
    EXPECT_EQ(ui.progress[0].title, "Decrypting f.bin");
    EXPECT_EQ(ui.progress[0].label, "Decrypting /data/f.bin");
    EXPECT_EQ(ui.progress[0].done, 5);
    EXPECT_EQ(ui.progress[1].percent, 75);
    EXPECT_FALSE(ui.progressShown);
    EXPECT_EQ(ui.progressHidden, 1);
}

TEST(FileCommandRun, ReportsAreCoalescedAndTheLatestIsShown) {
    FakeUserInterface ui;
    ui.postWaits = false;
    // Written by the work and read on the user-interface thread, so a plain bool would be a data
    // race.
    std::atomic<bool> reported{false};
    TFileCommandRun run(ui, "f", actEncipher);
    run.Exec([&](TFileCommandObserver* observer) {
        // The user-interface thread is held up while the work reports a thousand times.
        ui.Post([&] {
            // While this call spins, no report can be delivered. Without it the number of updates
            // would depend on how the threads happen to be scheduled.
            while (!reported)
                std::this_thread::yield();
        });
        for (int i = 1; i <= 1000; ++i)
            observer->Progress(i, 1000);
        // Set only after the last report, so the single waiting update finds 1000 of 1000. If it
        // were never set, the call above would spin forever.
        reported = true;
        return TFileCommandResult::Completed;
    });
    // One report was on its way at a time: the window was told once, of the last.
    ASSERT_EQ(ui.progress.size(), 2u);  // shown, then one update
    EXPECT_EQ(ui.progress[1].done, 1000);
    EXPECT_EQ(ui.progress[1].percent, 100);
}

TEST(FileCommandRun, CancelTurnsTheWindowToTheRestoreUntilTheFileIsBack) {
    FakeUserInterface ui;
    TFileCommandRun run(ui, "/x/big", actEncipher);
    ui.duringCommand = [&] { run.Cancel(); };
    std::vector<bool> answers;
    EXPECT_EQ(run.Exec([&](TFileCommandObserver* observer) {
        for (std::int64_t done = 100; done <= 400; done += 100) {
            const bool goOn = observer->Progress(done, 400);
            answers.push_back(goOn);
            if (!goOn) {
                // The restore counts against the bytes done when Cancel was seen, not the file's
                // total. Here the first answer is already false, so done is 100 and the reports
                // are 0, 50 and 100 of 100.
                for (std::int64_t back = 0; back <= done; back += 50)
                    observer->RestoreProgress(back, done);
                return TFileCommandResult::Cancelled;
            }
        }
        return TFileCommandResult::Completed;
    }),
              TFileCommandResult::Cancelled);
    EXPECT_EQ(answers, std::vector<bool>{false}) << "the chunk after Cancel is not begun";
    // A lower bound, because reports may be merged on their way. Only the first and the last view
    // are checked in detail.
    ASSERT_GE(ui.progress.size(), 3u);
    EXPECT_TRUE(ui.progress[0].canCancel);
    EXPECT_EQ(ui.progress[0].label, "Encrypting /x/big");
    const TProgressView& restore = ui.progress.back();
    EXPECT_FALSE(restore.canCancel);
    EXPECT_EQ(restore.title, "Restoring big");
    EXPECT_EQ(restore.label, "Restoring /x/big ...");
    EXPECT_EQ(restore.percent, 100);
    EXPECT_EQ(ui.restoreReports.back(), (std::pair<std::int64_t, std::int64_t>(100, 100)));
    EXPECT_EQ(ui.progressHidden, 1);
}

TEST(FileCommandRun, AFailureIsRaisedOnTheUserInterfaceThreadOnceTheWindowIsGone) {
    FakeUserInterface ui;
    TFileCommandRun run(ui, "f", actEncipher);
    bool windowGoneFirst = false;
    try {
        // The return type is spelled out because a lambda that only throws would be deduced to
        // return void.
        run.Exec([&](TFileCommandObserver* observer) -> TFileCommandResult {
            observer->Progress(1, 2);
            throw EFileCommandError("Cannot write file f. The file was left unchanged.");
        });
        ADD_FAILURE() << "no exception";
    } catch (const EFileCommandError& e) {
        // Sampled inside the handler, since the window has to be gone by the time the exception
        // arrives, not merely some time later.
        windowGoneFirst = !ui.progressShown;
        EXPECT_EQ(e.Message(), "Cannot write file f. The file was left unchanged.");
    }
    EXPECT_TRUE(windowGoneFirst);
    EXPECT_TRUE(run.Finished());
}

TEST(FileCommandRun, ALoopThatEndsFirstCancelsTheWorkAndWaitsForIt) {
    FakeUserInterface ui;
    ui.postWaits = false;  // nobody runs the posted calls
    ui.loopEndsAtOnce = true;
    // Declared outside the block so that a callback running after the run is destroyed would still
    // have a valid flag to set.
    bool finishedRan = false;
    {
        TFileCommandRun run(ui, "f", actEncipher, [&] { finishedRan = true; });
        EXPECT_EQ(run.Exec([](TFileCommandObserver* observer) {
            // The loop has no end of its own: it leaves only when Progress answers false. Exec
            // returning Cancelled therefore shows that the work was told to stop and was waited
            // for.
            for (std::int64_t done = 1;; ++done)
                if (!observer->Progress(done, 1 << 30)) return TFileCommandResult::Cancelled;
        }),
                  TFileCommandResult::Cancelled);
    }
    // The calls still queued find the run over and touch nothing.
    const std::size_t shown = ui.progress.size();
    // The run has been destroyed by now, so a queued call that still reached into it would use a
    // dead object.
    ui.RunPostedCalls();
    EXPECT_EQ(ui.progress.size(), shown);
    EXPECT_FALSE(finishedRan);
}

// Outside the window (the taskbar button, the launcher) the command is shown
// while its window is, at the window's percentage, each change told once; the
// restore after Cancel is told as stopping, with the restore's own percentage.
TEST(FileCommandRun, WhereTheCommandStandsIsToldOutsideTheWindowOncePerChange) {
    struct Case {
        const char* label;
        bool cancel;
        std::vector<std::string> told;
    };
    const Case cases[] = {
        {"to its end", false, {"Running 25", "Running 50", "Running 75", "Running 100"}},
        {"cancelled at half", true, {"Running 25", "Running 50", "Stopping 50", "Stopping 0", "Stopping 50",
                                     "Stopping 100"}},
    };
    for (const Case& c : cases) {
        FakeUserInterface ui;
        ui.timerFiresAtOnce = false;
        TFileCommandRun run(ui, "/x/big", actEncipher);
        run.Exec([&](TFileCommandObserver* observer) {
            observer->Progress(1, 4);  // before the window shows: not told
            ui.Post([&] { ui.timer(); });
            observer->Progress(1, 4);
            observer->Progress(2, 4);
            if (c.cancel) {
                ui.Post([&] { run.Cancel(); });
                if (!observer->Progress(2, 4)) {
                    for (std::int64_t back = 0; back <= 2; ++back)
                        observer->RestoreProgress(back, 2);
                    return TFileCommandResult::Cancelled;
                }
            }
            observer->Progress(3, 4);
            observer->Progress(3, 4);  // the same again
            observer->Progress(4, 4);
            return TFileCommandResult::Completed;
        });
        EXPECT_EQ(Told(ui), c.told) << c.label;
    }
}

TEST(FileCommandRun, WhatTheWindowSays) {
    struct Case {
        TProcessAction action;
        bool restoring;
        std::int64_t done, total;
        TProgressView view;
    };
    const std::string name = "/home/user/photos/2024 summer.jpg";
    // The title takes the name after the last slash, the label the whole path. A total of 0 gives
    // 0 percent instead of a division by zero, 3 of 12 MiB gives 25, and 1024 bytes is where the
    // unit changes to KiB. While restoring, the wording no longer depends on the action and Cancel
    // is off.
    const Case cases[] = {
        {actEncipher, false, 0, 0, {"Encrypting 2024 summer.jpg", "Encrypting " + name, "0 B of 0 B", 0, true}},
        {actDecipher, false, 3 << 20, 12 << 20,
         {"Decrypting 2024 summer.jpg", "Decrypting " + name, "3.0 MiB of 12.0 MiB", 25, true}},
        {actEncipher, true, 512, 1024,
         {"Restoring 2024 summer.jpg", "Restoring " + name + " ...", "512 B of 1.0 KiB put back", 50, false}},
    };
    for (const Case& c : cases) {
        const TProgressView view = ProgressView(name, c.action, c.restoring, c.done, c.total);
        EXPECT_EQ(view.title, c.view.title);
        EXPECT_EQ(view.label, c.view.label);
        EXPECT_EQ(view.bytes, c.view.bytes);
        EXPECT_EQ(view.percent, c.view.percent) << c.view.label;
        EXPECT_EQ(view.canCancel, c.view.canCancel);
    }
}

}  // namespace
}  // namespace norvane

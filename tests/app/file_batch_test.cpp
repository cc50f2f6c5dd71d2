// Many files under one command in one session, as `norvane --encrypt FILE...`
// runs them: one password, the files in order, the guard's question of each
// with its "to all" answers, one progress window that counts the files,
// Cancel and failures part-way, files that join while it runs, and the summary.
#include "app/desktop/file_batch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support/fake_user_interface.h"
#include "app/desktop/application.h"
#include "app/desktop/instance_queue.h"
#include "platform/instance_channel.h"
#include "norvane/platform/exceptions.h"
#include "app/journal_place.h"
#include "norvane/platform/file_stream.h"
#include "support/content_fixtures.h"
#include "support/half_done.h"
#include "support/test_support.h"

namespace norvane {
namespace {

class BatchTest : public ::testing::Test {
protected:
    test::FakeUserInterface ui;
    TNorvaneApplication app{ui, "/home/user/"};
    test::TempDir dir;
    std::vector<std::string> order;  // the files the command ran on, in turn

    void SetUp() override {
        app.SetFileTransform([this](TSession& session, const std::string& name, TProcessAction action,
                                    TFileCommandObserver* observer) {
            order.push_back(name);
            return session.TransformInPlace(name, action, observer);
        });
    }
    // The files given on the command line, then the password typed (and typed again to encrypt).
    void Run(TProcessAction action, const std::vector<std::string>& names, const std::string& password = "batch") {
        app.SetFilesToRun(action, names);
        ui.passwordAgain = password;
        app.FormShow();
        app.PasswordDlg().Password.SetText(password);
        app.RunHandler([&] { app.OKBtnClick(); });
    }
    std::vector<std::string> Files(const std::vector<std::string>& contents) {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < contents.size(); ++i) {
            names.push_back(dir.Path("file" + std::to_string(i + 1)));
            test::WriteFile(names.back(), contents[i]);
        }
        return names;
    }
    std::vector<std::string> Contents(std::size_t count, std::size_t size) {
        std::vector<std::string> contents;
        for (std::size_t i = 0; i < count; ++i)
            contents.push_back(test::PatternBytes(size + i, static_cast<std::uint32_t>(i + 11)));
        return contents;
    }
};

// Each file is encrypted in the order given, under one password typed twice
// once for all; each ends as the one-file command leaves the same bytes.
TEST_F(BatchTest, OnePasswordEachFileInOrderAsTheOneFileCommandLeavesIt) {
    const std::vector<std::string> contents = Contents(3, 3 * kFileCommandChunk);
    const std::vector<std::string> names = Files(contents);
    Run(actEncipher, names);
    EXPECT_EQ(order, names);
    EXPECT_EQ(ui.passwordAgainAsked, 1);
    EXPECT_TRUE(ui.errors.empty());
    EXPECT_EQ(ui.messages, std::vector<std::string>{"3 files encrypted."});

    test::FakeUserInterface singleUi;
    singleUi.passwordAgain = "batch";
    TNorvaneApplication single(singleUi, "/");
    single.PasswordDlg().Password.SetText("batch");
    single.OKBtnClick();
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string alone = dir.Path("alone" + std::to_string(i));
        test::WriteFile(alone, contents[i]);
        singleUi.answers.push_back(alone);
        single.RunHandler([&] { single.Button1Click(); });
        EXPECT_TRUE(test::ReadFile(names[i]) == test::ReadFile(alone)) << i;
    }

    // And back, under the same password: no second entry to decrypt.
    order.clear();
    ui.messages.clear();
    app.RunHandler([&] { app.QueueFiles(actDecipher, names); });
    EXPECT_EQ(order, names);
    EXPECT_EQ(ui.passwordAgainAsked, 1);
    EXPECT_EQ(ui.messages, std::vector<std::string>{"3 files decrypted."});
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_TRUE(test::ReadFile(names[i]) == contents[i]) << i;
}

// One progress window for the batch: shown once and hidden once, counting
// the files, its bar going over the whole batch and never back.
TEST_F(BatchTest, OneProgressWindowCountsTheFiles) {
    const std::vector<std::string> names = Files(Contents(3, 2 * kFileCommandChunk));
    Run(actEncipher, names);
    ASSERT_FALSE(ui.progress.empty());
    EXPECT_EQ(ui.progressHidden, 1);
    EXPECT_FALSE(ui.progressShown);
    std::vector<std::string> counts;
    int percent = 0;
    for (const TProgressView& view : ui.progress) {
        const std::string count = view.bytes.substr(0, view.bytes.find(" - "));
        if (counts.empty() || counts.back() != count) counts.push_back(count);
        EXPECT_GE(view.percent, percent) << view.bytes;
        percent = view.percent;
    }
    EXPECT_EQ(counts, (std::vector<std::string>{"File 1 of 3", "File 2 of 3", "File 3 of 3"}));
    EXPECT_EQ(ui.progress.back().percent, 100);
    // The window names the file under way, as for one file.
    EXPECT_EQ(ui.progress.back().title, "Encrypting file3");
}

// The guard's question, asked of each file it objects to, until an answer
// for all: Yes and No for the one file, "to all" for it and every one after.
TEST_F(BatchTest, TheGuardAsksEachFileUntilAnAnswerForAll) {
    struct Case {
        const char* label;
        std::vector<TEachChoice> answers;
        std::vector<bool> changed;
        std::size_t asked;
        std::string summary;
    };
    using C = TEachChoice;
    const Case cases[] = {
        {"each answered", {C::Yes, C::No, C::No, C::Yes}, {true, false, false, true}, 4,
         "2 files decrypted, 2 skipped."},
        {"no, then yes to all", {C::No, C::YesToAll}, {false, true, true, true}, 2,
         "3 files decrypted, 1 skipped."},
        {"yes, then no to all", {C::Yes, C::NoToAll}, {true, false, false, false}, 2,
         "1 file decrypted, 3 skipped."},
        {"yes to all at once", {C::YesToAll}, {true, true, true, true}, 1, "4 files decrypted."},
    };
    // Decrypting a plain document would encrypt it: the guard asks.
    const std::string pdf = test::PdfDocument();
    const std::vector<std::string> names = Files({pdf, pdf, pdf, pdf});
    app.FormShow();
    app.PasswordDlg().Password.SetText("guard");
    app.RunHandler([&] { app.OKBtnClick(); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (const std::string& name : names)
            test::WriteFile(name, pdf);
        ui.questions.clear();
        ui.messages.clear();
        ui.eachAnswers.assign(c.answers.begin(), c.answers.end());
        app.RunHandler([&] { app.QueueFiles(actDecipher, names); });
        ASSERT_EQ(ui.questions.size(), c.asked);
        for (std::size_t i = 0; i < c.asked; ++i)
            EXPECT_EQ(ui.questions[i], names[i] + " does not look encrypted under this password; decrypting it "
                                                  "would encrypt it.\nDecrypt it anyway?");
        for (std::size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(test::ReadFile(names[i]) != pdf, c.changed[i]) << i;
        std::string summary = c.summary;
        std::string skipped;
        for (std::size_t i = 0; i < names.size(); ++i)
            if (!c.changed[i]) skipped += (skipped.empty() ? "" : ", ") + names[i];
        if (!skipped.empty())
            summary += "\nSkipped as answered: " + skipped + ".";
        EXPECT_EQ(ui.messages, std::vector<std::string>{summary});
    }
}

// Cancel while the second file runs: that file is put back, the first stays
// encrypted, the third is not touched, and the summary says so.
TEST_F(BatchTest, CancelPutsBackTheFileUnderWayAndLeavesTheRest) {
    const std::vector<std::string> contents = Contents(3, 3 * kFileCommandChunk);
    const std::vector<std::string> names = Files(contents);
    std::function<void()> cancelInTheSecond = [&] {
        const TProgressView& view = ui.progress.back();
        if (view.bytes.starts_with("File 2 of 3") && view.canCancel && view.done > 0)
            app.ProgressCancelClick();
        else
            ui.duringCommand = cancelInTheSecond;
    };
    ui.duringCommand = cancelInTheSecond;
    Run(actEncipher, names);
    EXPECT_EQ(order, (std::vector<std::string>{names[0], names[1]}));
    EXPECT_TRUE(test::ReadFile(names[0]) != contents[0]);
    EXPECT_TRUE(test::ReadFile(names[1]) == contents[1]);
    EXPECT_TRUE(test::ReadFile(names[2]) == contents[2]);
    EXPECT_FALSE(ui.restoreReports.empty());
    EXPECT_EQ(ui.messages, std::vector<std::string>{"1 file encrypted, then cancelled.\nCancelled - " + names[1] +
                                                    " was left unchanged, and the 1 file after it was not touched."});
    EXPECT_FALSE(ui.progressShown);
    EXPECT_TRUE(ui.fileCommandsEnabled);
}

// The main window closed during a batch: Yes while a file runs puts that file
// back and the program ends once it is back; closed while a question of the
// batch is open, the files not run yet are left as they are.
TEST_F(BatchTest, ClosingTheWindowLeavesTheFilesNotRunYet) {
    const std::vector<std::string> contents = Contents(3, 3 * kFileCommandChunk);
    const std::vector<std::string> names = Files(contents);
    ui.duringCommand = [&] { EXPECT_FALSE(app.CloseQuery()); };  // Yes: cancel, put back and quit
    Run(actEncipher, names);
    EXPECT_EQ(order, std::vector<std::string>{names[0]});
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_TRUE(test::ReadFile(names[i]) == contents[i]) << i;
    EXPECT_EQ(ui.programEnds, 1);
    EXPECT_TRUE(ui.messages.empty()) << "nothing changed: no summary before the end";
    EXPECT_FALSE(ui.progressShown);

    // Decrypting plain documents: the guard asks of each, and the window closes while it asks of the second.
    test::FakeUserInterface guardUi;
    TNorvaneApplication guarded(guardUi, "/");
    const std::string pdf = test::PdfDocument();
    const std::vector<std::string> documents = Files({pdf, pdf, pdf});
    guardUi.eachAnswers = {TEachChoice::Yes};
    guardUi.onQuestion = [&] {
        guardUi.onQuestion = [&] { EXPECT_TRUE(guarded.CloseQuery()); };  // the second question: not busy
    };
    guarded.SetFilesToRun(actDecipher, documents);
    guarded.FormShow();
    guarded.PasswordDlg().Password.SetText("close");
    guarded.RunHandler([&] { guarded.OKBtnClick(); });
    EXPECT_EQ(guardUi.questions.size(), 2u);
    EXPECT_TRUE(test::ReadFile(documents[0]) != pdf);
    EXPECT_TRUE(test::ReadFile(documents[1]) == pdf);
    EXPECT_TRUE(test::ReadFile(documents[2]) == pdf) << "the third was run after the window closed";
}

// A file that fails, before the command touches it or while it runs, is
// named with the reason in the summary, and the files after it go on.
TEST_F(BatchTest, AFailureIsNamedAndTheNextFileGoesOn) {
    const std::vector<std::string> contents = Contents(3, 1000);
    const std::vector<std::string> names = Files(contents);
    struct Case {
        const char* label;
        bool missing;  // the second file is gone before its turn; else its command fails part-way
        std::string reason;
    };
    const Case cases[] = {
        {"refused before it runs", true, test::MissingFileReason()},
        {"fails while it runs", false, "the disk is on fire"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        test::FakeUserInterface caseUi;
        TNorvaneApplication caseApp(caseUi, "/");
        for (std::size_t i = 0; i < names.size(); ++i)
            test::WriteFile(names[i], contents[i]);
        if (c.missing) std::filesystem::remove(test::PathOf(names[1]));
        caseApp.SetFileTransform([&](TSession& session, const std::string& name, TProcessAction action,
                                     TFileCommandObserver* observer) {
            if (name == names[1]) throw EFCreateError(name, c.reason);
            return session.TransformInPlace(name, action, observer);
        });
        caseApp.SetFilesToRun(actEncipher, names);
        caseUi.passwordAgain = "fail";
        caseApp.FormShow();
        caseApp.PasswordDlg().Password.SetText("fail");
        caseApp.RunHandler([&] { caseApp.OKBtnClick(); });
        EXPECT_TRUE(caseUi.messages.empty());
        EXPECT_EQ(caseUi.errors, std::vector<std::string>{"2 files encrypted, 1 failed:\n" + names[1] + ": " +
                                                          ErrorBoxText(c.reason)});
        EXPECT_TRUE(test::ReadFile(names[0]) != contents[0]);
        EXPECT_TRUE(test::ReadFile(names[2]) != contents[2]);
        if (!c.missing) {
            EXPECT_TRUE(test::ReadFile(names[1]) == contents[1]);
        }
    }
}

// A file that a stopped rewrite left with its journal is refused as the
// command refuses it, and touched not at all; the files after it go on.
TEST_F(BatchTest, AHalfDoneFileIsRefusedAndTheNextGoesOn) {
    constexpr std::int64_t kRegion = 4096;
    const std::vector<std::string> contents = Contents(3, 1000);
    const std::vector<std::string> names = Files(contents);
    ASSERT_TRUE(test::MakeHalfDone(names[1], test::PatternBytes(8 * kRegion), TJournalAction::Encipher, "batch",
                                   3 * kRegion, kRegion, [&](const TFileIdentity& identity) {
                                       return JournalPlacesOf(names[1], identity).beside;
                                   }));
    const std::string halfDone = test::ReadFile(names[1]);
    Run(actEncipher, names);
    EXPECT_EQ(order, (std::vector<std::string>{names[0], names[2]}));
    EXPECT_TRUE(test::ReadFile(names[1]) == halfDone);
    EXPECT_TRUE(FindJournal(names[1], *IdentityOfFile(names[1]))) << "the journal is kept";
    ASSERT_EQ(ui.errors.size(), 1u);
    const std::string counts = "2 files encrypted, 1 failed:\n" + names[1] + ": ";
    EXPECT_TRUE(ui.errors[0].starts_with(counts)) << ui.errors[0];
    EXPECT_NE(ui.errors[0].find("its journal is still there"), std::string::npos) << ui.errors[0];
    EXPECT_TRUE(ui.recoveries.empty() && ui.questions.empty()) << "nothing offered in the middle of the batch";
}

// Files sent while a batch runs join its queue under the same password: no
// second entry, one summary for all.
TEST_F(BatchTest, FilesSentWhileItRunsJoinTheQueue) {
    const std::vector<std::string> contents = Contents(4, 2 * kFileCommandChunk);
    std::vector<std::string> names = Files(contents);
    const std::vector<std::string> first(names.begin(), names.begin() + 2), later(names.begin() + 2, names.end());
    ui.duringCommand = [&] { app.QueueFiles(actEncipher, later); };
    Run(actEncipher, first);
    EXPECT_EQ(ui.errors, std::vector<std::string>{});
    EXPECT_EQ(order, names);
    EXPECT_EQ(ui.passwordAgainAsked, 1);
    EXPECT_EQ(ui.messages, std::vector<std::string>{"4 files encrypted."});
    EXPECT_EQ(ui.progressHidden, 1);
    EXPECT_TRUE(ui.progress.back().bytes.starts_with("File 4 of 4")) << ui.progress.back().bytes;
}

// One file keeps the one-file command's own boxes; several without a command
// ask once which command for all of them.
TEST_F(BatchTest, OneFileAsBeforeAndSeveralWithoutACommandAskOnce) {
    const std::vector<std::string> names = Files(Contents(2, 100));
    Run(actEncipher, {names[0]});
    EXPECT_EQ(ui.messages, std::vector<std::string>{"Encrypted - " + names[0]});

    ui.messages.clear();
    ui.command = TCommandChoice::Encrypt;
    app.RunHandler([&] { app.QueueFiles(std::nullopt, names); });
    EXPECT_EQ(ui.questions,
              std::vector<std::string>{"2 files: " + names[0] + ", " + names[1] + ".\nEncrypt them or decrypt them?"});
    EXPECT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].starts_with("2 files encrypted")) << ui.messages[0];
}

// What a later start sends: the command and the whole names, each ending in a
// zero byte; anything else is no such message.
TEST(QueueMessage, CarriesTheCommandAndTheNamesAndRefusesAnythingElse) {
    using namespace std::string_literals;
    const TQueuedFiles files{actDecipher, {"/home/user/a b.txt", "/home/user/-c", "/x"}};
    const std::string message = QueueMessage(files);
    EXPECT_EQ(message, "decrypt\0/home/user/a b.txt\0/home/user/-c\0/x\0"s);
    const std::optional<TQueuedFiles> back = ParseQueueMessage(message);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->action, actDecipher);
    EXPECT_EQ(back->names, files.names);
    EXPECT_EQ(ParseQueueMessage(QueueMessage({actEncipher, {"/a"}}))->action, actEncipher);
    for (const std::string& refused :
         {""s, "encrypt"s, "encrypt\0"s, "encrypt\0/a"s,
          "shred\0/a\0"s, "encrypt\0\0"s, "encrypt\0/a\0\0"s})
        EXPECT_FALSE(ParseQueueMessage(refused)) << refused.size();
}

// Files sent while the first files wait for the password join them: one
// password for all. Once the password is in and nothing runs, the later
// start is refused and opens its own window.
TEST_F(BatchTest, ALaterStartJoinsTheFilesThatWaitForThePassword) {
    const std::vector<std::string> names = Files(Contents(3, 1000));
    app.SetFilesToRun(actEncipher, {names[0]});
    app.FormShow();
    EXPECT_FALSE(app.TakeFiles(actDecipher, {names[1]})) << "another command";
    EXPECT_TRUE(app.TakeFiles(actEncipher, {names[1], names[2]}));
    ui.passwordAgain = "batch";
    app.PasswordDlg().Password.SetText("batch");
    app.RunHandler([&] { app.OKBtnClick(); });
    EXPECT_EQ(order, names);
    EXPECT_EQ(ui.passwordAgainAsked, 1);
    EXPECT_EQ(ui.messages, std::vector<std::string>{"3 files encrypted."});
    EXPECT_FALSE(app.TakeFiles(actEncipher, {names[0]})) << "nothing runs now";
}

#ifndef _WIN32
// XDG_RUNTIME_DIR, private to the user, set for the test's time, and put back after it.
class PrivateRuntimeFolder {
public:
    PrivateRuntimeFolder() {
        if (const char* old = std::getenv("XDG_RUNTIME_DIR")) FOld = old;
        std::filesystem::permissions(FDir.Root(), std::filesystem::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", FDir.Root().c_str(), 1);
    }
    ~PrivateRuntimeFolder() {
        if (FOld)
            ::setenv("XDG_RUNTIME_DIR", FOld->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }

private:
    test::TempDir FDir;
    std::optional<std::string> FOld;
};

// A later start while a batch runs, through the channel between runs: files
// for the same command join it, under the same password and into the same
// summary; files for the other command are refused and nothing of them runs.
TEST_F(BatchTest, ALaterStartWhileItRunsJoinsThroughTheChannel) {
    const PrivateRuntimeFolder runtime;
    const TInstanceQueue queue("norvane-batch-test", ui, app);
    ASSERT_TRUE(queue.Listening());
    const std::vector<std::string> contents = Contents(5, 2 * kFileCommandChunk);
    const std::vector<std::string> names = Files(contents);
    std::atomic<bool> sent{false};
    bool joined = false, otherJoined = true;
    ui.duringCommand = [&] {
        // A later start while the first file runs; the user-interface thread goes on meanwhile.
        std::thread later([&] {
            joined = SendToRunningInstance("norvane-batch-test", QueueMessage({actEncipher, {names[2], names[3]}}));
            otherJoined = SendToRunningInstance("norvane-batch-test", QueueMessage({actDecipher, {names[4]}}));
            sent = true;
        });
        while (!sent)
            ui.RunPostedCalls();
        later.join();
    };
    Run(actEncipher, {names[0], names[1]});
    EXPECT_TRUE(joined);
    EXPECT_FALSE(otherJoined);
    EXPECT_EQ(order, (std::vector<std::string>{names[0], names[1], names[2], names[3]}));
    EXPECT_EQ(ui.passwordAgainAsked, 1);
    EXPECT_EQ(ui.messages, std::vector<std::string>{"4 files encrypted."});
    EXPECT_TRUE(test::ReadFile(names[4]) == contents[4]);
}
#endif

// The summary's words for each way a batch ends.
TEST(BatchSummary, SaysWhatCameOfEachFile) {
    struct Case {
        TProcessAction action;
        std::vector<char> outcomes;  // d done, f failed, s skipped, c cancelled, x stopped before it, . not reached
        std::string summary;
        bool error;
    };
    const Case cases[] = {
        {actEncipher, {'d', 'd'}, "2 files encrypted.", false},
        {actDecipher, {'d'}, "1 file decrypted.", false},
        {actEncipher, {'d', 'f', 'd'}, "2 files encrypted, 1 failed:\nb: Cannot open file b.", true},
        {actEncipher, {'f', 'f'}, "0 files encrypted, 2 failed:\na: Cannot open file a.\nb: Cannot open file b.",
         true},
        {actEncipher, {'s', 'd'}, "1 file encrypted, 1 skipped.\nSkipped as answered: a.", false},
        {actEncipher, {'d', 'c', '.', '.'},
         "1 file encrypted, then cancelled.\nCancelled - b was left unchanged, and the 2 files after it were not "
         "touched.",
         false},
        {actEncipher, {'d', 'c'}, "1 file encrypted, then cancelled.\nCancelled - b was left unchanged.", false},
        {actEncipher, {'f', 'x', '.'}, "0 files encrypted, 1 failed:\na: Cannot open file a.\n2 files were not touched.",
         true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < c.outcomes.size(); ++i)
            names.emplace_back(1, static_cast<char>('a' + i));
        TFileBatch batch(c.action, names);
        for (const char outcome : c.outcomes) {
            if (outcome == '.') break;
            const std::optional<std::string> name = batch.Next();
            ASSERT_TRUE(name);
            switch (outcome) {
                case 'd': batch.Done(); break;
                case 'f': batch.Failed("Cannot open file " + *name + "."); break;
                case 's': batch.Skipped(); break;
                case 'c': batch.Cancelled(); break;
                case 'x': batch.Stop(); break;
            }
        }
        EXPECT_FALSE(c.outcomes.back() != '.' && c.outcomes.back() != 'c' && c.outcomes.back() != 'x' && batch.Next());
        EXPECT_EQ(batch.Summary(), c.summary);
        EXPECT_EQ(batch.SummaryIsError(), c.error) << c.summary;
    }
}

// The bar over a batch: where each file starts and ends by the sizes queued,
// and by the count of files where they are all empty.
TEST(BatchSummary, TheOverallPercentage) {
    EXPECT_EQ(BatchPercent(1, 2, 0, 300, 400, 0, 300), 0);
    EXPECT_EQ(BatchPercent(1, 2, 0, 300, 400, 300, 300), 75);
    EXPECT_EQ(BatchPercent(2, 2, 300, 100, 400, 50, 100), 87);
    EXPECT_EQ(BatchPercent(2, 2, 300, 100, 400, 100, 100), 100);
    EXPECT_EQ(BatchPercent(2, 4, 0, 0, 0, 0, 0), 25);
    EXPECT_EQ(BatchPercent(4, 4, 0, 0, 0, 1, 1), 100);
}

}  // namespace
}  // namespace norvane

// File commands in the real windows while they run on their worker thread,
// over a file read through a slow stream: the progress window and when it
// goes, Cancel and the restore, closing the window meanwhile, and how long
// the event loop ever waits.
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <set>

#include "qt/dialogs.h"
#include "qt/end_on_signals.h"
#include "qt/main_window.h"
#include "qt/progress_window.h"
#include "gui/gui_support.h"
#include "gui/scripted_dialogs.h"
#include "support/test_support.h"

namespace norvane {
namespace {

using namespace std::chrono_literals;
using test::EventLoopWatch;
using test::VisibleProgressWindow;

// The event loop never waited longer than allowed; the largest wait, and the
// largest as the wall clock saw it on this machine, go into the test's
// record (--gtest_output=xml shows them).
::testing::AssertionResult Responsive(const EventLoopWatch& watch) {
    const qint64 gap = watch.LargestGapMs();
    ::testing::Test::RecordProperty("largest_event_loop_wait_ms", std::to_string(gap));
    ::testing::Test::RecordProperty("largest_wall_clock_wait_ms", std::to_string(watch.LargestWallGapMs()));
    if (gap <= test::AllowedGapMs()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the event loop waited " << gap << " ms, more than "
                                         << test::AllowedGapMs() << " ms";
}

class FileCommands : public ::testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<TForm1>(dialogs);
        form->show();
        QApplication::processEvents();
        dialogs.passwordAgain = "slow";
        form->Application().PasswordDlg().Password.SetText("slow");
        form->Application().RunHandler([&] { form->Application().OKBtnClick(); });
        ASSERT_TRUE(form->Button1()->isEnabled());
        name = dir.Path("file.bin");
        test::WriteFile(name, original);
    }
    // 64 KiB in reads of 4 KiB, each after 60 ms: about a second, both ways.
    void MakeSlow() { form->Application().SetFileTransform(test::SlowTransform(4096, 60ms)); }
    void Encrypt() {
        dialogs.answers.push_back(name);
        QTest::mouseClick(form->Button1(), Qt::LeftButton);
    }

    test::ScriptedDialogs dialogs;
    std::unique_ptr<TForm1> form;
    test::TempDir dir;
    std::string name;
    const std::string original = test::PatternBytes(64 * 1024, 3);
};

TEST_F(FileCommands, TheProgressWindowIsGoneBeforeTheMessageAndStaysGone) {
    struct Case {
        const char* label;
        bool slow;  // longer than half a second, or over before it
    };
    for (const Case c : {Case{"a short command, its message open past half a second", false},
                         Case{"a command longer than half a second", true}}) {
        test::WriteFile(name, original);
        dialogs.messages.clear();
        if (c.slow) MakeSlow();
        bool shownDuringCommand = false;
        bool commandOver = false;
        std::vector<bool> shownWithMessage;
        EventLoopWatch watch([&] {
            if (!commandOver && VisibleProgressWindow()) shownDuringCommand = true;
        });
        dialogs.onMessage = [&] {
            commandOver = true;
            shownWithMessage.push_back(VisibleProgressWindow() != nullptr);
            QTest::qWait(800);  // the box stands open for a while
            shownWithMessage.push_back(VisibleProgressWindow() != nullptr);
        };
        watch.Start();
        Encrypt();
        watch.Stop();
        dialogs.onMessage = nullptr;
        EXPECT_EQ(shownDuringCommand, c.slow) << c.label;
        EXPECT_EQ(shownWithMessage, std::vector<bool>(2, false)) << c.label;
        EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Encrypted - " + name}) << c.label;
        EXPECT_NE(test::ReadFile(name), original) << c.label;
        EXPECT_TRUE(Responsive(watch)) << c.label;
    }
}

TEST_F(FileCommands, CancelShowsTheRestoreThenTheFileIsUnchanged) {
    MakeSlow();
    bool cancelled = false, cancelShownWhileRestoring = false;
    int restoreProgress = 0;
    std::set<QString> labels;
    EventLoopWatch watch([&] {
        TProgressWindow* window = VisibleProgressWindow();
        if (!window) return;
        labels.insert(window->Label()->text());
        if (window->Restoring()) {
            cancelShownWhileRestoring |= window->CancelButton()->isVisible();
            restoreProgress = std::max(restoreProgress, window->Bar()->value());
        } else if (!cancelled && window->Bar()->value() > 0) {
            cancelled = true;
            QTest::mouseClick(window->CancelButton(), Qt::LeftButton);
        }
    });
    watch.Start();
    Encrypt();
    watch.Stop();
    ASSERT_TRUE(cancelled);
    // The whole name, broken into lines where the window is too narrow for it.
    std::set<QString> whole;
    for (QString label : labels)
        whole.insert(label.remove('\n'));
    const QString shownName = QString::fromStdString(name);
    EXPECT_EQ(whole, (std::set<QString>{"Encrypting " + shownName, "Restoring " + shownName + " ..."}));
    EXPECT_FALSE(cancelShownWhileRestoring);
    EXPECT_GT(restoreProgress, 0);  // the restore told of its own progress
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Cancelled - " + name + "\nThe file was left unchanged."});
    EXPECT_EQ(test::ReadFile(name), original);
    EXPECT_EQ(VisibleProgressWindow(), nullptr);
    EXPECT_TRUE(Responsive(watch));
}

TEST_F(FileCommands, TheProgressWindowTakesNoEnterAndShowsPercentAndBytes) {
    MakeSlow();
    bool pressed = false, cancelShownAfterEnter = false, disabled = true;
    int percent = -1;
    QString bytes;
    EventLoopWatch watch([&] {
        TProgressWindow* window = VisibleProgressWindow();
        if (!window || pressed || window->Bar()->value() == 0) return;
        pressed = true;
        disabled = !form->Button1()->isEnabled() && !form->Button2()->isEnabled();
        window->CancelButton()->setFocus();
        QTest::keyClick(window, Qt::Key_Return);
        QTest::keyClick(window->CancelButton(), Qt::Key_Enter);
        cancelShownAfterEnter = window->CancelButton()->isVisible() && !window->Restoring();
        percent = window->Bar()->value();
        bytes = window->Bytes()->text();
    });
    watch.Start();
    Encrypt();
    watch.Stop();
    ASSERT_TRUE(pressed);
    EXPECT_TRUE(cancelShownAfterEnter);
    EXPECT_TRUE(disabled) << "the file commands are off while one runs";
    EXPECT_GT(percent, 0);
    EXPECT_LE(percent, 100);
    EXPECT_TRUE(bytes.endsWith(" of 64.0 KiB")) << bytes.toStdString();
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Encrypted - " + name});
    EXPECT_TRUE(form->Button1()->isEnabled());
    EXPECT_EQ(form->focusWidget(), form->Button1());
}

TEST_F(FileCommands, ClosingTheMainWindowDuringACommand) {
    struct Case {
        const char* label;
        bool yes;
    };
    for (const Case c : {Case{"no: the command goes on", false}, Case{"yes: restored, then the end", true}}) {
        test::WriteFile(name, original);
        dialogs.messages.clear();
        dialogs.questions.clear();
        dialogs.yes = c.yes;
        MakeSlow();
        bool closed = false, visibleAfterClose = false;
        EventLoopWatch watch;
        EventLoopWatch closer([&] {
            if (!closed && watch.ElapsedMs() > 150) {
                closed = true;
                form->close();
                visibleAfterClose = form->isVisible();  // not before the file is back
            }
        });
        watch.Start();
        closer.Start();
        Encrypt();
        watch.Stop();
        closer.Stop();
        QApplication::processEvents();
        ASSERT_TRUE(closed) << c.label;
        EXPECT_TRUE(visibleAfterClose) << c.label;
        ASSERT_EQ(dialogs.questions.size(), 1u) << c.label;
        EXPECT_NE(dialogs.questions[0].find(name), std::string::npos) << c.label;
        if (c.yes) {
            EXPECT_EQ(test::ReadFile(name), original) << c.label;
            EXPECT_TRUE(dialogs.messages.empty()) << c.label;
            EXPECT_FALSE(form->isVisible()) << c.label;
        } else {
            EXPECT_NE(test::ReadFile(name), original) << c.label;
            EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Encrypted - " + name}) << c.label;
            EXPECT_TRUE(form->isVisible()) << c.label;
        }
        EXPECT_TRUE(Responsive(watch)) << c.label;
    }
}

// SIGTERM at logout, SIGHUP or SIGINT during a command: as closing the
// window without the question; the file is put back, then the program ends.
TEST_F(FileCommands, ASignalToEndRestoresTheFileFirst) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SetUp();  // a program that ended does not go on: a new one for each signal
        test::WriteFile(name, original);
        dialogs.messages.clear();
        const TEndOnSignals endOnSignals(form->Application());
        MakeSlow();
        bool sent = false;
        EventLoopWatch watch;
        EventLoopWatch sender([&] {
            if (!sent && watch.ElapsedMs() > 150) {
                sent = true;
                ::raise(signal);
            }
        });
        watch.Start();
        sender.Start();
        Encrypt();
        watch.Stop();
        sender.Stop();
        QApplication::processEvents();
        ASSERT_TRUE(sent) << signal;
        EXPECT_EQ(test::ReadFile(name), original) << signal;
        EXPECT_TRUE(dialogs.messages.empty()) << signal;
        EXPECT_TRUE(dialogs.questions.empty()) << signal;
        EXPECT_FALSE(form->isVisible()) << signal;
        EXPECT_EQ(endOnSignals.Signal(), signal) << "the program's status is 128 + it";
    }
}

TEST_F(FileCommands, AboutWorksAndTheFileCommandsAreInertWhileACommandRuns) {
    MakeSlow();
    const std::string other = dir.Path("other");
    test::WriteFile(other, "other");
    bool acted = false;
    EventLoopWatch watch([&] {
        if (acted || watch.ElapsedMs() < 100) return;
        acted = true;
        QTest::mouseClick(form->Button3(), Qt::LeftButton);
        dialogs.answers.push_back(other);
        QTest::mouseClick(form->Button2(), Qt::LeftButton);
        form->repaint();
    });
    watch.Start();
    Encrypt();
    watch.Stop();
    ASSERT_TRUE(acted);
    EXPECT_EQ(dialogs.messages, (std::vector<std::string>{TNorvaneApplication::kAboutText, "Encrypted - " + name}));
    EXPECT_EQ(dialogs.fileDialogs, std::vector<std::string>{"open: Select file to ENCRYPT"});
    EXPECT_EQ(test::ReadFile(other), "other");
    EXPECT_TRUE(Responsive(watch));
}

// The system's request with a real box open (About) ends the program without
// waiting for anyone to answer it.
TEST(EndOnSignals, ASignalWithABoxOpenClosesItAndEndsTheProgram) {
    TQtDialogs dialogs;
    TForm1 form(dialogs);
    form.show();
    QApplication::processEvents();
    form.Application().CancelBtnClick();
    const TEndOnSignals endOnSignals(form.Application());
    bool boxShown = false;
    QTimer::singleShot(300, [&] {
        boxShown = QApplication::activeModalWidget() != nullptr;
        ::raise(SIGTERM);
    });
    QTest::mouseClick(form.Button3(), Qt::LeftButton);  // returns once the box is closed
    QApplication::processEvents();
    EXPECT_TRUE(boxShown);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(endOnSignals.Signal(), SIGTERM);
}

}  // namespace
}  // namespace norvane

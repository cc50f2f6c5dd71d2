// File commands in the real windows while they run on their worker thread,
// over a file whose reads wait at a gate the test opens: the progress window
// and when it goes, Cancel and the restore, closing the window meanwhile, and
// the event loop turning while the work stands still. The work stands at a
// known read whenever the test acts, so nothing depends on either side's
// speed; how long the event loop ever waits is measured in bench/.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <set>

#include "qt/dialogs.h"
#include "qt/end_on_signals.h"
#include "qt/main_window.h"
#include "qt/progress_window.h"
#include "gui/gui_support.h"
#include "gui/scripted_dialogs.h"
#ifdef NORVANE_WITH_QTDBUS
#include "gui/session_bus.h"
#endif
#include "support/test_support.h"

namespace norvane {
namespace {

using test::EventLoopWatch;
using test::VisibleProgressWindow;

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
    // 64 KiB in reads of 4 KiB, each through the gate, which lets `reads` pass for a start.
    void Gate(int reads) {
        gate = std::make_unique<test::ReadGate>();
        gate->Allow(reads);
        form->Application().SetFileTransform(test::GatedTransform(4096, *gate));
    }
    void Encrypt() {
        dialogs.answers.push_back(name);
        QTest::mouseClick(form->Button1(), Qt::LeftButton);
    }

    test::ScriptedDialogs dialogs;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<test::ReadGate> gate;
    test::TempDir dir;
    std::string name;
    const std::string original = test::PatternBytes(64 * 1024, 3);
};

TEST_F(FileCommands, TheProgressWindowIsGoneBeforeTheMessageAndStaysGone) {
    struct Case {
        const char* label;
        bool held;  // held until its progress window shows, or left to run
    };
    for (const Case c : {Case{"a command left to run, its message open past half a second", false},
                         Case{"a command held until its progress window shows", true}}) {
        test::WriteFile(name, original);
        dialogs.messages.clear();
        if (c.held) Gate(0);
        bool commandOver = false;
        qint64 shownAfterMs = -1;  // since the click, when the window first showed during the command
        std::vector<bool> shownWithMessage;
        QElapsedTimer clock;
        EventLoopWatch watch([&] {
            if (commandOver || !VisibleProgressWindow()) return;
            if (shownAfterMs < 0) shownAfterMs = clock.elapsed();
            if (c.held) gate->Open();
        });
        dialogs.onMessage = [&] {
            commandOver = true;
            shownWithMessage.push_back(VisibleProgressWindow() != nullptr);
            QTest::qWait(800);  // the box stands open for a while
            shownWithMessage.push_back(VisibleProgressWindow() != nullptr);
        };
        watch.Start();
        clock.start();
        Encrypt();
        watch.Stop();
        dialogs.onMessage = nullptr;
        // Never before half a second (less the 5% by which Qt lets a coarse
        // timer fire early); always for a command that lasts until it shows,
        // the event loop turning while the work stood still.
        const qint64 earliest = TFileCommandRun::kShowAfterMs * 95 / 100;
        EXPECT_TRUE(shownAfterMs < 0 || shownAfterMs >= earliest) << c.label << shownAfterMs;
        EXPECT_TRUE(!c.held || (shownAfterMs >= 0 && !gate->TimedOut())) << c.label;
        EXPECT_EQ(shownWithMessage, std::vector<bool>(2, false)) << c.label;
        EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Encrypted - " + name}) << c.label;
        EXPECT_NE(test::ReadFile(name), original) << c.label;
    }
}

TEST_F(FileCommands, CancelShowsTheRestoreThenTheFileIsUnchanged) {
    // Two reads done, so that the bar has moved; the work then waits for Cancel.
    Gate(2);
    bool cancelled = false, cancelShownWhileRestoring = false, focusOnCancelWhileRestoring = false;
    int restoreProgress = 0;
    std::set<QString> labels;
    EventLoopWatch watch([&] {
        TProgressWindow* window = VisibleProgressWindow();
        if (!window) return;
        labels.insert(window->Label()->text());
        if (window->Restoring()) {
            cancelShownWhileRestoring |= window->CancelButton()->isVisible();
            focusOnCancelWhileRestoring |= window->focusWidget() == window->CancelButton();
            restoreProgress = std::max(restoreProgress, window->Bar()->value());
            // Held after the restore's first chunk until its progress shows.
            if (restoreProgress > 0) gate->Open();
        } else if (!cancelled && window->Bar()->value() > 0 && gate->Waiting()) {
            cancelled = true;
            QTest::mouseClick(window->CancelButton(), Qt::LeftButton);
            gate->Allow(2);  // the read that waited, whose chunk ends the pass, and the restore's first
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
    EXPECT_FALSE(focusOnCancelWhileRestoring) << "the keyboard is on the window, not on the hidden button";
    EXPECT_GT(restoreProgress, 0);  // the restore told of its own progress
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Cancelled - " + name + "\nThe file was left unchanged."});
    EXPECT_EQ(test::ReadFile(name), original);
    EXPECT_EQ(VisibleProgressWindow(), nullptr);
    EXPECT_FALSE(gate->TimedOut());
}

TEST_F(FileCommands, TheProgressWindowTakesNoEnterAndShowsPercentAndBytes) {
    Gate(4);
    bool pressed = false, cancelShownAfterEnter = false, disabled = true;
    int percent = -1;
    QString bytes;
    EventLoopWatch watch([&] {
        TProgressWindow* window = VisibleProgressWindow();
        if (!window || pressed || !gate->Waiting() || window->Bar()->value() == 0) return;
        pressed = true;
        disabled = !form->Button1()->isEnabled() && !form->Button2()->isEnabled();
        window->CancelButton()->setFocus();
        QTest::keyClick(window, Qt::Key_Return);
        QTest::keyClick(window->CancelButton(), Qt::Key_Enter);
        cancelShownAfterEnter = window->CancelButton()->isVisible() && !window->Restoring();
        percent = window->Bar()->value();
        bytes = window->Bytes()->text();
        gate->Open();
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
        Gate(1);
        bool closed = false, visibleAfterClose = false;
        EventLoopWatch closer([&] {
            if (closed || !gate->Waiting()) return;
            closed = true;
            form->close();
            visibleAfterClose = form->isVisible();  // not before the file is back
            gate->Open();
        });
        closer.Start();
        Encrypt();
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
        EXPECT_FALSE(gate->TimedOut()) << c.label;
    }
}

// Yes to the close question: the restore has the keyboard, and the main
// window, clicked meanwhile, opens no About that the end would wait for.
TEST_F(FileCommands, YesToTheCloseQuestionGivesTheRestoreTheKeyboard) {
    dialogs.yes = true;
    Gate(1);
    enum { Running, Closing, Restoring, Over } stage = Running;
    QWidget* activeAfterYes = nullptr;
    QElapsedTimer waited;
    EventLoopWatch watch([&] {
        TProgressWindow* progress = VisibleProgressWindow();
        switch (stage) {
            case Running:
                // The user goes to the main window and clicks its close box.
                if (!gate->Waiting() || !progress) return;
                stage = Closing;
                form->activateWindow();
                waited.start();
                return;
            case Closing:
                if (!form->isActiveWindow() && waited.elapsed() < test::kHangGuardMs) return;
                stage = Restoring;
                form->close();
                waited.start();
                return;
            case Restoring:
                if (progress && !progress->isActiveWindow() && waited.elapsed() < test::kHangGuardMs) return;
                stage = Over;
                activeAfterYes = QApplication::activeWindow();
                QTest::mouseClick(form->Button3(), Qt::LeftButton);
                gate->Open();
                return;
            case Over:
                return;
        }
    });
    watch.Start();
    TProgressWindow* progressShown = nullptr;
    dialogs.onQuestion = [&] { progressShown = VisibleProgressWindow(); };
    Encrypt();
    watch.Stop();
    QApplication::processEvents();
    ASSERT_EQ(stage, Over);
    ASSERT_NE(progressShown, nullptr);
    EXPECT_EQ(activeAfterYes, progressShown) << "the keyboard stays on the main window";
    EXPECT_TRUE(dialogs.messages.empty()) << "About opened during the restore";
    EXPECT_EQ(test::ReadFile(name), original);
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(gate->TimedOut());
}

// SIGTERM at logout, SIGHUP or SIGINT during a command: as closing the
// window without the question; the file is put back, then the program ends.
// SIGTERM at logout, SIGHUP, SIGINT, and every other signal that would end
// the program (Ctrl-\\ in its terminal, the user's and the real-time ones,
// 32, which glibc keeps for itself) during a command: as closing the window
// without the question; the file is put back, then the program ends. A fault
// signal is no such request when the process sends it to itself, as here:
// those come from another process in program_test.cpp.
TEST_F(FileCommands, ASignalToEndRestoresTheFileFirst) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGVTALRM, SIGPROF,
                             SIGIO, SIGPWR, SIGXCPU, SIGSTKFLT, 32, SIGRTMIN, (SIGRTMIN + SIGRTMAX) / 2}) {
        SetUp();  // a program that ended does not go on: a new one for each signal
        test::WriteFile(name, original);
        dialogs.messages.clear();
        const TEndOnSignals endOnSignals(form->Application());
        Gate(1);
        bool sent = false;
        // The command goes on only once the program has seen the signal: a
        // signal sent to the process reaches one of its threads when the
        // system (or valgrind) gets to it, not always before kill() returns.
        EventLoopWatch sender([&] {
            if (!gate->Waiting()) return;
            if (!sent) {
                sent = true;
                ::kill(::getpid(), signal);  // raise() refuses 32
            }
            if (endOnSignals.Signal() != 0) gate->Open();
        });
        sender.Start();
        Encrypt();
        sender.Stop();
        QApplication::processEvents();
        ASSERT_TRUE(sent) << signal;
        EXPECT_EQ(test::ReadFile(name), original) << signal;
        EXPECT_TRUE(dialogs.messages.empty()) << signal;
        EXPECT_TRUE(dialogs.questions.empty()) << signal;
        EXPECT_FALSE(form->isVisible()) << signal;
        EXPECT_FALSE(gate->TimedOut()) << signal;
        EXPECT_EQ(endOnSignals.Signal(), signal) << "the program's status is 128 + it";
    }
}

TEST_F(FileCommands, AboutWorksAndTheFileCommandsAreInertWhileACommandRuns) {
    Gate(1);
    const std::string other = dir.Path("other");
    test::WriteFile(other, "other");
    bool acted = false;
    EventLoopWatch watch([&] {
        if (acted || !gate->Waiting()) return;
        acted = true;
        QTest::mouseClick(form->Button3(), Qt::LeftButton);
        dialogs.answers.push_back(other);
        QTest::mouseClick(form->Button2(), Qt::LeftButton);
        form->repaint();
        gate->Open();
    });
    watch.Start();
    Encrypt();
    watch.Stop();
    ASSERT_TRUE(acted);
    EXPECT_EQ(dialogs.messages, (std::vector<std::string>{AboutBoxText(), "Encrypted - " + name}));
    EXPECT_EQ(dialogs.fileDialogs, std::vector<std::string>{"open: Select file to ENCRYPT"});
    EXPECT_EQ(test::ReadFile(other), "other");
    EXPECT_FALSE(gate->TimedOut());
}

#ifdef NORVANE_WITH_QTDBUS
// The launcher shows the command's progress while its window does (the
// launcher-entry signal on the session bus), and a long command that ends
// while the user is in another window is told of in a notification; one that
// ends while the program is looked at is not. "Long" is the application's
// setting, here any command.
TEST_F(FileCommands, TheLauncherShowsTheProgressAndANotificationTellsOfTheEnd) {
    test::PrivateSessionBus bus;
    ASSERT_TRUE(bus.Ready());
    form->UseDesktopBus(bus.Address());
    form->Application().SetLongCommand(std::chrono::milliseconds(0));
    QWidget elsewhere;  // the window of another program, which the user turns to
    elsewhere.setWindowTitle("elsewhere");
    struct Case {
        const char* label;
        bool lookingElsewhere;
    };
    for (const Case c : {Case{"the user looks elsewhere", true}, Case{"the user looks at the program", false}}) {
        test::BusListener listener(bus.Address());
        ASSERT_TRUE(listener.Connected());
        test::WriteFile(name, original);
        dialogs.messages.clear();
        form->activateWindow();
        Gate(1);  // one read, then held until the progress window shows
        bool opened = false;
        EventLoopWatch watch([&] {
            if (opened || !VisibleProgressWindow()) return;
            opened = true;
            if (c.lookingElsewhere) {
                elsewhere.show();
                elsewhere.activateWindow();
            }
            gate->Open();
        });
        watch.Start();
        Encrypt();
        watch.Stop();
        ASSERT_TRUE(opened) << c.label;
        EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Encrypted - " + name}) << c.label;
        // The listener is on another connection: the signals reach it through the bus.
        const auto hidden = [&] {
            return !listener.updates.empty() && !listener.updates.back().properties.value("progress-visible").toBool();
        };
        ASSERT_TRUE(QTest::qWaitFor(hidden, test::kHangGuardMs)) << c.label;
        if (c.lookingElsewhere) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !listener.notifications.empty(); }, test::kHangGuardMs));
        }

        // Shown, rising to the whole, then taken away; each for the program's desktop file.
        std::vector<double> shown;
        for (const test::BusListener::Update& update : listener.updates) {
            EXPECT_EQ(update.application, "application://" NORVANE_APP_ID ".desktop") << c.label;
            if (update.properties.value("progress-visible").toBool())
                shown.push_back(update.properties.value("progress").toDouble());
        }
        ASSERT_GE(shown.size(), 2u) << c.label;
        EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << c.label;
        EXPECT_LT(shown.front(), 1.0) << c.label;
        EXPECT_EQ(shown.back(), 1.0) << c.label;
        EXPECT_EQ(listener.updates.size(), shown.size() + 1) << c.label;

        if (!c.lookingElsewhere) {
            EXPECT_TRUE(listener.notifications.empty()) << c.label;
            continue;
        }
        ASSERT_EQ(listener.notifications.size(), 1u);
        const test::BusListener::Notification& told = listener.notifications.front();
        EXPECT_EQ(told.application, "NORVANE");
        EXPECT_EQ(told.icon, NORVANE_APP_ID);
        EXPECT_EQ(told.summary, QString::fromStdString("Encrypted - " + name));
        EXPECT_EQ(told.body, "");
        EXPECT_EQ(told.hints.value("desktop-entry").toString(), NORVANE_APP_ID);
        elsewhere.hide();
    }
}

// Without a bus to show it on, a command runs and ends as ever, and nothing is said of the bus.
TEST_F(FileCommands, WithoutASessionBusNothingIsShownAndNothingFails) {
    const test::TempDir nowhere;
    form->UseDesktopBus(QString::fromStdString("unix:path=" + nowhere.Path("no-bus")));
    form->Application().SetLongCommand(std::chrono::milliseconds(0));
    Gate(1);
    bool opened = false;
    EventLoopWatch watch([&] {
        if (opened || !VisibleProgressWindow()) return;
        opened = true;
        gate->Open();
    });
    watch.Start();
    Encrypt();
    watch.Stop();
    EXPECT_TRUE(opened);
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Encrypted - " + name});
    EXPECT_TRUE(dialogs.errors.empty()) << ::testing::PrintToString(dialogs.errors);
    EXPECT_NE(test::ReadFile(name), original);
}
#endif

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

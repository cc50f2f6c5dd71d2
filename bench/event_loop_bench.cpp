// How long the desktop program's event loop ever waits while a file command
// runs on its worker thread: the real windows on Qt's offscreen platform, a
// 64 KiB file read in pieces of 4 KiB every 60 ms (about a second each way),
// encrypted to the end, then encrypted again and cancelled half-way so that
// the restore runs too. A timer ticks every 5 ms; the largest time between two
// ticks, less the time the system kept the GUI thread waiting for a processor,
// is the figure (the goal is 100 ms, the program's promise); the largest as
// the wall clock saw it is printed beside it. One line of JSON on standard output.
#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cstdio>

#include "norvane/app/startup.h"
#include "gui/gui_support.h"
#include "gui/scripted_dialogs.h"
#include "qt/main_window.h"
#include "qt/progress_window.h"
#include "support/test_support.h"

namespace {

using namespace norvane;
using namespace std::chrono_literals;

struct TWaits {
    qint64 largest = 0, largestWall = 0;
};

TWaits RunCommands() {
    test::ScriptedDialogs dialogs;
    TForm1 form(dialogs);
    form.show();
    QApplication::processEvents();
    dialogs.passwordAgain = "benchmark";  // the first encrypt asks for it again
    form.Application().PasswordDlg().Password.SetText("benchmark");
    form.Application().RunHandler([&] { form.Application().OKBtnClick(); });
    form.Application().SetFileTransform(test::SlowTransform(4096, 60ms));
    test::TempDir dir;
    const std::string name = dir.Path("file.bin");
    test::WriteFile(name, test::PatternBytes(64 * 1024, 3));

    TWaits waits;
    for (const bool cancel : {false, true}) {
        bool cancelled = false;
        test::EventLoopWatch watch([&] {
            TProgressWindow* window = test::VisibleProgressWindow();
            if (!cancel || cancelled || !window || window->Bar()->value() < 50) return;
            cancelled = true;
            QTest::mouseClick(window->CancelButton(), Qt::LeftButton);
        });
        watch.Start();
        dialogs.answers.push_back(name);
        QTest::mouseClick(form.Button1(), Qt::LeftButton);
        watch.Stop();
        waits.largest = std::max(waits.largest, watch.LargestGapMs());
        waits.largestWall = std::max(waits.largestWall, watch.LargestWallGapMs());
    }
    return waits;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    RegisterStartup();
    const TWaits waits = RunCommands();
    std::printf("{\"largest_event_loop_wait_ms\": %lld, \"largest_wall_clock_wait_ms\": %lld}\n",
                static_cast<long long>(waits.largest), static_cast<long long>(waits.largestWall));
    return 0;
}

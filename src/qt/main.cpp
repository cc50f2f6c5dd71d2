// The program entry: answers --version and --help, and refuses a command line
// it does not take, without a display; otherwise registers the algorithms,
// reads the budget of the kept key stream (option, else setting), sets the
// title, creates both windows and runs the event loop. Its only argument is a
// file to open ("Open with"), opened once the password is confirmed. Ended by
// a signal, it exits with 128 + the signal's number.
#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <filesystem>
#include <string>

#include "norvane/app/desktop/application.h"
#include "norvane/app/desktop/command_line.h"
#include "norvane/app/desktop/geometry.h"
#include "norvane/app/desktop/settings.h"
#include "norvane/app/startup.h"
#include "norvane/platform/instance_slot.h"
#include "norvane/version.h"
#include "qt/dialogs.h"
#include "qt/end_on_signals.h"
#include "qt/main_window.h"

int main(int argc, char** argv) {
    norvane::ProtectProcess();
    const norvane::TCommandLine line = norvane::ParseCommandLine(argc, argv);
    if (!line.answer.empty()) {
        std::fputs(line.answer.c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (!line.error.empty()) {
        std::fprintf(stderr, "norvane: %s\n%sTry 'norvane --help' for more information.\n", line.error.c_str(),
                     norvane::kCommandLineUsage);
        return 2;
    }
    std::string settingProblem;
    const std::int64_t budget = norvane::DesktopKeyStreamBudget(line.keepKeyStream, settingProblem);
    if (!settingProblem.empty()) std::fprintf(stderr, "norvane: %s\n", settingProblem.c_str());
    // Only the program's name reaches Qt: no option of the command line is read.
    int qtArgc = 1;
    char* arguments[] = {argv[0], nullptr};
    QApplication application(qtArgc, arguments);
    norvane::RegisterStartup();
    QApplication::setApplicationName(norvane::TNorvaneApplication::kTitle);
    QApplication::setApplicationVersion(NORVANE_VERSION);
    QGuiApplication::setDesktopFileName(NORVANE_APP_ID);
    QApplication::setWindowIcon(QIcon(":/icons/" NORVANE_APP_ID ".png"));

    norvane::TQtDialogs dialogs;
    // Held while the program runs: a second run opens its windows beside this one's.
    const norvane::TInstanceSlot slot(NORVANE_APP_ID, norvane::kCascadeSlots);
    norvane::TForm1 form1(dialogs, slot.Number());
    form1.Application().Session().KeepKeyStream(budget);
    // Named relative to where the program started, which the file dialogs do not know.
    if (!line.file.empty()) form1.Application().SetFileToOpen(std::filesystem::absolute(line.file).string());
    const norvane::TEndOnSignals endOnSignals(form1.Application());
    form1.show();
    const int status = QApplication::exec();
    return endOnSignals.Signal() != 0 ? 128 + endOnSignals.Signal() : status;
}

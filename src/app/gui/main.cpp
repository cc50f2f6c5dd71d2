// The program entry: answers --version and --help without a display; otherwise
// registers the algorithms, sets the title, creates both windows and runs the
// event loop. Any other argument is ignored.
#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <cstring>

#include "app/application.h"
#include "app/gui/dialogs.h"
#include "app/gui/end_on_signals.h"
#include "app/gui/main_window.h"
#include "norvane/version.h"

namespace {

constexpr const char* kHelp =
    "Usage: norvane [--help | --version]\n"
    "\n"
    "The NORVANE desktop program: encrypts and decrypts one file at a time, in\n"
    "place, under a password. It reads no other option; any other argument is\n"
    "ignored. Without a display, norvane-cli does the same work.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";

// The answer to --version or --help in the first argument, before any window
// system is reached; null for every other command line.
const char* Answer(int argc, char** argv) {
    if (argc < 2) return nullptr;
    if (std::strcmp(argv[1], "--version") == 0) return "norvane " NORVANE_VERSION "\n";
    if (std::strcmp(argv[1], "--help") == 0) return kHelp;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* answer = Answer(argc, argv)) {
        std::fputs(answer, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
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
    norvane::TForm1 form1(dialogs);
    const norvane::TEndOnSignals endOnSignals(form1.Application());
    form1.show();
    return QApplication::exec();
}

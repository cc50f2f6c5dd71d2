// The program entry: registers the algorithms, sets the title, creates both
// windows and runs the event loop. It reads no command line.
#include <QApplication>
#include <QIcon>

#include "app/application.h"
#include "app/gui/dialogs.h"
#include "app/gui/main_window.h"
#include "norvane/version.h"

int main(int, char** argv) {
    // Only the program's name reaches Qt: no option of the command line is read.
    int argc = 1;
    char* arguments[] = {argv[0], nullptr};
    QApplication application(argc, arguments);
    norvane::RegisterStartup();
    QApplication::setApplicationName(norvane::TNorvaneApplication::kTitle);
    QGuiApplication::setDesktopFileName(NORVANE_APP_ID);
    QApplication::setWindowIcon(QIcon(":/icons/" NORVANE_APP_ID ".png"));

    norvane::TQtDialogs dialogs;
    norvane::TForm1 form1(dialogs, norvane::FileNameBytes(QCoreApplication::applicationDirPath()) + "/");
    form1.show();
    return QApplication::exec();
}

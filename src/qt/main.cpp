// The program entry: answers --version and --help, and refuses a command line
// it does not take, without a display; ends with a word of its own where
// there is no display to show the windows on; otherwise registers the algorithms,
// reads the budget of the kept key stream (option, else setting), sets the
// title, creates both windows and runs the event loop. Its only argument is a
// file to open ("Open with"), opened once the password is confirmed. Ended by
// a signal, it exits with 128 + the signal's number.
#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/desktop/application.h"
#include "app/desktop/command_line.h"
#include "app/desktop/geometry.h"
#include "app/desktop/instance_queue.h"
#include "app/desktop/settings.h"
#include "norvane/app/startup.h"
#include "platform/instance_channel.h"
#include "platform/instance_slot.h"
#include "norvane/version.h"
#include "qt/dialogs.h"
#include "qt/end_on_signals.h"
#include "qt/main_window.h"

namespace {

// Says that the windows cannot be shown, and why.
void SayWithoutDisplay(const std::string& why) {
    std::fprintf(stderr, "norvane: %s\n%s", why.c_str(), norvane::kWithoutDisplayAdvice);
    std::fflush(stderr);
}

// Qt's messages while the application object opens the display, held back:
// a display that cannot be opened ends Qt with a fatal message (an abort,
// with advice to reinstall); the program says what is wrong instead. When the
// display opens, the messages go on to Qt's own handler as they came.
class TOpeningTheDisplay {
public:
    TOpeningTheDisplay() { FPrevious = qInstallMessageHandler(&Held); }
    ~TOpeningTheDisplay() {
        qInstallMessageHandler(FPrevious);
        for (const THeld& message : FMessages) {
            const QMessageLogContext context(message.file.c_str(), message.line, message.function.c_str(),
                                             message.category.c_str());
            qt_message_output(message.type, context, message.text);
        }
        FMessages.clear();
    }
    TOpeningTheDisplay(const TOpeningTheDisplay&) = delete;
    TOpeningTheDisplay& operator=(const TOpeningTheDisplay&) = delete;

private:
    struct THeld {
        QtMsgType type;
        std::string file, function, category;
        int line;
        QString text;
    };
    static void Held(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type == QtFatalMsg) {
            // Nothing of the program has started yet: it ends here, as Qt would, but without the abort.
            SayWithoutDisplay(norvane::UnreachableDisplay(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"),
                                                          std::getenv("QT_QPA_PLATFORM")));
            std::_Exit(1);
        }
        FMessages.push_back({type, context.file ? context.file : "", context.function ? context.function : "",
                             context.category ? context.category : "", context.line, text});
    }
    static inline QtMessageHandler FPrevious = nullptr;
    static inline std::vector<THeld> FMessages;
};

}  // namespace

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
    // Named relative to where the program started, which the file dialogs do not know.
    std::vector<std::string> names;
    for (const std::string& name : line.files)
        names.push_back(std::filesystem::absolute(name).string());
    // Files for a command join the batch of the same command that a run has
    // under way (or waits to start for its password), when one takes them.
    const std::optional<norvane::TProcessAction> command = norvane::CommandOfVerb(line.verb);
    if (command && norvane::SendToRunningInstance(NORVANE_APP_ID, norvane::QueueMessage({*command, names}))) return 0;
    std::string settingProblem;
    const std::int64_t budget = norvane::DesktopKeyStreamBudget(line.keepKeyStream, settingProblem);
    // Said on standard error for a terminal, and in a box when the window shows.
    if (!settingProblem.empty()) std::fputs(norvane::StartupProblemLines(settingProblem).c_str(), stderr);
    // Without a display Qt would abort: the program says so in its own words first.
    if (const std::string missing = norvane::MissingDisplay(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"),
                                                            std::getenv("QT_QPA_PLATFORM"));
        !missing.empty()) {
        SayWithoutDisplay(missing);
        return 1;
    }
    // Only the program's name reaches Qt: no option of the command line is read.
    int qtArgc = 1;
    char* arguments[] = {argv[0], nullptr};
    std::optional<TOpeningTheDisplay> opening(std::in_place);
    QApplication application(qtArgc, arguments);
    opening.reset();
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
    if (!line.file.empty())
        form1.Application().SetFileToOpen(names.front());
    else
        form1.Application().SetFilesToRun(command, std::move(names));
    const norvane::TInstanceQueue queue(NORVANE_APP_ID, form1, form1.Application());
    form1.Application().SetStartupProblem(settingProblem);
    const norvane::TEndOnSignals endOnSignals(form1.Application());
    form1.show();
    const int status = QApplication::exec();
    return endOnSignals.Signal() != 0 ? 128 + endOnSignals.Signal() : status;
}

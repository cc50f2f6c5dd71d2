// GUI test entry: one QApplication on Qt's offscreen platform for all tests.
#include <gtest/gtest.h>

#include <QApplication>

#include "app/desktop/application.h"
#include "norvane/app/startup.h"
#include "gui/gui_support.h"
#include "support/process.h"

namespace {

QtMessageHandler qtHandler = nullptr;

// The offscreen platform warns of every window request it has no use for
// (raising a window, size hints); those say nothing about the program.
void Messages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.startsWith("This plugin does not support")) return;
    qtHandler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
    norvane::test::StartFromDefaultSignals();
    const norvane::test::OwnStateFolder state;
    // Offscreen, with the screens of a configuration file when one is given.
    if (!qEnvironmentVariable("QT_QPA_PLATFORM").startsWith("offscreen")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Code that the regular expressions compile at run time is beyond what
    // valgrind can follow (the file dialog's filters use them).
    if (norvane::test::UnderValgrind()) qputenv("QT_ENABLE_REGEXP_JIT", "0");
    qtHandler = qInstallMessageHandler(Messages);
    QApplication application(argc, argv);
    QApplication::setApplicationName(norvane::TNorvaneApplication::kTitle);
    norvane::RegisterStartup();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// Where the windows stand on the screen of this run and the decorative
// pictures drawn for the device pixel ratio, also once a window has grown for
// its content: the Qt wiring of the placement
// rules, which app/window_design_test.cpp tests on their own. The test command
// also runs these tests at QT_SCALE_FACTOR=2 on 1280x800 and 800x600 screens.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "app/desktop/file_command_run.h"
#include "qt/decoration.h"
#include "qt/main_window.h"
#include "qt/password_dialog.h"
#include "qt/progress_window.h"
#include "qt/dialogs.h"
#include "qt/screen.h"
#include "gui/gui_support.h"
#include "gui/scripted_dialogs.h"

namespace norvane {
namespace {

// The windows as the program shows them, on whatever screen this run has.
class Screen : public ::testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<TForm1>(dialogs);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), test::kHangGuardMs));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form->PasswordDlg(), test::kHangGuardMs));
    }
    test::ScriptedDialogs dialogs;
    std::unique_ptr<TForm1> form;
};

TEST_F(Screen, EveryWindowIsWhollyOnTheScreenAndTheDialogClearOfTheMainWindow) {
    const QRect area = form->screen()->availableGeometry();
    const QWidget& dialog = form->PasswordDlg();
    EXPECT_TRUE(area.contains(form->frameGeometry())) << area.width() << "x" << area.height();
    EXPECT_TRUE(area.contains(dialog.frameGeometry()));
    EXPECT_FALSE(dialog.frameGeometry().intersects(form->frameGeometry()));
    // The layout's place where the screen has room for it.
    if (area.contains(QRect(QPoint(278, 150), form->frameGeometry().size()))) {
        EXPECT_EQ(form->pos(), QPoint(278, 150));
    }
    if (qgetenv("QT_SCALE_FACTOR") == "2") {
        EXPECT_EQ(form->devicePixelRatioF(), 2.0);
    }
}

TEST_F(Screen, AWindowGrownByItsContentStaysOnTheScreen) {
    const QRect area = form->screen()->availableGeometry();
    // Escape in the password dialog: the main window grows for its note.
    QWidget& dialog = form->PasswordDlg();
    dialog.activateWindow();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    const QLabel* note = form->Note();
    ASSERT_TRUE(QTest::qWaitFor([&] { return note->isVisible(); }, test::kHangGuardMs));
    QApplication::processEvents();
    EXPECT_TRUE(area.contains(form->frameGeometry()))
        << form->frameGeometry().y() << " + " << form->frameGeometry().height() << " on " << area.width() << "x"
        << area.height();
    EXPECT_TRUE(form->rect().contains(note->geometry())) << "the whole note is in the window";

    // The progress window at the foot of the screen, its label grown by a
    // long name to several lines (the restore's words are longer still).
    TProgressWindow progress(form.get());
    const std::string name = "/home/user/" + std::string(160, 'n');
    progress.Show(ProgressView("/home/user/f", actEncipher, false, 0, 100));
    progress.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&progress, test::kHangGuardMs));
    progress.move(progress.x(), area.bottom() + 1 - FrameOf(progress).height);
    QApplication::processEvents();
    const int height = progress.height();
    progress.Show(ProgressView(name, actEncipher, true, 10, 100));
    QApplication::processEvents();
    ASSERT_GT(progress.height(), height) << "the label took more lines";
    EXPECT_TRUE(area.contains(progress.frameGeometry()))
        << progress.frameGeometry().y() << " + " << progress.frameGeometry().height() << " on " << area.width() << "x"
        << area.height();
}

TEST_F(Screen, BoxesAndFileDialogsAreFittedToTheScreen) {
    const QRect area = form->screen()->availableGeometry();
    // The largest box the program shows: the close question on a file of 200 characters.
    const QString name = "/home/user/" + QString(190, 'n');
    QMessageBox box(QMessageBox::Question, "NORVANE",
                    MessageText(form.get(), "A file command is still running on " + name +
                                                ".\nCancel it, put the file back as it was and quit?"),
                    QMessageBox::Yes | QMessageBox::No, form.get());
    std::unique_ptr<QFileDialog> dialog = MakeFileDialog(form.get(), form->Application().Form1().OpenDialog1);
    for (QWidget* window : {static_cast<QWidget*>(&box), static_cast<QWidget*>(dialog.get())}) {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        FitToScreen(*window);
        QApplication::processEvents();
        EXPECT_TRUE(area.contains(window->frameGeometry()))
            << window->metaObject()->className() << " " << window->frameGeometry().width() << "x"
            << window->frameGeometry().height() << " on " << area.width() << "x" << area.height();
        window->hide();
    }
}

// The part of a picture under `area`, in device pixels.
QImage Part(const QPixmap& picture, const QRect& area) {
    const qreal ratio = picture.devicePixelRatio();
    return picture.toImage().copy(QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio).toRect());
}

TEST_F(Screen, PicturesAreDrawnForTheDevicePixelRatio) {
    for (const qreal ratio : {1.0, 2.0}) {
        const QPixmap picture = BackgroundPicture(QSize(157, 113), ratio);
        EXPECT_EQ(picture.size(), QSize(157, 113) * ratio);
        EXPECT_EQ(picture.deviceIndependentSize(), QSizeF(157, 113));
        EXPECT_EQ(KeyPicture(QSize(49, 25), ratio).size(), QSize(49, 25) * ratio);
    }
    // What the window shows is the picture drawn at its own ratio, pixel for
    // pixel (a picture drawn small and scaled up would differ): a strip
    // between the frame and the first button.
    const qreal ratio = form->devicePixelRatioF();
    const QPixmap shown = form->grab();
    EXPECT_EQ(shown.devicePixelRatio(), ratio);
    const QRect strip(10, 4, 130, 8);
    EXPECT_EQ(Part(shown, strip), Part(BackgroundPicture(form->size(), ratio), strip));
}

}  // namespace
}  // namespace norvane

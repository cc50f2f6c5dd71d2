// Where the windows stand on screens of several sizes and scale factors, and
// the decorative pictures drawn for the device pixel ratio. The test command
// also runs these tests at QT_SCALE_FACTOR=2 on a 1280x800 screen.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "qt/decoration.h"
#include "qt/main_window.h"
#include "qt/password_dialog.h"
#include "qt/screen.h"
#include "gui/scripted_dialogs.h"

namespace norvane {
namespace {

TEST(Placement, KeptInsideMovesTheLeastThatKeepsTheWholeFrameOnTheArea) {
    const QRect area(0, 0, 640, 400);
    const struct {
        QRect wanted, kept;
    } cases[] = {
        {{278, 150, 169, 151}, {278, 150, 169, 151}},    // fits: stays
        {{600, 150, 169, 151}, {471, 150, 169, 151}},    // past the right edge
        {{278, 300, 169, 151}, {278, 249, 169, 151}},    // past the bottom
        {{-20, -5, 169, 151}, {0, 0, 169, 151}},         // before the top-left corner
        {{100, 100, 700, 500}, {0, 0, 700, 500}},        // larger than the area: its corner on it
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeptInside(c.wanted, area), c.kept) << c.wanted.x() << "," << c.wanted.y();
    EXPECT_EQ(KeptInside(QRect(0, 0, 50, 50), QRect(100, 30, 300, 200)), QRect(100, 30, 50, 50));
}

TEST(Placement, TheDialogIsCentredUnlessTheMainWindowIsInTheWay) {
    // A main window's frame at the layout's place, and the places the rule
    // gives: centred when clear; else the nearest place beside the main
    // window that lies on the area; centred when there is none.
    const QSize dialog(250, 122);
    const QRect layoutPlace(278, 150, 169, 151);
    const struct {
        const char* label;
        QRect area, mainWindow, place;
    } cases[] = {
        {"1280x720, scale 1: clear of it", {0, 0, 1280, 720}, layoutPlace, {515, 299, 250, 122}},
        {"1280x800, scale 2: above it", {0, 0, 640, 400}, layoutPlace, {195, 20, 250, 122}},
        {"800x600 with a panel: below it", {0, 24, 800, 576}, layoutPlace, {275, 309, 250, 122}},
        {"1024x768, scale 3: no room, centred", {0, 0, 341, 256}, {172, 105, 169, 151}, {46, 67, 250, 122}},
    };
    for (const auto& c : cases) {
        const QRect place = DialogPlace(dialog, c.mainWindow, c.area);
        EXPECT_EQ(place, c.place) << c.label;
        EXPECT_TRUE(c.area.contains(place)) << c.label;
    }
}

// The windows as the program shows them, on whatever screen this run has.
class Screen : public ::testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<TForm1>(dialogs);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form->PasswordDlg()));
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
        EXPECT_EQ(form->screen()->geometry().size(), QSize(640, 400));  // 1280x800 in device pixels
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

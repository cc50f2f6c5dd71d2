// The windows as accessibility sees them, read in process through Qt's
// accessibility interfaces (what a screen reader gets over AT-SPI): the
// main window a frame named "NORVANE" with no nameless frame inside, the
// password field named by its label, the progress window and its bar named
// for what runs, the bar in percent.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "gui/gui_support.h"
#include "gui/scripted_dialogs.h"
#include "qt/main_window.h"
#include "qt/password_dialog.h"
#include "qt/progress_window.h"
#include "support/test_support.h"

namespace norvane {
namespace {

QAccessibleInterface* Accessible(QObject* object) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
    EXPECT_NE(face, nullptr);
    return face;
}

class Accessibility : public ::testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<TForm1>(dialogs);
        form->show();
        QApplication::processEvents();
    }
    test::ScriptedDialogs dialogs;
    std::unique_ptr<TForm1> form;
    test::TempDir dir;
};

TEST_F(Accessibility, TheMainWindowIsAFrameNamedForTheProgramWithItsCommandsInside) {
    QAccessibleInterface* window = Accessible(form.get());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), "NORVANE");
    // Its children: the three commands and no nameless frame or filler.
    QStringList buttons;
    for (int i = 0; i < window->childCount(); ++i) {
        QAccessibleInterface* child = window->child(i);
        if (child->state().invisible) continue;
        EXPECT_NE(child->role(), QAccessible::Border) << child->text(QAccessible::Name).toStdString();
        EXPECT_NE(child->role(), QAccessible::Client) << child->text(QAccessible::Name).toStdString();
        if (child->role() == QAccessible::Button) buttons << child->text(QAccessible::Name);
    }
    EXPECT_EQ(buttons, (QStringList{"Encrypt file", "Decrypt file", "About software"}));
}

TEST_F(Accessibility, TheButtonWithTheKeyboardShowsARingTwoPixelsWide) {
    // Pixels in the highlight colour on the button's middle row, with the
    // keyboard on it and without: a ring adds at least two on each side.
    QPushButton* about = form->Button3();
    const QColor highlight = about->palette().color(QPalette::Highlight);
    const auto highlighted = [&] {
        const QImage picture = about->grab().toImage();
        int count = 0;
        const int row = picture.height() / 2;
        for (int x = 0; x < picture.width(); ++x)
            count += QColor(picture.pixel(x, row)) == highlight;
        return count;
    };
    form->PasswordDlg().reject();  // answered: the main window keeps the keyboard now
    form->activateWindow();
    QApplication::processEvents();
    about->clearFocus();
    ASSERT_FALSE(about->hasFocus());
    const int without = highlighted();
    about->setFocus();
    ASSERT_TRUE(about->hasFocus());
    EXPECT_GE(highlighted(), without + 4);
}

TEST_F(Accessibility, ThePasswordFieldIsNamedByItsLabelAndShowsNoPassword) {
    QAccessibleInterface* dialog = Accessible(&form->PasswordDlg());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->role(), QAccessible::Dialog);
    EXPECT_EQ(dialog->text(QAccessible::Name), "Enter password");

    QLineEdit* password = form->PasswordDlg().Password();
    QTest::keyClicks(password, "secret");
    QAccessibleInterface* field = Accessible(password);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->role(), QAccessible::EditableText);
    EXPECT_TRUE(field->state().passwordEdit);
    EXPECT_EQ(field->text(QAccessible::Name), "Enter password for en/decryption:");
    EXPECT_FALSE(field->text(QAccessible::Value).contains("secret"));
    // The label says which field it labels.
    bool labelled = false;
    for (const auto& [other, relation] : field->relations(QAccessible::Label))
        labelled |= other->object() == form->PasswordDlg().Label1();
    EXPECT_TRUE(labelled);
}

TEST_F(Accessibility, TheProgressWindowAndItsBarAreNamedForWhatRunsAndTellPercent) {
    dialogs.passwordAgain = "spoken";
    form->Application().PasswordDlg().Password.SetText("spoken");
    form->Application().RunHandler([&] { form->Application().OKBtnClick(); });
    const std::string name = dir.Path("report.txt");
    test::WriteFile(name, test::PatternBytes(64 * 1024, 9));
    test::ReadGate gate;
    gate.Allow(4);
    form->Application().SetFileTransform(test::GatedTransform(4096, gate));

    bool seen = false;
    QString windowName, barName;
    QAccessible::Role windowRole = QAccessible::NoRole, barRole = QAccessible::NoRole;
    double value = -1, maximum = -1;
    test::EventLoopWatch watch([&] {
        TProgressWindow* window = test::VisibleProgressWindow();
        // Four reads of 4 KiB of the 64 KiB have passed when the work waits at
        // the gate: the bar comes to what is written, a quarter, not less.
        if (!window || seen || !gate.Waiting() || window->Bar()->value() < 25) return;
        seen = true;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(window);
        QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(window->Bar());
        if (face && bar && bar->valueInterface()) {
            windowName = face->text(QAccessible::Name);
            windowRole = face->role();
            barName = bar->text(QAccessible::Name);
            barRole = bar->role();
            value = bar->valueInterface()->currentValue().toDouble();
            maximum = bar->valueInterface()->maximumValue().toDouble();
        }
        gate.Open();
    });
    watch.Start();
    dialogs.answers.push_back(name);
    QTest::mouseClick(form->Button1(), Qt::LeftButton);
    watch.Stop();
    ASSERT_TRUE(seen);
    EXPECT_EQ(windowRole, QAccessible::Dialog);
    EXPECT_EQ(windowName, "Encrypting report.txt");
    EXPECT_EQ(barRole, QAccessible::ProgressBar);
    EXPECT_EQ(barName, "Encrypting report.txt");
    EXPECT_EQ(maximum, 100);
    EXPECT_EQ(value, 25);
}

}  // namespace
}  // namespace norvane

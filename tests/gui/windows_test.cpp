// The two windows through their real widgets on the offscreen platform; file
// dialogs and message boxes are answered through the dialogs seam.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <deque>
#include <functional>
#include <optional>

#include "qt/caps_lock.h"
#include "qt/dialogs.h"
#include "qt/main_window.h"
#include "qt/password_dialog.h"
#include "qt/screen.h"
#include "norvane/version.h"
#include "gui/gui_support.h"
#include "gui/scripted_dialogs.h"
#include "norvane/core/quoted_name.h"
#include "norvane/core/windows1252.h"
#include "norvane/hash/snefru.h"
#include "norvane/platform/file_stream.h"
#include "support/test_support.h"

namespace norvane {
namespace {

using test::ScriptedDialogs;

class Windows : public ::testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<TForm1>(dialogs);
        form->show();
        QApplication::processEvents();
    }
    TPasswordDlg& Dialog() { return form->PasswordDlg(); }
    // Typed through the window system into whatever window has the keyboard, then Enter.
    static void TypeIntoTheActiveWindow(const std::string& text) {
        for (const char c : text)
            QTest::keyClick(QGuiApplication::focusWindow(), c);
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Return);
    }
    void TypeAndConfirm(const QString& password) {
        dialogs.passwordAgain = password;
        QTest::keyClicks(Dialog().Password(), password);
        QTest::keyClick(Dialog().Password(), Qt::Key_Return);
    }
    // A drag that enters the widget and drops there, as a file manager makes
    // it; gives whether the widget took the drag. The command runs after the drop.
    bool DragAndDrop(QWidget* target, const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        const QPoint centre = target->rect().center();
        QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent drop(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        QApplication::processEvents();
        return drop.isAccepted();
    }

    // Declared before the form so that it is destroyed after it: members go in reverse order, and
    // the form uses the dialogs as long as it lives.
    ScriptedDialogs dialogs;
    std::unique_ptr<TForm1> form;
    test::TempDir dir;
};

// What Qt does when a minimised window is restored: a change of the window
// state, then a show event that it marks spontaneous.
void MinimiseAndRestore(QWidget& window) {
    // Events are run after each change, so that the window has gone through both states before the
    // caller looks at it.
    window.setWindowState(Qt::WindowMinimized);
    QApplication::processEvents();
    window.setWindowState(Qt::WindowNoState);
    QApplication::processEvents();
}

TEST_F(Windows, StartState) {
    EXPECT_EQ(form->windowTitle(), "NORVANE");
    EXPECT_EQ(form->height(), 113);
    EXPECT_GE(form->width(), 157);
    EXPECT_FALSE(form->Note()->isVisible());
    EXPECT_EQ(form->Button1()->text(), "&Encrypt file");
    EXPECT_EQ(form->Button2()->text(), "&Decrypt file");
    EXPECT_EQ(form->Button3()->text(), "&About software");
    EXPECT_FALSE(form->Button1()->isEnabled());
    EXPECT_FALSE(form->Button2()->isEnabled());
    EXPECT_TRUE(form->Button3()->isEnabled());

    EXPECT_TRUE(Dialog().isVisible());
    EXPECT_EQ(Dialog().windowTitle(), "Enter password");
    // The layout's 238 x 84 and the row of the Caps Lock warning under it.
    EXPECT_EQ(Dialog().size(), QSize(238, PasswordDialogDesign().client.height));
    EXPECT_EQ(Dialog().Label1()->text(), "Enter password for en/decryption:");
    EXPECT_EQ(Dialog().OKBtn()->text(), "OK");
    EXPECT_EQ(Dialog().CancelBtn()->text(), "Cancel");
    EXPECT_TRUE(Dialog().OKBtn()->isDefault());
    EXPECT_EQ(Dialog().Password()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(
        Dialog().Password()->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, Dialog().Password()),
        'X');
    EXPECT_TRUE(Dialog().Password()->text().isEmpty());
}

// A problem of the settings file reaches the user in a box through the
// dialogs seam when the window shows, and the password dialog follows.
TEST_F(Windows, AStartupProblemIsShownInABoxWhenTheWindowShows) {
    EXPECT_TRUE(dialogs.errors.empty());  // none for a program without one
    ScriptedDialogs boxes;
    TForm1 started(boxes);
    const std::string problem = "norvane.conf, line 2: 'keep-key-streams' is not a setting; the one setting is "
                                "keep-key-stream\nThe key stream is not kept.";
    started.Application().SetStartupProblem(problem);
    EXPECT_TRUE(boxes.errors.empty());
    started.show();
    QApplication::processEvents();
    EXPECT_EQ(boxes.errors, std::vector<std::string>{problem});
    EXPECT_TRUE(started.PasswordDlg().isVisible());
}

// After a confirmed password the field no longer holds what was typed but the text of its Snefru
// digest. The hidden dialog's field can still be read, which is how the tests see the key.
TEST_F(Windows, EnterConfirmsAndTheFieldHoldsTheFirstDigest) {
    TypeAndConfirm("secret");
    EXPECT_FALSE(Dialog().isVisible());
    EXPECT_TRUE(form->Button1()->isEnabled());
    EXPECT_TRUE(form->Button2()->isEnabled());
    EXPECT_EQ(Dialog().Password()->text().toStdString(),
              THash_Snefru::ClassDescriptor().DigestText("secret", nullptr, -1));
}

TEST_F(Windows, EscapeOrTheCloseBoxLeavesANoteAndCtrlPBringsTheDialogBack) {
    const std::function<void()> giveUps[] = {
        [this] {
            QTest::keyClicks(Dialog().Password(), "secret");
            QTest::keyClick(Dialog().Password(), Qt::Key_Escape);
        },
        [this] {
            QTest::keyClicks(Dialog().Password(), "secret");
            QTest::mouseClick(Dialog().CancelBtn(), Qt::LeftButton);  // the button takes the keyboard
        },
        [this] { Dialog().close(); },
    };
    for (const auto& giveUp : giveUps) {
        form = std::make_unique<TForm1>(dialogs);
        form->show();
        QApplication::processEvents();
        const int height = form->height();
        giveUp();
        EXPECT_FALSE(Dialog().isVisible());
        EXPECT_FALSE(form->Button1()->isEnabled());
        EXPECT_FALSE(form->Button2()->isEnabled());
        EXPECT_EQ(form->Application().State(), TApplicationState::WithoutPassword);
        // The note says why, and the window grew to show it whole.
        EXPECT_TRUE(form->Note()->isVisible());
        EXPECT_EQ(form->Note()->text().toStdString(), TNorvaneApplication::kNoPasswordNote);
        EXPECT_GT(form->height(), height);
        EXPECT_TRUE(QRect(QPoint(0, 0), form->size()).contains(form->Note()->geometry()));
        EXPECT_GE(form->Note()->height(), form->Note()->heightForWidth(form->Note()->width()));
        // Through the window system, which takes the shortcut in the active window.
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClick(form->windowHandle(), Qt::Key_P, Qt::ControlModifier);
        EXPECT_TRUE(Dialog().isVisible());
        EXPECT_FALSE(form->Note()->isVisible());
        EXPECT_EQ(form->height(), height);
        // Empty, and what is typed now goes into the field: Enter confirms it.
        EXPECT_EQ(Dialog().Password()->text(), "");
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Dialog(), test::kHangGuardMs));
        EXPECT_EQ(QApplication::focusWidget(), Dialog().Password());
        TypeIntoTheActiveWindow("late");
        EXPECT_TRUE(form->Button1()->isEnabled());
        EXPECT_EQ(Dialog().Password()->text().toStdString(),
                  THash_Snefru::ClassDescriptor().DigestText("late", nullptr, -1));
    }
}

// Ctrl+P with a password in use: the dialog again, empty, and a new password
// keys the program as a fresh run would; Escape there keeps the old one.
TEST_F(Windows, CtrlPEntersANewPassword) {
    TypeAndConfirm("old");
    const std::string oldKey(form->Application().Form1().EHashKey.Text().view());
    for (const bool confirm : {false, true}) {
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), test::kHangGuardMs));
        QTest::keyClick(form->windowHandle(), Qt::Key_P, Qt::ControlModifier);
        ASSERT_TRUE(Dialog().isVisible());
        EXPECT_EQ(Dialog().Password()->text(), "") << "not the last password's digest";
        EXPECT_FALSE(form->Button1()->isEnabled());
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Dialog(), test::kHangGuardMs));
        if (confirm) {
            TypeIntoTheActiveWindow("new");
        } else {
            QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
        }
        EXPECT_FALSE(Dialog().isVisible());
        EXPECT_TRUE(form->Button1()->isEnabled());
        EXPECT_FALSE(form->Note()->isVisible());
    }
    EXPECT_NE(std::string(form->Application().Form1().EHashKey.Text().view()), oldKey);
    EXPECT_EQ(form->Application().Form1().EHashKey.Text().view(), TSession("new").Form1().EHashKey.Text().view());
}

// Minimised and restored while the dialog is open: the restored main window
// gives the dialog the keyboard, so Enter confirms and does not open About.
TEST_F(Windows, TheRestoredMainWindowGivesTheOpenDialogTheKeyboard) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Dialog(), test::kHangGuardMs));
    QTest::keyClicks(Dialog().Password(), "part");
    MinimiseAndRestore(*form);
    form->activateWindow();  // the window manager's activation of the restored window
    ASSERT_TRUE(QTest::qWaitFor([&] { return Dialog().isActiveWindow(); }, test::kHangGuardMs));
    EXPECT_EQ(QApplication::focusWidget(), Dialog().Password());
    EXPECT_EQ(Dialog().Password()->text(), "part") << "what was typed so far stays";
    TypeIntoTheActiveWindow("ly");
    EXPECT_TRUE(dialogs.messages.empty()) << "About opened";
    EXPECT_EQ(Dialog().Password()->text().toStdString(),
              THash_Snefru::ClassDescriptor().DigestText("partly", nullptr, -1));
}

TEST_F(Windows, AboutInEveryStateWhileTheMainWindowStaysUsable) {
    QTest::mouseClick(form->Button3(), Qt::LeftButton);  // the dialog is shown
    TypeAndConfirm("x");
    QTest::mouseClick(form->Button3(), Qt::LeftButton);
    EXPECT_EQ(dialogs.messages, std::vector<std::string>(2, AboutBoxText()));
}

// The failed decryption in the middle is deliberate: the last step shows that an error leaves the
// password usable, since the same file still comes back to its first content.
TEST_F(Windows, RealButtonsTransformAFileAndReportFailures) {
    TypeAndConfirm("secret");
    const std::string name = dir.Path("file.txt");
    test::WriteFile(name, "hello, world");

    // An answer is used up by the next file dialog, so each one is queued just before its click.
    // With the queue empty the dialog counts as cancelled and nothing would run.
    dialogs.answers.push_back(name);
    QTest::mouseClick(form->Button1(), Qt::LeftButton);
    EXPECT_NE(test::ReadFile(name), "hello, world");
    EXPECT_EQ(dialogs.messages.back(), "Encrypted - " + name);

    dialogs.answers.push_back(dir.Path("missing"));
    QTest::mouseClick(form->Button2(), Qt::LeftButton);
    // Comparing the whole list also proves that the successful encryption before it reported no
    // error.
    EXPECT_EQ(dialogs.errors, std::vector<std::string>{"Cannot open file " + dir.Path("missing") + ".\nNo such file or directory"});

    dialogs.answers.push_back(name);
    QTest::mouseClick(form->Button2(), Qt::LeftButton);
    EXPECT_EQ(test::ReadFile(name), "hello, world");
    EXPECT_EQ(dialogs.messages.back(), "Decrypted - " + name);
    EXPECT_EQ(dialogs.fileDialogs, (std::vector<std::string>{"open: Select file to ENCRYPT", "open: Select file to DECRYPT",
                                                            "open: Select file to DECRYPT"}));
}

// A name with a line feed and an escape sequence breaks no box into lines:
// the boxes show it quoted, as a shell would read it back.
TEST_F(Windows, BoxesShowANameThatDoesNotPrintQuoted) {
    TypeAndConfirm("secret");
    const std::string name = dir.Path("a\nEncrypted - b\x1b[2J");
    const std::string shown = "'" + dir.Path("a") + "'$'\\n''Encrypted - b'$'\\033''[2J'";
    test::WriteFile(name, test::PatternBytes(100, 7));
    dialogs.answers.push_back(name);
    QTest::mouseClick(form->Button1(), Qt::LeftButton);
    dialogs.answers.push_back(name);
    QTest::mouseClick(form->Button2(), Qt::LeftButton);
    EXPECT_EQ(dialogs.messages, (std::vector<std::string>{"Encrypted - " + shown, "Decrypted - " + shown}));
    EXPECT_EQ(test::ReadFile(name), test::PatternBytes(100, 7));
}

// The password is turned into Windows-1252 bytes before it is hashed. Characters with no place
// there must give one error and keep the dialog open for another try, instead of being replaced
// silently.
TEST_F(Windows, APasswordOutsideWindows1252IsRefusedAndTheDialogStays) {
    // Typed text that the key-click helper cannot produce is put in the field as text.
    Dialog().Password()->setText(QString::fromUtf8("\xE6\x97\xA5\xE6\x9C\xAC"));
    QTest::mouseClick(Dialog().OKBtn(), Qt::LeftButton);
    EXPECT_EQ(dialogs.errors.size(), 1u);
    EXPECT_TRUE(Dialog().isVisible());
    EXPECT_FALSE(form->Button1()->isEnabled());

    // Western European letters are fine: the same chain as their Windows-1252 bytes.
    Dialog().Password()->setText(QString::fromUtf8("K\xC3\xA4se"));  // "Käse"
    // The letter ä is the two bytes C3 A4 in UTF-8 but the single byte E4 in Windows-1252. The
    // expected digest is made from the latter, so hashing the UTF-8 bytes would fail here.
    QTest::keyClick(Dialog().Password(), Qt::Key_Return);
    EXPECT_EQ(Dialog().Password()->text().toStdString(),
              THash_Snefru::ClassDescriptor().DigestText("K\xE4se", nullptr, -1));
}

// A restored window gets another show event. If that ran the start step again, the commands could
// be disabled, the dialog shown or moved, or the key changed, so all of these are compared for
// each way the dialog can have been answered.
TEST_F(Windows, RestoringTheMinimisedWindowRunsNoStartHandler) {
    struct Case {
        const char* label;
        std::function<void()> answer;
        bool enabled, dialogShown;
    };
    const Case cases[] = {
        {"after OK", [this] { TypeAndConfirm("secret"); }, true, false},
        {"after Cancel", [this] { QTest::keyClick(Dialog().Password(), Qt::Key_Escape); }, false, false},
        {"before an answer", [] {}, false, true},
    };
    for (const Case& c : cases) {
        form = std::make_unique<TForm1>(dialogs);
        form->show();
        QApplication::processEvents();
        c.answer();
        // Copied into a string of its own. A kept view would refer to the component's own text,
        // and the comparison after restoring could miss a change.
        const std::string key(form->Application().Form1().EHashKey.Text().view());
        const QPoint dialogAt = Dialog().pos();
        MinimiseAndRestore(*form);
        EXPECT_EQ(form->Button1()->isEnabled(), c.enabled) << c.label;
        EXPECT_EQ(form->Button2()->isEnabled(), c.enabled) << c.label;
        EXPECT_EQ(Dialog().isVisible(), c.dialogShown) << c.label;
        EXPECT_EQ(Dialog().pos(), dialogAt) << c.label;
        EXPECT_EQ(std::string(form->Application().Form1().EHashKey.Text().view()), key) << c.label;
    }
}

TEST_F(Windows, AtStartThePasswordFieldHasTheKeyboard) {
    // Windows become active through events, some time after they are shown. The test stops here if
    // that fails, because the keys below go to whatever has the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Dialog(), test::kHangGuardMs));
    EXPECT_EQ(QApplication::activeWindow(), &Dialog());
    EXPECT_EQ(QApplication::focusWidget(), Dialog().Password());
    // Typed at once, through the window system to whatever has the focus.
    for (const char c : std::string("typed"))
        QTest::keyClick(QGuiApplication::focusWindow(), c);
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Return);
    EXPECT_TRUE(form->Button1()->isEnabled());
    EXPECT_EQ(Dialog().Password()->text().toStdString(),
              THash_Snefru::ClassDescriptor().DigestText("typed", nullptr, -1));
}

// The names a file dialog lists in its folder, once it has read the folder.
QStringList ListedNames(QFileDialog& dialog, int expected) {
    // This is the object name inside Qt's own file dialog. A dialog without such a widget gives an
    // empty list.
    auto* list = dialog.findChild<QListView*>("listView");
    QStringList names;
    if (!list) return names;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < test::kHangGuardMs) {
        // Waits with the event loop running, which the model needs to deliver its rows; a plain
        // sleep would never see them arrive.
        QTest::qWait(20);
        names.clear();
        const QModelIndex root = list->rootIndex();
        for (int row = 0; row < list->model()->rowCount(root); ++row)
            names << list->model()->index(row, 0, root).data().toString();
        if (names.size() >= expected) break;
    }
    // Makes the result independent of the view's order. The comparison is by character code, so
    // "Makefile" comes before "a.txt".
    names.sort();
    return names;
}

// Two of the three files have no dot in their names. A filter such as *.* would hide them, so the
// filter must be a bare *.
TEST_F(Windows, TheFileDialogsListFilesWithoutAnExtension) {
    for (const char* file : {"notes", "Makefile", "a.txt"})
        test::WriteFile(dir.Path(file), "x");
    TMainWindowComponents& components = form->Application().Form1();
    for (TFileDialog* state : {&components.OpenDialog1, &components.SaveDialog1}) {
        state->InitialDir = dir.Path("");
        const auto dialog = MakeFileDialog(form.get(), *state);
        dialog->show();
        EXPECT_EQ(dialog->findChild<QComboBox*>("fileTypeCombo")->currentText(), "All files (*)");
        EXPECT_EQ(ListedNames(*dialog, 3), (QStringList{"Makefile", "a.txt", "notes"})) << state->Name();
        dialog->reject();
    }
}

TEST_F(Windows, TheFileDialogSaysWhichFilesItCannotShow) {
    test::WriteFile(dir.Path("plain.txt"), "x");
    TFileDialog& state = form->Application().Form1().OpenDialog1;
    state.InitialDir = dir.Path("");
    const auto plain = MakeFileDialog(form.get(), state);
    plain->show();
    EXPECT_EQ(ListedNames(*plain, 1), QStringList{"plain.txt"});
    const auto* none = plain->findChild<QLabel*>("UnshownNames");
    EXPECT_TRUE(none == nullptr || !none->isVisible()) << "nothing to say where every name is shown";
    plain->reject();
    // A Latin-1 name, which Qt's list leaves out: the dialog names it under the list.
    const std::string latin1 = "caf\xE9.txt";
    test::WriteFile(dir.Path(latin1), "x");
    const auto dialog = MakeFileDialog(form.get(), state);
    dialog->show();
    const auto* note = dialog->findChild<QLabel*>("UnshownNames");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text().toStdString(), UnshownNamesNote(dir.Path("")));
    EXPECT_NE(note->text().toStdString().find(QuotedName(latin1)), std::string::npos) << note->text().toStdString();
    dialog->reject();
}

TEST_F(Windows, FileDialogsStartInTheHomeFolder) {
    TypeAndConfirm("x");
    // Both dialogs are cancelled, so no file is touched. The script notes the folder before it
    // looks at its answer, which is why a cancelled dialog is enough.
    dialogs.answers = {std::nullopt, std::nullopt};
    QTest::mouseClick(form->Button1(), Qt::LeftButton);
    QTest::mouseClick(form->Button2(), Qt::LeftButton);
    // The dialog state keeps its folder with a slash at the end, while QDir gives paths without
    // one.
    const std::string home = QDir::homePath().toStdString() + "/";
    EXPECT_EQ(dialogs.initialDirs, std::vector<std::string>(2, home));
    EXPECT_NE(home, QCoreApplication::applicationDirPath().toStdString() + "/");
    // Qt's own dialog opens there.
    const auto dialog = MakeFileDialog(form.get(), form->Application().Form1().OpenDialog1);
    EXPECT_EQ(dialog->directory().absolutePath(), QDir::homePath());
}

// The component's name does not decide the kind: SaveDialog1 is the dialog that chooses a file to
// decrypt, and it opens an existing one. The encrypting dialog also takes a name that does not
// exist, which then ends in the error box for a missing file.
TEST_F(Windows, EachFileDialogIsTheKindItsStateNames) {
    TMainWindowComponents& components = form->Application().Form1();
    const auto encrypt = MakeFileDialog(form.get(), components.OpenDialog1);
    const auto decrypt = MakeFileDialog(form.get(), components.SaveDialog1);
    EXPECT_EQ(encrypt->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(encrypt->fileMode(), QFileDialog::AnyFile);
    EXPECT_EQ(decrypt->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(decrypt->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(decrypt->windowTitle(), "Select file to DECRYPT");
    // Neither component is a save dialog, so that kind is tested with a state made here.
    TFileDialog save(nullptr, "TSaveDialog", TFileDialogKind::Save);
    EXPECT_EQ(MakeFileDialog(form.get(), save)->acceptMode(), QFileDialog::AcceptSave);
}

TEST_F(Windows, TheKeyboardReachesEveryCommand) {
    TypeAndConfirm("keys");
    // The next step has the keyboard.
    EXPECT_EQ(form->focusWidget(), form->Button1());
    // The captions' mnemonics are the buttons' shortcuts (the offscreen platform
    // sends no Alt+letter to them; the run under Xvfb presses them).
    EXPECT_EQ(form->Button1()->shortcut(), QKeySequence(Qt::ALT | Qt::Key_E));
    EXPECT_EQ(form->Button2()->shortcut(), QKeySequence(Qt::ALT | Qt::Key_D));
    EXPECT_EQ(form->Button3()->shortcut(), QKeySequence(Qt::ALT | Qt::Key_A));
    // Enter presses the button that has the focus.
    dialogs.answers = {std::nullopt, std::nullopt};
    QTest::keyClick(form->Button1(), Qt::Key_Return);
    form->Button2()->setFocus();
    QTest::keyClick(form->Button2(), Qt::Key_Enter);
    form->Button3()->setFocus();
    QTest::keyClick(form->Button3(), Qt::Key_Return);
    EXPECT_EQ(dialogs.fileDialogs,
              (std::vector<std::string>{"open: Select file to ENCRYPT", "open: Select file to DECRYPT"}));
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{AboutBoxText()});
}

TEST_F(Windows, ErrorBoxesTellAMissingAReadOnlyAndALockedFileApart) {
    TypeAndConfirm("x");
    const std::string readOnly = dir.Path("read-only"), locked = dir.Path("locked");
    test::WriteFile(readOnly, "keep");
    test::WriteFile(locked, "keep");
    ::chmod(readOnly.c_str(), 0444);
    // Held until the test ends, so the lock is still in force when the third case runs.
    const TFileStream holder(locked, TFileOpenMode::ReadWriteExclusive);  // another program holds it
    // The second case needs an ordinary user: root may write to a file whatever its mode bits say.
    const std::pair<std::string, std::string> cases[] = {
        {dir.Path("missing"), "No such file or directory"},
        {readOnly, "Permission denied"},
        {locked, "The file is in use by another program"},
    };
    for (const auto& [name, reason] : cases) {
        dialogs.answers.push_back(name);
        QTest::mouseClick(form->Button1(), Qt::LeftButton);
        EXPECT_EQ(dialogs.errors.back(), "Cannot open file " + name + ".\n" + reason);
    }
    EXPECT_EQ(dialogs.errors.size(), 3u);
    // The refused files must keep their content, so a failed open may not have truncated them.
    EXPECT_EQ(test::ReadFile(readOnly), "keep");
    EXPECT_EQ(test::ReadFile(locked), "keep");
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(Windows, AFileDroppedOnACommandRunsItAsIfChosenInItsDialog) {
    struct Case {
        const char* label;
        std::string leaf;
    };
    const Case cases[] = {
        // A name beyond ASCII: the file the system holds under its UTF-8 bytes.
        {"a UTF-8 name", "dropped caf\xC3\xA9 \xE2\x82\xAC.txt"},
        // Latin-1 bytes, no UTF-8: a file manager percent-encodes them in the URL as they are.
        {"a name that is no UTF-8", "dropped caf\xE9.txt"},
    };
    // Not while the commands are disabled.
    const std::string first = dir.Path(cases[0].leaf);
    test::WriteFile(first, "dropped content");
    EXPECT_FALSE(DragAndDrop(form->Button1(), {QUrl::fromLocalFile(QString::fromStdString(first))}));
    TypeAndConfirm("drop");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string name = dir.Path(c.leaf);
        test::WriteFile(name, "dropped content");
        const QList<QUrl> file{QUrl::fromEncoded("file://" + QByteArray::fromStdString(name).toPercentEncoding("/"))};
        EXPECT_TRUE(DragAndDrop(form->Button1(), file));
        EXPECT_NE(test::ReadFile(name), "dropped content");
        EXPECT_EQ(dialogs.messages.size(), 1u);
        EXPECT_TRUE(DragAndDrop(form->Button2(), file));
        EXPECT_EQ(test::ReadFile(name), "dropped content");
        EXPECT_EQ(dialogs.messages.size(), 2u);
        EXPECT_TRUE(dialogs.errors.empty()) << dialogs.errors.front();
        if (IsUtf8(name)) {
            EXPECT_EQ(dialogs.messages.front(), "Encrypted - " + name);
            EXPECT_EQ(dialogs.messages.back(), "Decrypted - " + name);
        }
        dialogs.messages.clear();
        EXPECT_TRUE(dialogs.fileDialogs.empty());
        // Each dialog remembers the file and its folder, as if it had been chosen there.
        for (TFileDialog* state : {&form->Application().Form1().OpenDialog1, &form->Application().Form1().SaveDialog1}) {
            EXPECT_EQ(state->FileName, name);
            EXPECT_EQ(state->InitialDir, dir.Path(""));
        }
    }
    dialogs.answers.push_back(std::nullopt);
    QTest::mouseClick(form->Button1(), Qt::LeftButton);
    EXPECT_EQ(dialogs.initialDirs, std::vector<std::string>{dir.Path("")});
}

TEST_F(Windows, DropsThatNameNoSingleLocalFileAreRefused) {
    // Needed so that the commands are enabled; otherwise the drags would be refused on entry and
    // no error would be shown.
    TypeAndConfirm("drop");
    const std::string name = dir.Path("f");
    test::WriteFile(name, "unchanged");
    const QUrl file = QUrl::fromLocalFile(QString::fromStdString(name));
    // All three carry addresses, so the drag itself is taken and the reason is given only after
    // the drop. The first case names one file twice: the number of entries counts, not whether
    // they differ.
    const struct {
        const char* label;
        QList<QUrl> urls;
        std::string error;
    } cases[] = {
        {"two files", {file, file}, "Drop one file at a time."},
        {"a folder", {QUrl::fromLocalFile(QString::fromStdString(dir.Path("")))},
         "A folder cannot be encrypted or decrypted. Drop one file."},
        {"a web address", {QUrl("https://example.org/f")}, "Only a file on this computer can be dropped here."},
    };
    for (const auto& c : cases) {
        for (QPushButton* button : {form->Button1(), form->Button2()}) {
            // Cleared each time so that the comparison below means exactly one error for this
            // drop.
            dialogs.errors.clear();
            EXPECT_TRUE(DragAndDrop(button, c.urls)) << c.label;
            EXPECT_EQ(dialogs.errors, std::vector<std::string>{c.error}) << c.label;
        }
    }
    EXPECT_EQ(test::ReadFile(name), "unchanged");
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(form->Application().Form1().OpenDialog1.FileName, "");
    // Text without a file is not taken at all.
    QMimeData text;
    text.setText("not a file");
    QDragEnterEvent enter(form->Button1()->rect().center(), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form->Button1(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

// The window as drawn into the folder that NORVANE_TEST_SCREENSHOTS names, when it names one.
void Screenshot(QWidget& window, const std::string& name) {
    const char* folder = std::getenv("NORVANE_TEST_SCREENSHOTS");
    if (!folder || !*folder) return;
    window.grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
}

// The Caps Lock warning of both password dialogs, the key's state given
// through the reader a test puts in place: shown while it is on, when the
// window becomes active and at a key; hidden while it is off and where the
// system does not tell (no wrong warning); never moving a control of the layout.
TEST_F(Windows, ThePasswordDialogsWarnWhileCapsLockIsOn) {
    std::optional<bool> capsLock;
    SetCapsLockReader([&] { return capsLock; });
    struct Restore {
        ~Restore() { SetCapsLockReader({}); }
    } restore;
    TPasswordBox again(PasswordAgainDesign(), form.get());
    again.show();
    for (TPasswordBox* box : {static_cast<TPasswordBox*>(&Dialog()), &again}) {
        const TWindowDesign& design = box == &again ? PasswordAgainDesign() : PasswordDialogDesign();
        SCOPED_TRACE(design.name);
        box->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return box->isActiveWindow(); }, test::kHangGuardMs));
        EXPECT_FALSE(box->CapsLock()->isVisible());
        // Pressed while the field has the keyboard.
        capsLock = true;
        QTest::keyClick(box->Password(), Qt::Key_CapsLock);
        EXPECT_TRUE(box->CapsLock()->isVisible());
        EXPECT_EQ(box->CapsLock()->text(), "Caps Lock is on");
        EXPECT_EQ(box->CapsLock()->geometry(), ToQRect(design.Control("CapsLock").bounds));
        for (QWidget* control : std::initializer_list<QWidget*>{box->Label1(), box->Password(), box->OKBtn(),
                                                                box->CancelBtn()})
            EXPECT_EQ(control->geometry(), ToQRect(design.Control(control->objectName().toStdString()).bounds))
                << control->objectName().toStdString();
        QTest::keyClick(box->Password(), 'a');  // typing goes on with the warning shown
        EXPECT_TRUE(box->CapsLock()->isVisible());
        capsLock = false;
        QTest::keyClick(box->Password(), Qt::Key_CapsLock);
        EXPECT_FALSE(box->CapsLock()->isVisible());
        // Turned on while another window had the keyboard: seen when the dialog is active again.
        QWidget other;
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !box->isActiveWindow(); }, test::kHangGuardMs));
        capsLock = true;
        box->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return box->isActiveWindow(); }, test::kHangGuardMs));
        EXPECT_TRUE(box->CapsLock()->isVisible());
        // A system that does not tell shows nothing.
        capsLock = std::nullopt;
        QTest::keyClick(box->Password(), Qt::Key_CapsLock);
        EXPECT_FALSE(box->CapsLock()->isVisible());
        Screenshot(*box, std::string(design.name) + "-caps-lock-off");
    }
    capsLock = true;
    Dialog().activateWindow();
    QTest::keyClick(Dialog().Password(), Qt::Key_CapsLock);
    Screenshot(Dialog(), "PasswordDlg-caps-lock-on");
}

// The About box shows the about text, then the copyright and the licence,
// beside the program's icon.
TEST_F(Windows, TheAboutBoxShowsTheProgramsIconAndItsLicence) {
    QPixmap picture(32, 32);
    picture.fill(Qt::red);
    const QIcon before = QApplication::windowIcon();
    QApplication::setWindowIcon(QIcon(picture));
    const std::unique_ptr<QMessageBox> box = MakeAboutBox(form.get(), QString::fromStdString(AboutBoxText()));
    QApplication::setWindowIcon(before);
    EXPECT_FALSE(box->iconPixmap().isNull());
    EXPECT_EQ(box->iconPixmap().toImage().pixelColor(box->iconPixmap().width() / 2, box->iconPixmap().height() / 2),
              QColor(Qt::red));
    EXPECT_EQ(box->windowTitle(), "NORVANE");
    // Broken into lines to fit the screen: the words are the text's.
    EXPECT_EQ(box->text().simplified(), QString::fromStdString(AboutBoxText()).simplified());
    const std::string text = AboutBoxText();
    EXPECT_EQ(text.rfind(TNorvaneApplication::kAboutText, 0), 0u) << "the system's about text comes first";
    for (const char* part : {"NORVANE " NORVANE_VERSION, "Copyright", "MIT License"})
        EXPECT_NE(text.find(part), std::string::npos) << part;
    box->show();
    QApplication::processEvents();
    Screenshot(*box, "about-box");
}

}  // namespace
}  // namespace norvane

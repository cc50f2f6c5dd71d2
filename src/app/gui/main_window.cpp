// The main window's widgets, its handlers and the progress of file commands.
#include "app/gui/main_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>

#include "app/gui/decoration.h"
#include "app/gui/dialogs.h"
#include "app/gui/password_dialog.h"

namespace norvane {
namespace {

// A progress dialog that appears when a file command lasts longer than half
// a second; it keeps the window painted and offers Cancel.
class TQtFileProgress : public TFileCommandObserver {
public:
    TQtFileProgress(QWidget* parent, const QString& fileName) : FDialog(fileName, "Cancel", 0, kSteps, parent) {
        FDialog.setWindowTitle(TNorvaneApplication::kTitle);
        FDialog.setWindowModality(Qt::WindowModal);
        FDialog.setMinimumDuration(500);
        // Reaching the maximum would otherwise reset and hide the dialog while the command may
        // still report progress.
        FDialog.setAutoReset(false);
        FDialog.setAutoClose(false);
        FDialog.setValue(0);
    }
    bool Progress(std::int64_t done, std::int64_t total) override {
        // Scaling to thousandths keeps large files within the int that the dialog takes: 3 GiB
        // done of 4 GiB gives 750. A total of zero counts as finished, which avoids dividing by
        // it.
        FDialog.setValue(total > 0 ? static_cast<int>(done * kSteps / total) : kSteps);
        // Input reaches the windows only once the modal dialog stands in front of them.
        QCoreApplication::processEvents(FDialog.isVisible() ? QEventLoop::AllEvents
                                                            : QEventLoop::ExcludeUserInputEvents);
        // The result turns false once Cancel has been pressed; the observer itself stops nothing.
        return !FDialog.wasCanceled();
    }

private:
    static constexpr int kSteps = 1000;
    QProgressDialog FDialog;
};

}  // namespace

TForm1::TForm1(TDialogs& dialogs, std::string programFolder)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      FDialogs(dialogs),
      FApplication(std::make_unique<TNorvaneApplication>(*this, std::move(programFolder))) {
    setObjectName("Form1");
    setWindowTitle(TNorvaneApplication::kTitle);
    // The size never changes, so the bevel and the buttons are placed once and need no layout.
    setFixedSize(157, 113);
    move(278, 150);
    QFont font("MS Sans Serif");
    font.setPixelSize(11);
    setFont(font);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Button));
    setPalette(colours);

    // Siblings created later lie on top, so the bevel has to come before the buttons; after them
    // it would cover them and take their clicks.
    auto* bevel = new QFrame(this);
    bevel->setObjectName("Bevel1");
    bevel->setGeometry(rect());
    bevel->setFrameStyle(QFrame::Panel | QFrame::Raised);

    auto makeButton = [this](const char* name, const char* caption, int y) {
        auto* button = new QPushButton(caption, this);
        button->setObjectName(name);
        button->setGeometry(8, y, 137, 25);
        return button;
    };
    FButton1 = makeButton("Button1", "Encrypt file", 16);
    FButton2 = makeButton("Button2", "Decrypt file", 48);
    FButton3 = makeButton("Button3", "About software", 80);
    setTabOrder(FButton1, FButton2);
    setTabOrder(FButton2, FButton3);
    connect(FButton1, &QPushButton::clicked, this, [this] { Command(&TNorvaneApplication::Button1Click); });
    connect(FButton2, &QPushButton::clicked, this, [this] { Command(&TNorvaneApplication::Button2Click); });
    connect(FButton3, &QPushButton::clicked, this, [this] { Command(&TNorvaneApplication::Button3Click); });

    // Created after the main window, hidden.
    FPasswordDlg = std::make_unique<TPasswordDlg>(*FApplication, FDialogs);
}

// Defined here because the header only declares TPasswordDlg, and unique_ptr needs the complete
// type to delete it. Members go in reverse order, so the dialog is destroyed before the
// application it refers to.
TForm1::~TForm1() = default;

// A running command can process events, as the progress dialog does, so a second click may arrive
// before the first handler returns. FBusy drops such a click; it is not queued.
void TForm1::Command(void (TNorvaneApplication::*handler)()) {
    if (FBusy) return;
    FBusy = true;
    // unique_ptr has no ->* operator, hence the plain pointer for the member call.
    FApplication->RunHandler([&] { (FApplication.get()->*handler)(); });
    FBusy = false;
}

// FormShow runs on every show event, not just the first.
void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FApplication->RunHandler([&] { FApplication->FormShow(); });
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Closing the main window ends the program, also while the dialog is shown.
    event->accept();
    FPasswordDlg->hide();
    // This only asks the event loop to end: a handler still on the stack runs on until it returns.
    QCoreApplication::quit();
}

void TForm1::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, BackgroundPicture(size()));
}

// Button3 is left out, so it stays usable while the file commands are disabled.
void TForm1::SetFileCommandsEnabled(bool enabled) {
    FButton1->setEnabled(enabled);
    FButton2->setEnabled(enabled);
}

void TForm1::ShowPasswordDialog() {
    FPasswordDlg->show();
}

void TForm1::HidePasswordDialog() {
    FPasswordDlg->hide();
}

bool TForm1::ExecuteFileDialog(TFileDialog& dialog) {
    // The save dialog is recognised by its address, so the caller must pass the application's own
    // SaveDialog1; a copy would be run as an open dialog.
    return FDialogs.ExecuteFileDialog(this, dialog, &dialog == &FApplication->Form1().SaveDialog1);
}

void TForm1::ShowMessage(const std::string& text) {
    FDialogs.ShowMessage(this, FileNameText(text));
}

void TForm1::ShowError(const std::string& text) {
    FDialogs.ShowError(this, FileNameText(text));
}

// The caller owns the observer, and destroying it takes the progress dialog off the screen.
std::unique_ptr<TFileCommandObserver> TForm1::FileProgress(const std::string& fileName) {
    return std::make_unique<TQtFileProgress>(this, FileNameText(fileName));
}

}  // namespace norvane

// The main window's widgets, its handlers, drops on its file commands and
// the file commands' run off the GUI thread.
#include "app/gui/main_window.h"

#include <QCloseEvent>
#include <QDir>
#include <QDropEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include "app/gui/decoration.h"
#include "app/gui/dialogs.h"
#include "app/gui/file_command_run.h"
#include "app/gui/password_dialog.h"
#include "app/gui/window_placement.h"

namespace norvane {
namespace {

// Where the layout puts the main window.
constexpr QPoint kForm1Position(278, 150);
// How soon after the start the window manager's activation of the main window comes.
constexpr qint64 kStartActivationMs = 3000;

std::string HomeFolder() {
    std::string home = FileNameBytes(QDir::homePath());
    if (home.empty() || home.back() != '/') home += '/';
    return home;
}

QRect AvailableArea(const QScreen* screen) {
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

}  // namespace

TForm1::TForm1(TDialogs& dialogs)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      FDialogs(dialogs),
      FApplication(std::make_unique<TNorvaneApplication>(*this, HomeFolder())) {
    setObjectName("Form1");
    setWindowTitle(TNorvaneApplication::kTitle);
    setFixedSize(157, 113);
    // The layout's place, moved only as far as it takes to keep the whole window on the screen.
    const QRect wanted(kForm1Position, size().grownBy(FrameMarginsOf(*this)));
    move(KeptInside(wanted, AvailableArea(QGuiApplication::screenAt(kForm1Position))).topLeft());
    QFont font("MS Sans Serif");
    font.setPixelSize(11);
    setFont(font);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Button));
    setPalette(colours);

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
    setAcceptDrops(true);  // a file dropped outside the buttons is opened
    for (QPushButton* button : {FButton1, FButton2}) {
        button->setAcceptDrops(true);
        button->installEventFilter(this);
    }

    // Created after the main window, hidden.
    FPasswordDlg = std::make_unique<TPasswordDlg>(*FApplication, FDialogs, this);
}

TForm1::~TForm1() = default;

void TForm1::Command(void (TNorvaneApplication::*handler)()) {
    // A file command that is clicked while another runs does nothing (the
    // application refuses it); "About software" works meanwhile.
    FApplication->RunHandler([&] { (FApplication.get()->*handler)(); });
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Qt shows the window again, spontaneously, when it is restored after it
    // was minimised: that is no start, and FormShow runs only at the start.
    if (event->spontaneous() || FShown) return;
    FShown = true;
    FApplication->RunHandler([&] { FApplication->FormShow(); });
}

bool TForm1::event(QEvent* event) {
    // The window manager activates the main window once it is mapped, which
    // happens after the dialog was shown: the dialog takes that activation.
    // Only that one: later the user may well want the main window.
    if (event->type() == QEvent::WindowActivate && FDialogShown.isValid()) {
        const bool atStart = FDialogShown.elapsed() < kStartActivationMs;
        FDialogShown.invalidate();
        if (atStart && FPasswordDlg->isVisible()) {
            FPasswordDlg->raise();
            FPasswordDlg->activateWindow();
        }
    }
    return QWidget::event(event);
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Closing the main window ends the program, also while the dialog is
    // shown; during a file command only once its file is restored.
    if (!FApplication->CloseQuery()) {
        event->ignore();
        return;
    }
    event->accept();
    FPasswordDlg->hide();
}

void TForm1::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, BackgroundPicture(size(), devicePixelRatioF()));
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FButton1 || watched == FButton2) {
        if (DragAndDrop(static_cast<QPushButton*>(watched), event)) return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool TForm1::TakesDrag(const QDropEvent& event) const {
    return FApplication->AcceptsDrops() && event.mimeData()->hasUrls();
}

void TForm1::HandleDrop(QDropEvent& event,
                        void (TNorvaneApplication::*handler)(const std::vector<std::optional<std::string>>&)) {
    std::vector<std::optional<std::string>> items;
    for (const QUrl& url : event.mimeData()->urls()) {
        if (url.isLocalFile())
            items.emplace_back(FileNameBytes(url.toLocalFile()));
        else
            items.emplace_back(std::nullopt);
    }
    event.acceptProposedAction();
    QMetaObject::invokeMethod(
        this, [this, handler, items] { FApplication->RunHandler([&] { (FApplication.get()->*handler)(items); }); },
        Qt::QueuedConnection);
}

bool TForm1::DragAndDrop(QPushButton* button, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (button->isEnabled() && TakesDrag(*drag))
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!button->isEnabled() || !TakesDrag(*drop)) {
            drop->ignore();
            return true;
        }
        HandleDrop(*drop, button == FButton1 ? &TNorvaneApplication::Button1Drop : &TNorvaneApplication::Button2Drop);
        return true;
    }
    default:
        return false;
    }
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (TakesDrag(*event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
    if (TakesDrag(*event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TForm1::dropEvent(QDropEvent* event) {
    if (!TakesDrag(*event)) {
        event->ignore();
        return;
    }
    HandleDrop(*event, &TNorvaneApplication::FormDrop);
}

void TForm1::SetFileCommandsEnabled(bool enabled) {
    FButton1->setEnabled(enabled);
    FButton2->setEnabled(enabled);
}

void TForm1::ShowPasswordDialog() {
    // In the centre of the screen, kept on it and clear of the main window.
    const QRect place = DialogPlace(FPasswordDlg->size().grownBy(FrameMarginsOf(*FPasswordDlg)), FrameOf(*this),
                                    AvailableArea(screen()));
    FPasswordDlg->move(place.topLeft());
    FPasswordDlg->show();
    FPasswordDlg->raise();
    FPasswordDlg->activateWindow();
    FDialogShown.start();
}

void TForm1::HidePasswordDialog() {
    FPasswordDlg->hide();
}

bool TForm1::ExecuteFileDialog(TFileDialog& dialog) {
    return FDialogs.ExecuteFileDialog(this, dialog, &dialog == &FApplication->Form1().SaveDialog1);
}

void TForm1::ShowMessage(const std::string& text) {
    FDialogs.ShowMessage(this, FileNameText(text));
}

void TForm1::ShowError(const std::string& text) {
    FDialogs.ShowError(this, FileNameText(text));
}

bool TForm1::Ask(const std::string& question) {
    return FDialogs.Ask(this, FileNameText(question));
}

TCommandChoice TForm1::AskCommand(const std::string& question) {
    return FDialogs.AskCommand(this, FileNameText(question));
}

TFileCommandResult TForm1::RunFileCommand(const std::string& fileName, const TFileCommandWork& work) {
    TFileCommandRun run(this, FileNameText(fileName));
    FRun = &run;
    struct TForget {
        TFileCommandRun*& run;
        ~TForget() { run = nullptr; }
    } forget{FRun};
    return run.Exec(work);
}

void TForm1::CancelFileCommand() {
    if (FRun) FRun->Cancel();
}

void TForm1::EndProgram() {
    // Once the handler that asks for it has returned.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

}  // namespace norvane

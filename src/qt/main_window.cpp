// The main window's widgets, its handlers, drops, and the event loop and
// progress window of a file command.
#include "qt/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QDropEvent>
#include <QEventLoop>
#include <qdrawutil.h>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>

#include "app/desktop/window_design.h"
#include "qt/decoration.h"
#include "qt/desktop_progress.h"
#include "qt/dialogs.h"
#include "qt/password_dialog.h"
#include "qt/progress_window.h"
#include "qt/screen.h"
#include "qt/widgets.h"

namespace norvane {
namespace {

std::string HomeFolder() {
    std::string home = FileNameBytes(QDir::homePath());
    if (home.empty() || home.back() != '/') home += '/';
    return home;
}

// The width of the title in a title bar, whose font is the system's, bold.
int TitleWidth(const QString& title) {
    QFont font = QApplication::font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(title);
}

}  // namespace

TForm1::TForm1(TDialogs& dialogs, int slot)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      FDialogs(dialogs),
      FApplication(std::make_unique<TNorvaneApplication>(*this, HomeFolder())),
      FSlot(slot) {
    const TWindowDesign& design = MainWindowDesign();
    SetUpWindow(*this, design);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Button));
    setPalette(colours);

    // The bevel is painted (paintEvent), not a widget that accessibility would show as a nameless frame.
    MakeFrameWindow(*this);
    FButton1 = MakeButton(this, design.Control("Button1"));
    FButton2 = MakeButton(this, design.Control("Button2"));
    FButton3 = MakeButton(this, design.Control("Button3"));
    FNote = MakeLabel(this, design.Control("Note"));
    FNote->setWordWrap(true);
    FNote->hide();
    for (QPushButton* button : {FButton1, FButton2, FButton3})
        button->setAutoDefault(true);  // Enter presses the focused button
    setTabOrder(FButton1, FButton2);
    setTabOrder(FButton2, FButton3);
    connect(FButton1, &QPushButton::clicked, this, [this] { Handle([this] { FApplication->Button1Click(); }); });
    connect(FButton2, &QPushButton::clicked, this, [this] { Handle([this] { FApplication->Button2Click(); }); });
    connect(FButton3, &QPushButton::clicked, this, [this] { Handle([this] { FApplication->Button3Click(); }); });
    setAcceptDrops(true);  // a file dropped outside the buttons is opened
    for (QPushButton* button : {FButton1, FButton2}) {
        button->setAcceptDrops(true);
        button->installEventFilter(this);
    }
    // The way back to the password dialog after it was cancelled.
    auto* enterPassword = new QShortcut(QKeySequence(kEnterPasswordShortcut), this);
    connect(enterPassword, &QShortcut::activated, this, [this] { Handle([this] { FApplication->EnterPasswordClick(); }); });

    FTitleWidth = TitleWidth(windowTitle());
    Arrange();
    // The layout's place (set apart for a further run of the program), moved
    // only as far as it takes to keep the whole window on the screen.
    const TMargins margins = FrameMarginsOf(*this);
    const TRect wanted(Cascaded(*design.position, FSlot),
                       TSize{width() + margins.left + margins.right, height() + margins.top + margins.bottom});
    move(ToQPoint(KeptInside(wanted, AvailableArea(this)).TopLeft()));

    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, [this] {
        if (auto call = std::exchange(FTimerCall, nullptr)) call();
    });
    // Created after the main window, hidden.
    FPasswordDlg = std::make_unique<TPasswordDlg>(*FApplication, this);
    FDesktopProgress = std::make_unique<TDesktopProgress>(NORVANE_APP_ID);
}

TForm1::~TForm1() = default;

void TForm1::Arrange() {
    const int noteWidth = MainWindowNotePlace(MainWindowClient(FTitleWidth, 0).width, 0).width;
    const int note = FNote->isVisibleTo(this) ? FNote->heightForWidth(noteWidth) : 0;
    const TSize size = MainWindowClient(FTitleWidth, note);
    setFixedSize(size.width, size.height);
    const TWindowDesign& design = MainWindowDesign();
    for (QPushButton* button : {FButton1, FButton2, FButton3})
        button->setGeometry(
            ToQRect(MainWindowControlPlace(design.Control(button->objectName().toStdString()), size.width)));
    FNote->setGeometry(ToQRect(MainWindowNotePlace(size.width, note)));
    // Grown for the note, the window may reach past the screen's edge.
    KeepOnScreen(*this);
}

QWidget* TForm1::BoxParent() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (FPasswordDlg && FPasswordDlg->isActiveWindow()) return FPasswordDlg.get();
    return this;
}

void TForm1::Handle(const std::function<void()>& handler) {
    FApplication->RunHandler(handler);
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Qt shows the window again, spontaneously, when it is restored after it
    // was minimised: that is no start, and FormShow runs only at the start.
    if (event->spontaneous() || FShown) return;
    FShown = true;
    // Once the show is over, so that the dialog is not shown from inside it
    // (Qt's Wayland windows are not ready for that yet).
    QMetaObject::invokeMethod(
        this, [this] { Handle([this] { FApplication->FormShow(); }); }, Qt::QueuedConnection);
}

bool TForm1::event(QEvent* event) {
    // Also the window manager's activation once the window is mapped, which
    // comes after the password dialog was shown at the start.
    if (event->type() == QEvent::WindowActivate && !QApplication::activeModalWidget())
        Handle([this] { FApplication->FormActivate(); });
    return QWidget::event(event);
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Closing the main window ends the program, also while the dialog is
    // shown; during a file command only once its file is restored.
    bool closes = false;
    Handle([&] { closes = FApplication->CloseQuery(); });
    if (!closes) {
        event->ignore();
        return;
    }
    event->accept();
    FPasswordDlg->hide();
}

void TForm1::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* enter = menu.addAction(Caption(kEnterPasswordCaption));
    enter->setShortcut(QKeySequence(kEnterPasswordShortcut));
    enter->setEnabled(FApplication->CanEnterPassword());
    if (menu.exec(event->globalPos()) == enter) Handle([this] { FApplication->EnterPasswordClick(); });
}

void TForm1::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, BackgroundPicture(size(), devicePixelRatioF()));
    // Bevel1: a raised panel round the client area.
    qDrawShadePanel(&painter, rect(), palette(), false, 1);
}

// --- Drops.

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FButton1 && DragAndDrop(TDropTarget::Button1, event)) return true;
    if (watched == FButton2 && DragAndDrop(TDropTarget::Button2, event)) return true;
    return QWidget::eventFilter(watched, event);
}

bool TForm1::TakesDrag(TDropTarget target, const QDropEvent& event) const {
    return FApplication->AcceptsDrop(target) && event.mimeData()->hasUrls();
}

void TForm1::HandleDrop(TDropTarget target, QDropEvent& event) {
    std::vector<std::optional<std::string>> items;
    for (const QUrl& url : event.mimeData()->urls())
        items.push_back(LocalFileBytes(url));  // none for an item that is no local file
    event.acceptProposedAction();
    QMetaObject::invokeMethod(
        this, [this, target, items] { Handle([&] { FApplication->Drop(target, items); }); }, Qt::QueuedConnection);
}

bool TForm1::DragAndDrop(TDropTarget target, QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (TakesDrag(target, *drag))
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (TakesDrag(target, *drop))
                HandleDrop(target, *drop);
            else
                drop->ignore();
            return true;
        }
        default:
            return false;
    }
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    DragAndDrop(TDropTarget::Form, event);
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
    DragAndDrop(TDropTarget::Form, event);
}

void TForm1::dropEvent(QDropEvent* event) {
    DragAndDrop(TDropTarget::Form, event);
}

// --- TUserInterface: the main window.

void TForm1::SetFileCommandsEnabled(bool enabled) {
    FButton1->setEnabled(enabled);
    FButton2->setEnabled(enabled);
}

void TForm1::FocusControl(const char* name) {
    if (auto* control = findChild<QWidget*>(name)) control->setFocus();
}

void TForm1::ShowNote(const std::string& text) {
    FNote->setText(QString::fromStdString(text));
    FNote->setVisible(!text.empty());
    Arrange();
}

void TForm1::EndProgram() {
    // Once the handler that asks for it has returned.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void TForm1::ShowPasswordDialog() {
    if (FPasswordDlg->isVisible()) {  // where it stands, in front
        FPasswordDlg->raise();
        FPasswordDlg->activateWindow();
        return;
    }
    // In the centre of the screen, kept on it and clear of the main window.
    const TMargins margins = FrameMarginsOf(*FPasswordDlg);
    const TRect area = AvailableArea(this);
    const TRect centred = DialogPlace(
        {FPasswordDlg->width() + margins.left + margins.right, FPasswordDlg->height() + margins.top + margins.bottom},
        FrameOf(*this), area);
    // A further run's dialog set apart as its main window is, from where the first run's stands.
    const TRect place = KeptInside(TRect(Cascaded(centred.TopLeft(), FSlot), centred.Size()), area);
    FPasswordDlg->move(place.left, place.top);
    FPasswordDlg->show();
    FPasswordDlg->raise();
    FPasswordDlg->activateWindow();
}

void TForm1::HidePasswordDialog() {
    FPasswordDlg->hide();
}

void TForm1::EmptyPasswordField() {
    WipeField(*FPasswordDlg->Password());
}

void TForm1::FocusPasswordField() {
    FPasswordDlg->Password()->setFocus();
}

bool TForm1::AskPasswordAgain(const std::function<void(std::u16string_view)>& typed) {
    return FDialogs.AskPasswordAgain(this, typed);
}

// --- Boxes.

bool TForm1::ExecuteFileDialog(TFileDialog& dialog) {
    return FDialogs.ExecuteFileDialog(this, dialog);
}

void TForm1::ShowMessage(const std::string& text) {
    FDialogs.ShowMessage(BoxParent(), FileNameText(text));
}

void TForm1::ShowAbout(const std::string& text) {
    FDialogs.ShowAbout(BoxParent(), FileNameText(text));
}

void TForm1::ShowError(const std::string& text) {
    FDialogs.ShowError(BoxParent(), FileNameText(text));
}

bool TForm1::Ask(const std::string& question) {
    return FDialogs.Ask(BoxParent(), FileNameText(question));
}

TCommandChoice TForm1::AskCommand(const std::string& question) {
    return FDialogs.AskCommand(BoxParent(), FileNameText(question));
}

TRecoveryChoice TForm1::AskRecovery(const std::string& question) {
    return FDialogs.AskRecovery(BoxParent(), FileNameText(question));
}

TEachChoice TForm1::AskEach(const std::string& question) {
    return FDialogs.AskEach(BoxParent(), FileNameText(question));
}

void TForm1::DismissQuestion() {
    FDialogs.DismissQuestion();
}

void TForm1::CloseBoxes() {
    FDialogs.CloseBoxes();
}

// --- The event loop of a file command.

void TForm1::Post(std::function<void()> call) {
    // Queued to this window's thread, in the order posted.
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

void TForm1::StartTimer(int milliseconds, std::function<void()> call) {
    FTimerCall = std::move(call);
    FTimer.start(milliseconds);
}

void TForm1::StopTimer() {
    FTimer.stop();
    FTimerCall = nullptr;
}

void TForm1::RunEventLoop() {
    QEventLoop loop;
    FLoop = &loop;
    loop.exec();
    FLoop = nullptr;
}

void TForm1::QuitEventLoop() {
    if (FLoop) FLoop->quit();
}

// --- The progress window.

void TForm1::ShowProgress(const TProgressView& view) {
    FProgress = std::make_unique<TProgressWindow>(this);
    connect(FProgress.get(), &TProgressWindow::CancelRequested, this,
            [this] { Handle([this] { FApplication->ProgressCancelClick(); }); });
    FProgress->Show(view);
    // Clear of the main window, on the screen.
    const TMargins margins = FrameMarginsOf(*FProgress);
    const TRect place = DialogPlace(
        {FProgress->width() + margins.left + margins.right, FProgress->height() + margins.top + margins.bottom},
        FrameOf(*this), AvailableArea(this));
    FProgress->move(place.left, place.top);
    FProgress->show();
}

void TForm1::UpdateProgress(const TProgressView& view) {
    if (FProgress) FProgress->Show(view);
}

void TForm1::ActivateProgress() {
    if (!FProgress) return;
    FProgress->raise();
    FProgress->activateWindow();
}

void TForm1::HideProgress() {
    FProgress.reset();
}

void TForm1::UseDesktopBus(const QString& address) {
    FDesktopProgress = std::make_unique<TDesktopProgress>(NORVANE_APP_ID, address);
}

void TForm1::ShowCommandProgress(const TCommandProgress& progress) {
    // Active: the main window, or a window of its own (its dialogs, boxes and progress window).
    bool active = false;
    for (QWidget* window = QApplication::activeWindow(); window && !active; window = window->parentWidget())
        active = window == this;
    // At the end the window that was active may just have gone (the progress
    // window), and which one the system activates next is not known yet: the
    // program was looked at when it was active at the last report.
    const bool running = progress.stage == TCommandStage::Running || progress.stage == TCommandStage::Stopping;
    if (running) FActiveWhileRunning = active;
    FDesktopProgress->Show(progress, active || (!running && FActiveWhileRunning));
    if (!running) FActiveWhileRunning = false;
}

}  // namespace norvane

// Qt's file dialogs and message boxes behind the seam.
#include "qt/dialogs.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include "norvane/app/app_components.h"
#include "app/desktop/application.h"
#include "app/desktop/window_design.h"
#include "norvane/core/windows1252.h"
#include "qt/password_dialog.h"
#include "qt/screen.h"

namespace norvane {

QString DisplayText(std::string_view bytes) {
    // The core's bytes are not UTF-8, so a byte above 127 would be misread if it went to fromUtf8
    // directly.
    const SecureString text = Windows1252ToUtf8(bytes);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// POSIX: a name's bytes as the system holds them. Windows: names are UTF-8
// inside the program, whatever the code page.
#ifdef _WIN32
QString FileNameText(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string FileNameBytes(const QString& name) {
    return name.toUtf8().toStdString();
}
#else
QString FileNameText(const std::string& bytes) {
    return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::string FileNameBytes(const QString& name) {
    return QFile::encodeName(name).toStdString();
}
#endif

std::optional<std::string> LocalFileBytes(const QUrl& url) {
    if (!url.isLocalFile()) return std::nullopt;
#ifndef _WIN32
    // A byte that is no UTF-8 stays percent-encoded in the URL, where
    // toLocalFile() would turn it into a replacement character.
    if (url.host().isEmpty() || url.host() == "localhost")
        return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
#endif
    return FileNameBytes(url.toLocalFile());
}

namespace {

// Under the list of Qt's own dialog: the files of the folder it cannot show.
void NoteUnshownNames(QFileDialog& dialog) {
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (!grid) return;  // the system's dialog, which lists them itself
    auto* note = new QLabel(&dialog);
    note->setObjectName("UnshownNames");
    note->setWordWrap(true);
    note->setTextFormat(Qt::PlainText);
    grid->addWidget(note, grid->rowCount(), 0, 1, grid->columnCount());
    const auto show = [note](const QString& folder) {
        const std::string text = UnshownNamesNote(FileNameBytes(folder));
        note->setText(QString::fromStdString(text));
        note->setVisible(!text.empty());
    };
    show(dialog.directory().absolutePath());
    QObject::connect(&dialog, &QFileDialog::directoryEntered, note, show);
}

}  // namespace

void FitToScreenWhenShown(QWidget& box) {
    // Once the box's own layout has sized it, in the event loop that shows it.
    QTimer::singleShot(0, &box, [target = QPointer<QWidget>(&box)] {
        // The box may be gone before the timer fires; the guarded pointer is then null.
        if (target) FitToScreen(*target);
    });
}

QString MessageText(const QWidget* parent, const QString& text) {
    // Measured in the font that message boxes use, which may differ from the application's own, so
    // that the line breaks match what is shown.
    return Wrapped(text, MessageTextWidth(AvailableArea(parent).width), QApplication::font("QMessageBox"));
}

std::unique_ptr<QFileDialog> MakeFileDialog(QWidget* parent, const TFileDialog& state) {
    auto dialog = std::make_unique<QFileDialog>(parent, DisplayText(state.Title), FileNameText(state.InitialDir));
    const bool opens = state.Kind == TFileDialogKind::Open;
    dialog->setFileMode(state.FileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog->setAcceptMode(opens ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    dialog->setNameFilter(DisplayText(state.FilterName) + " (" + DisplayText(state.FilterPattern) + ")");
    if (!state.FileName.empty()) dialog->selectFile(FileNameText(state.FileName));
    NoteUnshownNames(*dialog);
    return dialog;
}

bool TQtDialogs::ExecuteFileDialog(QWidget* parent, TFileDialog& state) {
    const std::unique_ptr<QFileDialog> made = MakeFileDialog(parent, state);
    QFileDialog& dialog = *made;
    FitToScreenWhenShown(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    // By its URL: a system's dialog that lists any name gives the bytes there.
    const QList<QUrl> urls = dialog.selectedUrls();
    const std::optional<std::string> chosen = urls.isEmpty() ? std::nullopt : LocalFileBytes(urls.front());
    state.FileName = chosen ? *chosen : FileNameBytes(dialog.selectedFiles().front());
    return true;
}

namespace {

// A box captioned with the application's title, its text fitted to the screen.
int ShowBox(QMessageBox& box, QWidget*& open) {
    // Otherwise Qt may guess that a text is rich text, and a file name holding "<b>" would be
    // shown as markup.
    box.setTextFormat(Qt::PlainText);
    FitToScreenWhenShown(box);
    // `open` points at the box only while exec runs. The former value is put back afterwards, so
    // when one question opens above another, the outer one can be dismissed again once the inner
    // one has closed.
    QWidget* outer = std::exchange(open, &box);
    const int answer = box.exec();
    open = outer;
    return answer;
}

}  // namespace

void TQtDialogs::ShowMessage(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Information, TNorvaneApplication::kTitle, MessageText(parent, text),
                    QMessageBox::Ok, parent);
    // A local pointer keeps this box out of FQuestion, so DismissQuestion does not close it.
    QWidget* none = nullptr;
    ShowBox(box, none);
}

std::unique_ptr<QMessageBox> MakeAboutBox(QWidget* parent, const QString& text) {
    auto box = std::make_unique<QMessageBox>(QMessageBox::NoIcon, TNorvaneApplication::kTitle,
                                             MessageText(parent, text), QMessageBox::Ok, parent);
    constexpr int kIconSize = 64;
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull()) box->setIconPixmap(icon.pixmap(kIconSize, kIconSize));
    return box;
}

void TQtDialogs::ShowAbout(QWidget* parent, const QString& text) {
    const std::unique_ptr<QMessageBox> box = MakeAboutBox(parent, text);
    QWidget* none = nullptr;
    ShowBox(*box, none);
}

void TQtDialogs::ShowError(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Critical, TNorvaneApplication::kTitle, MessageText(parent, text), QMessageBox::Ok,
                    parent);
    QWidget* none = nullptr;
    ShowBox(box, none);
}

bool TQtDialogs::Ask(QWidget* parent, const QString& question) {
    QMessageBox box(QMessageBox::Question, TNorvaneApplication::kTitle, MessageText(parent, question),
                    QMessageBox::Yes | QMessageBox::No, parent);
    // Enter and Escape both answer No, so going ahead takes a deliberate choice.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    // Anything but Yes is false, including the Rejected result that CloseBoxes gives.
    return ShowBox(box, FQuestion) == QMessageBox::Yes;
}

TCommandChoice TQtDialogs::AskCommand(QWidget* parent, const QString& question) {
    QMessageBox box(QMessageBox::Question, TNorvaneApplication::kTitle, MessageText(parent, question),
                    QMessageBox::NoButton, parent);
    // Both buttons have the same role, so the choice is read from clickedButton below and not from
    // the result of exec.
    QPushButton* encrypt = box.addButton("Encrypt", QMessageBox::AcceptRole);
    QPushButton* decrypt = box.addButton("Decrypt", QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    QWidget* none = nullptr;
    ShowBox(box, none);
    if (box.clickedButton() == encrypt) return TCommandChoice::Encrypt;
    if (box.clickedButton() == decrypt) return TCommandChoice::Decrypt;
    // Reached by Cancel, by Escape and when CloseBoxes ends the box.
    return TCommandChoice::Neither;
}

TRecoveryChoice TQtDialogs::AskRecovery(QWidget* parent, const QString& question) {
    QMessageBox box(QMessageBox::Question, TNorvaneApplication::kTitle, MessageText(parent, question),
                    QMessageBox::NoButton, parent);
    QPushButton* finish = box.addButton("&Finish", QMessageBox::AcceptRole);
    QPushButton* putBack = box.addButton("&Put back as it was", QMessageBox::AcceptRole);
    QPushButton* later = box.addButton("&Later", QMessageBox::RejectRole);
    box.setDefaultButton(later);
    box.setEscapeButton(later);
    QWidget* none = nullptr;
    ShowBox(box, none);
    if (box.clickedButton() == finish) return TRecoveryChoice::Finish;
    if (box.clickedButton() == putBack) return TRecoveryChoice::PutBack;
    return TRecoveryChoice::Later;
}

TEachChoice TQtDialogs::AskEach(QWidget* parent, const QString& question) {
    QMessageBox box(QMessageBox::Question, TNorvaneApplication::kTitle, MessageText(parent, question),
                    QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No | QMessageBox::NoToAll, parent);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    // Taken away as Ask's question is: answered No.
    switch (ShowBox(box, FQuestion)) {
        case QMessageBox::Yes:
            return TEachChoice::Yes;
        case QMessageBox::YesToAll:
            return TEachChoice::YesToAll;
        case QMessageBox::NoToAll:
            return TEachChoice::NoToAll;
        default:
            return TEachChoice::No;
    }
}

bool TQtDialogs::AskPasswordAgain(QWidget* parent, const std::function<void(std::u16string_view)>& typed) {
    // The qualifier selects the free function; without it the call would find this method and
    // recurse without end.
    return norvane::AskPasswordAgain(parent, typed);
}

void TQtDialogs::DismissQuestion() {
    // With no question open FQuestion is null, the cast gives null and nothing happens. Otherwise
    // exec in ShowBox returns No, and Ask gives false.
    if (auto* box = qobject_cast<QMessageBox*>(FQuestion)) box->done(QMessageBox::No);
}

void TQtDialogs::CloseBoxes() {
    // Every modal box, the innermost first; each returns as if cancelled.
    while (QWidget* box = QApplication::activeModalWidget()) {
        auto* dialog = qobject_cast<QDialog*>(box);
        // A modal widget that is no dialog, or is already hidden, cannot be closed this way and
        // would be returned again and again, so the loop stops.
        if (!dialog || !dialog->isVisible()) break;
        dialog->done(QDialog::Rejected);
        // A hidden dialog is no longer the active modal widget, so the next round finds the one
        // beneath it. The exec calls of the closed boxes return only after this loop has handed
        // control back.
        dialog->hide();
    }
}

}  // namespace norvane

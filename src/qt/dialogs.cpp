// Qt's file dialogs and message boxes behind the seam.
#include "app/gui/dialogs.h"

#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "app/app_components.h"
#include "app/application.h"
#include "core/windows1252.h"

namespace norvane {

QString DisplayText(std::string_view bytes) {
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

std::unique_ptr<QFileDialog> MakeFileDialog(QWidget* parent, const TFileDialog& state, bool save) {
    auto dialog = std::make_unique<QFileDialog>(parent, DisplayText(state.Title), FileNameText(state.InitialDir));
    // Neither dialog asks that the file exist or be writable.
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    dialog->setNameFilter(DisplayText(state.FilterName) + " (" + DisplayText(state.FilterPattern) + ")");
    if (!state.FileName.empty()) dialog->selectFile(FileNameText(state.FileName));
    return dialog;
}

bool TQtDialogs::ExecuteFileDialog(QWidget* parent, TFileDialog& state, bool save) {
    const std::unique_ptr<QFileDialog> made = MakeFileDialog(parent, state, save);
    QFileDialog& dialog = *made;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    state.FileName = FileNameBytes(dialog.selectedFiles().front());
    return true;
}

void TQtDialogs::ShowMessage(QWidget* parent, const QString& text) {
    QMessageBox::information(parent, TNorvaneApplication::kTitle, text);
}

void TQtDialogs::ShowError(QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, TNorvaneApplication::kTitle, text);
}

TCommandChoice TQtDialogs::AskCommand(QWidget* parent, const QString& question) {
    QMessageBox box(QMessageBox::Question, TNorvaneApplication::kTitle, question, QMessageBox::NoButton, parent);
    QPushButton* encrypt = box.addButton("Encrypt", QMessageBox::AcceptRole);
    QPushButton* decrypt = box.addButton("Decrypt", QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == encrypt) return TCommandChoice::Encrypt;
    if (box.clickedButton() == decrypt) return TCommandChoice::Decrypt;
    return TCommandChoice::Neither;
}

bool TQtDialogs::Ask(QWidget* parent, const QString& question) {
    return QMessageBox::question(parent, TNorvaneApplication::kTitle, question, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace norvane

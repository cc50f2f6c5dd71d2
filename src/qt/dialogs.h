// The seam between the main window and the boxes it opens: file dialogs,
// message boxes, questions and the second password entry. The program uses
// Qt's own, fitted to the screen; tests answer them from a script.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/desktop/user_interface.h"

class QFileDialog;
class QMessageBox;
class QUrl;
class QWidget;

namespace norvane {

class TFileDialog;

class TDialogs {
public:
    virtual ~TDialogs() = default;
    // Shows the dialog that the state's Kind names, with its title, filter,
    // folder, file name and whether the file must exist; on confirm stores the
    // chosen name in the state and gives true.
    virtual bool ExecuteFileDialog(QWidget* parent, TFileDialog& state) = 0;
    // A message box captioned with the application's title, with an OK button.
    virtual void ShowMessage(QWidget* parent, const QString& text) = 0;
    // The About box: a message box with the program's icon.
    virtual void ShowAbout(QWidget* parent, const QString& text) { ShowMessage(parent, text); }
    // An error box captioned with the application's title, with an OK button.
    virtual void ShowError(QWidget* parent, const QString& text) = 0;
    // A question captioned with the application's title; true for Yes.
    virtual bool Ask(QWidget* parent, const QString& question) = 0;
    // "Encrypt", "Decrypt" or "Cancel" (the default), captioned with the application's title.
    virtual TCommandChoice AskCommand(QWidget* parent, const QString& question) = 0;
    // "Finish", "Put back as it was" or "Later" (the default), captioned with the application's title.
    virtual TRecoveryChoice AskRecovery(QWidget* parent, const QString& question) = 0;
    // "Yes", "Yes to all", "No" (the default) or "No to all", captioned with the application's title.
    virtual TEachChoice AskEach(QWidget* parent, const QString& question) = 0;
    // The second password entry (see TUserInterface::AskPasswordAgain).
    virtual bool AskPasswordAgain(QWidget* parent, const std::function<void(std::u16string_view)>& typed) = 0;
    // Takes away the question that Ask shows, as if answered No.
    virtual void DismissQuestion() = 0;
    // Closes every box and dialog that is open, each as if cancelled.
    virtual void CloseBoxes() = 0;
};

// Qt's dialogs and message boxes, each fitted to its screen and its text
// broken to the screen's width.
class TQtDialogs : public TDialogs {
public:
    bool ExecuteFileDialog(QWidget* parent, TFileDialog& state) override;
    void ShowMessage(QWidget* parent, const QString& text) override;
    void ShowAbout(QWidget* parent, const QString& text) override;
    void ShowError(QWidget* parent, const QString& text) override;
    bool Ask(QWidget* parent, const QString& question) override;
    TCommandChoice AskCommand(QWidget* parent, const QString& question) override;
    TRecoveryChoice AskRecovery(QWidget* parent, const QString& question) override;
    TEachChoice AskEach(QWidget* parent, const QString& question) override;
    bool AskPasswordAgain(QWidget* parent, const std::function<void(std::u16string_view)>& typed) override;
    void DismissQuestion() override;
    void CloseBoxes() override;

private:
    QWidget* FQuestion = nullptr;  // the question Ask shows now
};

// Qt's file dialog as the state sets it up: kind, title, filter, folder, file name,
// and whether the file must exist.
std::unique_ptr<QFileDialog> MakeFileDialog(QWidget* parent, const TFileDialog& state);
// The About box: the text beside the program's icon (the application's window icon), with OK.
std::unique_ptr<QMessageBox> MakeAboutBox(QWidget* parent, const QString& text);
// Fits a box to its screen once it is shown (and sized by its own layout).
void FitToScreenWhenShown(QWidget& box);
// A message's text broken where it must be to fit the screen of `parent`.
QString MessageText(const QWidget* parent, const QString& text);

// Text from the core's byte strings (Windows-1252) for display, and file names both ways.
QString DisplayText(std::string_view bytes);
QString FileNameText(const std::string& bytes);
std::string FileNameBytes(const QString& name);
// The name of the local file that a URL names, as the system holds it: the
// bytes of its percent-encoding as they are, also where they are no UTF-8
// (which a QString cannot carry); none for a URL that names no local file.
std::optional<std::string> LocalFileBytes(const QUrl& url);

}  // namespace norvane

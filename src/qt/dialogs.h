// The seam between the windows and the dialogs they open: file dialogs and
// message boxes. The program uses Qt's own; tests answer them from a script.
#pragma once

#include <QString>
#include <memory>
#include <string>
#include <string_view>

#include "app/application.h"

class QFileDialog;
class QWidget;

namespace norvane {

class TFileDialog;

class TDialogs {
public:
    virtual ~TDialogs() = default;
    // Shows an open (or save) dialog with the state's title, filter, folder and
    // file name; on confirm stores the chosen name in the state and gives true.
    virtual bool ExecuteFileDialog(QWidget* parent, TFileDialog& state, bool save) = 0;
    // A message box captioned with the application's title, with an OK button.
    virtual void ShowMessage(QWidget* parent, const QString& text) = 0;
    // An error box captioned with the application's title, with an OK button.
    virtual void ShowError(QWidget* parent, const QString& text) = 0;
    // A question captioned with the application's title; true for Yes.
    virtual bool Ask(QWidget* parent, const QString& question) = 0;
    // "Encrypt", "Decrypt" or "Cancel" (the default), captioned with the application's title.
    virtual TCommandChoice AskCommand(QWidget* parent, const QString& question) = 0;
};

// Qt's dialogs and message boxes.
class TQtDialogs : public TDialogs {
public:
    bool ExecuteFileDialog(QWidget* parent, TFileDialog& state, bool save) override;
    void ShowMessage(QWidget* parent, const QString& text) override;
    void ShowError(QWidget* parent, const QString& text) override;
    bool Ask(QWidget* parent, const QString& question) override;
    TCommandChoice AskCommand(QWidget* parent, const QString& question) override;
};

// Qt's file dialog as the state sets it up: title, filter, folder, file name,
// and no demand that the file exist or be writable.
std::unique_ptr<QFileDialog> MakeFileDialog(QWidget* parent, const TFileDialog& state, bool save);

// Text from the core's byte strings (Windows-1252) for display, and file names both ways.
QString DisplayText(std::string_view bytes);
QString FileNameText(const std::string& bytes);
std::string FileNameBytes(const QString& name);

}  // namespace norvane

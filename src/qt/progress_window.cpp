// The progress window's widgets and its two phases.
#include "app/gui/progress_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/application.h"

namespace norvane {
namespace {

constexpr int kSteps = 1000;

}  // namespace

TProgressWindow::TProgressWindow(QWidget* parent, const QString& fileName)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      FFileName(fileName) {
    setObjectName("FileProgress");
    setWindowTitle(TNorvaneApplication::kTitle);
    setAttribute(Qt::WA_QuitOnClose, false);
    FLabel = new QLabel(fileName, this);
    FLabel->setObjectName("Label");
    FLabel->setTextFormat(Qt::PlainText);
    FLabel->setWordWrap(true);
    FBar = new QProgressBar(this);
    FBar->setRange(0, kSteps);
    FBar->setValue(0);
    FCancel = new QPushButton("Cancel", this);
    FCancel->setObjectName("Cancel");
    connect(FCancel, &QPushButton::clicked, this, &TProgressWindow::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FLabel);
    layout->addWidget(FBar);
    layout->addWidget(FCancel, 0, Qt::AlignRight);
    setMinimumWidth(320);
}

void TProgressWindow::SetProgress(std::int64_t done, std::int64_t total) {
    FBar->setValue(total > 0 ? static_cast<int>(done * kSteps / total) : kSteps);
}

void TProgressWindow::SetRestoring() {
    if (FRestoring) return;
    FRestoring = true;
    FLabel->setText("Restoring " + FFileName + " ...");
    FCancel->hide();
    FBar->setValue(0);
}

void TProgressWindow::reject() {
    // The window stays until the work ends; a restore runs to its end.
    if (!FRestoring) emit CancelRequested();
}

void TProgressWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    reject();
}

}  // namespace norvane

// The progress window's widgets, placed by the application layer's geometry.
#include "qt/progress_window.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "app/desktop/window_design.h"
#include "qt/dialogs.h"
#include "qt/screen.h"
#include "qt/widgets.h"

namespace norvane {

TProgressWindow::TProgressWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    const TWindowDesign& design = ProgressWindowDesign();
    SetUpWindow(*this, design);
    setAttribute(Qt::WA_QuitOnClose, false);
    FLabel = MakeLabel(this, design.Control("Label"));
    FLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    FBytes = MakeLabel(this, design.Control("Bytes"));
    FBar = new QProgressBar(this);
    FBar->setObjectName("Bar");
    FBar->setRange(0, 100);  // percent, as the bar reports its value
    FBar->setValue(0);
    FCancel = MakeButton(this, design.Control("Cancel"));
    FCancel->setAutoDefault(false);  // Enter on the window does not cancel
    connect(FCancel, &QPushButton::clicked, this, &TProgressWindow::reject);
}

void TProgressWindow::Show(const TProgressView& view) {
    setWindowTitle(FileNameText(view.title));
    FBar->setAccessibleName(windowTitle());  // what runs, as the title says
    const QString label = FileNameText(view.label);
    if (label != FLabelText) {
        FLabelText = label;
        const TProgressWindowGeometry first = ProgressWindowGeometry(1, 1);
        const QString wrapped = Wrapped(label, first.label.width, FLabel->font());
        const TProgressWindowGeometry at =
            ProgressWindowGeometry(static_cast<int>(wrapped.count('\n')) + 1, QFontMetrics(FLabel->font()).height());
        FLabel->setText(wrapped);
        FLabel->setToolTip(label);
        FLabel->setGeometry(ToQRect(at.label));
        FBar->setGeometry(ToQRect(at.bar));
        FBytes->setGeometry(ToQRect(at.bytes));
        FCancel->setGeometry(ToQRect(at.cancel));
        setFixedSize(at.client.width, at.client.height);
        KeepOnScreen(*this);  // a longer label makes it taller
    }
    FBar->setValue(view.percent);
    FBytes->setText(QString::fromStdString(view.bytes));
    if (!view.canCancel && !FRestoring) {
        FRestoring = true;
        FCancel->hide();
        setFocus();  // not on the hidden button: on the window
    }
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

// The launcher's progress and the notification at the end, over D-Bus.
#include "qt/desktop_progress.h"

#include <QStringList>
#include <QVariantMap>
#include <utility>

#ifdef NORVANE_WITH_QTDBUS
#include <QDBusConnection>
#include <QDBusMessage>
#endif

#include "app/desktop/application.h"
#include "qt/dialogs.h"

namespace norvane {

#ifdef NORVANE_WITH_QTDBUS
struct TDesktopProgress::TBus {
    QDBusConnection connection;
};
#else
struct TDesktopProgress::TBus {};
#endif

TDesktopProgress::TDesktopProgress(QString applicationId) : FApplicationId(std::move(applicationId)) {}

TDesktopProgress::TDesktopProgress(QString applicationId, const QString& busAddress)
    : FApplicationId(std::move(applicationId)), FBusAddress(busAddress) {}

TDesktopProgress::~TDesktopProgress() {
#ifdef NORVANE_WITH_QTDBUS
    if (FBus && !FBusAddress.isEmpty()) {
        const QString name = FBus->connection.name();
        FBus.reset();
        QDBusConnection::disconnectFromBus(name);
    }
#endif
}

void TDesktopProgress::Show(const TCommandProgress& progress, bool windowsActive) {
#ifdef NORVANE_WITH_QTDBUS
    if (!FBus) {
        if (FBusAddress.isEmpty()) {
            FBus.reset(new TBus{QDBusConnection::sessionBus()});
        } else {
            // A name of its own for each, so that a second one is a connection of its own.
            const QString name = QStringLiteral("norvane-desktop-progress-%1").arg(reinterpret_cast<quintptr>(this));
            FBus.reset(new TBus{QDBusConnection::connectToBus(FBusAddress, name)});
        }
    }
    QDBusConnection& bus = FBus->connection;
    if (!bus.isConnected()) return;  // no session bus: nothing to show it on

    const bool running = progress.stage == TCommandStage::Running || progress.stage == TCommandStage::Stopping;
    if (running || FShown) {
        // Docks read the entry by its desktop file; the object path is the program's own.
        QDBusMessage update =
            QDBusMessage::createSignal("/" + QString(FApplicationId).replace('.', '/') + "/LauncherEntry",
                                       "com.canonical.Unity.LauncherEntry", "Update");
        QVariantMap properties;
        properties.insert("progress-visible", running);
        if (running) properties.insert("progress", progress.percent / 100.0);
        update << "application://" + FApplicationId + ".desktop" << properties;
        bus.send(update);
        FShown = running;
    }

    const bool ended = progress.stage == TCommandStage::Ended || progress.stage == TCommandStage::Failed;
    if (!ended || progress.result.empty() || !progress.ranLong || windowsActive) return;
    // The first line says what the command came to; the rest, when there is more, is the body.
    const QString text = FileNameText(progress.result);
    const qsizetype lineEnd = text.indexOf('\n');
    const QString summary = lineEnd < 0 ? text : text.left(lineEnd);
    const QString body = lineEnd < 0 ? QString() : text.mid(lineEnd + 1).toHtmlEscaped();
    QDBusMessage notify = QDBusMessage::createMethodCall(
        "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.Notifications", "Notify");
    QVariantMap hints;
    hints.insert("desktop-entry", FApplicationId);
    notify << QString(TNorvaneApplication::kTitle) << 0u << FApplicationId << summary << body << QStringList() << hints
           << -1;
    // Not waited for: without a notification server the bus answers with an error, which is left.
    bus.send(notify);
#else
    (void)progress;
    (void)windowsActive;
#endif
}

}  // namespace norvane

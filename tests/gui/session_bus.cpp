// The test's session bus and its listener.
#include "gui/session_bus.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <filesystem>

#include "gui/gui_support.h"

namespace norvane::test {

PrivateSessionBus::PrivateSessionBus() {
    const std::string socket = FDir.Path("bus");
    FAddress = QString::fromStdString("unix:path=" + socket);
    FDaemon = std::make_unique<RunningProcess>(std::vector<std::string>{
        "dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + FAddress.toStdString()});
    FReady = WaitUntil([&] { return std::filesystem::exists(socket); });
}

BusListener::BusListener(const QString& address)
    : FBus(QDBusConnection::connectToBus(address, QStringLiteral("norvane-test-listener"))) {
    FBus.connect(QString(), QString(), "com.canonical.Unity.LauncherEntry", "Update", this,
                 SLOT(Updated(QString, QVariantMap)));
    FBus.registerVirtualObject("/org/freedesktop/Notifications", &FServer);
    FBus.registerService("org.freedesktop.Notifications");
}

BusListener::~BusListener() {
    FBus.unregisterObject("/org/freedesktop/Notifications");
    FBus = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(QStringLiteral("norvane-test-listener"));
}

void BusListener::Updated(const QString& application, const QVariantMap& properties) {
    updates.push_back({application, properties});
}

bool BusListener::NotificationServer::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    if (message.interface() != "org.freedesktop.Notifications" || message.member() != "Notify") return false;
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() != 8) return false;
    Notification notification;
    notification.application = arguments[0].toString();
    notification.icon = arguments[2].toString();
    notification.summary = arguments[3].toString();
    notification.body = arguments[4].toString();
    notification.hints = qdbus_cast<QVariantMap>(arguments[6]);
    FListener.notifications.push_back(notification);
    connection.send(message.createReply(QVariant::fromValue(1u)));
    return true;
}

}  // namespace norvane::test

// A session bus of the test's own (dbus-daemon on a socket in a folder of
// the test's), and a listener on it that keeps the launcher-entry signals it
// sees and answers notifications as a notification server does.
#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <vector>

#include "support/process.h"
#include "support/test_support.h"

namespace norvane::test {

class PrivateSessionBus {
public:
    PrivateSessionBus();
    // Whether the bus takes connections (the hang guard passed otherwise).
    bool Ready() const { return FReady; }
    QString Address() const { return FAddress; }

private:
    TempDir FDir;
    QString FAddress;
    std::unique_ptr<RunningProcess> FDaemon;
    bool FReady = false;
};

class BusListener : public QObject {
    Q_OBJECT
public:
    struct Update {
        QString application;
        QVariantMap properties;
    };
    struct Notification {
        QString application, icon, summary, body;
        QVariantMap hints;
    };

    // Listens on the bus at `address`, as the owner of org.freedesktop.Notifications there.
    explicit BusListener(const QString& address);
    ~BusListener() override;
    bool Connected() const { return FBus.isConnected(); }

    std::vector<Update> updates;
    std::vector<Notification> notifications;

public slots:
    void Updated(const QString& application, const QVariantMap& properties);

private:
    class NotificationServer : public QDBusVirtualObject {
    public:
        explicit NotificationServer(BusListener& listener) : FListener(listener) {}
        QString introspect(const QString&) const override { return {}; }
        bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

    private:
        BusListener& FListener;
    };

    QDBusConnection FBus;
    NotificationServer FServer{*this};
};

}  // namespace norvane::test

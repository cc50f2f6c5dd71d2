// A file command outside the program's windows on a Linux desktop: its
// progress on the program's launcher (the launcher-entry signal on the session
// bus, which docks and panels read) and, when a long command ends while none
// of the program's windows is active, a notification of what it came to.
// Without a session bus (or built without Qt's D-Bus module) nothing is shown
// and nothing is said.
#pragma once

#include <QString>
#include <memory>

#include "app/desktop/user_interface.h"

namespace norvane {

class TDesktopProgress {
public:
    // The launcher entry of the desktop file "<applicationId>.desktop", on the
    // session bus, which is reached only once there is something to show.
    explicit TDesktopProgress(QString applicationId);
    // The same on the bus at `busAddress` (a bus of the test's own).
    TDesktopProgress(QString applicationId, const QString& busAddress);
    ~TDesktopProgress();
    TDesktopProgress(const TDesktopProgress&) = delete;
    TDesktopProgress& operator=(const TDesktopProgress&) = delete;

    // `windowsActive`: one of the program's windows is the active window now.
    void Show(const TCommandProgress& progress, bool windowsActive);

private:
    struct TBus;
    QString FApplicationId;
    QString FBusAddress;  // empty: the session bus
    std::unique_ptr<TBus> FBus;
    bool FShown = false;  // the launcher shows a progress now
};

}  // namespace norvane

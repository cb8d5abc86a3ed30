#pragma once

#include <QObject>

// What the app bar's attention icons read of services that register later
// (outlet relay, caller identification, inventory). Each registers its own
// in the service registry; without one, its icon or share is absent.

// Relayed orders of other brands that need attention.
class RelayAttention : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual int pendingCount() const = 0;
signals:
    // The relayed order list changed.
    void changed();
};

// The caller identification service's missed-calls dialog.
class MissedCallsDialog {
public:
    virtual ~MissedCallsDialog() = default;
    virtual void showMissedCalls() = 0;
};

// Low-stock items not dismissed, and the dialog that lists them.
class LowStockNotifications : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual int count() const = 0;
    virtual void showPanel() = 0;
signals:
    void changed();
};

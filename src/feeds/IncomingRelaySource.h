#pragma once

#include <QObject>
#include <QUrl>
#include <QVariantList>

// The relayed orders of other brands as the incoming-orders panel lists them
// above the feed's own; app/ registers one over the relay when it runs.
// Each order is a map of what its card shows: "id", "heading", "serial",
// "detail", "scheduled", "itemsText", "total".
class IncomingRelaySource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QVariantList pendingOrders() const = 0;
    virtual int pendingCount() const = 0;
    virtual void stopAlert() = 0;
    // Rings again only while a relayed order still waits for acceptance.
    virtual void resumeAlert() = 0;
    // The relay's own card for one order, made with the order's map as
    // "order"; empty: the panel's plain card.
    virtual QUrl card() const { return {}; }
signals:
    void changed();
};

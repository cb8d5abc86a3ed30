#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

// The kitchen slip of a delivery platform's order change, printed as one KOT.
class OrderChangeSlip {
public:
    OrderChangeSlip() = delete;

    // KOT order data with the slip lines under "items" and "order_items".
    static QVariantMap orderData(bool applied, const QVariantList& changes, const QString& orderNumber);
    // "ADDED: ", "REMOVED: " or "CHANGED: … (was n)" lines; nameless entries left out.
    static QVariantList lines(const QVariantList& changes);
    // A quantity as text: whole numbers without decimals, unreadable text as given.
    static QString _clean(const QVariant& value);
};

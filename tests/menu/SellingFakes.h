/*
 * Stands in for the peers and the table binding with fields a test can set and lists it can read
 * afterwards. Calls that change what listeners see emit changed(), while writing a field directly
 * does not. A fetch can be held with holdFetch until release(), so a test can look at the state in
 * between.
 */
#pragma once

// Recording stand-ins for the cart, order type, orders list and table
// binding that the category panel and the order search reach through.

#include "MenuSellingPeers.h"
#include "MenuTableBinding.h"

#include <QCoro/QCoroSignal>
#include <QStringList>

class FakeSellingPeers : public MenuSellingPeers {
    Q_OBJECT
public:
    int lines = 0;
    QString error;
    QString service = QStringLiteral("TAKEAWAY");
    QStringList serviceCalls;
    QStringList fetched;
    QStringList loaded;
    QList<QJsonObject> viewed;
    QStringList offlineQueries;
    QList<QJsonObject> offline;
    int holds = 0;
    // What the next fetch leaves in the cart: lines and error text.
    int linesAfterFetch = 2;
    QString errorAfterFetch;
    bool holdFetch = false; // the fetch waits for release()

    void release() { emit released(); }
    void setLines(int count)
    {
        lines = count;
        emit changed();
    }

    int cartLineCount() const override { return lines; }
    QString cartError() const override { return error; }
    QCoro::Task<> fetchOrderDetails(QString orderId) override
    {
        // Recorded before the wait, so a test sees the call while the fetch is still held.
        fetched.append(orderId);
        // The flag is not cleared here, so later fetches wait as well until the test turns it off.
        if (holdFetch) {
            auto wait = qCoro(this, &FakeSellingPeers::released);
            co_await std::move(wait);
        }
        // Overwritten on each fetch, so an empty errorAfterFetch also clears the error of an
        // earlier one.
        error = errorAfterFetch;
        // A failed fetch keeps the earlier lines.
        if (error.isEmpty())
            lines = linesAfterFetch;
    }
    void markOrderLoaded(const QString& orderId) override { loaded.append(orderId); }
    QString selectedService() const override { return service; }
    void selectService(const QString& value) override
    {
        service = value;
        serviceCalls.append(value);
        emit changed();
    }
    QCoro::Task<QList<QJsonObject>> searchOfflineOrders(QString query) override
    {
        offlineQueries.append(query);
        co_return offline;
    }
    void viewOrderDetails(const QJsonObject& order) override { viewed.append(order); }
    QString displayOrderNumber(const QString& number) const override
    {
        // Puts a 1 before the part after the last dash: "POS-0042" becomes "10042". Other numbers
        // come back unchanged.
        return number.startsWith(QLatin1String("POS-")) ? QStringLiteral("1") + number.section('-', -1)
                                                        : number;
    }
    QCoro::Task<> holdOrder() override
    {
        ++holds;
        co_return;
    }

signals:
    void released();
};

class FakeTableBinding : public MenuTableBinding {
    Q_OBJECT
public:
    QVariantMap values;
    QList<QVariantMap> updates;

    QString orderId() const override { return values.value(QStringLiteral("orderId")).toString(); }
    // A missing paymentStatus reads as 0 and so counts as unpaid.
    bool isPaid() const override { return values.value(QStringLiteral("paymentStatus")).toInt() == 5; }
    bool isDelivered() const override
    {
        // Lower-cased first, so "Delivered" and "COMPLETED" count too.
        const QString status = values.value(QStringLiteral("orderStatus")).toString().toLower();
        return status == QLatin1String("delivered") || status == QLatin1String("completed");
    }
    int statusCode() const override { return values.value(QStringLiteral("statusCode")).toInt(); }
    void updateTableInfo(const QVariantMap& given) override
    {
        updates.append(given);
        // Merges: keys not given keep their old values. With orderId already set, an update of
        // statusCode alone leaves the order bound.
        for (auto it = given.begin(); it != given.end(); ++it)
            values.insert(it.key(), it.value());
        emit changed();
    }
    QVariantMap snapshot() const override { return values; }
    void restore(const QVariantMap& snapshot) override
    {
        // Replaces the whole map, so keys added since the snapshot are gone.
        values = snapshot;
        emit changed();
    }
};

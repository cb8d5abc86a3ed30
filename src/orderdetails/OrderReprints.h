#pragma once

#include "OrderDetails.h"
#include "PrintResults.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class ApiService;
class AuthController;
class OrdersController;
class PrintTrackingService;
class PrinterProvider;

// The order page's "Print" and "Print KOT": the bill of the shown order
// again, and its kitchen tickets again with the next copy number. Both tell
// how they went by notices only; a second press prints again.
class OrderReprints : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the order page's route")
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
public:
    struct Peers {
        std::function<PrinterProvider*()> printers;
        std::function<ApiService*()> api;
        std::function<PrintTrackingService*()> tracking;
        std::function<AuthController*()> auth;
        // One ticket per kitchen with that copy number; may throw.
        std::function<QCoro::Task<QList<PrintJobResult>>(QVariantMap map, int copyNumber)> printKotsByKitchen;
    };
    // Each peer looked up in the service registry at the call.
    static Peers registryPeers();

    static constexpr qint64 kotLimitMs = 30000;

    OrderReprints(OrdersController* orders, Peers peers, QObject* parent = nullptr);

    bool busy() const { return m_busy; }

    QCoro::Task<> printBill();
    QCoro::Task<> printKot();
    Q_INVOKABLE void startBill();
    Q_INVOKABLE void startKot();

    // The bill's print map: the order with the branding logo (waited for as
    // long as the request takes) and the name of its first bill printer.
    QCoro::Task<QVariantMap> billMap(OrderDetails order);

    // The printed-by name of the order's earliest successful bill print.
    static std::optional<QString> firstBillPrintedBy(PrintTrackingService* tracking, const OrderDetails& order);

signals:
    void busyChanged();

private:
    void setBusy(bool busy);
    QCoro::Task<std::optional<QString>> brandingLogo();
    QCoro::Task<int> copyNumber(QString kotNumber, QString serial);

    QPointer<OrdersController> m_orders;
    Peers m_peers;
    bool m_busy = false;
};

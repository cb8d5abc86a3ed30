#pragma once

#include "CloudKitchenOrderDetailController.h"
#include "RelayBookingController.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>

// The page of one relayed order over its own detail controller: what each
// card shows, the print bar's and the decision row's messages, the shipping
// label opened in the system viewer and the booking dialog.
class CloudKitchenOrderPage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the relayed order's route")
    Q_PROPERTY(CloudKitchenOrderDetailController* controller READ controller CONSTANT)
    // "loading", "shown" or "failed".
    Q_PROPERTY(QString state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString failureText READ failureText NOTIFY stateChanged)
    Q_PROPERTY(QVariantMap page READ page NOTIFY stateChanged)
    Q_PROPERTY(bool labelBusy READ labelBusy NOTIFY labelBusyChanged)
public:
    // Opens a label address outside the terminal; false when it could not.
    using UrlOpener = std::function<bool(const QUrl&)>;

    CloudKitchenOrderPage(CloudKitchenOrderDetailController* controller, UrlOpener opener, QObject* parent = nullptr);

    CloudKitchenOrderDetailController* controller() const { return m_controller; }
    QString state() const;
    QString failureText() const;
    QVariantMap page() const { return m_page; }
    bool labelBusy() const { return m_labelBusy; }

    Q_INVOKABLE void retry();
    Q_INVOKABLE void printBill() { auto t = printBillNow(); }
    Q_INVOKABLE void printKot() { auto t = printKotNow(); }
    Q_INVOKABLE void printBillAndKot() { auto t = printBillAndKotNow(); }
    Q_INVOKABLE void accept() { auto t = acceptNow(); }
    // An empty reason sends nothing.
    Q_INVOKABLE void reject(const QString& reason) { auto t = rejectNow(reason); }
    Q_INVOKABLE void printShippingLabel() { auto t = printShippingLabelNow(); }
    // The booking dialog's state for this order, made for each opening.
    Q_INVOKABLE RelayBookingController* newBooking();
    // The dialog went: a booking made reloads the order.
    Q_INVOKABLE void bookingClosed(RelayBookingController* booking);

    QCoro::Task<> printBillNow();
    QCoro::Task<> printKotNow();
    QCoro::Task<> printBillAndKotNow();
    QCoro::Task<> acceptNow();
    QCoro::Task<> rejectNow(QString reason);
    QCoro::Task<> printShippingLabelNow();

    // Only web addresses open: the label's address comes from the server.
    static bool openableLabel(const QUrl& url);

signals:
    void stateChanged();
    void labelBusyChanged();

private:
    void rebuild();
    void setLabelBusy(bool value);
    static void notify(const QString& kind, const QString& title, const QString& message);

    QPointer<CloudKitchenOrderDetailController> m_controller;
    UrlOpener m_opener;
    QVariantMap m_page;
    bool m_labelBusy = false;
};

#pragma once

#include "ApiService.h"
#include "PrintResults.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>

class OrdersController;
class PrintTrackingService;

// The selection bar's "Print KOT": one "GROUP KOT" ticket carrying the lines
// of every ticked order, each order's lines kept together and in the order
// the orders were ticked, with one print record per order that made it.
class CombinedKotPrint : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the orders screen")
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
public:
    struct Peers {
        // The KOT printer's ticket for no particular kitchen, copy 1.
        std::function<QCoro::Task<PrintJobResult>(QVariantMap map)> printKot;
        std::function<PrintTrackingService*()> tracking;
        std::function<bool()> trackingEnabled;
        std::function<QString()> userName;
    };
    static Peers registryPeers();

    CombinedKotPrint(OrdersController* orders, Peers peers, QObject* parent = nullptr);

    bool loading() const { return m_loading; }

    QCoro::Task<> printSelected();
    Q_INVOKABLE void start();

    // "03-Mar-2025 12:05 AM"; the text itself when it does not read.
    static QString formatOrderDateTime(const QString& text);

signals:
    void loadingChanged();

private:
    void setLoading(bool loading);
    void record(const QList<qint64>& ids, const QMap<qint64, QString>& labels, int batch, const PrintJobResult& printed);

    QPointer<OrdersController> m_orders;
    Peers m_peers;
    ApiService m_api;
    bool m_loading = false;
};

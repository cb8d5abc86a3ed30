#pragma once

#include "PrintResults.h"
#include "RelayOrderDetail.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

class OutletRelayApi;
class OutletRelayController;

// The state of one relayed order's page: its detail from the relay, accept
// and reject, and its KOTs and bill printed on demand. One per open page.
class CloudKitchenOrderDetailController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the relayed order's page")
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY loadingChanged)
    Q_PROPERTY(bool isActing READ isActing NOTIFY actingChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool hasDetail READ hasDetail NOTIFY detailChanged)
public:
    // Reads the registered relay controller's client; without one, an
    // unpaired client of its own.
    explicit CloudKitchenOrderDetailController(qint64 orderId, QObject* parent = nullptr);
    ~CloudKitchenOrderDetailController() override;

    // Registration starts the first load.
    void onInit();

    qint64 orderId() const { return m_orderId; }
    const std::optional<RelayOrderDetail>& detail() const { return m_detail; }
    bool hasDetail() const { return m_detail.has_value(); }
    bool isLoading() const { return m_loading; }
    bool isActing() const { return m_acting; }
    QString error() const { return m_error; }
    void setError(const QString& text);
    // The relay client the page and its booking dialog call too.
    const OutletRelayApi& api() const;

    QCoro::Task<> load();
    QCoro::Task<bool> accept();
    QCoro::Task<bool> reject(QString reason);
    QCoro::Task<std::optional<PrintJobResult>> printBill();
    QCoro::Task<QList<PrintJobResult>> printKot();

signals:
    void detailChanged();
    void loadingChanged();
    void actingChanged();
    void errorChanged();

private:
    void setLoading(bool value);
    void setActing(bool value);
    void syncFeed(const RelayOrderDetail& detail);

    qint64 m_orderId = 0;
    QPointer<OutletRelayController> m_relay;
    std::unique_ptr<OutletRelayApi> m_ownApi;
    std::optional<RelayOrderDetail> m_detail;
    bool m_loading = false;
    bool m_acting = false;
    QString m_error;
};

#pragma once

#include "DeliveryRates.h"
#include "OutletRelayApi.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

// The delivery booking dialog of one relayed order: its courier rates, the
// courier buttons or speed cards of each group, the question when a speed
// differs from the customer's, and the one booking under way.
class RelayBookingController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the relayed order's page")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString loadError READ loadError NOTIFY changed)
    Q_PROPERTY(bool hasRates READ hasRates NOTIFY changed)
    Q_PROPERTY(bool anyCourier READ anyCourier NOTIFY changed)
    // Per group: title, accent, available, speeds, reason, options.
    Q_PROPERTY(QVariantList groups READ groups NOTIFY changed)
    // Without any courier: why each group cannot deliver.
    Q_PROPERTY(QStringList reasons READ reasons NOTIFY changed)
    Q_PROPERTY(QString bookingKey READ bookingKey NOTIFY changed)
    Q_PROPERTY(bool booking READ booking NOTIFY changed)
    Q_PROPERTY(QString bookingError READ bookingError NOTIFY changed)
public:
    RelayBookingController(OutletRelayApi api, qint64 orderId, QString label, QObject* parent = nullptr);

    QString title() const { return QStringLiteral("Book Delivery · ") + m_label; }
    bool loading() const { return m_loading; }
    QString loadError() const { return m_loadError; }
    bool hasRates() const { return m_rates.has_value(); }
    bool anyCourier() const { return m_rates && m_rates->hasAnyCourier(); }
    QVariantList groups() const;
    QStringList reasons() const;
    QString bookingKey() const { return m_bookingKey; }
    bool booking() const { return !m_bookingKey.isEmpty(); }
    QString bookingError() const { return m_bookingError; }
    bool booked() const { return m_booked; }
    const std::optional<DeliveryRates>& rates() const { return m_rates; }

    Q_INVOKABLE void loadRates() { auto t = loadRatesNow(); }
    // ref: "auto" (no courier) or an option's "ref"; ignored while a
    // booking runs or after the dialog closed.
    Q_INVOKABLE void book(const QString& ref) { auto t = bookNow(ref); }
    // The dialog went: answers arriving later change nothing.
    Q_INVOKABLE void close() { m_closed = true; }

    QCoro::Task<> loadRatesNow();
    QCoro::Task<> bookNow(QString ref);

    // The question's sentence when the option's speed is not the one the
    // customer paid for; empty otherwise.
    QString speedChangeMessage(const CourierOption& option) const;

signals:
    void changed();
    // A booking went through: the dialog closes.
    void bookedDone();

private:
    std::optional<CourierOption> optionOf(const QString& ref) const;
    QVariantMap groupMap(const RateGroup& group, const QString& title, const QString& accent) const;
    QVariantMap optionMap(const CourierOption& option, const QString& ref, const QString& kind) const;
    static QString keyOf(const CourierOption& option);
    QString money(double amount) const;

    OutletRelayApi m_api;
    qint64 m_orderId = 0;
    QString m_label;
    bool m_loading = true;
    QString m_loadError;
    std::optional<DeliveryRates> m_rates;
    QString m_bookingKey;
    QString m_bookingError;
    bool m_booked = false;
    bool m_closed = false;
};

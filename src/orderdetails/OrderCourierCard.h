#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

class OrdersController;

// The order page's courier cards: the shipping label of a delivery order
// and, when the outlet books couriers through the back office, its shipment
// (rates to choose from, the booked shipment, tracking, cancel). The state
// lives in the orders controller; this builds what the cards show and
// starts its operations for the shown order.
class OrderCourierCard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the order page's route")
    Q_PROPERTY(bool labelShown READ labelShown NOTIFY cardChanged)
    Q_PROPERTY(bool shipmentShown READ shipmentShown NOTIFY cardChanged)
    Q_PROPERTY(bool labelLoading READ labelLoading NOTIFY cardChanged)
    Q_PROPERTY(QString labelText READ labelText NOTIFY cardChanged)
    Q_PROPERTY(QVariantMap card READ card NOTIFY cardChanged)
    Q_PROPERTY(QString speedQuestion READ speedQuestion NOTIFY speedQuestionChanged)
    Q_PROPERTY(bool cancelAsked READ cancelAsked NOTIFY cancelAskedChanged)
public:
    static constexpr qint64 kLabelErrorMs = 3000;

    explicit OrderCourierCard(OrdersController* orders, QObject* parent = nullptr);

    bool labelShown() const;
    bool shipmentShown() const;
    bool labelLoading() const;
    // "Print Shipping Label", or "Generating…" while the label is asked for.
    QString labelText() const { return m_card.value(QStringLiteral("labelText")).toString(); }
    QVariantMap card() const { return m_card; }
    QString speedQuestion() const { return m_speedQuestion; }
    bool cancelAsked() const { return m_cancelAsked; }

    // "Retry" of the rates.
    Q_INVOKABLE void retry();
    // "Book Delivery": no courier, normal delivery, no freight.
    Q_INVOKABLE void bookPlain();
    // A courier control; group "normal" or "hyperlocal". A standard courier
    // of another speed than the customer's asks first (speedQuestion).
    Q_INVOKABLE void chooseCourier(const QString& group, int index);
    Q_INVOKABLE void confirmSpeedChange();
    Q_INVOKABLE void dismissSpeedChange();
    // "Cancel Delivery" asks first; "Yes, Cancel" cancels, not waited for.
    Q_INVOKABLE void askCancel();
    Q_INVOKABLE void answerCancel(bool yes);
    Q_INVOKABLE void refresh();
    // The AWB code on the system clipboard.
    Q_INVOKABLE void copyAwb();
    Q_INVOKABLE void track();
    Q_INVOKABLE void printLabel();
    QCoro::Task<> printLabelNow();

    // The message of choosing a standard courier of the rates; empty when
    // the customer's speed and the courier's agree or one is unknown.
    static QString speedChangeMessage(const QJsonObject& rates, const QJsonObject& courier);
    // A standard courier's control text, and a hyperlocal one's.
    static QString standardLabel(const QJsonObject& courier);
    static QString hyperlocalLabel(const QJsonObject& courier);
    // Opens an address from the back office in the system's application;
    // only http and https go, anything else is refused and logged (false).
    static bool openExternal(const QString& address);

signals:
    void cardChanged();
    void speedQuestionChanged();
    void cancelAskedChanged();

private:
    void rebuild();
    std::optional<qint64> orderId() const;
    QJsonObject courierAt(const QString& group, int index) const;
    void book(const QString& group, const QJsonObject& courier);
    void setSpeedQuestion(const QString& text);

    QPointer<OrdersController> m_orders;
    QVariantMap m_card;
    QString m_speedQuestion;
    QJsonObject m_pendingCourier; // waits for the speed question's answer
    bool m_cancelAsked = false;
};

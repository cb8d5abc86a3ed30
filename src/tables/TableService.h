#pragma once

#include "CartPeers.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class Preferences;

// The one binding of the order being built to a dining table or, in
// seat-service outlets, a screen and seat, with the server order open there.
// Every change that is not silent is stored as one record under
// "table_info", which is never read back: a restart begins empty.
class TableService : public QObject, public CartTableBinding {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The one table binding of the terminal")
    Q_PROPERTY(QString tableValue READ tableValue NOTIFY changed)
    Q_PROPERTY(QString floorValue READ floorValue NOTIFY changed)
    Q_PROPERTY(QString tableNumber READ tableNumber NOTIFY changed)
    Q_PROPERTY(QString floorName READ floorName NOTIFY changed)
    Q_PROPERTY(QString isOccupied READ isOccupied NOTIFY changed)
    Q_PROPERTY(QString orderId READ orderId NOTIFY changed)
    Q_PROPERTY(QString orderNumber READ orderNumber NOTIFY changed)
    Q_PROPERTY(int paymentStatus READ paymentStatus NOTIFY changed)
    Q_PROPERTY(QString orderStatus READ orderStatus NOTIFY changed)
    Q_PROPERTY(int statusCode READ statusCode NOTIFY changed)
    Q_PROPERTY(QString seatScreen READ seatScreen NOTIFY changed)
    Q_PROPERTY(QString seatLabel READ seatLabel NOTIFY changed)
    Q_PROPERTY(bool hasSeat READ hasSeat NOTIFY changed)
    Q_PROPERTY(bool isPaid READ isPaid NOTIFY changed)
    Q_PROPERTY(bool isDelivered READ isDelivered NOTIFY changed)

public:
    static constexpr auto kStorageKey = "table_info";

    // Stores into the given preferences (a test's own file).
    explicit TableService(Preferences& preferences, QObject* parent = nullptr);

    // The process's binding, over the shared preferences.
    static TableService& instance();
    // Registers the process's binding as the cart's table binding, once;
    // a later call finds the same instance.
    static TableService& registerShared();

    QString tableValue() const override { return m_tableValue; }
    QString floorValue() const override { return m_floorValue; }
    QString tableNumber() const override { return m_tableNumber; }
    QString floorName() const override { return m_floorName; }
    QString isOccupied() const override { return m_isOccupied; }
    QString orderId() const override { return m_orderId; }
    QString orderNumber() const override { return m_orderNumber; }
    int paymentStatus() const override { return m_paymentStatus; }
    QString orderStatus() const override { return m_orderStatus; }
    int statusCode() const override { return m_statusCode; }
    QString seatScreen() const override { return m_seatScreen; }
    QString seatLabel() const override { return m_seatLabel; }

    QCoro::Task<> updateTableInfo(TableInfoUpdate update) override;
    QCoro::Task<> updateOrderNumber(QString orderNumber) override;
    QCoro::Task<> updateOrderId(QString orderId) override;
    // Binds a seat of a screen: dine-in, no table, a new order.
    QCoro::Task<> updateSeat(QString label, QString screen);
    QCoro::Task<> resetAll() override;
    QCoro::Task<> saveTableInfoToStorage();

    // The stored record's text: twelve keys in their fixed order.
    QByteArray recordText() const;

signals:
    void changed();

private:
    Preferences& m_preferences;
    QString m_tableValue;
    QString m_floorValue;
    QString m_tableNumber;
    QString m_floorName;
    QString m_isOccupied;
    QString m_orderId;
    QString m_orderNumber;
    int m_paymentStatus = 0;
    QString m_orderStatus;
    int m_statusCode = 0;
    QString m_seatScreen;
    QString m_seatLabel;
};

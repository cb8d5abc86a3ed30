#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The binding of the order being built to a table or seat.
struct TableBinding {
    QString orderId;
    QString orderNumber;
    QString tableNumber;
    QString tableValue;
    QString seatLabel;
    QString seatScreen;
    int paymentStatus = 0;
    int statusCode = 0;

    // A back-office order is bound: the id is neither empty nor "0".
    bool hasServerOrder() const { return !orderId.isEmpty() && orderId != QLatin1String("0"); }
};

// The customer selected for the cart.
struct SelectedCustomer {
    qint64 id = 0;
    QString name;
    QString phone;
    bool isWalkIn = true;
};

// The offers applied to the cart, as the payload carries them.
struct AppliedOffers {
    QList<qint64> appliedOfferIds;
    double totalOfferDiscount = 0;
};

// What checkout reads of the order-type selection, the table binding, the
// customers and the offers. Each neighbour may be missing: the defaults here
// read as an absent one does (no table bound, the walk-in customer, no
// offers, the service "TAKEAWAY").
class CheckoutContext {
public:
    virtual ~CheckoutContext() = default;

    virtual QString selectedService() const { return QStringLiteral("TAKEAWAY"); }
    virtual std::optional<qint64> deliveryAddressId() const { return std::nullopt; }
    virtual QString deliveryAddress() const { return {}; }
    virtual TableBinding tableBinding() const { return {}; }
    // The ids of every table of the cached dining sections; empty when the
    // dining sections are not known.
    virtual QList<qint64> knownTableIds() const { return {}; }
    virtual SelectedCustomer customer() const { return {}; }
    virtual std::optional<AppliedOffers> offers() const { return std::nullopt; }
    virtual QString cashierName() const { return {}; }

    // 5 delivery, 10 takeaway, 15 counter sale, 20 dine-in; 10 otherwise.
    static int orderTypeCode(const QString& service);
    // "delivery", "dine_in", else "takeaway".
    static QString orderTypeLabel(const QString& service);
};

#pragma once

#include "CheckoutCart.h"
#include "CheckoutContext.h"
#include "SplitPayment.h"

#include <QDateTime>
#include <QJsonObject>
#include <QSet>

struct OfflineOrder;

// The print-ready description of a paid cart, taken just before the cart
// is cleared, and the print data rebuilt from a stored offline order.
namespace ReceiptSnapshot {

struct Input {
    QString orderSerialNo;
    QString token;
    QString paymentMethod; // "cash", "card", "online", "due"
    QList<SplitPaymentLine> confirmedSplit;
    std::optional<SelectedCustomer> customer; // none: no customers controller
    QString cashierName;
    QString service;
    QString tableValue;
    QString deliveryAddress;
    CartFigures figures;
    QList<CheckoutCartLine> lines;
    QDateTime moment;
};

QJsonObject fromCart(const Input& input);
// Item ids of the lines the kitchen has not had yet.
QSet<QString> unfiredItemIds(const QList<CheckoutCartLine>& lines);
// Print data of a stored order; none when its payload is not a JSON object.
std::optional<QJsonObject> fromOfflineOrder(const OfflineOrder& order, const QString& token);

} // namespace ReceiptSnapshot

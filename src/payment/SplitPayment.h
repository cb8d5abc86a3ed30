#pragma once

#include "SplitPaymentLine.h"

#include <QJsonArray>
#include <QList>
#include <QString>

// The confirmed split of a payment, as the order payload carries it.
namespace SplitPayment {
// 1 cash, 2 card, 3 anything else.
int methodCode(const SplitPaymentLine& line);
// The line with the largest amount; the earliest among equals. The lines
// must not be empty.
const SplitPaymentLine& dominant(const QList<SplitPaymentLine>& lines);
// "CASH", "CARD", or "UPI" for any other method: what a split is recorded as.
QString methodText(const SplitPaymentLine& line);
// "Split: Cash 300.00 + Card 200.00".
QString note(const QList<SplitPaymentLine>& lines);
// The "payments" entries ("transaction_no" + "_" + position from 1); empty
// with fewer than two lines.
QJsonArray paymentsJson(const QList<SplitPaymentLine>& lines, const QString& transactionNo);
bool hasCash(const QList<SplitPaymentLine>& lines);
}

#pragma once

#include <QJsonArray>
#include <QList>
#include <QString>

// One line of a split payment: "cash", "card" or "online" and its amount.
struct SplitLine {
    QString method;
    double amount = 0;

    // "Cash", "Card", or "Online" for any other method.
    QString label() const;
    // 1 cash, 2 card, 3 anything else.
    int methodCode() const;
};

namespace SplitPayment {
// The line with the largest amount; the earliest among equals. The lines
// must not be empty.
const SplitLine& dominant(const QList<SplitLine>& lines);
// "Split: Cash 300.00 + Card 200.00".
QString note(const QList<SplitLine>& lines);
// The "payments" entries ("method", "amount" rounded to 2 decimals,
// "transaction_no" + "_" + position from 1); empty with fewer than two lines.
QJsonArray paymentsJson(const QList<SplitLine>& lines, const QString& transactionNo);
bool hasCash(const QList<SplitLine>& lines);
}

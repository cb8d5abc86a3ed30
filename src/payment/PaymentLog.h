#pragma once
// What the payment sources share: their console lines are the payment
// controller's, and local orders are keyed by the client order key.
#include <QDebug>
#include <QString>

namespace PaymentLog {
inline const QString KeyField = QStringLiteral("client_order_key");

inline void log(const QString& line)
{
    qInfo().noquote() << QStringLiteral("[PaymentController] ") + line;
}

inline void warn(const QString& line)
{
    qWarning().noquote() << QStringLiteral("[PaymentController] ") + line;
}
}

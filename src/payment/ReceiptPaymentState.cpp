/*
 * Rewrites a receipt snapshot in place as paid online, dropping its payment lines so that one
 * method remains.
 */
#include "ReceiptPaymentState.h"

bool ReceiptPaymentState::markPaid(std::optional<QJsonObject>& snapshot)
{
    if (!snapshot || snapshot->isEmpty())
        return false;
    snapshot->insert(QStringLiteral("payment_status"), QStringLiteral("PAID"));
    snapshot->insert(QStringLiteral("pos_payment_method"), QStringLiteral("online"));
    snapshot->remove(QStringLiteral("payment_lines"));
    return true;
}

/*
 * Loads stored orders from JSON resources and lays them over demo orders. forDemoOrder maps four
 * ids to a stored order; shape takes the numbers from it and dress the remaining fields, and both
 * leave an order with another id as it was. The resource is read and parsed again at each call.
 */
#include "DemoOrderPages.h"

#include <QFile>
#include <QJsonDocument>

namespace DemoOrderPages {

QJsonObject fixture(const QString& name)
{
    QFile file(QStringLiteral(":/orderpage/%1.json").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Content that is not valid JSON, or has no object at the top, gives an empty object just as a
    // missing file does, and shape and dress then change nothing.
    return QJsonDocument::fromJson(file.readAll()).object();
}

QJsonObject forDemoOrder(int id)
{
    switch (id) {
    case 5003: return fixture(QStringLiteral("platform_delivery"));
    case 5008: return fixture(QStringLiteral("cancelled"));
    case 5010: return fixture(QStringLiteral("offers_loyalty"));
    case 5015: return fixture(QStringLiteral("pre_order"));
    default: return {};
    }
}

void shape(int id, int& type, int& status, int& paymentStatus)
{
    const QJsonObject stored = forDemoOrder(id);
    if (stored.isEmpty())
        return;
    // The current value is the fallback, so a number the stored order lacks stays unchanged.
    type = stored.value(QStringLiteral("order_type")).toInt(type);
    status = stored.value(QStringLiteral("status")).toInt(status);
    paymentStatus = stored.value(QStringLiteral("payment_status")).toInt(paymentStatus);
}

void dress(int id, QJsonObject& order, bool listingRow)
{
    const QJsonObject stored = forDemoOrder(id);
    static const QStringList ownKeys { QStringLiteral("id"), QStringLiteral("order_serial_no"), QStringLiteral("status"),
        QStringLiteral("status_name"), QStringLiteral("payment_status"), QStringLiteral("order_type") };
    static const QStringList rowKeys { QStringLiteral("total_currency_price"), QStringLiteral("order_type_text"),
        QStringLiteral("source_text"), QStringLiteral("display_order_number"), QStringLiteral("brand_name") };
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        // Keys in ownKeys stay the demo order's in both modes, and a listing row takes only
        // rowKeys. What passes overwrites a field of the same name.
        if (ownKeys.contains(it.key()) || (listingRow && !rowKeys.contains(it.key())))
            continue;
        order.insert(it.key(), it.value());
    }
}

} // namespace DemoOrderPages

#include "PrintOrderData.h"

#include "OrderDataStandardizer.h"
#include "VariantRead.h"

#include <QDebug>

namespace PrintOrderData {

QVariantMap withItems(const QVariantMap& orderData)
{
    QVariantMap data = orderData;
    const QString items = QStringLiteral("items");
    const QString orderItems = QStringLiteral("order_items");
    if (!data.contains(items) && VariantRead::present(data.value(orderItems)))
        data.insert(items, data.value(orderItems));
    if (!data.contains(items))
        data.insert(items, QVariantList {});
    return data;
}

namespace {

bool isSummary(const QString& key, const QString& value)
{
    const QString lowerKey = key.toLower();
    if ((lowerKey.contains(QLatin1String("variation"))
            && !lowerKey.contains(QLatin1String("variation_name")))
        || lowerKey.contains(QLatin1String("modifier"))
        || lowerKey.contains(QLatin1String("customization"))
        || (lowerKey.contains(QLatin1String("addon"))
            && !lowerKey.contains(QLatin1String("addon_item_name"))))
        return true;
    const QString lowerValue = value.toLower();
    for (const char* prefix : { "variations:", "modifiers:", "addons:", "extras:", "customizations:" }) {
        if (lowerValue.startsWith(QLatin1String(prefix)))
            return true;
    }
    if (value.contains(QLatin1Char('{')) && value.contains(QLatin1Char(':')))
        return true;
    for (const char* marker : { "variation_name", "addon_item_name", "[{", "}]" }) {
        if (value.contains(QLatin1String(marker)))
            return true;
    }
    return false;
}

} // namespace

void removeCustomisationSummaries(QVariantMap& data)
{
    QStringList doomed;
    for (auto it = data.cbegin(); it != data.cend(); ++it) {
        if (it.value().typeId() != QMetaType::QString || KotNotes::isNoteKey(it.key()))
            continue;
        const QString value = it.value().toString();
        if (!value.isEmpty() && isSummary(it.key(), value))
            doomed.append(it.key());
    }
    for (const QString& key : doomed) {
        data.remove(key);
        qInfo().noquote() << QStringLiteral("[PrinterManager] Removed customisation summary: ") + key;
    }
}

QString firstText(const QVariantMap& data, const QStringList& keys)
{
    for (const QString& key : keys) {
        const QVariant value = data.value(key);
        if (VariantRead::present(value))
            return value.toString();
    }
    return {};
}

QString orderIdentifier(const QVariantMap& data)
{
    return firstText(data, { QStringLiteral("order_serial_no"), QStringLiteral("order_number") });
}

} // namespace PrintOrderData

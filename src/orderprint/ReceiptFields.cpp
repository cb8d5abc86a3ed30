/*
 * Prepares copies of an order's print map: one with device, branch and staff fields filled in for
 * tracking, one with cooking instructions blanked for the bill. Both functions change only their
 * own copy, so the caller's order stays as it was and can go through either.
 */
#include "ReceiptFields.h"

#include "StoreInfoManager.h"
#include "VariantRead.h"

namespace ReceiptFields {

QVariantMap enrichForTracking(const QVariantMap& order, const UserSource& user)
{
    QVariantMap copy = order;
    auto fill = [&copy](const char* key, const QVariant& value) {
        if (!VariantRead::present(copy.value(QLatin1String(key))))
            copy.insert(QLatin1String(key), value);
    };
    fill("device_id", QString::number(StoreInfoManager::deviceId()));
    fill("branch_id", StoreInfoManager::branchId());
    if (user) {
        const std::optional<PrintingUser> who = user();
        fill("user_name", who ? who->name : QString());
        // An unknown id leaves "user_id" out, while "user_name" is still filled with an empty
        // text.
        if (who && who->id)
            fill("user_id", *who->id);
    }
    return copy;
}

QVariantMap forBill(const QVariantMap& data)
{
    QVariantMap copy = data;
    const QString cooking = QStringLiteral("cooking_instruction");
    // Blanked only where present, so the copy gains no key the order lacked.
    if (copy.contains(cooking))
        copy.insert(cooking, QString());
    for (const char* listKey : { "items", "order_items" }) {
        const QVariant value = copy.value(QLatin1String(listKey));
        if (value.typeId() != QMetaType::QVariantList)
            continue;
        QVariantList items;
        for (const QVariant& entry : value.toList()) {
            if (entry.typeId() != QMetaType::QVariantMap) {
                // Entries that are not maps pass through unchanged, which keeps the list's length
                // and order.
                items.append(entry);
                continue;
            }
            QVariantMap item = entry.toMap();
            for (const char* key : { "instruction", "special_instructions", "cooking_instruction" }) {
                if (item.contains(QLatin1String(key)))
                    item.insert(QLatin1String(key), QString());
            }
            items.append(item);
        }
        copy.insert(QLatin1String(listKey), items);
    }
    return copy;
}

} // namespace ReceiptFields

#include "PrintCounts.h"

namespace PrintCounts {

int priorPrints(const QList<PrintRecord>& history, const QString& printType,
    const QString& kotNumber, const std::optional<QString>& kitchenName)
{
    const bool kot = printType == QLatin1String("kot");
    const QString kitchenKey = QStringLiteral("kitchen_name");
    int count = 0;
    for (const PrintRecord& record : history) {
        if (record.printType != printType || !record.isSuccess())
            continue;
        if (kot) {
            if (record.kotNumber.value_or(QString()) != kotNumber)
                continue;
            const QVariantMap metadata = record.metadata.value_or(QVariantMap {});
            const QString recorded = metadata.value(kitchenKey).toString();
            if (recorded != kitchenName.value_or(QString()))
                continue;
        }
        ++count;
    }
    return count;
}

} // namespace PrintCounts

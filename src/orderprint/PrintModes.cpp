/*
 * Picks the preset payment method, decides when KOT buttons are offered and when a KOT print
 * leaves the order unpaid, merges two print histories and reads the print tracking switch. No
 * state is kept here; the argument-free isPrintTrackingEnabled fetches the stored settings and
 * hands them to its overload. Order types and print modes are matched exactly, case included.
 */
#include "PrintModes.h"

#include "StoreInfoManager.h"

#include <QSet>

#include <algorithm>

namespace PrintModes {

QString defaultPaymentMethod(bool duesAvailable, const QString& orderType)
{
    return orderType == QLatin1String("DELIVERY") && duesAvailable ? QStringLiteral("due")
                                                                  : QStringLiteral("cash");
}

bool hasKotPrinter(const QList<PrinterPurpose>& printerPurposes)
{
    return std::any_of(printerPurposes.begin(), printerPurposes.end(), [](PrinterPurpose p) {
        return p == PrinterPurpose::kot || p == PrinterPurpose::custom;
    });
}

bool kotButtonsAvailable(
    bool isDineIn, bool isRestaurant, const std::optional<QList<PrinterPurpose>>& printerPurposes)
{
    // No list and an empty list differ: nullopt gives true here, an empty list gives false through
    // hasKotPrinter.
    if (isDineIn || isRestaurant || !printerPurposes)
        return true;
    return hasKotPrinter(*printerPurposes);
}

bool kotPlacesUnpaidOrder(const QString& printMode, const QString& orderType)
{
    return printMode == QLatin1String("kot")
        && (orderType == QLatin1String("TAKEAWAY") || orderType == QLatin1String("DELIVERY"));
}

QList<PrintRecord> mergePrintRecords(const QList<PrintRecord>& first, const QList<PrintRecord>& second)
{
    QSet<QString> seen;
    QList<PrintRecord> kept;
    for (const QList<PrintRecord>* list : { &first, &second }) {
        for (const PrintRecord& record : *list) {
            // Without a local id, two records count as one only when type and time agree to the
            // millisecond.
            const QString key = record.localId.isEmpty()
                ? record.printType + QLatin1Char('|') + record.printedAt.toString(Qt::ISODateWithMs)
                : record.localId;
            if (seen.contains(key))
                continue;
            seen.insert(key);
            kept.append(record);
        }
    }
    // The stable sort keeps records of equal time in merge order, those of the first list ahead.
    std::stable_sort(kept.begin(), kept.end(),
        [](const PrintRecord& a, const PrintRecord& b) { return a.printedAt > b.printedAt; });
    return kept;
}

} // namespace PrintModes

namespace PrintTrackingHelper {

bool isPrintTrackingEnabled(const QJsonObject& settings)
{
    const QJsonValue enabled = settings.value(QLatin1String("enabled"));
    // Only a real boolean false switches tracking off; the text "false" or a 0 still counts as on.
    return enabled.isBool() ? enabled.toBool() : true;
}

bool isPrintTrackingEnabled()
{
    return isPrintTrackingEnabled(StoreInfoManager::printTrackingSettings());
}

} // namespace PrintTrackingHelper

/*
 * Reads one order's local print records and turns them into the values the order page binds to.
 * getPrintHistory is the only function that touches the tracking service; the rest work purely on
 * the records passed in. The caller also passes in the current time, so every row built by one
 * printLogItems call is aged against the same moment.
 */
#include "OrderPrintHistory.h"

#include "PrintModes.h"
#include "PrintTrackingService.h"

#include <QDebug>

#include <algorithm>

namespace OrderPrintHistory {

QList<PrintRecord> getPrintHistory(PrintTrackingService* tracking, const QString& serialNo, const QString& displayNo)
{
    qInfo().noquote() << QStringLiteral("[OrderDetails] Fetching print history for: ") + serialNo;
    if (!tracking) {
        qInfo().noquote() << QStringLiteral("[OrderDetails] PrintTrackingService not registered");
        return {};
    }
    // The result converts to false when the read failed, so the error has to be tested before the
    // value is used. The caller gets an empty list either way and only the log tells a failure
    // from an order that was never printed.
    const BoxResult<QList<PrintRecord>> bySerial = tracking->getPrintHistory(serialNo);
    if (!bySerial) {
        qWarning().noquote() << QStringLiteral("[OrderDetails] Error fetching print history: ") + bySerial.error;
        return {};
    }
    QList<PrintRecord> records = bySerial.value;
    // Skipping an empty or identical display number saves a second read that could add nothing
    // new.
    if (!displayNo.isEmpty() && displayNo != serialNo) {
        const BoxResult<QList<PrintRecord>> byDisplay = tracking->getPrintHistory(displayNo);
        if (!byDisplay) {
            qWarning().noquote() << QStringLiteral("[OrderDetails] Error fetching print history: ") + byDisplay.error;
            // A failed second read also gives an empty list, not just the records found under the
            // serial number.
            return {};
        }
        records = PrintModes::mergePrintRecords(records, byDisplay.value);
    }
    qInfo().noquote() << QStringLiteral("[OrderDetails] Found %1 print records").arg(records.size());
    // Sorting comes after the merge because the records may stem from two reads. Records with the
    // same print time keep their merged order.
    std::stable_sort(records.begin(), records.end(),
        [](const PrintRecord& a, const PrintRecord& b) { return a.printedAt > b.printedAt; });
    return records;
}

QString formatPrintTimestamp(const QDateTime& printedAt, const QDateTime& now)
{
    // Negative when printedAt lies after now, for instance after a clock change; such a record
    // falls into the first branch and reads "Just now".
    const qint64 seconds = printedAt.secsTo(now);
    const auto ago = [](qint64 n, const char* unit) {
        return QStringLiteral("%1 %2%3 ago").arg(n).arg(QLatin1String(unit)).arg(n == 1 ? QString() : QStringLiteral("s"));
    };
    if (seconds < 60)
        return QStringLiteral("Just now");
    if (seconds < 3600)
        return ago(seconds / 60, "minute");
    // Integer division rounds down: 7199 seconds give 1, so "1 hour ago", and 7200 give "2 hours
    // ago".
    if (seconds < 86400)
        return ago(seconds / 3600, "hour");
    // From 604800 seconds, exactly seven days, the date is shown instead.
    if (seconds < 7 * 86400)
        return ago(seconds / 86400, "day");
    // Converted first so that day and hour are those of this machine's time zone. Only the minute
    // is padded, to two digits.
    const QDateTime local = printedAt.toLocalTime();
    return QStringLiteral("%1/%2/%3 %4:%5")
        .arg(local.date().day())
        .arg(local.date().month())
        .arg(local.date().year())
        .arg(local.time().hour())
        .arg(local.time().minute(), 2, 10, QLatin1Char('0'));
}

QVariantMap printCounts(const QList<PrintRecord>& records)
{
    // The total is the size of the list, not the sum of the two counts, so a record matching
    // neither test would still be in it.
    const auto kot = std::count_if(records.begin(), records.end(), [](const PrintRecord& r) { return r.isKot(); });
    const auto receipt = std::count_if(records.begin(), records.end(), [](const PrintRecord& r) { return r.isReceipt(); });
    return { { QStringLiteral("kot"), int(kot) }, { QStringLiteral("receipt"), int(receipt) },
        { QStringLiteral("total"), int(records.size()) } };
}

QVariantMap printLogItem(const PrintRecord& record, const QDateTime& now)
{
    QVariantMap item { { QStringLiteral("id"), record.localId },
        { QStringLiteral("label"), record.isKot() ? QStringLiteral("KOT") : QStringLiteral("Receipt") },
        { QStringLiteral("kot"), record.isKot() },
        { QStringLiteral("kotNumber"),
            record.kotNumber && !record.kotNumber->isEmpty() ? QLatin1Char('#') + *record.kotNumber : QString() },
        { QStringLiteral("reprint"), record.isReprint }, { QStringLiteral("success"), record.isSuccess() },
        { QStringLiteral("time"), formatPrintTimestamp(record.printedAt, now) },
        { QStringLiteral("by"), record.printedBy.value_or(QString()) },
        { QStringLiteral("device"), record.deviceId.isEmpty() ? QString() : QStringLiteral("POS-") + record.deviceId } };
    // The key is left out when a failed record carries no error text; success alone then marks the
    // row as failed.
    if (!record.isSuccess() && record.printError)
        item.insert(QStringLiteral("error"), QStringLiteral("Error: ") + *record.printError);
    return item;
}

QVariantList printLogItems(const QList<PrintRecord>& records, const QDateTime& now)
{
    QVariantList items;
    for (const PrintRecord& record : records)
        items << printLogItem(record, now);
    return items;
}

} // namespace OrderPrintHistory

#pragma once

#include "PrintRecord.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

class PrintTrackingService;

// This terminal's print records of one order, as the order page's
// "Print Log" button and "Print History" panel show them.
namespace OrderPrintHistory {

// The records under the serial number and, when it differs, the display
// number, each once, newest first; empty without a service or on a failed read.
QList<PrintRecord> getPrintHistory(PrintTrackingService* tracking, const QString& serialNo, const QString& displayNo);

// "Just now", "3 minutes ago", "1 hour ago", "3 days ago", else "5/3/2026 9:07".
QString formatPrintTimestamp(const QDateTime& printedAt, const QDateTime& now);
// { kot, receipt, total }.
QVariantMap printCounts(const QList<PrintRecord>& records);
// One row of the panel, kept by the record's local id: { id, label, kot, kotNumber, reprint, success, time, by, device, error (absent: none) }.
QVariantMap printLogItem(const PrintRecord& record, const QDateTime& now);
QVariantList printLogItems(const QList<PrintRecord>& records, const QDateTime& now);

} // namespace OrderPrintHistory

#pragma once

#include "PrintRecord.h"
#include "ThermalPrinter.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The cart panel's print-mode rules and the merge of print histories; pure
// rules that never wait or fail.
namespace PrintModes {

// "due" for a "DELIVERY" order when dues are available, else "cash".
QString defaultPaymentMethod(bool duesAvailable, const QString& orderType);
// KOT print buttons: always for dine-in, restaurants, bars and when no
// printer provider is registered (no purposes); else only with a KOT-capable printer.
bool kotButtonsAvailable(bool isDineIn, bool isRestaurant,
    const std::optional<QList<PrinterPurpose>>& printerPurposes);
bool hasKotPrinter(const QList<PrinterPurpose>& printerPurposes);
// A KOT-only print of a takeaway or delivery order places it unpaid.
bool kotPlacesUnpaidOrder(const QString& printMode, const QString& orderType);
// One order's records fetched under two identifiers: the first of each
// local id (else type|time) wins, newest print first.
QList<PrintRecord> mergePrintRecords(const QList<PrintRecord>& first, const QList<PrintRecord>& second);

} // namespace PrintModes

// Whether KOT prints of the payment and order screens are recorded.
namespace PrintTrackingHelper {
// The branch's settings: empty, or "enabled" absent or null, means on.
bool isPrintTrackingEnabled(const QJsonObject& settings);
// The stored branch settings.
bool isPrintTrackingEnabled();
} // namespace PrintTrackingHelper

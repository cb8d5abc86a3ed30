#pragma once

#include "ThermalPrinter.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace labelprint {

// The label printer record, kept apart from the receipt and KOT printers
// so bills never reach it.
class LabelPrinterStore {
public:
    LabelPrinterStore() = delete;

    static inline const QString key = QStringLiteral("label_printer_connection");

    // None when nothing is saved; an unreadable record gives none and a
    // console line.
    static QCoro::Task<std::optional<ThermalPrinter>> load();
    // Stored with the label purpose; false when the write failed.
    static QCoro::Task<bool> save(ThermalPrinter printer);
    static QCoro::Task<bool> clear();

    // "Bar · 192.168.1.50:9100", "Bar · USB".
    static QString describe(const ThermalPrinter& printer);
};

} // namespace labelprint

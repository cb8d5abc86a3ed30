#pragma once

#include "PrintResults.h"
#include "RelayOrderDetail.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <optional>

class PrinterProvider;

// What one relayed print returned: the print manager's results, or the
// reason nothing was printed ("No printer configured").
template <typename T>
struct RelayPrintOutcome {
    std::optional<QString> error;
    T results {};
};

// Prints another brand's order on this kitchen's printers: one KOT per
// kitchen without the customer, and the bill in the brand's own layout.
class RelayOrderPrinter {
public:
    explicit RelayOrderPrinter(PrinterProvider& provider)
        : m_provider(provider)
    {
    }

    static inline const QString kNoPrinter = QStringLiteral("No printer configured");

    bool hasPrinter() const;
    QCoro::Task<RelayPrintOutcome<QList<PrintJobResult>>> printKot(RelayOrderDetail detail) const;
    QCoro::Task<RelayPrintOutcome<PrintJobResult>> printBill(RelayOrderDetail detail) const;

    // The print maps handed to the print manager.
    static QVariantMap kotMap(const RelayOrderDetail& detail);
    static QVariantMap billMap(const RelayOrderDetail& detail);
    static bool isCashOrder(const QVariantMap& printMap);

private:
    PrinterProvider& m_provider;
};

#pragma once

#include "KotPrintMap.h"
#include "PrintResults.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

// How a bill print ended: a printer took it, no bill printer is set up, or
// the print failed (the error's message).
struct BillPrintOutcome {
    enum class Kind { printed, noBillPrinter, failed };
    Kind kind = Kind::failed;
    QString error;

    static BillPrintOutcome printed() { return { Kind::printed, {} }; }
    static BillPrintOutcome noBillPrinter() { return { Kind::noBillPrinter, {} }; }
    static BillPrintOutcome failed(const QString& error) { return { Kind::failed, error }; }
};

// What the cart panel and the order success screen print through. The
// composition root wires the payment controller, the printer provider and
// the print manager; tests bring their own.
struct OrderPrintServices {
    // The print-ready order description of the last payment (taken before
    // the first wait), or nothing.
    std::function<QCoro::Task<std::optional<QJsonObject>>()> resolveOrderData;
    // The customer bill of the order data (KOT printing off).
    std::function<QCoro::Task<BillPrintOutcome>(QVariantMap)> printBill;
    // One KOT per kitchen; may throw when the print manager is not ready.
    std::function<QCoro::Task<QList<PrintJobResult>>(QVariantMap, bool fullKot)> printKotsByKitchen;
    // Terminal, user, table and cart values, read at each run.
    std::function<KotMapContext()> context;
    // A red titled notice; AppSnackbar when not set.
    std::function<void(const QString& title, const QString& message)> showError;
};

/*
 * Turns a relayed order's detail into the map a kitchen ticket or a customer bill is printed from,
 * and hands that map on to the print manager. Both print coroutines first ask the provider for
 * connected printers and return kNoPrinter without building a map when there are none. Otherwise
 * they await the manager and return its results with error unset, so an unset error means only
 * that the job was handed over; the success flags in the results tell whether it printed.
 */
#include "RelayOrderPrinter.h"

#include "OrderStates.h"
#include "PrinterManager.h"
#include "PrinterProvider.h"
#include "ReceiptFields.h"
#include "RelayReceiptDataBuilder.h"
#include "VariantRead.h"

#include <QDebug>

bool RelayOrderPrinter::hasPrinter() const
{
    return !m_provider.connectedPrinters().isEmpty();
}

QVariantMap RelayOrderPrinter::kotMap(const RelayOrderDetail& detail)
{
    QVariantMap map = RelayReceiptDataBuilder::build(detail);
    // The kitchen needs no customer details.
    map.insert(QStringLiteral("customer_name"), QString());
    map.insert(QStringLiteral("customer_phone"), QString());
    map.insert(QStringLiteral("delivery_address"), QString());
    // Set as a whole, not merged: whatever layout stood under this key is replaced by title_mode
    // alone.
    map.insert(QStringLiteral("receipt_template_config"),
        QVariantMap { { QStringLiteral("title_mode"), QStringLiteral("branch_only") } });
    return map;
}

QVariantMap RelayOrderPrinter::billMap(const RelayOrderDetail& detail)
{
    QVariantMap map = RelayReceiptDataBuilder::build(detail);
    QVariantMap layout;
    const QVariant branch = map.value(QStringLiteral("branch"));
    // Each level is entered only when it really holds a map, so a missing branch, pos_settings or
    // layout leaves an empty layout and the bill still goes out.
    if (branch.typeId() == QMetaType::QVariantMap) {
        const QVariant pos = branch.toMap().value(QStringLiteral("pos_settings"));
        if (pos.typeId() == QMetaType::QVariantMap) {
            const QVariant stored = pos.toMap().value(QStringLiteral("receipt_template_config"));
            if (stored.typeId() == QMetaType::QVariantMap)
                layout = stored.toMap();
        }
    }
    // Inserted after the stored layout is copied, so it overrides a stored show_token of true.
    layout.insert(QStringLiteral("show_token"), false);
    map.insert(QStringLiteral("receipt_template_config"), layout);
    return map;
}

bool RelayOrderPrinter::isCashOrder(const QVariantMap& printMap)
{
    // pos_payment_method wins whenever it is present; payment_method is read only in its absence.
    // Text counts as cash in any letter case.
    QVariant method = printMap.value(QStringLiteral("pos_payment_method"));
    if (!VariantRead::present(method))
        method = printMap.value(QStringLiteral("payment_method"));
    if (VariantRead::isNumber(method))
        return method.toDouble() == wire(PaymentMethodCode::Cash);
    return VariantRead::present(method) && method.toString().toLower() == QLatin1String("cash");
}

// The detail is taken by value so that it lives in the coroutine's frame across the await,
// whatever the caller does with its own.
QCoro::Task<RelayPrintOutcome<QList<PrintJobResult>>> RelayOrderPrinter::printKot(RelayOrderDetail detail) const
{
    if (!hasPrinter())
        co_return RelayPrintOutcome<QList<PrintJobResult>> { kNoPrinter, {} };
    const QList<PrintJobResult> results = co_await m_provider.manager()->printKOTsByKitchen(kotMap(detail));
    for (const PrintJobResult& r : results) {
        if (!r.success)
            qDebug().noquote() << QStringLiteral("[RelayOrderPrinter] KOT failed for ")
                    + r.kitchenName.value_or(QStringLiteral("General")) + QStringLiteral(": ") + r.message;
    }
    co_return RelayPrintOutcome<QList<PrintJobResult>> { std::nullopt, results };
}

QCoro::Task<RelayPrintOutcome<PrintJobResult>> RelayOrderPrinter::printBill(RelayOrderDetail detail) const
{
    if (!hasPrinter())
        co_return RelayPrintOutcome<PrintJobResult> { kNoPrinter, {} };
    const QVariantMap map = billMap(detail);
    const PrintJobResult result
        = co_await m_provider.manager()->printCustomerReceipt(ReceiptFields::forBill(map), isCashOrder(map));
    if (!result.success)
        qDebug().noquote() << QStringLiteral("[RelayOrderPrinter] Bill print failed: ") + result.message;
    co_return RelayPrintOutcome<PrintJobResult> { std::nullopt, result };
}

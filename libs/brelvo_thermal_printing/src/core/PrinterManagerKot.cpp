// KOT jobs: one KOT on a kitchen's printer, and one KOT per kitchen.
#include "PrinterManager.h"
#include "PrinterManagerLog.h"

#include "PrintCounts.h"
#include "PrintOrderData.h"
#include "PrintTrackingService.h"
#include "ReceiptPrintout.h"
#include "VariantRead.h"

#include <QDebug>

namespace {
using PrinterManagerLog::log;
using PrinterManagerLog::what;

// Goes only into the order data of lines without a kitchen. Printer choice and tracking still get
// no kitchen for them, so no printer is looked up under this name.
const QString kGeneralKitchen = QStringLiteral("General Kitchen");

// A line's kitchen status: absent counts as 0, numeric text as its number;
// nothing for any other value.
std::optional<qint64> kitchenStatus(const QVariantMap& item)
{
    const QVariant value = item.value(QStringLiteral("kitchen_status"));
    if (!VariantRead::present(value))
        return 0;
    // Turned away before looseInteger sees it, so that false cannot pass for 0, the status of a
    // line not yet sent.
    if (value.typeId() == QMetaType::Bool)
        return std::nullopt;
    return VariantRead::looseInteger(value);
}

// The lines a KOT prints: never cancelled (5) or out of stock (6) ones; all
// others for a full KOT, else only those not yet sent (0).
QVariantList kitchenLines(const QVariantList& items, bool fullKOT)
{
    QVariantList kept;
    for (const QVariant& value : items) {
        // A line that is not a map has no status to judge, so it is kept in both modes.
        if (value.typeId() != QMetaType::QVariantMap) {
            kept.append(value);
            continue;
        }
        const std::optional<qint64> status = kitchenStatus(value.toMap());
        // An unreadable status equals none of these numbers, so such a line prints on a full KOT
        // only. Of lines with statuses 0, 2, 5 and 6, a full KOT keeps 0 and 2, any other just 0.
        if (status == 5 || status == 6)
            continue;
        if (fullKOT || status == 0)
            kept.append(value);
    }
    return kept;
}

struct KitchenGroup {
    std::optional<QString> kitchen;
    QVariantList lines;
};

// Groups keep the order in which their kitchens first appear. Lines for Grill, Bar, Grill and a
// blank name give Grill with 2 lines, Bar with 1, and a group without a kitchen with 1. An absent
// list gives no groups; a value of another type throws.
QList<KitchenGroup> groupByKitchen(const QVariant& orderItems)
{
    if (VariantRead::present(orderItems) && orderItems.typeId() != QMetaType::QVariantList)
        throw std::runtime_error(
            QStringLiteral("\"order_items\" is not a list (%1)").arg(orderItems.typeName()).toStdString());
    QList<KitchenGroup> groups;
    for (const QVariant& line : orderItems.toList()) {
        std::optional<QString> kitchen;
        const QVariant name = line.toMap().value(QStringLiteral("kitchen_name"));
        if (VariantRead::present(name) && !name.toString().trimmed().isEmpty())
            kitchen = name.toString();
        auto it = std::find_if(groups.begin(), groups.end(),
            [&](const KitchenGroup& group) { return group.kitchen == kitchen; });
        if (it == groups.end())
            groups.append({ kitchen, { line } });
        else
            it->lines.append(line);
    }
    return groups;
}

} // namespace

// Storage is asked first, with the kitchen. The fallbacks walk the configured printers without
// comparing kitchens, so a kitchen that storage finds no printer for still gets its KOT on the
// first KOT or custom printer, or failing that on the first other one allowed.
std::optional<ThermalPrinter> PrinterManager::printerForKot(
    const std::optional<QString>& kitchenName) const
{
    if (auto printer = m_storage->getPrinterForJob(PrinterPurpose::kot, kitchenName))
        return printer;
    for (const ThermalPrinter& printer : m_configured) {
        if (printer.purpose == PrinterPurpose::kot || printer.purpose == PrinterPurpose::custom)
            return printer;
    }
    // A label printer never takes a KOT.
    for (const ThermalPrinter& printer : m_configured) {
        if (printer.purpose != PrinterPurpose::label)
            return printer;
    }
    return std::nullopt;
}

// Gives the number of the copy about to be printed, one more than the earlier prints. It stays 1
// without an order identifier, without a tracking service, or when counting throws, so a failed
// lookup does not stop the KOT.
QCoro::Task<int> PrinterManager::kotCopyNumber(QVariantMap data, std::optional<QString> kitchenName)
{
    int copy = 1;
    const QString orderId = PrintOrderData::orderIdentifier(data);
    if (orderId.isEmpty())
        co_return copy;
    try {
        const QString kotNumber = PrintOrderData::firstText(data, { QStringLiteral("kot_number") });
        PrintTrackingService* tracker = tracking();
        int global = -1;
        if (tracker) {
            const int asked = co_await tracker->getGlobalPrintCount(kotNumber, orderId);
            global = asked;
        }
        // A count of 0 is a real answer and gives copy 1; a count of 2 gives copy 3. After a
        // negative one the local history is counted instead, there also by kitchen.
        if (global >= 0) {
            copy = global + 1;
            log(QStringLiteral("Global copy number: %1").arg(copy));
        } else if (tracker) {
            const BoxResult<QList<PrintRecord>> history = tracker->getPrintHistory(orderId);
            if (!history)
                throw std::runtime_error(history.error.toStdString());
            copy = PrintCounts::priorPrints(*history, QStringLiteral("kot"), kotNumber, kitchenName)
                + 1;
            log(QStringLiteral("Local copy number: %1").arg(copy));
        }
    } catch (const std::exception& e) {
        log(QStringLiteral("Could not work out the copy number: ") + what(e));
    }
    co_return copy;
}

// Settles the printer first, so that without one no copy is counted and nothing is parsed. The
// copy number and the filtered lines then go into a copy of the order, which is parsed, printed
// and tracked, whether the print succeeded or failed.
QCoro::Task<PrintJobResult> PrinterManager::printKOT(QVariantMap orderData,
    std::optional<QString> kitchenName, std::optional<int> copyNumber, bool fullKOT)
{
    ensureInitialized();
    try {
        log(QStringLiteral("KOT for kitchen: ") + kitchenName.value_or(QStringLiteral("(any)")));
        for (const ThermalPrinter& saved : m_storage->getConnectedPrinters())
            log(QStringLiteral("  printer %1: %2, kitchen %3")
                    .arg(saved.deviceName, printerPurposeName(saved.purpose),
                        saved.kitchenName.value_or(QStringLiteral("ALL"))));
        const std::optional<ThermalPrinter> printer = printerForKot(kitchenName);
        if (!printer) {
            log(QStringLiteral("No KOT printer configured"));
            co_return PrintJobResult::noPrinterConfigured(PrintJobType::kot, kitchenName);
        }
        int copy = copyNumber.value_or(0);
        // A number given by the caller is used as it stands, even 0. Otherwise it is worked out
        // now, before _trackPrint adds this print to the history.
        if (!copyNumber) {
            const int worked = co_await kotCopyNumber(orderData, kitchenName);
            copy = worked;
        }

        QVariantMap data = PrintOrderData::withItems(orderData);
        data.insert(QStringLiteral("copy_number"), copy);
        const QVariant items = data.value(QStringLiteral("items"));
        if (items.typeId() == QMetaType::QVariantList) {
            const QVariantList all = items.toList();
            const QVariantList kept = kitchenLines(all, fullKOT);
            log(QStringLiteral("KOT lines: %1 of %2 (full KOT: %3)")
                    .arg(kept.size())
                    .arg(all.size())
                    .arg(fullKOT ? QStringLiteral("yes") : QStringLiteral("no")));
            // Both keys get the filtered list, so that the dropped lines are not still found under
            // the other one.
            data.insert(QStringLiteral("items"), kept);
            data.insert(QStringLiteral("order_items"), kept);
            // Leaves before parsing and tracking: with nothing printed, no record is stored that
            // would raise the next copy number.
            if (kept.isEmpty())
                co_return PrintJobResult::error(PrintJobType::kot,
                    QStringLiteral("No new items to print. All items already sent to kitchen."),
                    kitchenName, copy, PrintJobFailureReason::printError);
        }
        PrintOrderData::removeCustomisationSummaries(data);
        QCoro::Task<ParsedReceiptLines> parse
            = ReceiptPrintout::kotPlainLines(data, printer->paperSize, printer->charsPerLine);
        ParsedReceiptLines parsed = co_await std::move(parse);
        if (!parsed.ok())
            throw std::runtime_error(parsed.error.toStdString());
        const PrintResult result = co_await printReceiptLines(*printer, std::move(parsed.lines));
        const std::optional<QString> failure
            = result.success ? std::nullopt : std::optional<QString>(result.message);
        const QString status = result.success ? QStringLiteral("success") : QStringLiteral("failed");
        co_await _trackPrint(data, failure, status, QStringLiteral("kot"), *printer, kitchenName, copy);
        co_return PrintJobResult::fromPrintResult(
            result, PrintJobType::kot, printer, kitchenName, copy);
    } catch (const PrinterStateError&) {
        throw;
    } catch (const std::exception& e) {
        log(QStringLiteral("KOT print error: ") + what(e));
        // The worked-out copy number is out of scope here, so the result carries the caller's
        // number, or 1.
        co_return PrintJobResult::error(PrintJobType::kot,
            QStringLiteral("Failed to print KOT: ") + what(e), kitchenName, copyNumber.value_or(1),
            PrintJobFailureReason::templateError);
    }
}

// Prints one KOT per group, each awaited before the next. printKOT answers ordinary errors as
// results, so a failed kitchen does not stop the ones after it. Without a copy number each group
// works out its own. An order without lines gives an empty list.
QCoro::Task<QList<PrintJobResult>> PrinterManager::printKOTsByKitchen(
    QVariantMap orderData, std::optional<int> copyNumber, bool fullKOT)
{
    ensureInitialized();
    QList<PrintJobResult> results;
    try {
        const QList<KitchenGroup> groups
            = groupByKitchen(orderData.value(QStringLiteral("order_items")));
        for (const KitchenGroup& group : groups) {
            QVariantMap data = orderData;
            // printKOT must see only this group's lines, so both keys are replaced, in a fresh
            // copy of the order for each group.
            data.insert(QStringLiteral("order_items"), group.lines);
            data.insert(QStringLiteral("items"), group.lines);
            data.insert(QStringLiteral("kitchen_name"), group.kitchen.value_or(kGeneralKitchen));
            const PrintJobResult result = co_await printKOT(data, group.kitchen, copyNumber, fullKOT);
            results.append(result);
            const QString kitchen = group.kitchen.value_or(QStringLiteral("Any"));
            if (result.success)
                log(QStringLiteral("KOT printed for kitchen %1 (%2 items)")
                        .arg(kitchen)
                        .arg(group.lines.size()));
            else
                log(QStringLiteral("KOT failed for kitchen %1: %2").arg(kitchen, result.message));
        }
    } catch (const PrinterStateError&) {
        throw;
    } catch (const std::exception& e) {
        log(QStringLiteral("printKOTsByKitchen error: ") + what(e));
        // Results already collected stay in the list and the error is added after them.
        results.append(PrintJobResult::error(PrintJobType::kot,
            QStringLiteral("Failed to group items by kitchen: ") + what(e), std::nullopt, 1,
            PrintJobFailureReason::templateError));
    }
    co_return results;
}

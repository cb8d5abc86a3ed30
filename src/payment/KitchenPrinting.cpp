/*
 * Wraps the print manager in a callable that prints one kitchen group's KOT and translates each
 * print job's result into the plain record the kitchen code reads.
 */
#include "KitchenPrinting.h"

#include "PrinterManager.h"

#include <QPointer>

KitchenServices::KotPrinter kotPrinterOf(PrinterManager* printers)
{
    // The callable may outlive the manager, so it holds a QPointer and throws if the manager is
    // gone when a print starts. After the wait it works on the results alone.
    return [printers = QPointer<PrinterManager>(printers)](
               QVariantMap data, int copy) -> QCoro::Task<QList<KitchenPrintResult>> {
        if (!printers)
            throw std::runtime_error("the print manager is not available");
        auto printing = printers->printKOTsByKitchen(std::move(data), copy, true);
        const QList<PrintJobResult> results = co_await std::move(printing);
        QList<KitchenPrintResult> out;
        for (const PrintJobResult& r : results) {
            KitchenPrintResult k;
            k.success = r.success;
            k.kitchenName = r.kitchenName.value_or(QString());
            if (r.printer)
                k.printerName = r.printer->deviceName;
            k.noPrinterConfigured = r.failureReason == PrintJobFailureReason::noPrinterConfigured;
            k.suggestedAction = r.suggestedAction().value_or(QString());
            k.message = r.message;
            out << k;
        }
        co_return out;
    };
}

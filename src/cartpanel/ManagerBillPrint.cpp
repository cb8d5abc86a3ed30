#include "ManagerBillPrint.h"

#include "CartPrintFlow.h"
#include "PrinterManager.h"

#include <exception>

QCoro::Task<BillPrintOutcome> printBillThroughManager(PrinterManager* manager, QVariantMap order)
{
    if (!manager || !manager->isInitialized() || manager->connectedPrinters().isEmpty())
        co_return BillPrintOutcome::failed(CartPrintFlow::exceptionText(QStringLiteral("No printer configured")));
    PrintJobResult result;
    try {
        QCoro::Task<PrintJobResult> job = manager->printCustomerReceipt(std::move(order));
        result = co_await std::move(job);
    } catch (const std::exception& e) {
        co_return BillPrintOutcome::failed(CartPrintFlow::exceptionText(QString::fromUtf8(e.what())));
    }
    if (result.success)
        co_return BillPrintOutcome::printed();
    if (result.failureReason == PrintJobFailureReason::noPrinterConfigured)
        co_return BillPrintOutcome::noBillPrinter();
    co_return BillPrintOutcome::failed(
        CartPrintFlow::exceptionText(QStringLiteral("Receipt print failed: ") + result.message));
}

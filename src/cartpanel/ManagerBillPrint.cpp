#include "ManagerBillPrint.h"

#include "CartPrintFlow.h"
#include "PrinterManager.h"
#include "PrinterStorage.h"

#include <exception>

QCoro::Task<BillPrintOutcome> printBillThroughManager(
    PrinterManager* manager, BillPrintCall print, QVariantMap order)
{
    if (!manager || !manager->isInitialized() || manager->connectedPrinters().isEmpty() || !print)
        co_return BillPrintOutcome::failed(CartPrintFlow::exceptionText(QStringLiteral("No printer configured")));
    // The receipt job falls back to a custom printer; neither set up is not
    // a failure, but the bill is not printed either.
    PrinterStorage* storage = manager->storage();
    if (storage && !storage->getDefaultPrinterForPurpose(PrinterPurpose::receipt)
        && !storage->getDefaultPrinterForPurpose(PrinterPurpose::custom))
        co_return BillPrintOutcome::noBillPrinter();
    try {
        QCoro::Task<void> job = print(std::move(order));
        co_await std::move(job);
    } catch (const std::exception& e) {
        co_return BillPrintOutcome::failed(CartPrintFlow::exceptionText(QString::fromUtf8(e.what())));
    }
    co_return BillPrintOutcome::printed();
}

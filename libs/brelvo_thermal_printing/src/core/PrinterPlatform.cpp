/*
 * Fills a new bundle with the three concrete backends on each call and hands it over, so the
 * caller owns them all.
 */
#include "PrinterPlatform.h"

#include "CupsPrinterQueue.h"
#include "QtBluetoothBridge.h"
#include "QtPrinterConnector.h"

std::unique_ptr<PrinterPlatform> PrinterPlatform::system()
{
    auto platform = std::make_unique<PrinterPlatform>();
    platform->connector = std::make_unique<QtPrinterConnector>();
    platform->bluetooth = std::make_unique<QtBluetoothBridge>();
    platform->queue = std::make_unique<CupsPrinterQueue>();
    return platform;
}

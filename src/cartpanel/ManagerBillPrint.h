#pragma once

#include "OrderPrintServices.h"

#include <functional>

class PrinterManager;

// Prints an order's bill (the printer provider's order receipt with KOTs
// off); throws with the reason when the bill did not print.
using BillPrintCall = std::function<QCoro::Task<void>(QVariantMap order)>;

// The cart screen's bill: no connected printer fails; no bill printer set
// up is no failure but leaves the bill unprinted; otherwise the call prints.
QCoro::Task<BillPrintOutcome> printBillThroughManager(
    PrinterManager* manager, BillPrintCall print, QVariantMap order);

#pragma once

#include "OrderPrintServices.h"

class PrinterManager;

// The bill of an order straight through the print manager's receipt job:
// what the printer provider's order receipt call does for the cart screen
// (no connected printer fails; no bill printer set up is no failure).
QCoro::Task<BillPrintOutcome> printBillThroughManager(PrinterManager* manager, QVariantMap order);

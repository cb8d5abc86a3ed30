#pragma once

#include "KitchenServices.h"

class PrinterManager;

// KOT printing through the print manager: one kitchen group's print data
// to PrinterManager.printKOTsByKitchen with the copy number and fullKOT.
KitchenServices::KotPrinter kotPrinterOf(PrinterManager* printers);

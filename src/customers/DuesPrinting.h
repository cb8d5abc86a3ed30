#pragma once

#include "ThermalPrinter.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

class PrinterProvider;
class PrinterService;

// The dues printouts of the customer screens: the receipt printer (else the
// custom one), the print itself, and the cashier told how it went.
namespace DuesPrinting {

using Print = std::function<QCoro::Task<>(PrinterService& service, ThermalPrinter printer)>;

// "Printed" with sentText when the print was handed over, "No Printer"
// without a printer, "Print Error" with the failure's text otherwise.
QCoro::Task<> run(PrinterProvider* provider, Print print, QString sentText);

// The configured currency symbol and the amount with two decimals.
QString money(double amount);

} // namespace DuesPrinting

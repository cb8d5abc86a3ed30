/*
 * Runs a print job supplied by the caller on the configured printer and reports how it ended in
 * one notice. run finds the printer, awaits the job and turns a std::exception from these steps
 * into a log line and an error notice, so it does not reach the caller. money formats an amount
 * for display.
 */
#include "DuesPrinting.h"

#include "AppConfig.h"
#include "AppSnackbar.h"
#include "MoneyRounding.h"
#include "PrinterProvider.h"
#include "PrinterService.h"

#include <QPointer>

namespace DuesPrinting {

namespace {
constexpr qint64 kDuesPrintNoticeMs = 3000;

void duesPrintNotice(const QString& kind, const QString& title, const QString& message)
{
    AppSnackbar::instance().showNotice(title, message, AppSnackbar::backgroundFor(kind), kDuesPrintNoticeMs,
        true, AppSnackbar::glyphFor(kind));
}
} // namespace

QCoro::Task<> run(PrinterProvider* provider, Print print, QString sentText)
{
    QPointer<PrinterProvider> guard(provider);
    try {
        // Thrown rather than returned, so a missing service takes the same log and notice path as
        // a failed print.
        if (!guard || !guard->printerService())
            throw PrintServiceError(QStringLiteral("The print service is not available"));
        std::optional<ThermalPrinter> printer = guard->getDefaultPrinter(PrinterPurpose::receipt);
        if (!printer)
            printer = guard->getDefaultPrinter(PrinterPurpose::custom);
        if (!printer) {
            duesPrintNotice(QStringLiteral("orange"), QStringLiteral("No Printer"),
                QStringLiteral("No receipt printer configured"));
            co_return;
        }
        QCoro::Task<> printing = print(*guard->printerService(), *printer);
        co_await std::move(printing);
        duesPrintNotice(QStringLiteral("success"), QStringLiteral("Printed"), sentText);
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("[Dues] Print failed: ") + QString::fromUtf8(e.what());
        duesPrintNotice(QStringLiteral("error"), QStringLiteral("Print Error"), QString::fromUtf8(e.what()));
    }
}

QString money(double amount)
{
    // The value is rounded first and then written with two fixed decimals, so a rounded 5 reads
    // 5.00 after the symbol.
    return AppConfig::currencySymbol() + QString::number(MoneyRounding::round(amount), 'f', 2);
}

} // namespace DuesPrinting

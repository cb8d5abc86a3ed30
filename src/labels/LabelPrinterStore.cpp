/*
 * Keeps a single printer record as JSON text under one preferences key, and words a printer for
 * the screen. Saving marks the record as a label printer before it is written. Loading gives
 * either a whole printer or none, so callers have one empty case to handle.
 */
#include "LabelPrinterStore.h"

#include "Preferences.h"

#include <QDebug>

namespace labelprint {

QCoro::Task<std::optional<ThermalPrinter>> LabelPrinterStore::load()
{
    const QJsonValue stored = Preferences::instance().value(key);
    if (stored.isUndefined() || stored.isNull())
        co_return std::nullopt;
    QString error;
    std::optional<ThermalPrinter> printer;
    // Empty text counts as nothing saved and returns without a warning; a value of another type,
    // or text that does not parse, goes on to the warning with its reason in error.
    if (!stored.isString())
        error = QStringLiteral("the saved value is not text");
    else if (stored.toString().isEmpty())
        co_return std::nullopt;
    else
        printer = ThermalPrinter::fromJsonString(stored.toString(), &error);
    if (!printer)
        qWarning().noquote() << QStringLiteral(
                                    "LabelPrinterStore: could not read saved label printer: ")
                + error;
    co_return printer;
}

QCoro::Task<bool> LabelPrinterStore::save(ThermalPrinter printer)
{
    // The purpose is set on a copy whatever the caller passed, so a record made for another use is
    // still stored as a label printer.
    const ThermalPrinter labelPrinter = printer.copyWith({ .purpose = PrinterPurpose::label });
    co_return Preferences::instance().setString(key, labelPrinter.toJsonString());
}

QCoro::Task<bool> LabelPrinterStore::clear()
{
    co_return Preferences::instance().remove(key);
}

QString LabelPrinterStore::describe(const ThermalPrinter& printer)
{
    const QString separator = QStringLiteral(" \u00B7 ");
    switch (printer.connectionType) {
    case PrinterConnectionType::usb:
        return printer.deviceName + separator + QStringLiteral("USB");
    case PrinterConnectionType::bluetooth:
        return printer.deviceName + separator + QStringLiteral("Bluetooth");
    case PrinterConnectionType::windowsSystem:
        return printer.deviceName + separator + QStringLiteral("Windows printer");
    case PrinterConnectionType::network:
        break;
    }
    // The switch has returned for the other connection types, so this is a network printer. A
    // missing or empty port reads as 9100.
    const QString port
        = printer.port && !printer.port->isEmpty() ? *printer.port : QStringLiteral("9100");
    return printer.deviceName + separator + printer.address.value_or(QString()) + QLatin1Char(':')
        + port;
}

} // namespace labelprint

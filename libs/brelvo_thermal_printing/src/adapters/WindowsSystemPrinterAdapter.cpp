#include "WindowsSystemPrinterAdapter.h"

#include <QTimer>

#include <exception>

WindowsSystemPrinterAdapter::WindowsSystemPrinterAdapter(WindowsPrinterHelper& helper)
    : m_helper(helper)
{
}

QCoro::Task<PrintResult> WindowsSystemPrinterAdapter::connect(ThermalPrinter printer)
{
    if (printer.deviceName.isEmpty())
        co_return PrintResult::failure(QStringLiteral("Printer name is required"));
    try {
        if (!m_helper.testPrinterAccess(printer.deviceName))
            co_return PrintResult::failure(
                QStringLiteral("Cannot access Windows printer ") + printer.deviceName);
        m_connected.insert(printer.id, printer.copyWith({ .isConnected = true }));
        co_return PrintResult::ok(
            QStringLiteral("Connected to Windows printer ") + printer.deviceName);
    } catch (const std::exception& e) {
        co_return PrintResult::failure(
            QStringLiteral("Windows printer connection error: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<bool> WindowsSystemPrinterAdapter::isConnected(ThermalPrinter printer)
{
    try {
        co_return m_helper.testPrinterAccess(printer.deviceName);
    } catch (const std::exception&) {
        co_return false;
    }
}

QCoro::Task<PrintResult> WindowsSystemPrinterAdapter::print(
    ThermalPrinter printer, QByteArray bytes)
{
    try {
        if (!co_await isConnected(printer))
            co_return PrintResult::failure(QStringLiteral("Windows printer not accessible"));
        co_return m_helper.printRawBytes(printer.deviceName, bytes)
            ? PrintResult::ok(QStringLiteral("Windows print completed"))
            : PrintResult::failure(QStringLiteral("Windows print failed"));
    } catch (const std::exception& e) {
        co_return PrintResult::failure(
            QStringLiteral("Windows print error: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<PrintResult> WindowsSystemPrinterAdapter::disconnect(ThermalPrinter printer)
{
    m_connected.remove(printer.id);
    co_return PrintResult::ok(
        QStringLiteral("Disconnected from Windows printer ") + printer.deviceName);
}

PrinterDiscoveryStream* WindowsSystemPrinterAdapter::discover(bool)
{
    auto* stream = new PrinterDiscoveryStream;
    QObject::connect(stream, &PrinterDiscoveryStream::finished, stream, &QObject::deleteLater);
    QTimer::singleShot(0, stream, [this, stream] {
        for (const WindowsPrinterInfo& info : m_helper.getInstalledPrinters()) {
            stream->add(ThermalPrinter {
                .id = info.name,
                .deviceName = info.name,
                .advName = info.name,
                .address = info.port,
                .connectionType = PrinterConnectionType::windowsSystem,
                .port = info.port,
                .driverName = info.driver,
                .isWindowsSystemPrinter = true,
            });
        }
        stream->close();
    });
    return stream;
}

QCoro::Task<> WindowsSystemPrinterAdapter::stopDiscovery()
{
    co_return;
}

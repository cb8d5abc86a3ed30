#include "UsbPrinterAdapter.h"

#include "AsyncWaits.h"

#include <QDebug>

#include <exception>

UsbPrinterAdapter::UsbPrinterAdapter(PrinterConnector& connector)
    : ConnectorAdapterBase(connector)
{
}

UsbPrinterAdapter::~UsbPrinterAdapter() = default;

QCoro::Task<UsbPrinterAdapter::Opened> UsbPrinterAdapter::open(ThermalPrinter printer)
{
    try {
        std::unique_ptr<PrinterLink> link
            = co_await m_connector.openUsb(printer.advName.value_or(printer.deviceName));
        if (!link)
            co_return Opened {
                PrintResult::failure(QStringLiteral(
                    "USB device not found. Ensure the printer is connected and powered on.")),
                {}
            };
        markConnected(printer);
        co_return Opened { PrintResult::ok(
                               QStringLiteral("Connected to USB printer ") + printer.deviceName),
            std::move(link) };
    } catch (const std::exception& e) {
        co_return Opened { PrintResult::failure(QStringLiteral("USB connection error: ")
                               + QString::fromUtf8(e.what())),
            {} };
    }
}

QCoro::Task<PrintResult> UsbPrinterAdapter::connect(ThermalPrinter printer)
{
    // Jobs open the printer themselves; the handle proving it opens is released.
    Opened opened = co_await open(printer);
    co_return opened.result;
}

QCoro::Task<PrintResult> UsbPrinterAdapter::print(ThermalPrinter printer, QByteArray bytes)
{
    try {
        std::optional<Opened> opened
            = co_await AsyncWaits::withDeadline(open(printer), connectTimeoutMs);
        if (!opened)
            co_return PrintResult::failure(
                QStringLiteral("Failed to connect: USB connection timed out. "
                               "Ensure the printer is on and USB permission was granted."));
        if (!opened->result.success)
            co_return PrintResult::failure(
                QStringLiteral("Failed to connect: ") + opened->result.message);
        // The link outlives a send that passes its limit, so the late
        // transfer never writes through a released handle.
        std::shared_ptr<PrinterLink> link = std::move(opened->link);
        auto ended = std::make_shared<Settle<bool>>();
        bool sent = false;
        std::optional<QString> sendError;
        try {
            QCoro::Task<bool> sending = [](std::shared_ptr<PrinterLink> link, QByteArray bytes,
                                            std::shared_ptr<Settle<bool>> ended)
                -> QCoro::Task<bool> {
                const bool sent = co_await link->send(bytes);
                ended->set(true);
                co_return sent;
            }(link, bytes, ended);
            QCoro::Task<std::optional<bool>> bounded
                = AsyncWaits::withDeadline(std::move(sending), sendTimeoutMs);
            const std::optional<bool> answer = co_await std::move(bounded);
            if (!answer) {
                qWarning().noquote() << QStringLiteral("⚠️ USB send timed out after 20s");
                // Failure is reported only once nothing more can reach the printer.
                link->cancel();
                co_await *ended;
            }
            sent = answer.value_or(false);
        } catch (const std::exception& e) {
            sendError = QString::fromUtf8(e.what());
        }
        if (sendError) {
            co_await disconnect(printer);
            co_return PrintResult::failure(QStringLiteral("USB send error: ") + *sendError);
        }
        link.reset();
        co_await disconnect(printer);
        co_return sent ? PrintResult::ok(QStringLiteral("USB print completed"))
                       : PrintResult::failure(QStringLiteral("USB print failed"));
    } catch (const std::exception& e) {
        markDisconnected(printer);
        co_return PrintResult::failure(
            QStringLiteral("USB print error: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<PrintResult> UsbPrinterAdapter::disconnect(ThermalPrinter printer)
{
    markDisconnected(printer);
    co_return PrintResult::ok(
        QStringLiteral("Disconnected from USB printer ") + printer.deviceName);
}

PrinterDiscoveryStream* UsbPrinterAdapter::discover(bool)
{
    return follow(m_connector.scanUsb(), [](const FoundDevice& device) {
        return ThermalPrinter {
            .id = ThermalPrinter::generateId(device.name, PrinterConnectionType::usb),
            .deviceName = device.name,
            .advName = device.name,
            .connectionType = PrinterConnectionType::usb,
        };
    });
}

#include "NetworkPrinterAdapter.h"

#include <QDebug>

#include <exception>

NetworkPrinterAdapter::NetworkPrinterAdapter(PrinterConnector& connector)
    : ConnectorAdapterBase(connector)
{
}

NetworkPrinterAdapter::~NetworkPrinterAdapter() = default;

quint16 NetworkPrinterAdapter::portOf(const ThermalPrinter& printer)
{
    return printer.networkPort();
}

QCoro::Task<NetworkPrinterAdapter::Opened> NetworkPrinterAdapter::open(ThermalPrinter printer)
{
    const Job job(*this);
    const QString address = printer.address.value_or(QString());
    if (address.isEmpty())
        co_return Opened {
            PrintResult::failure(QStringLiteral("Network printer requires IP address")), {}
        };
    try {
        const quint16 port = portOf(printer);
        qInfo().noquote() << QStringLiteral("🔌 Network Printer Connection Attempt:");
        qInfo().noquote() << QStringLiteral("   IP: ") + address;
        qInfo().noquote() << QStringLiteral("   Port (string): ")
                + printer.port.value_or(QStringLiteral("null"));
        qInfo().noquote() << QStringLiteral("   Port (parsed int): ") + QString::number(port);
        qInfo().noquote() << QStringLiteral("   Default Port: 9100");
        std::unique_ptr<PrinterLink> link
            = co_await m_connector.openNetwork(address, port, connectTimeoutMs);
        if (!link)
            co_return Opened { PrintResult::failure(QStringLiteral("Network connection failed")),
                {} };
        markConnected(printer);
        co_return Opened { PrintResult::ok(
                               QStringLiteral("Connected to network printer at ") + address),
            std::move(link) };
    } catch (const std::exception& e) {
        co_return Opened { PrintResult::failure(QStringLiteral("Network connection error: ")
                               + QString::fromUtf8(e.what())),
            {} };
    }
}

QCoro::Task<PrintResult> NetworkPrinterAdapter::connect(ThermalPrinter printer)
{
    // Jobs open their own connections, so the one proving the printer is
    // reachable is closed at once rather than held for nobody.
    Opened opened = co_await open(printer);
    co_return opened.result;
}

QCoro::Task<PrintResult> NetworkPrinterAdapter::print(ThermalPrinter printer, QByteArray bytes)
{
    const Job job(*this);
    qInfo().noquote() << QStringLiteral("🖨️  Network Print Job Starting:");
    qInfo().noquote() << QStringLiteral("   Printer: ") + printer.deviceName;
    qInfo().noquote() << QStringLiteral("   IP: ")
            + printer.address.value_or(QStringLiteral("null"));
    qInfo().noquote() << QStringLiteral("   Port: ")
            + printer.port.value_or(QStringLiteral("null"));
    try {
        Opened opened = co_await open(printer);
        if (!opened.result.success)
            co_return PrintResult::failure(
                QStringLiteral("Failed to connect: ") + opened.result.message);
        const bool sent = co_await opened.link->send(bytes);
        opened.link.reset();
        co_await disconnect(printer);
        co_return sent ? PrintResult::ok(QStringLiteral("Network print completed"))
                       : PrintResult::failure(QStringLiteral("Network print failed"));
    } catch (const std::exception& e) {
        markDisconnected(printer);
        co_return PrintResult::failure(
            QStringLiteral("Network print error: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<PrintResult> NetworkPrinterAdapter::disconnect(ThermalPrinter printer)
{
    markDisconnected(printer);
    co_return PrintResult::ok(QStringLiteral("Disconnected from network printer at ")
        + printer.address.value_or(QStringLiteral("null")));
}

PrinterDiscoveryStream* NetworkPrinterAdapter::discover(bool)
{
    return follow(m_connector.scanNetwork(), [](const FoundDevice& device) {
        return ThermalPrinter {
            .id = ThermalPrinter::generateId(
                device.name, PrinterConnectionType::network, device.address),
            .deviceName = device.name,
            .advName = device.name,
            .address = device.address,
            .connectionType = PrinterConnectionType::network,
        };
    });
}

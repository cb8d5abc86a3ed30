#include "BluetoothPrinterAdapter.h"

#include <QDebug>

#include <exception>

namespace {
const QString kTag = QStringLiteral("[BluetoothAdapter] ");

void log(const QString& text)
{
    qInfo().noquote() << kTag + text;
}
}

BluetoothPrinterAdapter::BluetoothPrinterAdapter(
    SecureBluetoothService& service, PrinterConnector& connector)
    : ConnectorAdapterBase(connector)
    , m_service(service)
{
}

BluetoothPrinterAdapter::~BluetoothPrinterAdapter() = default;

bool BluetoothPrinterAdapter::isBle(const ThermalPrinter& printer)
{
    return printer.bluetoothMode == BluetoothMode::ble;
}

QCoro::Task<bool> BluetoothPrinterAdapter::ensureBluetoothEnabled()
{
    if (co_await m_service.isBluetoothEnabled())
        co_return true;
    log(QStringLiteral("Bluetooth is OFF — requesting enable..."));
    co_return co_await m_service.enableBluetooth();
}

QCoro::Task<PrintResult> BluetoothPrinterAdapter::connect(ThermalPrinter printer)
{
    if (isBle(printer))
        co_return co_await connectHeld(printer);
    const auto hold = co_await m_classic.acquire();
    co_return co_await connectHeld(printer);
}

QCoro::Task<PrintResult> BluetoothPrinterAdapter::disconnect(ThermalPrinter printer)
{
    if (isBle(printer))
        co_return co_await disconnectHeld(printer);
    const auto hold = co_await m_classic.acquire();
    co_return co_await disconnectHeld(printer);
}

QCoro::Task<PrintResult> BluetoothPrinterAdapter::print(ThermalPrinter printer, QByteArray bytes)
{
    if (isBle(printer))
        co_return co_await printHeld(printer, bytes);
    const auto hold = co_await m_classic.acquire();
    co_return co_await printHeld(printer, bytes);
}

QCoro::Task<PrintResult> BluetoothPrinterAdapter::connectHeld(ThermalPrinter printer)
{
    const QString address = printer.address.value_or(QString());
    if (address.isEmpty())
        co_return PrintResult::failure(QStringLiteral("Printer address is null or empty"));
    try {
        if (!co_await m_service.isBluetoothEnabled()) {
            log(QStringLiteral("Bluetooth is OFF — requesting enable..."));
            if (!co_await m_service.enableBluetooth())
                co_return PrintResult::failure(QStringLiteral(
                    "Bluetooth is turned off. Please enable Bluetooth and try again."));
            log(QStringLiteral("Bluetooth enabled — waiting for stack to stabilize..."));
            co_await Clock::instance().sleep(enableSettleMs);
        }
        bool connected = false;
        if (isBle(printer)) {
            connected = co_await m_service.connectBle(address);
        } else {
            connected = co_await m_service.connectClassic(address);
            if (connected)
                co_await Clock::instance().sleep(classicSettleMs);
        }
        if (!connected)
            co_return PrintResult::failure(QStringLiteral("Connection failed"));
        markConnected(printer);
        co_return PrintResult::ok(QStringLiteral("Connected to ") + printer.deviceName);
    } catch (const std::exception& e) {
        co_return PrintResult::failure(
            QStringLiteral("Connection error: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<PrintResult> BluetoothPrinterAdapter::printHeld(
    ThermalPrinter printer, QByteArray bytes)
{
    std::optional<QString> error;
    try {
        const PrintResult connected = co_await connectHeld(printer);
        if (!connected.success)
            co_return PrintResult::failure(
                QStringLiteral("Failed to connect: ") + connected.message);
        const bool written = isBle(printer)
            ? co_await m_service.writeBle(printer.address.value_or(QString()), bytes)
            : co_await m_service.writeClassic(bytes);
        co_await disconnectHeld(printer);
        co_return written ? PrintResult::ok(QStringLiteral("Print completed"))
                          : PrintResult::failure(QStringLiteral("Print failed"));
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    co_await disconnectHeld(printer);
    co_return PrintResult::failure(QStringLiteral("Print error: ") + *error);
}

QCoro::Task<PrintResult> BluetoothPrinterAdapter::disconnectHeld(ThermalPrinter printer)
{
    std::optional<QString> error;
    try {
        if (isBle(printer))
            co_await m_service.disconnectBle(printer.address);
        else
            co_await m_service.disconnectClassic();
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    markDisconnected(printer);
    if (error)
        co_return PrintResult::failure(QStringLiteral("Disconnect error: ") + *error);
    co_return PrintResult::ok(QStringLiteral("Disconnected from ") + printer.deviceName);
}

PrinterDiscoveryStream* BluetoothPrinterAdapter::discover(bool isBle)
{
    log(QStringLiteral("Starting discovery - isBle: ")
        + (isBle ? QStringLiteral("true") : QStringLiteral("false")));
    PrinterDiscoveryStream* output
        = follow(m_connector.scanBluetooth(), [isBle](const FoundDevice& device) {
              log(QStringLiteral("Device found: ") + device.name + QStringLiteral(" - ")
                  + device.address);
              const ThermalPrinter printer {
                  .id = ThermalPrinter::generateId(
                      device.name, PrinterConnectionType::bluetooth, device.address),
                  .deviceName = device.name,
                  .advName = device.name,
                  .address = device.address,
                  .connectionType = PrinterConnectionType::bluetooth,
                  .bluetoothMode = isBle ? BluetoothMode::ble : BluetoothMode::classic,
              };
              log(QStringLiteral("Adding printer to stream: ") + device.name);
              return printer;
          });
    QObject::connect(runningScan(), &DeviceScan::failed, output,
        [](const QString& error) { log(QStringLiteral("Discovery error: ") + error); });
    QObject::connect(runningScan(), &DeviceScan::finished, output,
        [] { log(QStringLiteral("Discovery completed")); });
    return output;
}

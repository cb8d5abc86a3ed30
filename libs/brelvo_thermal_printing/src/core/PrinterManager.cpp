#include "PrinterManager.h"
#include "PrinterManagerLog.h"

#include "BluetoothPrinterAdapter.h"
#include "Clock.h"
#include "NetworkPrinterAdapter.h"
#include "SecureBluetoothService.h"
#include "UsbPrinterAdapter.h"
#include "WindowsPrinterHelper.h"
#include "WindowsSystemPrinterAdapter.h"

#include <QDebug>
#include <QPointer>

#include <algorithm>

namespace {
using PrinterManagerLog::log;
}

PrinterManager::PrinterManager(std::unique_ptr<PrinterPlatform> platform, QObject* parent)
    : QObject(parent)
    , m_platform(std::move(platform))
{
}

PrinterManager::~PrinterManager() = default;

void PrinterManager::setTrackingServices(
    std::function<PrintTrackingService*()> tracking, std::function<SyncService*()> sync)
{
    m_trackingProvider = std::move(tracking);
    m_syncProvider = std::move(sync);
}

PrintTrackingService* PrinterManager::tracking() const
{
    return m_trackingProvider ? m_trackingProvider() : nullptr;
}

void PrinterManager::ensureInitialized() const
{
    if (!m_initialized)
        throw PrinterStateError();
}

BasePrinterAdapter* PrinterManager::adapterFor(PrinterConnectionType type) const
{
    const auto it = m_adapters.find(type);
    return it == m_adapters.end() ? nullptr : it->second.get();
}

QCoro::Task<> PrinterManager::initialize()
{
    // A second caller waits for the running initialisation instead of
    // loading the saved printers twice.
    while (m_initializing) {
        auto done = std::make_shared<Settle<bool>>();
        m_initWaiters.append(done);
        co_await *done;
    }
    if (m_initialized)
        co_return;
    m_initializing = true;
    try {
        co_await initializeOnce();
    } catch (...) {
        m_initializing = false;
        for (const auto& waiter : std::exchange(m_initWaiters, {}))
            waiter->set(true);
        throw;
    }
    m_initializing = false;
    for (const auto& waiter : std::exchange(m_initWaiters, {}))
        waiter->set(true);
}

QCoro::Task<> PrinterManager::initializeOnce()
{
    m_storage = PrinterStorage::create();
    if (!m_platform)
        m_platform = PrinterPlatform::system();
    m_bluetoothService = std::make_unique<SecureBluetoothService>(m_platform->bluetooth.get());
    m_windowsHelper = std::make_unique<WindowsPrinterHelper>(*m_platform->queue);
    auto bluetooth
        = std::make_unique<BluetoothPrinterAdapter>(*m_bluetoothService, *m_platform->connector);
    m_bluetoothAdapter = bluetooth.get();
    m_adapters.clear();
    m_adapterOrder.clear();
    auto enter = [this](PrinterConnectionType type, std::unique_ptr<BasePrinterAdapter> adapter) {
        m_adapters[type] = std::move(adapter);
        m_adapterOrder.append(type);
    };
    enter(PrinterConnectionType::bluetooth, std::move(bluetooth));
    enter(PrinterConnectionType::usb, std::make_unique<UsbPrinterAdapter>(*m_platform->connector));
    enter(PrinterConnectionType::network,
        std::make_unique<NetworkPrinterAdapter>(*m_platform->connector));
    enter(PrinterConnectionType::windowsSystem,
        std::make_unique<WindowsSystemPrinterAdapter>(*m_windowsHelper));

    log(QStringLiteral("Reloading printer configurations from storage..."));
    const QList<ThermalPrinter> saved = m_storage->getConnectedPrinters();
    log(QStringLiteral("Found %1 saved printer(s)").arg(saved.size()));
    for (const ThermalPrinter& printer : saved) {
        m_configured.append(printer);
        log(QStringLiteral("  - %1 (%2mm)")
                .arg(printer.deviceName,
                    printer.paperSize == PaperSize::mm58 ? QStringLiteral("58")
                                                         : QStringLiteral("80")));
    }
    m_initialized = true;
    notify(PrinterEvent(PrinterEventType::statusUpdate, QStringLiteral("PrinterManager initialized")));
    co_return;
}

bool PrinterManager::hasJobRunning() const
{
    return std::any_of(m_adapters.cbegin(), m_adapters.cend(),
        [](const auto& entry) { return entry.second && entry.second->hasJobRunning(); });
}

QCoro::Task<PrintResult> PrinterManager::connectPrinter(ThermalPrinter printer)
{
    ensureInitialized();
    notify(PrinterEvent::connectionStarted(
        printer, QStringLiteral("Connecting to ") + printer.deviceName + QStringLiteral("...")));
    BasePrinterAdapter* adapter = adapterFor(printer.connectionType);
    if (!adapter) {
        const QString message = QStringLiteral("No adapter for ") + toString(printer.connectionType);
        notify(PrinterEvent::connectionFailed(printer, message));
        co_return PrintResult::failure(message);
    }
    const PrintResult result = co_await adapter->connect(printer);
    if (result.success) {
        m_configured.removeIf([&](const ThermalPrinter& p) { return p.id == printer.id; });
        const ThermalPrinter connected = printer.copyWith({ .isConnected = true });
        m_configured.append(connected);
        if (const BoxStatus saved = m_storage->addConnectedPrinter(connected); !saved)
            log(QStringLiteral("Could not save printer %1: %2").arg(printer.deviceName, saved.error));
        notify(PrinterEvent::connectionSucceeded(
            printer, QStringLiteral("Connected to ") + printer.deviceName));
    } else {
        notify(PrinterEvent::connectionFailed(printer, result.message));
    }
    co_return result;
}

QCoro::Task<PrintResult> PrinterManager::disconnectPrinter(ThermalPrinter printer)
{
    ensureInitialized();
    BasePrinterAdapter* adapter = adapterFor(printer.connectionType);
    if (!adapter)
        co_return PrintResult::failure(
            QStringLiteral("No adapter for ") + toString(printer.connectionType));
    const PrintResult result = co_await adapter->disconnect(printer);
    if (result.success) {
        m_configured.removeIf([&](const ThermalPrinter& p) { return p.id == printer.id; });
        notify(PrinterEvent::disconnected(
            printer, QStringLiteral("Disconnected from ") + printer.deviceName));
    }
    co_return result;
}

QCoro::Task<> PrinterManager::stopDiscovery()
{
    for (const PrinterConnectionType type : m_adapterOrder)
        co_await m_adapters.at(type)->stopDiscovery();
}

QCoro::Task<> PrinterManager::discoverPrinters(PrinterConnectionType type, bool isBle)
{
    ensureInitialized();
    co_await stopDiscovery();
    m_discovered.clear();
    notify(PrinterEvent::discoveryStarted(
        QStringLiteral("Discovering ") + connectionTypeName(type) + QStringLiteral(" printers...")));
    BasePrinterAdapter* adapter = adapterFor(type);
    if (!adapter) {
        notify(PrinterEvent::error(QStringLiteral("No adapter for type: ") + toString(type)));
        co_return;
    }
    if (type == PrinterConnectionType::bluetooth) {
        const bool enabled = co_await m_bluetoothAdapter->ensureBluetoothEnabled();
        if (!enabled) {
            notify(PrinterEvent::error(QStringLiteral("Bluetooth is disabled")));
            co_return;
        }
    }
    // The subscription lives here and ends with the window, whatever happens.
    auto subscription = std::make_unique<QObject>();
    try {
        PrinterDiscoveryStream* stream = adapter->discover(isBle);
        connect(stream, &PrinterDiscoveryStream::printerFound, subscription.get(),
            [this](const ThermalPrinter& found) { addDiscovered(found); });
        connect(stream, &PrinterDiscoveryStream::failed, subscription.get(),
            [](const QString& error) { log(QStringLiteral("Discovery stream error: ") + error); });
        connect(stream, &PrinterDiscoveryStream::finished, subscription.get(),
            [] { log(QStringLiteral("Discovery stream ended")); });
        QPointer<PrinterManager> self(this);
        co_await Clock::instance().sleep(discoveryWindowMs);
        if (!self)
            co_return; // the manager went away during the window
        subscription.reset();
        co_await adapter->stopDiscovery();
        notify(PrinterEvent::discoveryCompleted(
            QStringLiteral("Found %1 printers").arg(m_discovered.size())));
    } catch (const std::exception& e) {
        subscription.reset();
        notify(PrinterEvent::error(QStringLiteral("Discovery error: ") + QString::fromUtf8(e.what())));
    }
}

void PrinterManager::addDiscovered(const ThermalPrinter& found)
{
    log(QStringLiteral("Discovered: ") + found.deviceName);
    for (const ThermalPrinter& known : std::as_const(m_discovered)) {
        if (known.id == found.id) {
            log(QStringLiteral("Duplicate ignored: ") + found.id);
            return;
        }
    }
    m_discovered.append(found);
    notify(PrinterEvent::printerDiscovered(found, QStringLiteral("Found ") + found.deviceName));
}

QCoro::Task<> PrinterManager::setEnableKot(bool enabled)
{
    ensureInitialized();
    m_storage->setEnableKot(enabled);
    co_return;
}

QCoro::Task<> PrinterManager::setKotWithQr(bool enabled)
{
    ensureInitialized();
    m_storage->setKotWithQr(enabled);
    co_return;
}

QCoro::Task<> PrinterManager::configureCashDrawer(bool enabled, bool cashOnly)
{
    ensureInitialized();
    m_storage->setCashDrawerEnabled(enabled);
    m_storage->setCashDrawerCashOnly(cashOnly);
    co_return;
}

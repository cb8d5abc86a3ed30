#pragma once

#include "AsyncWaits.h"
#include "BasePrinterAdapter.h"
#include "LabelData.h"
#include "PrintResults.h"
#include "PrinterPlatform.h"
#include "PrinterStorage.h"
#include "ReceiptGenerator.h"
#include "ThermalPrinter.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

class BluetoothPrinterAdapter;
class PrintTrackingService;
class SecureBluetoothService;
class SyncService;
class WindowsPrinterHelper;

// A call made before initialize().
class PrinterStateError : public std::logic_error {
public:
    PrinterStateError()
        : std::logic_error("PrinterManager not initialized. Call initialize() first.")
    {
    }
};

// The printing package's one entry point: connects, disconnects and
// discovers printers, prints bills, KOTs, raw bytes, the test page and the
// drawer kick, and reports on one event stream (printerEvent). Every call
// but initialize, connectedPrinters and stopDiscovery throws
// PrinterStateError before initialize() has completed; everything else comes
// back as results and events.
class PrinterManager : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 discoveryWindowMs = 10000;
    static inline const QByteArray drawerKick = QByteArray("\x1B\x40\x1B\x70\x00\x19\xFA", 7);

    // platform: the system's unless given (tests bring their own).
    explicit PrinterManager(
        std::unique_ptr<PrinterPlatform> platform = {}, QObject* parent = nullptr);
    ~PrinterManager() override;

    // Where print tracking finds its services at each print; a provider
    // answering null means "not registered".
    void setTrackingServices(std::function<PrintTrackingService*()> tracking,
        std::function<SyncService*()> sync);

    // Creates the storage and the adapters and loads the saved printers;
    // throws when the storage cannot be created. Concurrent calls share one run.
    QCoro::Task<> initialize();
    bool isInitialized() const { return m_initialized; }
    // A connect or print of any adapter still waits on its printer: the
    // manager is not to go before it ends.
    bool hasJobRunning() const;
    QList<ThermalPrinter> connectedPrinters() const { return m_configured; }
    QList<ThermalPrinter> discoveredPrinters() const { return m_discovered; }
    PrinterStorage* storage() const { return m_storage.get(); }

    QCoro::Task<PrintResult> connectPrinter(ThermalPrinter printer);
    QCoro::Task<PrintResult> disconnectPrinter(ThermalPrinter printer);
    QCoro::Task<> discoverPrinters(PrinterConnectionType type, bool isBle = false);
    QCoro::Task<> stopDiscovery();
    QCoro::Task<> setEnableKot(bool enabled);
    QCoro::Task<> setKotWithQr(bool enabled);
    QCoro::Task<> configureCashDrawer(bool enabled, bool cashOnly);

    QCoro::Task<PrintResult> printReceipt(ThermalPrinter printer, QVariantList lines);
    QCoro::Task<PrintJobResult> printCustomerReceipt(QVariantMap orderData, bool openDrawer = false);
    QCoro::Task<PrintResult> printRawBytes(ThermalPrinter printer, QByteArray bytes);
    QCoro::Task<PrintResult> printTestReceipt(ThermalPrinter printer);
    QCoro::Task<PrintResult> openCashDrawer(ThermalPrinter printer);

    QCoro::Task<PrintJobResult> printKOT(QVariantMap orderData,
        std::optional<QString> kitchenName = std::nullopt,
        std::optional<int> copyNumber = std::nullopt, bool fullKOT = true);
    QCoro::Task<QList<PrintJobResult>> printKOTsByKitchen(
        QVariantMap orderData, std::optional<int> copyNumber = std::nullopt, bool fullKOT = true);

    // One product label through the printer's adapter (LabelJob).
    QCoro::Task<PrintResult> printLabel(ThermalPrinter printer, LabelData data, LabelSize size,
        PrinterProtocol protocol, LabelTemplateType type,
        std::optional<LabelDimensions> dimensions = std::nullopt);

    // Records one print; never throws (failures are logged).
    QCoro::Task<> _trackPrint(QVariantMap orderData, std::optional<QString> failure,
        QString status, QString printType, ThermalPrinter printer,
        std::optional<QString> kitchenName = std::nullopt,
        std::optional<int> copyNumber = std::nullopt);

signals:
    void printerEvent(const PrinterEvent& event);

private:
    void ensureInitialized() const;
    // The parser's lines of a bill or KOT, printed as printReceipt prints maps.
    QCoro::Task<PrintResult> printReceiptLines(ThermalPrinter printer, ReceiptLines lines);
    QCoro::Task<PrintResult> printRendered(
        ThermalPrinter printer, std::function<RenderedReceipt(const ThermalPrinter&)> render);
    void notify(const PrinterEvent& event) { emit printerEvent(event); }
    void addDiscovered(const ThermalPrinter& found);
    BasePrinterAdapter* adapterFor(PrinterConnectionType type) const;
    std::optional<ThermalPrinter> printerForKot(const std::optional<QString>& kitchenName) const;
    QCoro::Task<int> kotCopyNumber(QVariantMap data, std::optional<QString> kitchenName);
    PrintTrackingService* tracking() const;
    QCoro::Task<> initializeOnce();

    std::unique_ptr<PrinterPlatform> m_platform;
    std::unique_ptr<SecureBluetoothService> m_bluetoothService;
    std::unique_ptr<WindowsPrinterHelper> m_windowsHelper;
    std::map<PrinterConnectionType, std::unique_ptr<BasePrinterAdapter>> m_adapters;
    QList<PrinterConnectionType> m_adapterOrder;
    BluetoothPrinterAdapter* m_bluetoothAdapter = nullptr;
    std::unique_ptr<PrinterStorage> m_storage;
    QList<ThermalPrinter> m_configured;
    QList<ThermalPrinter> m_discovered;
    bool m_initialized = false;
    bool m_initializing = false;
    QList<std::shared_ptr<Settle<bool>>> m_initWaiters;
    std::function<PrintTrackingService*()> m_trackingProvider;
    std::function<SyncService*()> m_syncProvider;
};

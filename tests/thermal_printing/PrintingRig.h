#pragma once

#include "Clock.h"
#include "DatabaseTestSupport.h"
#include "LoopbackPrinter.h"
#include "LoopbackPrinterRecord.h"
#include "PrintTrackingService.h"
#include "PrinterManager.h"
#include "QtPrinterConnector.h"
#include "SyncService.h"

#include <QCoro/QCoroTask>

#include <stdexcept>

// Failure reasons and purposes compared by name.
inline QString reasonOf(const PrintJobResult& result)
{
    return result.failureReason ? toString(*result.failureReason) : QStringLiteral("none");
}

// Real sockets for printing; USB scans the test feeds by hand.
class ScanConnector : public QtPrinterConnector {
public:
    DeviceScan* lastUsbScan = nullptr;
    QString usbFailure; // set: the USB scan cannot start
    std::unique_ptr<DeviceScan> scanUsb() override
    {
        if (!usbFailure.isEmpty())
            throw std::runtime_error(usbFailure.toStdString());
        auto scan = std::make_unique<DeviceScan>();
        lastUsbScan = scan.get();
        return scan;
    }
};

// A Bluetooth bridge whose radio the test switches on and off.
class SwitchBridge : public BluetoothBridge {
public:
    bool enabled = true;
    QCoro::Task<BridgeReply> invokeMethod(QString method, QVariantMap) override
    {
        if (method == QLatin1String("isBluetoothEnabled") || method == QLatin1String("enableBluetooth"))
            co_return BridgeReply { enabled };
        co_return BridgeReply { true };
    }
};

// A machine without system printer queues.
class NoPrinterQueue : public PrinterQueue {
public:
    std::optional<QList<Entry>> enumerate() override { return QList<Entry> {}; }
    Handle open(const QString&) override { return 0; }
    bool startRawDocument(Handle, const QString&) override { return false; }
    bool startPage(Handle) override { return false; }
    qint64 write(Handle, const QByteArray&) override { return -1; }
    bool endPage(Handle) override { return false; }
    bool endDocument(Handle) override { return false; }
    void close(Handle) override { }
};

// Sets the process clock for the rig's life.
struct InstalledClock {
    ManualClock clock { QDateTime(QDate(2025, 1, 31), QTime(9, 5)) };
    InstalledClock() { Clock::setInstance(&clock); }
    ~InstalledClock() { Clock::setInstance(nullptr); }
};

// A print manager over its own folders, a real database with print
// tracking and a sync engine, loopback printers and a manual clock.
struct PrintingRig {
    InstalledClock time;
    DbFixture db;
    PrintTrackingService tracking { &db.db };
    SyncService sync { nullptr, &db.db };
    ScanConnector* connector = nullptr;
    SwitchBridge* bridge = nullptr;
    std::unique_ptr<PrinterManager> manager;
    // Each event as "<type>|<message>", type without its enumeration prefix.
    QStringList events;

    explicit PrintingRig(bool withTracking = true, DbFixture::Boxes boxes = DbFixture::Boxes::All)
    {
        db.open(boxes);
        tracking.setSyncServiceProvider([this] { return &sync; });
        makeManager(withTracking);
    }

    // The terminal started again: a new print manager over what is saved.
    void restart()
    {
        manager.reset();
        makeManager(true);
        start();
    }

    void makeManager(bool withTracking)
    {
        auto platform = std::make_unique<PrinterPlatform>();
        connector = new ScanConnector;
        bridge = new SwitchBridge;
        platform->connector.reset(connector);
        platform->bluetooth.reset(bridge);
        platform->queue = std::make_unique<NoPrinterQueue>();
        manager = std::make_unique<PrinterManager>(std::move(platform));
        if (withTracking)
            manager->setTrackingServices([this] { return &tracking; }, [this] { return &sync; });
        QObject::connect(manager.get(), &PrinterManager::printerEvent, manager.get(),
            [this](const PrinterEvent& e) { events.append(eventText(e.type, e.message)); });
    }

    // Saves printers before the manager starts, as an earlier run would have.
    void save(const QList<ThermalPrinter>& printers)
    {
        PrinterStorage::create()->saveConnectedPrinters(printers);
    }
    void start() { QCoro::waitFor(manager->initialize()); }

    static QString eventText(PrinterEventType type, const QString& message = {})
    {
        return toString(type).section(QLatin1Char('.'), 1) + QLatin1Char('|') + message;
    }
    QStringList eventTypes() const
    {
        QStringList types;
        for (const QString& e : events)
            types << e.section(QLatin1Char('|'), 0, 0);
        return types;
    }
    QList<PrintRecord> records(const QString& order)
    {
        return *tracking.getPrintHistory(order);
    }
};

// A saved network printer record for selection tests (nothing listens).
inline ThermalPrinter networkRecord(const QString& id, PrinterPurpose purpose, bool isDefault = false,
    int priority = 0, std::optional<QString> kitchen = std::nullopt)
{
    return ThermalPrinter { .id = id,
        .deviceName = QStringLiteral("Printer ") + id,
        .address = QStringLiteral("127.0.0.1"),
        .connectionType = PrinterConnectionType::network,
        .port = QStringLiteral("1"),
        .purpose = purpose,
        .isDefault = isDefault,
        .kitchenName = kitchen,
        .priority = priority };
}

inline QStringList printerIds(const QList<ThermalPrinter>& printers)
{
    QStringList out;
    for (const ThermalPrinter& p : printers)
        out << p.id;
    return out;
}


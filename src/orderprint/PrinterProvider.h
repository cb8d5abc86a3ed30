#pragma once

#include "AsyncWaits.h"
#include "BillDrawer.h"
#include "PrintResults.h"
#include "ThermalPrinter.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class PrinterManager;
class PrinterService;

// The application's one printer controller: mirrors the configured and the
// discovered printers of the print manager for the screens, keeps the
// printers of each purpose, loads the KOT switches and forwards connection,
// discovery, test-print and drawer calls.
class PrinterProvider : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Registered by the application")
    Q_PROPERTY(QVariantList discoveredPrinters READ discoveredPrintersList NOTIFY discoveredPrintersChanged)
    Q_PROPERTY(QVariantList connectedPrinters READ connectedPrintersList NOTIFY connectedPrintersChanged)
    Q_PROPERTY(bool isDiscovering READ isDiscovering NOTIFY isDiscoveringChanged)
    Q_PROPERTY(int paperSize READ paperSizeMm NOTIFY paperSizeChanged)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY statusMessageChanged)
    Q_PROPERTY(bool enableKitchenPrints READ isKotPrintEnabled NOTIFY kotSwitchesChanged)
    Q_PROPERTY(bool kotWithQr READ kotWithQr NOTIFY kotSwitchesChanged)
public:
    static inline const QString keyKotEnabled = QStringLiteral("kot_print_enabled");
    static inline const QString keyKotWithQr = QStringLiteral("kot_print_with_qr");

    explicit PrinterProvider(PrinterManager* manager, QObject* parent = nullptr);
    ~PrinterProvider() override;

    // Registry hooks: registering starts the start sequence; closing logs only.
    void onInit();
    void onClose();
    // Waits for the start sequence, running it when registration did not.
    QCoro::Task<> init();

    QCoro::Task<> loadSavedSettings();
    QCoro::Task<> loadKotPrintSettings();
    QCoro::Task<> loadPrintersByPurpose();
    void logPrinterStatus() const;

    QList<ThermalPrinter> connectedPrinters() const { return m_connected; }
    QList<ThermalPrinter> discoveredPrinters() const { return m_discovered; }
    QList<ThermalPrinter> printersOf(PrinterPurpose purpose) const { return m_byPurpose.value(purpose); }
    bool isDiscovering() const { return m_discovering; }
    PaperSize paperSize() const { return m_paperSize; }
    int paperSizeMm() const { return m_paperSize == PaperSize::mm58 ? 58 : 80; }
    QString statusMessage() const { return m_statusMessage; }
    bool isKotPrintEnabled() const { return m_enableKitchenPrints; }
    bool kotWithQr() const { return m_kotWithQr; }
    PrinterManager* manager() const { return m_manager; }
    QVariantList discoveredPrintersList() const;
    QVariantList connectedPrintersList() const;

    QCoro::Task<PrintResult> connectPrinter(ThermalPrinter printer);
    QCoro::Task<PrintResult> disconnectPrinter(ThermalPrinter printer);
    QCoro::Task<> discoverPrinters(PrinterConnectionType type, bool isBle = false);
    QCoro::Task<> stopDiscovery();
    void clearDiscoveredPrinters();
    void addConnectedPrinter(const ThermalPrinter& printer);
    void addDiscoveredPrinter(const ThermalPrinter& printer);

    // The default of the purpose, else its lowest priority (the purpose's
    // list is left sorted); never another purpose's printer.
    std::optional<ThermalPrinter> getDefaultPrinter(PrinterPurpose purpose);
    // False when the record could not be stored (also before the manager is ready).
    QCoro::Task<bool> updatePrinterConfig(ThermalPrinter printer);
    QCoro::Task<bool> savePrinterSettings(ThermalPrinter printer);

    QCoro::Task<PrintResult> printTestReceipt(ThermalPrinter printer);
    QCoro::Task<PrintResult> openCashDrawer(ThermalPrinter printer);
    QCoro::Task<> configureCashDrawer(bool enabled, bool cashOnly);
    // The order's bill, then its KOTs; throws PrintServiceError when the bill fails.
    QCoro::Task<> printOrderReceipt(
        QVariantMap order, bool printKot = true, BillDrawer drawer = BillDrawer::KickForCash);
    PrinterService* printerService() const { return m_printerService.get(); }

signals:
    void discoveredPrintersChanged();
    void connectedPrintersChanged();
    void isDiscoveringChanged();
    void paperSizeChanged();
    void statusMessageChanged();
    void kotSwitchesChanged();

private:
    QCoro::Task<> startSequence();
    void handlePrinterEvent(const PrinterEvent& event);
    void setDiscovering(bool discovering);
    void setStatusMessage(const QString& message);
    void setConnected(const QList<ThermalPrinter>& printers);

    PrinterManager* m_manager;
    QList<ThermalPrinter> m_discovered;
    QList<ThermalPrinter> m_connected;
    QMap<PrinterPurpose, QList<ThermalPrinter>> m_byPurpose;
    bool m_discovering = false;
    PaperSize m_paperSize = PaperSize::mm80;
    QString m_statusMessage;
    bool m_enableKitchenPrints = true;
    bool m_kotWithQr = true;
    bool m_started = false;
    bool m_startDone = false;
    QList<std::shared_ptr<Settle<bool>>> m_startWaiters;
    std::unique_ptr<PrinterService> m_printerService;
};

#pragma once

#include "AddPrinterController.h"
#include "ApiResponse.h"
#include "ThermalPrinter.h"
#include "TimedNotice.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

class PrinterProvider;
class SystemTray;

// The printer settings screen's state and actions: one card per saved
// printer with its print types, kitchen, paper size and width, test print
// and removal, and the outcome notice of 3 s.
class PrinterSettingsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application")
    Q_PROPERTY(QVariantList printers READ printers NOTIFY printersChanged)
    Q_PROPERTY(QVariantList kitchens READ kitchens NOTIFY kitchensChanged)
    // "None (All Orders)" then the kitchens, and the kitchen name of each entry.
    Q_PROPERTY(QStringList kitchenOptions READ kitchenOptions NOTIFY kitchensChanged)
    Q_PROPERTY(QStringList kitchenNames READ kitchenNames NOTIFY kitchensChanged)
    Q_PROPERTY(bool loadingKitchens READ loadingKitchens NOTIFY kitchensChanged)
    Q_PROPERTY(bool retail READ retail CONSTANT)
    Q_PROPERTY(TimedNotice* notice READ notice CONSTANT)
    // The add-printer drawer's controller; a fresh one at each opening.
    Q_PROPERTY(AddPrinterController* addPrinterDrawer READ addPrinterDrawer NOTIFY addPrinterDrawerChanged)
    // The printer whose "Disconnect" waits for its confirmation ("" for
    // none) and its name: the screen's one question, asked before removal.
    Q_PROPERTY(QString removalId READ removalId NOTIFY removalChanged)
    Q_PROPERTY(QString removalName READ removalName NOTIFY removalChanged)
public:
    using KitchenFetch = std::function<QCoro::Task<ApiResponse>()>;
    // Shows and focuses the application window; the error, if any.
    using WindowShow = std::function<QString()>;

    // retail: the outlet type is a retail one (no KOT tick, no kitchens).
    PrinterSettingsController(PrinterProvider* provider, bool retail, KitchenFetch kitchens,
        QObject* parent = nullptr);

    // The screen's controller over the registered provider, the back
    // office's kitchens and the stored outlet type.
    static PrinterSettingsController* forApplication(QObject* parent = nullptr);
    // GET "/pos/kitchens" through the registered back-office client.
    static QCoro::Task<ApiResponse> fetchKitchens();
    // Outlet types offered neither the KOT tick nor kitchens.
    static bool isRetailOutlet(const QString& outletType);
    // The purpose after a print-type tick ("receipt" or "kot").
    static PrinterPurpose purposeAfterTick(PrinterPurpose purpose, const QString& type, bool ticked);

    QVariantList printers() const;
    QVariantList kitchens() const { return m_kitchens; }
    QStringList kitchenOptions() const;
    QStringList kitchenNames() const;
    bool loadingKitchens() const { return m_loadingKitchens; }
    bool retail() const { return m_retail; }
    TimedNotice* notice() { return &m_notice; }

    // The tray icon the screen looks after while it is open.
    void setTray(SystemTray* tray, WindowShow showWindow);

    // Refreshes the provider, fetches the kitchens and sets up the tray.
    Q_INVOKABLE void open();
    // Subscribes to the tray's presses, then sets its icon and tooltip.
    Q_INVOKABLE void openTray();
    // Ends the subscription; the icon stays in the tray.
    Q_INVOKABLE void close();
    bool trayOpen() const { return bool(m_trayPresses); }
    // A fresh add-printer drawer each time it opens; the previous one goes.
    Q_INVOKABLE AddPrinterController* newAddPrinterDrawer();
    AddPrinterController* addPrinterDrawer() const { return m_drawer; }
    Q_INVOKABLE void setPrintType(const QString& id, const QString& type, bool ticked);
    Q_INVOKABLE void setKitchen(const QString& id, const QString& kitchen);
    Q_INVOKABLE void setPaperSize(const QString& id, int millimetres);
    Q_INVOKABLE void setPrintWidth(const QString& id, int charsPerLine);
    Q_INVOKABLE void save(const QString& id);
    Q_INVOKABLE void testPrint(const QString& id);
    Q_INVOKABLE void disconnectPrinter(const QString& id);
    // "Disconnect" on a card asks first; the answer removes the printer or
    // keeps it.
    Q_INVOKABLE void askDisconnect(const QString& id);
    Q_INVOKABLE void confirmDisconnect();
    Q_INVOKABLE void cancelDisconnect();
    QString removalId() const { return m_removalId; }
    QString removalName() const;

    // The actions as tasks, for the tests.
    QCoro::Task<> refresh();
    QCoro::Task<> loadKitchens();
    QCoro::Task<bool> change(QString id, std::function<ThermalPrinter(ThermalPrinter)> edit);
    QCoro::Task<> saveTask(QString id);
    QCoro::Task<> testPrintTask(QString id);
    QCoro::Task<> disconnectTask(QString id);

signals:
    void printersChanged();
    void kitchensChanged();
    void addPrinterDrawerChanged();
    void removalChanged();

private:
    std::optional<ThermalPrinter> printer(const QString& id) const;

    QPointer<PrinterProvider> m_provider;
    bool m_retail;
    KitchenFetch m_fetchKitchens;
    QVariantList m_kitchens;
    bool m_loadingKitchens = false;
    QSet<QString> m_testPrinting;
    TimedNotice m_notice;
    QPointer<AddPrinterController> m_drawer;
    QPointer<SystemTray> m_tray;
    WindowShow m_showWindow;
    QMetaObject::Connection m_trayPresses;
    QString m_removalId;
};

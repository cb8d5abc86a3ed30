#pragma once

#include "ThermalPrinter.h"
#include "TimedNotice.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class PrinterProvider;

// One connection choice of the add-printer drawer.
struct PrinterInterfaceType {
    PrinterConnectionType connectionType;
    bool isBle;
    QString label;

    bool operator==(const PrinterInterfaceType& other) const
    {
        return connectionType == other.connectionType && isBle == other.isBle;
    }
};

// The add-printer drawer: a connection choice with its discovery, the
// physical printers found, and a network printer typed in by hand, tested
// or added.
class AddPrinterController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the printer settings screen")
    Q_PROPERTY(QStringList interfaceLabels READ interfaceLabels CONSTANT)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectedChanged)
    Q_PROPERTY(bool manualEntry READ manualEntry NOTIFY selectedChanged)
    Q_PROPERTY(bool testing READ testing NOTIFY testingChanged)
    Q_PROPERTY(bool discovering READ discovering NOTIFY foundChanged)
    Q_PROPERTY(QVariantList foundPrinters READ foundPrinters NOTIFY foundChanged)
    Q_PROPERTY(TimedNotice* notice READ notice CONSTANT)
public:
    static constexpr qint64 discoveryDelayMs = 300;

    explicit AddPrinterController(PrinterProvider* provider, QObject* parent = nullptr);

    static const QList<PrinterInterfaceType>& interfaceTypes();
    // False for virtual printers (PDF, XPS, fax, send-to and the like).
    static bool isPhysicalPrinter(const QString& deviceName);
    // The IP check of the typed address: the message, or empty when it passes.
    static QString ipError(const QString& ip);
    static ThermalPrinter manualRecord(const QString& ip, const QString& port, const QString& name);
    static ThermalPrinter testRecord(const QString& ip, const QString& port);

    QStringList interfaceLabels() const;
    int selectedIndex() const { return m_selected; }
    bool manualEntry() const;
    bool testing() const { return m_testing; }
    bool discovering() const;
    QVariantList foundPrinters() const;
    TimedNotice* notice() { return &m_notice; }

    // The drawer was shown: discovery starts 300 ms later.
    Q_INVOKABLE void opened();
    Q_INVOKABLE void select(int index);
    Q_INVOKABLE void discover();
    Q_INVOKABLE void addFound(const QString& id);
    Q_INVOKABLE void addManual(const QString& ip, const QString& port, const QString& name);
    Q_INVOKABLE void testConnection(const QString& ip, const QString& port);

    // The actions as tasks, for the tests.
    QCoro::Task<bool> addPrinter(ThermalPrinter printer);
    QCoro::Task<bool> addManualTask(QString ip, QString port, QString name);
    QCoro::Task<> testConnectionTask(QString ip, QString port);

signals:
    void selectedChanged();
    void testingChanged();
    void foundChanged();
    // A printer was saved: the screen redraws and the drawer closes.
    void printerAdded();

private:
    void setTesting(bool testing);

    QPointer<PrinterProvider> m_provider;
    int m_selected = 0;
    bool m_testing = false;
    TimedNotice m_notice;
};

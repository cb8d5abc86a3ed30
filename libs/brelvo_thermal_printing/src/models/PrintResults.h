#pragma once

#include "ThermalPrinter.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <optional>

// The outcome of one device operation (connect, disconnect, print).
struct PrintResult {
    bool success = false;
    QString message;
    QVariant error; // the caught failure, when there was one

    static PrintResult ok(const QString& message) { return { true, message, {} }; }
    static PrintResult failure(const QString& message, const QVariant& error = {})
    {
        return { false, message, error };
    }
    QString toString() const;
};

enum class PrintJobType { receipt, kot, label, test };
enum class PrintJobFailureReason {
    noPrinterConfigured,
    printerOffline,
    printerBusy,
    templateError,
    printError
};
enum class PrinterProtocol { escPos, zpl, epl, autoDetect };

QString jobWord(PrintJobType type); // "receipt", "KOT", "label", "test"
QString toString(PrintJobType type);
QString toString(PrintJobFailureReason reason);
QString toString(PrinterProtocol protocol);

// The outcome of a print job as the screens show it.
struct PrintJobResult {
    bool success = false;
    QString message;
    PrintJobType jobType = PrintJobType::receipt;
    std::optional<ThermalPrinter> printer;
    std::optional<QString> kitchenName;
    int copyNumber = 1;
    std::optional<PrintJobFailureReason> failureReason;

    static PrintJobResult fromPrintResult(const PrintResult& result, PrintJobType jobType,
        const std::optional<ThermalPrinter>& printer,
        const std::optional<QString>& kitchenName = std::nullopt, int copyNumber = 1);
    static PrintJobResult error(PrintJobType jobType, const QString& message,
        const std::optional<QString>& kitchenName = std::nullopt, int copyNumber = 1,
        std::optional<PrintJobFailureReason> failureReason = std::nullopt);
    static PrintJobResult noPrinterConfigured(
        PrintJobType jobType, const std::optional<QString>& kitchenName = std::nullopt);

    QString getUserMessage() const;
    std::optional<QString> suggestedAction() const;
    QString toString() const;
};

enum class PrinterEventType {
    discoveryStarted,
    printerDiscovered,
    discoveryCompleted,
    connectionStarted,
    connectionSucceeded,
    connectionFailed,
    disconnected,
    printStarted,
    printCompleted,
    printFailed,
    error,
    statusUpdate,
};
QString toString(PrinterEventType type);

// One notification on the print manager's event stream.
struct PrinterEvent {
    PrinterEventType type = PrinterEventType::statusUpdate;
    std::optional<ThermalPrinter> printer;
    QString message;
    QDateTime timestamp;

    PrinterEvent(PrinterEventType type, const QString& message,
        const std::optional<ThermalPrinter>& printer = std::nullopt);

    static PrinterEvent discoveryStarted(const QString& message);
    static PrinterEvent printerDiscovered(const ThermalPrinter& printer, const QString& message);
    static PrinterEvent discoveryCompleted(const QString& message);
    static PrinterEvent connectionStarted(const ThermalPrinter& printer, const QString& message);
    static PrinterEvent connectionSucceeded(const ThermalPrinter& printer, const QString& message);
    static PrinterEvent connectionFailed(const ThermalPrinter& printer, const QString& message);
    static PrinterEvent disconnected(const ThermalPrinter& printer, const QString& message);
    static PrinterEvent printStarted(const ThermalPrinter& printer, const QString& message);
    static PrinterEvent printCompleted(const ThermalPrinter& printer, const QString& message);
    static PrinterEvent printFailed(const ThermalPrinter& printer, const QString& message);
    static PrinterEvent error(const QString& message);

    QString toString() const;
};

Q_DECLARE_METATYPE(PrintResult)
Q_DECLARE_METATYPE(PrinterEvent)

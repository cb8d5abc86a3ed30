#pragma once

#include "AsyncWaits.h"
#include "BasePrinterAdapter.h"
#include "WindowsPrinterHelper.h"

#include <QHash>
#include <QThreadPool>

#include <memory>

// Printers installed as system queues, addressed by queue name; each job
// is one RAW document, untouched by the driver. Spooler calls block, so
// they run off the user-interface thread, each bounded on the clock.
class WindowsSystemPrinterAdapter : public BasePrinterAdapter {
public:
    static constexpr qint64 accessTimeoutMs = 10000; // listing, access test
    static constexpr qint64 printTimeoutMs = 20000; // one document

    explicit WindowsSystemPrinterAdapter(WindowsPrinterHelper& helper);
    ~WindowsSystemPrinterAdapter() override;

    // A finite stream of the installed queues, read when the caller has
    // had the chance to listen; it ends after the last one.
    PrinterDiscoveryStream* discover(bool isBle = false) override;
    QCoro::Task<> stopDiscovery() override;
    QCoro::Task<PrintResult> connect(ThermalPrinter printer) override;
    QCoro::Task<PrintResult> disconnect(ThermalPrinter printer) override;
    QCoro::Task<PrintResult> print(ThermalPrinter printer, QByteArray bytes) override;
    QCoro::Task<bool> isConnected(ThermalPrinter printer) override;

private:
    QCoro::Task<bool> accessible(QString queueName);

    WindowsPrinterHelper& m_helper;
    QHash<QString, ThermalPrinter> m_connected;
    // Jobs reach the spooler one at a time in the order they were asked
    // for; a job that passed its limit keeps its turn until its call ends.
    std::shared_ptr<AsyncQueueLock> m_jobs = std::make_shared<AsyncQueueLock>();
    QThreadPool m_pool; // last: waits for running spooler calls first
};

#include "WindowsSystemPrinterAdapter.h"

#include <QCoro/QCoroFuture>
#include <QDebug>
#include <QMetaObject>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace {
struct Printed {
    bool ok = false;
    QString refusal;
};

template <typename Fn> auto offThread(QThreadPool* pool, Fn fn) -> QCoro::Task<decltype(fn())>
{
    co_return co_await QtConcurrent::run(pool, std::move(fn));
}

// Holds the job's turn until the spooler call ends, even past its limit;
// lock stays alive for a call that outlives the adapter.
QCoro::Task<Printed> keepTurn(
    [[maybe_unused]] std::shared_ptr<AsyncQueueLock> lock, AsyncQueueLock::Hold hold,
    QCoro::Task<Printed> call)
{
    Printed printed = co_await std::move(call);
    { [[maybe_unused]] AsyncQueueLock::Hold done = std::move(hold); }
    co_return printed;
}
}

WindowsSystemPrinterAdapter::WindowsSystemPrinterAdapter(WindowsPrinterHelper& helper)
    : m_helper(helper)
{
}

WindowsSystemPrinterAdapter::~WindowsSystemPrinterAdapter() = default;

QCoro::Task<bool> WindowsSystemPrinterAdapter::accessible(QString queueName)
{
    // Built outside the awaits: temporaries inside them are destroyed
    // twice by this compiler.
    auto test = [helper = &m_helper, queueName] { return helper->testPrinterAccess(queueName); };
    QCoro::Task<std::optional<bool>> bounded
        = AsyncWaits::withDeadline(offThread(&m_pool, std::move(test)), accessTimeoutMs);
    const std::optional<bool> answer = co_await std::move(bounded);
    co_return answer.value_or(false);
}

QCoro::Task<PrintResult> WindowsSystemPrinterAdapter::connect(ThermalPrinter printer)
{
    if (printer.deviceName.isEmpty())
        co_return PrintResult::failure(QStringLiteral("Printer name is required"));
    try {
        if (!co_await accessible(printer.deviceName))
            co_return PrintResult::failure(
                QStringLiteral("Cannot access Windows printer ") + printer.deviceName);
        m_connected.insert(printer.id, printer.copyWith({ .isConnected = true }));
        co_return PrintResult::ok(
            QStringLiteral("Connected to Windows printer ") + printer.deviceName);
    } catch (const std::exception& e) {
        co_return PrintResult::failure(
            QStringLiteral("Windows printer connection error: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<bool> WindowsSystemPrinterAdapter::isConnected(ThermalPrinter printer)
{
    try {
        co_return co_await accessible(printer.deviceName);
    } catch (const std::exception&) {
        co_return false;
    }
}

QCoro::Task<PrintResult> WindowsSystemPrinterAdapter::print(
    ThermalPrinter printer, QByteArray bytes)
{
    try {
        AsyncQueueLock::Hold turn = co_await m_jobs->acquire();
        if (!co_await isConnected(printer))
            co_return PrintResult::failure(QStringLiteral("Windows printer not accessible"));
        auto job = [helper = &m_helper, name = printer.deviceName, bytes] {
            Printed printed;
            printed.ok = helper->printRawBytes(name, bytes, &printed.refusal);
            return printed;
        };
        QCoro::Task<std::optional<Printed>> bounded = AsyncWaits::withDeadline(
            keepTurn(m_jobs, std::move(turn), offThread(&m_pool, std::move(job))),
            printTimeoutMs);
        const std::optional<Printed> printed = co_await std::move(bounded);
        if (!printed) {
            qWarning().noquote() << QStringLiteral("⚠️ Windows print timed out after 20s");
            co_return PrintResult::failure(QStringLiteral("Windows print failed"));
        }
        if (!printed->ok)
            co_return PrintResult::failure(QStringLiteral("Windows print failed"),
                printed->refusal.isEmpty() ? QVariant() : QVariant(printed->refusal));
        co_return PrintResult::ok(QStringLiteral("Windows print completed"));
    } catch (const std::exception& e) {
        co_return PrintResult::failure(
            QStringLiteral("Windows print error: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<PrintResult> WindowsSystemPrinterAdapter::disconnect(ThermalPrinter printer)
{
    m_connected.remove(printer.id);
    co_return PrintResult::ok(
        QStringLiteral("Disconnected from Windows printer ") + printer.deviceName);
}

PrinterDiscoveryStream* WindowsSystemPrinterAdapter::discover(bool)
{
    auto* stream = new PrinterDiscoveryStream;
    QObject::connect(stream, &PrinterDiscoveryStream::finished, stream, &QObject::deleteLater);
    // The listing arrives from the pool, after the caller had the chance to listen.
    [](WindowsSystemPrinterAdapter* self, QPointer<PrinterDiscoveryStream> stream)
        -> QCoro::Task<> {
        auto list = [helper = &self->m_helper] { return helper->getInstalledPrinters(); };
        QCoro::Task<std::optional<QList<WindowsPrinterInfo>>> bounded
            = AsyncWaits::withDeadline(offThread(&self->m_pool, std::move(list)), accessTimeoutMs);
        const std::optional<QList<WindowsPrinterInfo>> installed = co_await std::move(bounded);
        if (!stream)
            co_return;
        // A pool that finished before the await looked runs all of this
        // inside discover(): the results go through the event loop, so
        // they never come before the caller listens.
        QMetaObject::invokeMethod(
            stream.data(),
            [stream, found = installed.value_or(QList<WindowsPrinterInfo>())] {
                for (const WindowsPrinterInfo& info : found) {
                    stream->add(ThermalPrinter {
                        .id = info.name,
                        .deviceName = info.name,
                        .advName = info.name,
                        .address = info.port,
                        .connectionType = PrinterConnectionType::windowsSystem,
                        .port = info.port,
                        .driverName = info.driver,
                        .isWindowsSystemPrinter = true,
                    });
                }
                stream->close();
            },
            Qt::QueuedConnection);
    }(this, stream);
    return stream;
}

QCoro::Task<> WindowsSystemPrinterAdapter::stopDiscovery()
{
    co_return;
}

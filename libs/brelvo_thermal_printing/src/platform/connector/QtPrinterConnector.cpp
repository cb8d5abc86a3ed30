#include "QtPrinterConnector.h"

#include "AsyncWaits.h"
#include "TcpPrinterLink.h"
#include "UsbPrinters.h"

#include <QBluetoothDeviceDiscoveryAgent>
#include <QCoro/QCoroFuture>
#include <QTcpSocket>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

class UsbLink : public PrinterLink {
public:
    explicit UsbLink(std::shared_ptr<UsbPrinters::OpenPrinter> printer)
        : m_printer(std::move(printer))
    {
    }

    QCoro::Task<bool> send(QByteArray bytes) override
    {
        // Bulk transfers block: they run off the user-interface thread.
        co_return co_await QtConcurrent::run(
            [printer = m_printer, bytes] { return UsbPrinters::write(*printer, bytes); });
    }
    void cancel() override { UsbPrinters::cancel(*m_printer); }

private:
    std::shared_ptr<UsbPrinters::OpenPrinter> m_printer;
};

} // namespace

QtPrinterConnector::QtPrinterConnector() = default;
QtPrinterConnector::~QtPrinterConnector() = default;

QCoro::Task<std::unique_ptr<PrinterLink>> QtPrinterConnector::openNetwork(
    QString host, quint16 port, qint64 timeoutMs)
{
    auto* socket = new QTcpSocket;
    auto connected = std::make_shared<Settle<bool>>();
    QObject::connect(socket, &QTcpSocket::connected, socket, [connected] { connected->set(true); });
    QObject::connect(
        socket, &QTcpSocket::errorOccurred, socket, [connected] { connected->set(false); });
    const Clock::TimerId timer
        = Clock::instance().schedule(timeoutMs, nullptr, [connected] { connected->set(false); });
    socket->connectToHost(host, port);
    const bool ok = co_await *connected;
    Clock::instance().cancel(timer);
    socket->disconnect();
    std::unique_ptr<PrinterLink> link = ok ? TcpPrinterLink::take(*socket) : nullptr;
    socket->abort();
    socket->deleteLater();
    co_return link;
}

QCoro::Task<std::unique_ptr<PrinterLink>> QtPrinterConnector::openUsb(QString deviceName)
{
    std::shared_ptr<UsbPrinters::OpenPrinter> printer
        = co_await QtConcurrent::run([deviceName] { return UsbPrinters::open(deviceName); });
    if (!printer)
        co_return std::unique_ptr<PrinterLink> {};
    co_return std::make_unique<UsbLink>(printer);
}

std::unique_ptr<DeviceScan> QtPrinterConnector::scanNetwork()
{
    auto scan = std::make_unique<DeviceScan>();
    QTimer::singleShot(0, scan.get(), [s = scan.get()] { emit s->finished(); });
    return scan;
}

std::unique_ptr<DeviceScan> QtPrinterConnector::scanUsb()
{
    auto scan = std::make_unique<DeviceScan>();
    QTimer::singleShot(0, scan.get(), [s = scan.get()] {
        for (const QString& name : UsbPrinters::names())
            emit s->found({ name, {} });
        emit s->finished();
    });
    return scan;
}

std::unique_ptr<DeviceScan> QtPrinterConnector::scanBluetooth()
{
    auto scan = std::make_unique<DeviceScan>();
    auto* agent = new QBluetoothDeviceDiscoveryAgent(scan.get());
    QObject::connect(agent, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, scan.get(),
        [s = scan.get()](const QBluetoothDeviceInfo& info) {
            emit s->found({ info.name(), info.address().toString() });
        });
    QObject::connect(agent, &QBluetoothDeviceDiscoveryAgent::errorOccurred, scan.get(),
        [s = scan.get(), agent] { emit s->failed(agent->errorString()); });
    QObject::connect(
        agent, &QBluetoothDeviceDiscoveryAgent::finished, scan.get(), &DeviceScan::finished);
    QTimer::singleShot(0, agent, [agent] { agent->start(); });
    return scan;
}

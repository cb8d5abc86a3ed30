#include "QtPrinterConnector.h"

#include "AsyncWaits.h"
#include "UsbPrinters.h"

#include <QBluetoothDeviceDiscoveryAgent>
#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

class TcpLink : public PrinterLink {
public:
    explicit TcpLink(QTcpSocket* socket)
        : m_socket(socket)
    {
    }
    ~TcpLink() override
    {
        if (m_socket) {
            m_socket->abort();
            m_socket->deleteLater();
        }
    }

    QCoro::Task<bool> send(QByteArray bytes) override
    {
        QPointer<QTcpSocket> socket = m_socket;
        if (!socket || socket->state() != QAbstractSocket::ConnectedState)
            co_return false;
        auto flushed = std::make_shared<Settle<bool>>();
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [socket, flushed] {
            if (socket->bytesToWrite() == 0)
                flushed->set(true);
        });
        QObject::connect(
            socket, &QTcpSocket::errorOccurred, socket, [flushed] { flushed->set(false); });
        QObject::connect(socket, &QObject::destroyed, [flushed] { flushed->set(false); });
        if (socket->write(bytes) != bytes.size())
            co_return false;
        if (bytes.isEmpty())
            flushed->set(true);
        const bool ok = co_await *flushed;
        if (socket) {
            socket->disconnect();
            socket->disconnectFromHost();
        }
        co_return ok;
    }

private:
    QPointer<QTcpSocket> m_socket;
};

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
    if (!ok) {
        socket->abort();
        socket->deleteLater();
        co_return std::unique_ptr<PrinterLink> {};
    }
    co_return std::make_unique<TcpLink>(socket);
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

#include "QtPrinterConnector.h"

#include "AsyncWaits.h"
#include "UsbPrinters.h"

#include <QBluetoothDeviceDiscoveryAgent>
#include <QCoro/QCoroFuture>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Raw TCP over the connected descriptor itself: Qt reports a reset as an
// ordinary close, and a job must tell the two apart.
class TcpLink : public PrinterLink {
public:
    explicit TcpLink(int fd)
        : m_fd(fd)
    {
    }
    ~TcpLink() override { ::close(m_fd); }

    QCoro::Task<bool> send(QByteArray bytes) override
    {
        auto outcome = std::make_shared<Settle<bool>>();
        QObject context;
        QTimer poll(&context);
        // The socket wakes the job when it can take more bytes or the
        // printer answers or closes; the poll only watches the kernel's
        // send queue drain, which raises no event.
        QSocketNotifier readable(qintptr(m_fd), QSocketNotifier::Read);
        QSocketNotifier writable(qintptr(m_fd), QSocketNotifier::Write);
        writable.setEnabled(false);
        bool finished = false;
        // Answers from the event loop, never from inside the poll or a
        // clock callback that the answer would destroy.
        auto finish = [&](bool ok) {
            if (std::exchange(finished, true))
                return;
            poll.stop();
            readable.setEnabled(false);
            writable.setEnabled(false);
            QMetaObject::invokeMethod(
                &context, [outcome, ok] { outcome->set(ok); }, Qt::QueuedConnection);
        };
        Clock::TimerId limit = 0;
        auto arm = [&](qint64 ms, bool outcomeWhenDue) {
            Clock::instance().cancel(limit);
            limit = Clock::instance().schedule(
                ms, &context, [&finish, outcomeWhenDue] { finish(outcomeWhenDue); });
        };
        qsizetype offset = 0;
        qint64 lastRemaining = -1;
        bool halfClosed = false;
        // The bytes count as taken once none wait here or in the kernel's
        // send queue (which holds them until the printer acknowledges them);
        // a reset after our half-close shows it did not read them. Many
        // printers keep their end open after a job: when closeWaitMs passes
        // with no reset, the acknowledged job is printed.
        auto step = [&] {
            if (finished)
                return;
            int error = 0;
            socklen_t length = sizeof error;
            if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
                finish(false);
                return;
            }
            if (!halfClosed) {
                bool blocked = false;
                while (offset < bytes.size()) {
                    const ssize_t n = ::send(m_fd, bytes.constData() + offset,
                        size_t(bytes.size() - offset), MSG_NOSIGNAL | MSG_DONTWAIT);
                    if (n > 0) {
                        offset += n;
                        continue;
                    }
                    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
                        blocked = true;
                        break;
                    }
                    finish(false);
                    return;
                }
                writable.setEnabled(blocked);
                int queued = 0;
                if (::ioctl(m_fd, SIOCOUTQ, &queued) != 0) {
                    finish(false);
                    return;
                }
                const qint64 remaining = (bytes.size() - offset) + queued;
                if (remaining == 0) {
                    if (::shutdown(m_fd, SHUT_WR) != 0) {
                        finish(false);
                        return;
                    }
                    halfClosed = true;
                    arm(QtPrinterConnector::closeWaitMs, true);
                } else if (lastRemaining < 0 || remaining < lastRemaining) {
                    arm(QtPrinterConnector::sendStallMs, false);
                }
                lastRemaining = remaining;
            }
            char sink[4096];
            for (;;) {
                const ssize_t n = ::recv(m_fd, sink, sizeof sink, MSG_DONTWAIT);
                if (n > 0)
                    continue; // status bytes the printer volunteers
                if (n == 0)
                    finish(halfClosed);
                else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                    finish(false);
                return;
            }
        };
        QObject::connect(&poll, &QTimer::timeout, &context, step);
        QObject::connect(&readable, &QSocketNotifier::activated, &context, step);
        QObject::connect(&writable, &QSocketNotifier::activated, &context, step);
        poll.start(pollIntervalMs);
        step();
        const bool ok = co_await *outcome;
        Clock::instance().cancel(limit);
        co_return ok;
    }

private:
    static constexpr int pollIntervalMs = 5;
    int m_fd;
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
    const int fd = ok ? ::dup(int(socket->socketDescriptor())) : -1;
    socket->abort();
    socket->deleteLater();
    if (fd < 0)
        co_return std::unique_ptr<PrinterLink> {};
    co_return std::make_unique<TcpLink>(fd);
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

#include "TcpPrinterLink.h"

#include "AsyncWaits.h"
#include "Clock.h"
#include "QtPrinterConnector.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <cerrno>
#include <memory>
#include <utility>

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

} // namespace

std::unique_ptr<PrinterLink> TcpPrinterLink::take(QTcpSocket& connected)
{
    const int fd = ::dup(int(connected.socketDescriptor()));
    connected.abort();
    if (fd < 0)
        return {};
    return std::make_unique<TcpLink>(fd);
}

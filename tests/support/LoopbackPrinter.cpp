#include "LoopbackPrinter.h"

#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTest>

#include <algorithm>
#include <cerrno>

#include <sys/socket.h>
#include <unistd.h>

LoopbackPrinter::LoopbackPrinter(QObject* parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackPrinter::accept);
}

LoopbackPrinter::~LoopbackPrinter()
{
    for (const int fd : m_keptOpen)
        ::close(fd);
}

bool LoopbackPrinter::start(Mode mode, const QHostAddress& address)
{
    m_mode = mode;
    m_address = address;
    // A queue of one lets stall() fill it with a single connection.
    m_server.setListenBacklogSize(0);
    if (!m_server.listen(m_address, 0))
        return false;
    m_port = m_server.serverPort();
    return true;
}

void LoopbackPrinter::refuse()
{
    m_server.close();
    if (!m_reserved.hold(m_address, m_port))
        qWarning("LoopbackPrinter: port %u could not be kept after refusing", unsigned(m_port));
}

bool LoopbackPrinter::resume()
{
    m_reserved.release();
    return m_server.isListening() || m_server.listen(m_address, m_port);
}

bool LoopbackPrinter::stall()
{
    m_server.pauseAccepting();
    m_filler = std::make_unique<QTcpSocket>();
    m_filler->connectToHost(m_address, m_port);
    return m_filler->waitForConnected(5000);
}

void LoopbackPrinter::accept()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        const int index = int(m_captures.size());
        m_captures.append(QByteArray());
        socket->setParent(this);
        auto closed = [this, socket, index] {
            socket->disconnect(this);
            ++m_closed;
            socket->deleteLater();
            emit connectionClosed(index);
        };
        if (m_mode == Mode::keepOpen) {
            // Read through a descriptor of our own: Qt closes its socket
            // when the client half-closes, and this printer does not.
            const int fd = ::dup(int(socket->socketDescriptor()));
            socket->abort();
            socket->deleteLater();
            m_keptOpen.append(fd);
            auto* notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
            connect(notifier, &QSocketNotifier::activated, this, [this, notifier, fd, index] {
                char chunk[65536];
                for (;;) {
                    const ssize_t n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
                    if (n > 0) {
                        m_captures[index].append(chunk, qsizetype(n));
                        continue;
                    }
                    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                        notifier->setEnabled(false);
                    return;
                }
            });
            continue;
        }
        if (m_mode == Mode::neverRead) {
            connect(socket, &QTcpSocket::disconnected, this, closed);
            socket->setReadBufferSize(1); // leaves the rest in the kernel
            continue;
        }
        if (m_mode == Mode::closeEarly) {
            // The rest stays unread in the kernel, so the close resets the
            // connection as a printer dropping a job does.
            socket->setReadBufferSize(std::max<qsizetype>(m_closeAfter, 1));
        }
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, index, closed] {
            if (m_mode == Mode::closeEarly) {
                m_captures[index] += socket->read(m_closeAfter - m_captures[index].size());
                if (m_captures[index].size() >= m_closeAfter) {
                    socket->abort();
                    closed();
                }
                return;
            }
            m_captures[index] += socket->readAll();
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket, index, closed] {
            if (m_mode == Mode::capture)
                m_captures[index] += socket->readAll();
            closed();
        });
    }
}

bool LoopbackPrinter::waitForClosed(int count, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (m_closed < count && !deadline.hasExpired())
        QTest::qWait(10);
    return m_closed >= count;
}

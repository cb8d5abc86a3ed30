#pragma once

#include "PortReservation.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTcpServer>

#include <memory>

class QTcpSocket;

// A raw TCP printer on 127.0.0.1 (or another loopback address, as a second
// printer of its own address) at a free port: captures every byte, one
// capture per connection in accept order. It can also refuse (nothing
// listens on the port), stall (connects never complete) or close each
// connection early, or read every byte and keep its end open after the job
// as many port-9100 printers do.
class LoopbackPrinter : public QObject {
    Q_OBJECT
public:
    enum class Mode { capture, neverRead, closeEarly, keepOpen };

    explicit LoopbackPrinter(QObject* parent = nullptr);
    ~LoopbackPrinter() override;

    bool start(Mode mode = Mode::capture, const QHostAddress& address = QHostAddress(QHostAddress::LocalHost));
    quint16 port() const { return m_port; }
    QString address() const { return m_address.toString(); }

    // Stops listening; the port then refuses connections. It stays bound,
    // so no other test process running beside this one can take it over.
    void refuse();
    // Listens again on the same port after refuse(); false when it could not.
    bool resume();
    // Fills the listen queue and stops accepting: a new connect hangs
    // until the client gives up. False when the queue could not be filled.
    bool stall();
    // closeEarly: bytes read from each connection before it is closed.
    void setCloseAfter(qsizetype bytes) { m_closeAfter = bytes; }

    QList<QByteArray> captures() const { return m_captures; }
    int connectionCount() const { return int(m_captures.size()); }
    int closedCount() const { return m_closed; }
    // Runs the event loop until count connections were closed by the peer
    // (or by closeEarly); false when they were not within timeoutMs.
    bool waitForClosed(int count, int timeoutMs = 10000);

signals:
    void connectionClosed(int index);

private:
    void accept();

    QTcpServer m_server;
    Mode m_mode = Mode::capture;
    QHostAddress m_address { QHostAddress::LocalHost };
    quint16 m_port = 0;
    qsizetype m_closeAfter = 0;
    QList<QByteArray> m_captures;
    int m_closed = 0;
    std::unique_ptr<QTcpSocket> m_filler;
    PortReservation m_reserved; // refuse(): the port held while nothing listens
    QList<int> m_keptOpen; // keepOpen: connections read to their end, never closed
};

#pragma once

#include <QHostAddress>

// A port kept bound without listening, and without SO_REUSEADDR: connects
// to it are refused, and a server of a test process running beside this
// one cannot take the port over. A server that stopped listening holds its
// port this way until it listens there again.
class PortReservation {
public:
    PortReservation() = default;
    ~PortReservation() { release(); }
    PortReservation(const PortReservation&) = delete;
    PortReservation& operator=(const PortReservation&) = delete;

    // Binds the port (a held one stays held); false when it could not.
    bool hold(const QHostAddress& address, quint16 port);
    // Binds a free port the system picks: a port where nothing listens for
    // as long as this lives. A port found by listening and closing is free
    // for any process's server to take, and a test's connects then reach
    // that server (its printer, its back office) instead of being refused.
    bool holdFree(const QHostAddress& address = QHostAddress(QHostAddress::LocalHost));
    void release();
    bool held() const { return m_fd >= 0; }
    quint16 port() const { return m_port; }

private:
    int m_fd = -1;
    quint16 m_port = 0;
};

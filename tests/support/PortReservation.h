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
    void release();
    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

/*
 * Holds a port by binding a TCP socket without ever calling listen() on it; m_fd is -1 while
 * nothing is held, and hold() sets it only after every step succeeded.
 */
#include "PortReservation.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

bool PortReservation::hold(const QHostAddress& address, quint16 port)
{
    if (m_fd >= 0)
        return true;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in at {};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(address.toIPv4Address());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
        ::close(fd);
        return false;
    }
    // For port 0 the system chose the number, so it is read back from the socket.
    socklen_t length = sizeof at;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_port = ntohs(at.sin_port);
    return true;
}

bool PortReservation::holdFree(const QHostAddress& address)
{
    return hold(address, 0);
}

void PortReservation::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_port = 0;
}

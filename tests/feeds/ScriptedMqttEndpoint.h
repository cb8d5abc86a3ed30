/*
 * Plays the broker's side of an MQTT 5 conversation on loopback, so that a test can see what a
 * client sent and choose when it is told to go. Each accepted socket gets its own buffer and a
 * number counted from 1; arriving bytes are cut into whole packets, kept and answered at once.
 * Call listen first, and sendDisconnect only once a client has connected, because it writes to the
 * newest socket.
 */
#pragma once

#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

// A scripted MQTT endpoint: answers CONNECT with CONNACK and SUBSCRIBE with
// SUBACK, keeps the packets it read, and sends a DISCONNECT on request
// (mosquitto itself only closes the socket).
class ScriptedMqttEndpoint : public QObject {
public:
    QTcpServer server;
    QList<QByteArray> connects;
    QStringList subscribed; // topic per SUBSCRIBE, in order, with the connection number
    QList<QTcpSocket*> sockets;

    bool listen()
    {
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                sockets << socket;
                const int number = int(sockets.size());
                // Shared with the lambda, which runs long after this loop and must keep a partial
                // packet from one readyRead to the next.
                auto buffer = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer, number] {
                    *buffer += socket->readAll();
                    readPackets(socket, *buffer, number);
                });
            }
        });
        // Port 0 lets the system pick a free port; read it from server.serverPort().
        return server.listen(QHostAddress::LocalHost, 0);
    }
    void sendDisconnect(quint8 reason = 0x8B)
    {
        QTcpSocket* socket = sockets.last();
        socket->write(QByteArray("\xE0\x02", 2) + char(reason) + QByteArray(1, '\0'));
        socket->flush();
    }

private:
    void readPackets(QTcpSocket* socket, QByteArray& buffer, int number)
    {
        for (;;) {
            int length = 0, shift = 0, at = 1;
            bool complete = false;
            // The length holds 7 bits per byte, lowest first, in at most four bytes: 0x90 0x01 is
            // 16 + 128 = 144.
            while (at < buffer.size() && at < 5) {
                const quint8 byte = quint8(buffer[at++]);
                length |= (byte & 0x7F) << shift;
                shift += 7;
                if (!(byte & 0x80)) {
                    complete = true;
                    break;
                }
            }
            // An unfinished packet stays in the buffer until more bytes come.
            if (!complete || buffer.size() < at + length)
                return;
            const quint8 type = quint8(buffer[0]) & 0xF0;
            const QByteArray body = buffer.mid(at, length);
            buffer.remove(0, at + length);
            if (type == 0x10) {
                connects << body;
                socket->write(QByteArray("\x20\x03\x00\x00\x00", 5));
            } else if (type == 0x80) {
                // packet id, properties length (0 here), topic length, topic, options
                const int topicLength = (quint8(body[3]) << 8) | quint8(body[4]);
                subscribed << QStringLiteral("%1:%2").arg(number).arg(QString::fromUtf8(body.mid(5, topicLength)));
                socket->write(QByteArray("\x90\x04", 2) + body.left(2) + QByteArray("\x00\x01", 2));
            } else if (type == 0xC0) {
                socket->write(QByteArray("\xD0\x00", 2));
            }
        }
    }
};

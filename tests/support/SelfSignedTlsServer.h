#pragma once

#include <QSslCertificate>
#include <QSslServer>
#include <QString>

// A TLS server with a fresh self-signed certificate for 127.0.0.1, made by
// the openssl program; it asks no client certificate and counts the
// handshakes it starts. Where it listens and what it answers stay with the
// test.
class SelfSignedTlsServer : public QSslServer {
public:
    explicit SelfSignedTlsServer(QObject* parent = nullptr);

    // Makes the certificate and key and serves with them; false, with the
    // reason in error(), when openssl is missing or fails.
    bool prepare();
    bool opensslMissing() const { return m_opensslMissing; }
    QString error() const { return m_error; }

    QSslCertificate certificate() const { return m_certificate; }
    int handshakes() const { return m_handshakes; }

private:
    QSslCertificate m_certificate;
    QString m_error;
    bool m_opensslMissing = false;
    int m_handshakes = 0;
};

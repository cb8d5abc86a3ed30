#include "SelfSignedTlsServer.h"

#include <QFile>
#include <QProcess>
#include <QSslKey>
#include <QTemporaryDir>

SelfSignedTlsServer::SelfSignedTlsServer(QObject* parent)
    : QSslServer(parent)
{
    connect(this, &QSslServer::startedEncryptionHandshake, this, [this] { ++m_handshakes; });
}

bool SelfSignedTlsServer::prepare()
{
    QTemporaryDir dir;
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
        { "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-keyout", dir.filePath("key.pem"), "-out", dir.filePath("cert.pem"), "-days", "1",
            "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1" });
    if (!openssl.waitForStarted()) {
        m_opensslMissing = true;
        m_error = QStringLiteral("openssl is not available");
        return false;
    }
    if (!openssl.waitForFinished(20000) || openssl.exitCode() != 0) {
        m_error = QStringLiteral("openssl failed: ")
            + QString::fromLocal8Bit(openssl.readAllStandardError());
        return false;
    }
    QFile certFile(dir.filePath("cert.pem")), keyFile(dir.filePath("key.pem"));
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("openssl wrote no certificate or key");
        return false;
    }
    m_certificate = QSslCertificate(certFile.readAll());
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(m_certificate);
    config.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec));
    config.setPeerVerifyMode(QSslSocket::VerifyNone); // no client certificate asked
    setSslConfiguration(config);
    return true;
}

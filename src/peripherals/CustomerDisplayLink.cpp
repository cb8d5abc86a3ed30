/*
 * Builds the connection request and the control frames for the link, writing the JSON by hand
 * where key order matters.
 */
#include "CustomerDisplayLink.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QUrl>

QNetworkRequest CustomerDisplayLink::request(quint16 port, const QByteArray& token)
{
    QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:") + QString::number(port)));
    if (!token.isEmpty())
        request.setRawHeader(tokenHeader, token);
    return request;
}

// Eight 32-bit words from the system's generator make 32 bytes, which toHex() turns into 64 plain
// characters.
QByteArray CustomerDisplayLink::newToken()
{
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex();
}

// CustomerDisplayContent::fromJson() would read this mode as idle, so a receiver has to test for
// it first.
QByteArray CustomerDisplayLink::exitFrame()
{
    return QByteArrayLiteral("{\"mode\":\"exit\"}");
}

QByteArray CustomerDisplayLink::phoneFrame(const QString& digits)
{
    // "type" before "phone"; a QJsonObject would sort them the other way.
    const QByteArray phone = QJsonDocument(QJsonArray { digits }).toJson(QJsonDocument::Compact);
    return QByteArrayLiteral("{\"type\":\"phone\",\"phone\":") + phone.mid(1, phone.size() - 2) + '}';
}

#include "ApiHttpOverrides.h"

#include <QCoreApplication>
#include <QDebug>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>

void ApiHttpOverrides::install()
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    QSslConfiguration::setDefaultConfiguration(config);
}

namespace {
QPointer<QNetworkAccessManager>& sharedApiClient()
{
    static QPointer<QNetworkAccessManager> manager;
    return manager;
}

bool& sharedApiClientClosed()
{
    static bool closed = false;
    return closed;
}

// Left to the application's children, the manager would go after the
// application had ended, and its network thread would deliver one last
// event through an application that is gone. What still waits for an
// answer ends first, while the client is whole: each reply finishes as
// cancelled, so the coroutines awaiting it run to their end (deleted
// unfinished, a reply says nothing, and a frame waiting on it stays
// suspended for good). A request their ends start then gets no client.
void dropSharedApiClient()
{
    QNetworkAccessManager* manager = sharedApiClient().data();
    sharedApiClientClosed() = true;
    sharedApiClient().clear();
    if (!manager)
        return;
    QList<QPointer<QNetworkReply>> waiting;
    for (QNetworkReply* reply : manager->findChildren<QNetworkReply*>())
        waiting.append(reply);
    for (const QPointer<QNetworkReply>& reply : std::as_const(waiting)) {
        if (reply && !reply->isFinished())
            reply->abort();
    }
    delete manager;
}
}

QNetworkAccessManager* ApiHttpOverrides::client()
{
    QPointer<QNetworkAccessManager>& manager = sharedApiClient();
    if (!manager && !sharedApiClientClosed()) {
        install();
        manager = new QNetworkAccessManager(QCoreApplication::instance());
        qAddPostRoutine(dropSharedApiClient);
        QObject::connect(manager, &QNetworkAccessManager::sslErrors, manager,
            [](QNetworkReply* reply, const QList<QSslError>& errors) {
                QStringList texts;
                for (const QSslError& e : errors)
                    texts << e.errorString();
                qWarning().noquote()
                    << QStringLiteral("[ApiHttpOverrides] Certificate of %1 rejected: %2")
                           .arg(reply->url().host(), texts.join(QStringLiteral("; ")));
            });
    }
    return manager;
}

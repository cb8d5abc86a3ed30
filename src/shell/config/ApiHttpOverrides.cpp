#include "ApiHttpOverrides.h"

#include <QCoreApplication>
#include <QDebug>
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

// Left to the application's children, the manager would go after the
// application had ended, and its network thread would deliver one last
// event through an application that is gone.
void dropSharedApiClient()
{
    delete sharedApiClient().data();
}
}

QNetworkAccessManager* ApiHttpOverrides::client()
{
    QPointer<QNetworkAccessManager>& manager = sharedApiClient();
    if (!manager) {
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

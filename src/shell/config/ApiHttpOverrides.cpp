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

QNetworkAccessManager* ApiHttpOverrides::client()
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        install();
        manager = new QNetworkAccessManager(QCoreApplication::instance());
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

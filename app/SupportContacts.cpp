/*
 * Reads the support contacts from the environment configuration on each call, and builds the
 * mailto: and tel: links from those same getters before handing them to the desktop's URL opener.
 */
#include "SupportContacts.h"

#include "AppLogger.h"
#include "EnvironmentConfig.h"

#include <QDesktopServices>
#include <QUrl>

namespace {
void launch(const QString& link)
{
    if (!QDesktopServices::openUrl(QUrl(link)))
        AppLogger::logError(QStringLiteral("Could not launch ") + link, {},
            QStringLiteral("Uncaught asynchronous error"));
}
}

QString SupportContacts::email() const
{
    return EnvironmentConfig::supportEmail();
}

QString SupportContacts::phone() const
{
    return EnvironmentConfig::supportPhone();
}

QString SupportContacts::emailLink() const
{
    return QStringLiteral("mailto:") + email();
}

QString SupportContacts::phoneLink() const
{
    QString digits;
    // Spaces, dashes and a leading plus all fall away: "+12 34-56" gives "tel:123456".
    for (const QChar c : phone()) {
        if (c.isDigit())
            digits += c;
    }
    return QStringLiteral("tel:") + digits;
}

void SupportContacts::openEmail() const
{
    launch(emailLink());
}

void SupportContacts::openPhone() const
{
    launch(phoneLink());
}

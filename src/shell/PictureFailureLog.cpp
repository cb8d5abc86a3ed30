#include "PictureFailureLog.h"

#include <QRegularExpression>
#include <QUrl>

QSet<QString>& PictureFailureLog::seen()
{
    static QSet<QString> keys;
    return keys;
}

void PictureFailureLog::reset()
{
    seen().clear();
}

std::optional<QString> PictureFailureLog::messageFor(
    const QString& address, const QString& errorKind, const QString& errorText)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString host = url.isValid() ? url.host() : QString();
    const QString key = host + QLatin1Char('|') + errorKind;
    if (seen().contains(key))
        return std::nullopt;
    seen().insert(key);

    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    QString detail = QString(errorText).replace(spaces, QStringLiteral(" "));
    if (detail.size() > 240)
        detail = detail.left(240) + QStringLiteral("...");
    return QStringLiteral(
        "[Image] A menu picture could not be loaded from \"%1\" (%2): %3. First address: %4")
        .arg(host.isEmpty() ? address : host, errorKind, detail, address);
}

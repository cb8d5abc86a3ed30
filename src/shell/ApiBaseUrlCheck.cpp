#include "ApiBaseUrlCheck.h"

#include <QUrl>

QString ApiBaseUrlCheck::refusal(const QString& apiBaseUrl)
{
    const QUrl url(apiBaseUrl.trimmed());
    if (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0)
        return {};
    const QString host = url.host(); // lower case, IPv6 without brackets
    if (host == QLatin1String("127.0.0.1") || host == QLatin1String("::1")
        || host == QLatin1String("localhost"))
        return {};
    return QStringLiteral("API_BASE_URL uses plain http:// to \"%1\": the API key and bearer "
                          "token would travel in clear text. Use https:// (plain http:// is "
                          "only for 127.0.0.1, ::1 or localhost)")
        .arg(host);
}

#include "PrintedToken.h"

QJsonObject& withPrintedToken(QJsonObject& payload, const QString& token)
{
    const QString trimmed = token.trimmed();
    if (!trimmed.isEmpty())
        payload.insert(QStringLiteral("token"), trimmed);
    return payload;
}

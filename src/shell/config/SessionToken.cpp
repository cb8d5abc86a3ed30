#include "SessionToken.h"

namespace {
QString& token()
{
    static QString value;
    return value;
}
}

QString sessionBearerToken()
{
    return token();
}

void setSessionBearerToken(const QString& value)
{
    token() = value;
}

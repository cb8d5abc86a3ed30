#pragma once

#include <QString>

// The one process-wide bearer token, empty while nobody is logged in. Every
// back-office request reads it when it builds its headers; the staff session
// writes it. Never log it.
QString sessionBearerToken();
void setSessionBearerToken(const QString& token);

#pragma once

#include <QJsonObject>

// The back office's walk-in and default customer records, which are never
// listed for picking nor cached: a generated walk-in e-mail ("walkin-" at
// the local walk-in mail domain), the placeholder walk-in e-mail, or the
// username "default-customer". The installation's .env may name its own
// domain (WALKIN_EMAIL_DOMAIN) and placeholder (DEFAULT_WALKIN_EMAIL).
namespace WalkInFilter {
bool isWalkInRecord(const QJsonObject& customer);
}

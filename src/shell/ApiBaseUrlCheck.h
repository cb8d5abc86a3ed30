#pragma once

#include <QString>

// Every back-office request carries the API key and the bearer token, so the
// address must encrypt them: plain http:// is only for this machine (the
// local fake back office), never across a network.
namespace ApiBaseUrlCheck {
// Empty when the address may be used; otherwise why not, naming API_BASE_URL.
QString refusal(const QString& apiBaseUrl);
}

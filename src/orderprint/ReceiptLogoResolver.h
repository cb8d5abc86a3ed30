#pragma once

#include "ApiResponse.h"

#include <QCoro/QCoroTask>
#include <QString>

class ApiService;

// Which image prints at the top of a bill: the store's logo, the cached
// one, the remembered branding logo, else the back office's branding
// settings. Keeps nothing itself beyond "receipt_logo_url" and the logo cache.
namespace ReceiptLogoResolver {

inline constexpr qint64 brandingTimeoutMs = 6000;
inline const QString rememberedKey = QStringLiteral("receipt_logo_url");

// Never throw; the empty text means no logo.
QCoro::Task<QString> resolve();
QCoro::Task<QString> refresh();
QString _remembered();
// Fetches and caches the logo ahead of the first bill.
QCoro::Task<> prewarm();

// GET "/admin/setting/branding": 200 gives the body's "data".
QCoro::Task<ApiResponse> fetchBrandingSettings(const ApiService* api);

} // namespace ReceiptLogoResolver

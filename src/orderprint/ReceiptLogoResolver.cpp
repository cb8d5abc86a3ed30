/*
 * Finds the logo address for a bill, asking the branding settings over the network only when the
 * store, the logo cache and the preferences all give nothing. refresh() is the one place here that
 * changes the remembered address; resolve() falls back to it last, while prewarm() starts with it
 * and then has the image cached.
 */
#include "ReceiptLogoResolver.h"

#include "ApiService.h"
#include "AsyncWaits.h"
#include "LogoCacheManager.h"
#include "Preferences.h"
#include "ServiceRegistry.h"
#include "StoreInfoManager.h"

#include <QDebug>
#include <QJsonDocument>

namespace ReceiptLogoResolver {

namespace {
void log(const QString& text)
{
    qInfo().noquote() << QStringLiteral("ReceiptLogoResolver: ") + text;
}
}

QCoro::Task<ApiResponse> fetchBrandingSettings(const ApiService* api)
{
    ApiRequest request;
    request.path = QStringLiteral("/admin/setting/branding");
    request.tag = QStringLiteral("[fetchBrandingSettings]");
    const HttpAnswer answer = co_await api->send(std::move(request));
    if (answer.failed())
        co_return ApiResponse { false, QStringLiteral("Network error occurred") };
    if (answer.status != 200)
        co_return ApiResponse { false, QStringLiteral("Failed to fetch branding settings") };
    // Bytes that do not parse give a null document, so broken JSON fails the same check as a JSON
    // array. A missing "data" still counts as success but holds an undefined value, which
    // refresh() tests for.
    const QJsonDocument doc = QJsonDocument::fromJson(answer.body);
    if (!doc.isObject())
        co_return ApiResponse { false, QStringLiteral("Network error occurred") };
    co_return ApiResponse { true, QStringLiteral("Branding settings fetched"),
        doc.object().value(QLatin1String("data")) };
}

QString _remembered()
{
    return Preferences::instance().getString(rememberedKey);
}

QCoro::Task<QString> refresh()
{
    const ApiService* api = ServiceRegistry::instance().find<ApiService>();
    if (!api)
        co_return _remembered();
    QCoro::Task<std::optional<ApiResponse>> limited
        = AsyncWaits::withDeadline(fetchBrandingSettings(api), brandingTimeoutMs);
    const std::optional<ApiResponse> response = co_await std::move(limited);
    // An empty optional means the deadline passed, unlike a response whose success flag is false.
    // Both keep the remembered address.
    if (!response) {
        log(QStringLiteral("could not fetch branding logo: no answer within 6 s"));
        co_return _remembered();
    }
    const bool hasData = response->data && !response->data->isNull() && !response->data->isUndefined();
    if (!response->success || !hasData)
        co_return _remembered();
    // toObject() on a missing or wrongly typed value gives an empty object, so absent
    // "brand_assets" reads as no logo, not as an error.
    const QJsonValue logo
        = response->data->toObject().value(QLatin1String("brand_assets")).toObject().value(
            QLatin1String("primary_logo"));
    const QString address = logo.isString() ? logo.toString()
        : (logo.isNull() || logo.isUndefined()) ? QString()
                                                : logo.toVariant().toString();
    // Only a successful answer gets this far, so an empty address means the settings hold no logo
    // and the remembered one is dropped.
    if (address.isEmpty())
        Preferences::instance().remove(rememberedKey);
    else
        Preferences::instance().setString(rememberedKey, address);
    co_return address;
}

QCoro::Task<QString> resolve()
{
    if (const QString store = StoreInfoManager::logoUrl(); !store.isEmpty())
        co_return store;
    if (const auto cached = LogoCacheManager::instance().cachedLogoUrl(); cached && !cached->isEmpty())
        co_return *cached;
    if (const QString remembered = _remembered(); !remembered.isEmpty())
        co_return remembered;
    const QString fetched = co_await refresh();
    co_return fetched;
}

QCoro::Task<> prewarm()
{
    // Asking the network first renews the remembered address even when one is already stored,
    // which resolve() would simply return.
    QString address = co_await refresh();
    if (address.isEmpty()) {
        const QString resolved = co_await resolve();
        address = resolved;
    }
    if (address.isEmpty()) {
        log(QStringLiteral("no logo configured"));
        co_return;
    }
    const bool cached = co_await LogoCacheManager::instance().cacheLogo(address);
    log(cached ? QStringLiteral("logo cached") : QStringLiteral("logo not cached; it downloads at the first bill"));
}

} // namespace ReceiptLogoResolver

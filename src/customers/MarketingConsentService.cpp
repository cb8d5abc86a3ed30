/*
 * Fetches the consent settings with a stored copy to fall back on, and sends consent records with
 * a queue behind them. Both back-office calls are injected functions; the ApiService constructor
 * builds them and delegates to the other one. record queues what should be tried again, and flush
 * sends the queue through the same send function. Settings and queue share one Preferences store.
 */
#include "MarketingConsentService.h"

#include "ApiService.h"

#include <QDebug>
#include <QJsonDocument>
#include <QPointer>

#include <exception>

namespace {
const QString kConsentServiceTag = QStringLiteral("[MarketingConsentService] ");
}

MarketingConsentService::MarketingConsentService(
    FetchConfig fetchConfig, Send send, Preferences& store, QObject* parent)
    : QObject(parent)
    , m_fetchConfig(std::move(fetchConfig))
    , m_send(std::move(send))
    , m_store(store)
    , m_pending(store)
{
}

// The client is held weakly. Once it is gone, a fetch gives no settings, so refreshConfig answers
// from the cache, and a send gives retry, so record queues the consent.
MarketingConsentService::MarketingConsentService(ApiService* api, Preferences& store, QObject* parent)
    : MarketingConsentService(
          [client = QPointer<ApiService>(api)]() -> QCoro::Task<std::optional<MarketingConsentConfig>> {
              if (!client)
                  co_return std::nullopt;
              co_return co_await client->getMarketingConsentConfig();
          },
          [client = QPointer<ApiService>(api)](QJsonObject record) -> QCoro::Task<ConsentSend> {
              if (!client)
                  co_return ConsentSend::retry;
              co_return co_await client->recordMarketingConsent(record.toVariantMap());
          },
          store, parent)
{
}

MarketingConsentConfig MarketingConsentService::cachedConfig() const
{
    const std::optional<QString> text = m_store.read(QLatin1String(kConfigKey));
    if (!text || text->isEmpty())
        return {};
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return {};
    // Valid JSON that is not an object goes in as a null value, which leaves the resulting
    // settings to fromResponse.
    return MarketingConsentConfig::fromResponse(doc.isObject() ? QJsonValue(doc.object()) : QJsonValue());
}

QCoro::Task<MarketingConsentConfig> MarketingConsentService::refreshConfig()
{
    QPointer<MarketingConsentService> self(this);
    std::optional<MarketingConsentConfig> fetched;
    try {
        auto fetching = m_fetchConfig();
        fetched = co_await std::move(fetching);
    } catch (const std::exception& e) {
        qWarning().noquote() << kConsentServiceTag + QStringLiteral("config fetch failed: ")
                + QString::fromUtf8(e.what());
    }
    // The service may be destroyed during the await. The fetched value lives in the coroutine and
    // can still be returned, but m_store must not be touched.
    if (!self)
        co_return fetched.value_or(MarketingConsentConfig {});
    if (!fetched)
        co_return cachedConfig();
    // A business that turns consent off is not asked about when offline later.
    const QJsonObject cached { { QStringLiteral("data"), fetched->toJson() } };
    m_store.write(QLatin1String(kConfigKey),
        QString::fromUtf8(QJsonDocument(cached).toJson(QJsonDocument::Compact)));
    co_return *fetched;
}

QCoro::Task<ConsentSend> MarketingConsentService::record(QJsonObject record)
{
    QPointer<MarketingConsentService> self(this);
    // Preset so that a send that throws counts as one to try again.
    ConsentSend outcome = ConsentSend::retry;
    try {
        auto sending = m_send(record);
        outcome = co_await std::move(sending);
    } catch (const std::exception& e) {
        qWarning().noquote() << kConsentServiceTag + QStringLiteral("send failed: ")
                + QString::fromUtf8(e.what());
    }
    if (outcome == ConsentSend::retry && self)
        m_pending.queue(record);
    co_return outcome;
}

QCoro::Task<int> MarketingConsentService::flush()
{
    return m_pending.flush(m_send);
}

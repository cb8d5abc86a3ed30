#pragma once

#include "MarketingConsentConfig.h"
#include "PendingMarketingConsentQueue.h"
#include "QueueKeyValueStore.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class ApiService;
class Preferences;

// The outlet's marketing-consent settings with their local cache, the
// sending of consent records and the queue of those to send again.
class MarketingConsentService : public QObject {
    Q_OBJECT
public:
    static constexpr auto kConfigKey = "marketing_consent_config";
    using FetchConfig = std::function<QCoro::Task<std::optional<MarketingConsentConfig>>()>;
    using Send = PendingMarketingConsentQueue::Send;

    MarketingConsentService(FetchConfig fetchConfig, Send send, Preferences& store,
        QObject* parent = nullptr);
    // Over the client's config and consent calls; nothing is sent once the
    // client is gone.
    MarketingConsentService(ApiService* api, Preferences& store, QObject* parent = nullptr);

    // The cached settings; the disabled ones when none are readable.
    MarketingConsentConfig cachedConfig() const;
    // Fresh settings, cached; the cached ones when none could be fetched.
    QCoro::Task<MarketingConsentConfig> refreshConfig();
    // Sends one record; one to try again later is queued.
    QCoro::Task<ConsentSend> record(QJsonObject record);
    QCoro::Task<int> flush();
    PendingMarketingConsentQueue& pending() { return m_pending; }

private:
    FetchConfig m_fetchConfig;
    Send m_send;
    QueueKeyValueStore m_store;
    PendingMarketingConsentQueue m_pending;
};

#pragma once

#include "MarketingConsentConfig.h"
#include "QueueKeyValueStore.h"

#include <QJsonArray>
#include <QJsonObject>

#include <QCoro/QCoroTask>

#include <functional>

class Preferences;

// Consent records the back office has not taken yet, oldest first, in the
// small key-value store; all instances share the stored list and one
// in-flight flag.
class PendingMarketingConsentQueue {
public:
    static constexpr auto kStoreKey = "pending_marketing_consents";
    static constexpr int kLimit = 200;
    using Send = std::function<QCoro::Task<ConsentSend>(QJsonObject)>;

    explicit PendingMarketingConsentQueue(Preferences& store);

    // A record already queued with the same text is not added again; past
    // the limit the oldest record goes.
    void queue(const QJsonObject& record);
    // Sends the records one at a time: sent and refused ones leave, the
    // rest stay, followed by those queued meanwhile. The number sent; a
    // flush started while another runs sends nothing and gives 0.
    QCoro::Task<int> flush(Send send);
    int length() const;

    QJsonArray _readAll() const;
    void _writeAll(const QJsonArray& records);

private:
    QueueKeyValueStore m_store;
};

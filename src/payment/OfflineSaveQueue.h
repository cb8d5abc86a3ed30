#pragma once

#include "BoxStore.h"
#include "LocalOrderService.h"
#include "OfflineOrder.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class LocalOrderStore;

// Local order saves one at a time, in the order asked for. Each save gets
// 30 s on the clock (its wait in the queue does not count); a failed or
// timed-out save never holds up the next. The payload gets a client order
// key when it has none, and a payload whose key is already stored gives
// that order back instead of a second one: a retry after a time-out or a
// crash never doubles the order.
class OfflineSaveQueue : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 SaveLimitMs = 30000;

    explicit OfflineSaveQueue(LocalOrderStore* store, QObject* parent = nullptr);
    ~OfflineSaveQueue() override;

    struct Request {
        QString payloadJson;
        QString orderType;
        double total = 0;
        std::optional<QString> discountType;
        std::optional<double> discountValue;
        LocalOrderService::SaveExtras extras;
        // The key the text holds, when its writer knows it (the text is
        // then not read for it).
        QString clientOrderKey;
    };
    // Fails with the store's error, or "TimeoutException: ..." after 30 s.
    QCoro::Task<BoxResult<OfflineOrder>> save(Request request);

    // The payload text with a new "client_order_key" when it is a JSON
    // object without a non-empty text key; any other text unchanged. The
    // key the text then holds (empty when none) goes to key when given.
    static QString withClientOrderKey(const QString& payloadJson, QString* key = nullptr);

    int queued() const { return m_queued; }

private:
    struct Slot;
    QCoro::Task<BoxResult<OfflineOrder>> run(Request request);
    QCoro::Task<BoxResult<OfflineOrder>> bounded(Request request);

    LocalOrderStore* m_store;
    std::shared_ptr<Slot> m_tail; // the last save asked for
    int m_queued = 0;
};

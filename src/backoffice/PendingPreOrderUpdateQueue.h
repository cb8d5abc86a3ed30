#pragma once

#include "QueueKeyValueStore.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <optional>

class ApiService;
class Preferences;

// Pre-order changes (status, reschedule, balance collection) made without a
// network, replayed in queue order when the connection returns. All
// instances share the stored queue and one in-flight flag.
class PendingPreOrderUpdateQueue {
public:
    static constexpr auto kStoreKey = "pending_pre_order_updates";
    static constexpr qint64 kNoticeMs = 8000;

    // What a pass tells the user about changes it had to drop.
    struct Notice {
        QString title;
        QString message;
        qint64 durationMs = kNoticeMs;
    };

    explicit PendingPreOrderUpdateQueue(Preferences& store);
    PendingPreOrderUpdateQueue(); // over the shared small key-value store

    // A status change or reschedule replaces the order's older one of the
    // same kind; every balance collection is its own entry, but one whose
    // transaction number is already queued (its retry) is not queued again.
    void queue(qint64 orderId, const QString& action, const QVariantMap& data);
    // A balance collection of a pre-order not yet on the server; false when
    // its transaction number is already queued.
    bool queueForLocal(const QString& localOrderNumber, const QVariantMap& data);
    // Whether a balance collection under this number still waits.
    bool holdsCollection(const QString& transactionNo) const;
    // The queued copies of a collection the back office has since taken;
    // how many went.
    int dropCollection(const QString& transactionNo);
    QJsonArray pendingFor(qint64 orderId) const;
    QJsonArray pendingForLocal(const QString& localOrderNumber) const;
    double queuedCollectTotalForLocal(const QString& localOrderNumber) const;
    int resolveLocal(const QString& localOrderNumber, qint64 serverId);
    // One replay pass; returns at once while another runs.
    QCoro::Task<> flush(const ApiService& api);

    // The notice of a pass that dropped changes; nothing when none was.
    static std::optional<Notice> noticeFor(int conflicts, int rejected);

    QJsonArray _readAll() const;
    void _writeAll(const QJsonArray& entries);
    static QString _keyOf(const QJsonObject& entry);
    static QString _newUid();

private:
    QCoro::Task<QString> _apply(const ApiService& api, QJsonObject entry) const;
    QCoro::Task<> _flush(const ApiService& api);
    QJsonObject newEntry(const QJsonValue& orderId, const QString& action, const QVariantMap& data);

    QueueKeyValueStore m_store;
};

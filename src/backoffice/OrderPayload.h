#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

// A payload value still being computed by a running task when the payload
// is handed over. Copies share the one result.
class PendingValue {
public:
    PendingValue() = default;
    explicit PendingValue(QCoro::Task<QVariant> task);

    // The task's result; rethrows its error.
    QCoro::Task<QVariant> result() const;

    static QVariant in(QCoro::Task<QVariant> task); // wrapped for a payload map
    static bool isPending(const QVariant& value);

    struct State;

private:
    std::shared_ptr<State> m_state;
};
Q_DECLARE_METATYPE(PendingValue)

namespace OrderPayload {

// A new map with every pending value awaited, one at a time in key order:
// in maps at any depth and directly in lists (a pending value inside a list
// inside a list is copied as it is). The first failure is rethrown.
QCoro::Task<QVariantMap> resolve(QVariantMap payload);

// The JSON object of a payload; nothing, with the reason, when a value (a
// pending one included) has no JSON form.
std::optional<QJsonObject> encode(const QVariantMap& payload, QString* error = nullptr);

} // namespace OrderPayload

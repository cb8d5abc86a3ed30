#include "OrderPayload.h"

#include <QJsonArray>
#include <QJsonValue>

#include <coroutine>
#include <exception>
#include <vector>

struct PendingValue::State {
    bool done = false;
    QVariant value;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;

    void finish()
    {
        done = true;
        const auto ready = std::move(waiters);
        for (auto handle : ready)
            handle.resume();
    }
};

namespace {
QCoro::Task<> watch(QCoro::Task<QVariant> task, std::shared_ptr<PendingValue::State> state)
{
    try {
        state->value = co_await std::move(task);
    } catch (...) {
        state->error = std::current_exception();
    }
    state->finish();
}

struct Done {
    std::shared_ptr<PendingValue::State> state;
    bool await_ready() const noexcept { return state->done; }
    void await_suspend(std::coroutine_handle<> h) { state->waiters.push_back(h); }
    void await_resume() const noexcept { }
};
}

PendingValue::PendingValue(QCoro::Task<QVariant> task)
    : m_state(std::make_shared<State>())
{
    watch(std::move(task), m_state);
}

QCoro::Task<QVariant> PendingValue::result() const
{
    const std::shared_ptr<State> state = m_state;
    if (!state)
        co_return QVariant();
    Done done { state };
    co_await done;
    if (state->error)
        std::rethrow_exception(state->error);
    co_return state->value;
}

QVariant PendingValue::in(QCoro::Task<QVariant> task)
{
    return QVariant::fromValue(PendingValue(std::move(task)));
}

bool PendingValue::isPending(const QVariant& value)
{
    return value.metaType() == QMetaType::fromType<PendingValue>();
}

namespace OrderPayload {

// Awaited values and nested maps go through named locals: GCC 12 can
// destroy a temporary of a co_await expression twice.
QCoro::Task<QVariant> resolveValue(QVariant value, bool inList)
{
    if (PendingValue::isPending(value)) {
        const PendingValue pending = value.value<PendingValue>();
        QVariant result = co_await pending.result();
        co_return result;
    }
    if (value.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        QVariantMap resolved = co_await resolve(map);
        co_return QVariant(resolved);
    }
    if (value.typeId() == QMetaType::QVariantList && !inList) {
        const QVariantList list = value.toList();
        QVariantList out;
        for (const QVariant& element : list) {
            QVariant resolved = co_await resolveValue(element, true);
            out << resolved;
        }
        co_return QVariant(out);
    }
    co_return value; // a list inside a list is copied as it is
}

QCoro::Task<QVariantMap> resolve(QVariantMap payload)
{
    QVariantMap out;
    for (auto it = payload.cbegin(); it != payload.cend(); ++it) {
        QVariant resolved = co_await resolveValue(it.value(), false);
        out.insert(it.key(), resolved);
    }
    co_return out;
}

namespace {
    struct Unencodable {
        QString reason;
    };

    QJsonValue toJson(const QVariant& value, const QString& path)
    {
        if (PendingValue::isPending(value))
            throw Unencodable {
                QStringLiteral("\"%1\" is a value still being computed").arg(path)
            };
        switch (value.typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            return QJsonValue();
        case QMetaType::Bool:
            return value.toBool();
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            return QJsonValue(value.toLongLong());
        case QMetaType::ULongLong:
        case QMetaType::ULong:
        case QMetaType::Double:
        case QMetaType::Float:
            return value.toDouble();
        case QMetaType::QString:
            return value.toString();
        case QMetaType::QStringList:
            return QJsonArray::fromStringList(value.toStringList());
        case QMetaType::QJsonValue:
            return value.toJsonValue();
        case QMetaType::QJsonObject:
            return value.toJsonObject();
        case QMetaType::QJsonArray:
            return value.toJsonArray();
        case QMetaType::QVariantMap: {
            QJsonObject object;
            const QVariantMap map = value.toMap();
            for (auto it = map.cbegin(); it != map.cend(); ++it)
                object.insert(it.key(),
                    toJson(it.value(),
                        path.isEmpty() ? it.key() : path + QLatin1Char('.') + it.key()));
            return object;
        }
        case QMetaType::QVariantList: {
            QJsonArray array;
            const QVariantList list = value.toList();
            for (qsizetype i = 0; i < list.size(); ++i)
                array.append(toJson(list[i], QStringLiteral("%1[%2]").arg(path).arg(i)));
            return array;
        }
        default:
            throw Unencodable { QStringLiteral("\"%1\" has no JSON form (%2)")
                                    .arg(path, QString::fromLatin1(value.metaType().name())) };
        }
    }
}

std::optional<QJsonObject> encode(const QVariantMap& payload, QString* error)
{
    try {
        return toJson(QVariant(payload), QString()).toObject();
    } catch (const Unencodable& e) {
        if (error)
            *error = QStringLiteral("Converting object to an encodable object failed: ") + e.reason;
        return std::nullopt;
    }
}

} // namespace OrderPayload

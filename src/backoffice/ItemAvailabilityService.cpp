#include "ItemAvailabilityService.h"

#include "ApiService.h"
#include "JsonRead.h"
#include "OrderCalls.h"
#include "OrderStates.h"
#include "PagedPull.h"

#include <QPointer>
#include <QSet>

ItemAvailabilityService::ItemAvailabilityService(const ApiService& api, int branchId)
    : m_api(api)
    , m_branchId(branchId)
{
}

QCoro::Task<ItemStatusChange> ItemAvailabilityService::setAvailable(
    qint64 itemId, bool available) const
{
    ApiRequest r;
    r.method = "POST";
    r.path = QStringLiteral("/admin/item/branch-override/toggle");
    r.body = QJsonObject { { QStringLiteral("branch_id"), m_branchId },
        { QStringLiteral("entity_type"), QStringLiteral("item") },
        { QStringLiteral("entity_id"), itemId }, { QStringLiteral("is_available"), available } };
    r.bodyKeyOrder = { QStringLiteral("branch_id"), QStringLiteral("entity_type"),
        QStringLiteral("entity_id"), QStringLiteral("is_available") };
    r.timeoutMs = ApiService::kStandardTimeoutMs;
    r.tag = QStringLiteral("Branch availability");
    const HttpAnswer answer = co_await m_api.send(std::move(r));
    if (answer.failed())
        co_return isConnectivityFailure(answer.error)
            ? ItemStatusChange::unreachable(answer.error->text)
            : ItemStatusChange::refuse(answer.error->text);
    const auto object = answer.status == 200 ? answer.jsonObject() : std::nullopt;
    if (object && object->value(QLatin1String("success")) == QJsonValue(true))
        co_return ItemStatusChange::accept();
    co_return ItemStatusChange::refuse(refusalMessage(answer));
}

QString ItemAvailabilityService::refusalMessage(const HttpAnswer& answer)
{
    const auto object = answer.jsonObject();
    const QString said
        = object ? object->value(QLatin1String("message")).toString().trimmed() : QString();
    if (!said.isEmpty())
        return said;
    return QStringLiteral("The back office refused the change (HTTP %1).").arg(answer.status);
}

bool ItemAvailabilityService::needsGlobalReactivation(const QJsonObject& item, int status)
{
    return status == EntityStatus::Active && item.value(QLatin1String("globally_inactive")) == QJsonValue(true);
}

QCoro::Task<ApiOutcome<QJsonArray>> ItemAvailabilityService::fetchUnavailableItems() const
{
    using Outcome = ApiOutcome<QJsonArray>;
    const QString branch = QString::number(m_branchId);
    ApiRequest overrides;
    overrides.path = QStringLiteral("/admin/item/branch-override");
    overrides.query = { { QStringLiteral("branch_id"), branch },
        { QStringLiteral("entity_type"), QStringLiteral("item") } };
    overrides.timeoutMs = ApiService::kStandardTimeoutMs;
    overrides.tag = QStringLiteral("Branch availability");
    QPointer<const ApiService> alive(&m_api);
    const HttpAnswer answer = co_await m_api.send(std::move(overrides));
    if (!alive)
        co_return Outcome {};
    if (answer.failed())
        co_return Outcome::failure(*answer.error);
    if (answer.status != 200)
        co_return Outcome::failure(
            QStringLiteral("Failed to fetch branch availability (%1)").arg(answer.status),
            answer.status);
    const OrderCalls::Decoded d = OrderCalls::decode(answer);
    if (!d.object)
        co_return Outcome::failure(d.error.text, answer.status);
    // Ids held as texts count like numbers; one that does not read is left out.
    QSet<qint64> wanted;
    for (const QJsonValue& id : d.object->value(QLatin1String("data")).toArray()) {
        bool isNumber = false;
        const qint64 itemId = (id.isString() ? id.toString()
                                             : id.toVariant().toString()).trimmed().toLongLong(&isNumber);
        if (isNumber)
            wanted.insert(itemId);
    }

    QJsonArray found;
    QSet<qint64> taken;
    const QueryItems fixed { { QStringLiteral("status"), QStringLiteral("all") },
        { QStringLiteral("branch_id"), branch },
        { QStringLiteral("all_menus"), QStringLiteral("1") } };
    for (int page = 1; !wanted.isEmpty() && page <= PagedPull::kMaxPages; ++page) {
        ApiRequest items;
        items.path = QStringLiteral("/admin/item");
        items.query = PagedPull::pageQuery(fixed, page);
        items.timeoutMs = ApiService::kStandardTimeoutMs;
        items.tag = QStringLiteral("Branch availability");
        const HttpAnswer pageAnswer = co_await m_api.send(std::move(items));
        if (!alive)
            co_return Outcome {};
        if (pageAnswer.failed())
            co_return Outcome::failure(*pageAnswer.error);
        if (pageAnswer.status != 200)
            co_return Outcome::failure(QStringLiteral("Failed to fetch items (page %1, %2)")
                                           .arg(page)
                                           .arg(pageAnswer.status),
                pageAnswer.status);
        const OrderCalls::Decoded p = OrderCalls::decode(pageAnswer);
        if (!p.object)
            co_return Outcome::failure(p.error.text, pageAnswer.status);
        // A page without a list of items ends the search with what was found.
        const QJsonArray rows = p.object->value(QLatin1String("data")).toArray();
        if (rows.isEmpty())
            break;
        for (const QJsonValue& value : rows) {
            QJsonObject row = value.toObject();
            const auto id = JsonRead::integer(row.value(QLatin1String("id")));
            if (!id || !wanted.contains(*id) || taken.contains(*id))
                continue;
            taken.insert(*id);
            row.insert(QStringLiteral("status"), 10);
            row.insert(QStringLiteral("branch_unavailable"), true);
            found.append(row);
        }
        if (taken.size() == wanted.size() || rows.size() < PagedPull::kPageSize
            || PagedPull::lastPageReached(*p.object, page))
            break;
    }
    co_return Outcome::success(found);
}

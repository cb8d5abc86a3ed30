/*
 * Loads the tag catalogue, keeps the ticked ids and sends the whole set on save. Both coroutines
 * wait for the back office, then stop if the controller is gone or m_open has fallen. Ticks live
 * in m_selected apart from the catalogue, so they exist before the load ends.
 */
#include "CustomerTagsController.h"

#include "ApiService.h"

#include <QColor>

CustomerTagsController::CustomerTagsController(ApiService* api, qint64 customerId,
    QString customerName, QList<CustomerTag> currentTags, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_customerId(customerId)
    , m_name(std::move(customerName))
{
    for (const CustomerTag& tag : currentTags) {
        // Current tags 3, 5, 3 become 3, 5, so no id is sent twice.
        if (!m_selected.contains(tag.id))
            m_selected.append(tag.id);
    }
}

QCoro::Task<> CustomerTagsController::load()
{
    QPointer<CustomerTagsController> self(this);
    ApiResponse answer;
    if (m_api) {
        auto asking = m_api->getCustomerTags();
        answer = co_await std::move(asking);
    }
    if (!self || !m_open)
        co_return;
    m_loading = false;
    // A failed load leaves the catalogue empty, which keeps canSave false.
    if (answer.success)
        m_available = CustomerTag::listFromJson(answer.data.value_or(QJsonValue()));
    else
        m_error = answer.message;
    emit stateChanged();
}

void CustomerTagsController::setTicked(qint64 tagId, bool ticked)
{
    // Ticks are frozen during a save so that the boxes match the set being sent.
    if (m_saving || ticked == m_selected.contains(tagId))
        return;
    if (ticked)
        m_selected.append(tagId);
    else
        m_selected.removeAll(tagId);
    emit stateChanged();
}

QCoro::Task<> CustomerTagsController::save()
{
    if (!canSave())
        co_return;
    QPointer<CustomerTagsController> self(this);
    m_saving = true;
    m_error.clear();
    emit stateChanged();
    ApiResponse answer;
    if (m_api) {
        auto asking = m_api->setCustomerTags(m_customerId, m_selected);
        answer = co_await std::move(asking);
    }
    if (!self || !m_open)
        co_return;
    if (answer.success) {
        // m_saving stays true after success, so no second save can start.
        m_open = false;
        emit saved(CustomerTag::listFromJson(answer.data.value_or(QJsonValue())));
        co_return;
    }
    // On failure the ticks remain and saving is possible again.
    m_saving = false;
    m_error = answer.message;
    emit stateChanged();
}

QVariantList CustomerTagsController::tagRows() const
{
    QVariantList out;
    for (const CustomerTag& tag : m_available)
        out.append(QVariantMap { { QStringLiteral("id"), tag.id }, { QStringLiteral("name"), tag.name },
            { QStringLiteral("color"), QColor::fromRgba(tag.color) },
            { QStringLiteral("auto"), tag.kind == QLatin1String("auto") },
            { QStringLiteral("checked"), m_selected.contains(tag.id) } });
    return out;
}

/*
 * Loads two short lists of items for the dashboard and hands them to QML as plain maps. A call to
 * onInit starts fetchItems, a coroutine that sends both requests, waits for the two answers and
 * turns their rows into the stored lists. The loading flag and both lists share one changed
 * signal, sent once when loading starts and once when the answers have been handled.
 */
#include "PopularItemsController.h"

#include "ApiService.h"
#include "ItemModel.h"
#include "ServiceRegistry.h"

#include <QDebug>
#include <QJsonArray>
#include <QPointer>

#include <QCoro/QCoroFuture>

#include <stdexcept>

namespace {
// Takes the registered service if there is one, else creates a fallback on the first miss and
// reuses it. The controller binds the reference at construction, so a service registered later
// does not reach it.
ApiService& registeredApi()
{
    if (auto* api = ServiceRegistry::instance().find<ApiService>())
        return *api;
    // The client keeps no state; one for the process outlives any request.
    static ApiService* own = new ApiService;
    return *own;
}

// The first rows of a successful answer; none when the answer brings none.
// Throws on rows that are not item records.
std::optional<QVariantList> firstRows(const ApiResponse& answer)
{
    // No value means "keep the old list"; a successful empty array gives an empty list instead,
    // which replaces the old one.
    if (!answer.success || !answer.data || answer.data->isNull())
        return std::nullopt;
    if (!answer.data->isArray())
        throw std::runtime_error("the list is not a list");
    QVariantList rows;
    for (const QJsonValue& value : answer.data->toArray()) {
        // Checked before the entry is parsed, so a malformed sixth entry cannot fail the list.
        if (rows.size() == PopularItemsController::kShown)
            break;
        if (!value.isObject())
            throw std::runtime_error("an entry is not an object");
        QString error;
        const auto item = ItemModel::fromJson(value.toObject(), &error);
        if (!item)
            throw std::runtime_error(error.toStdString());
        rows.append(QVariantMap { { QStringLiteral("id"), item->id },
            { QStringLiteral("name"), item->name },
            { QStringLiteral("categoryName"), item->categoryName },
            { QStringLiteral("currencyPrice"), item->currencyPrice },
            { QStringLiteral("thumb"), item->thumb } });
    }
    return rows;
}
} // namespace

PopularItemsController::PopularItemsController(QObject* parent)
    : QObject(parent)
    , m_api(registeredApi())
{
}

void PopularItemsController::onInit()
{
    // The returned task is dropped on purpose: a QCoro task starts at once and runs to its end
    // without an owner.
    fetchItems();
}

QCoro::Task<> PopularItemsController::fetchItems()
{
    QPointer<PopularItemsController> self(this);
    m_isLoading = true;
    emit changed();
    // Both requests are on the wire before either answer is awaited.
    auto popular = m_api.fetchPopularItems();
    auto featured = m_api.fetchFeaturedItems();
    const ApiResponse popularAnswer = co_await std::move(popular);
    const ApiResponse featuredAnswer = co_await std::move(featured);
    // The controller may be destroyed while the coroutine waits, so no member is touched after the
    // awaits until this check passes.
    if (!self)
        co_return;
    try {
        if (auto rows = firstRows(popularAnswer))
            m_popular = *rows;
        if (auto rows = firstRows(featuredAnswer))
            m_featured = *rows;
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("[PopularItemsController] Error fetching items: ")
                + QString::fromStdString(e.what());
    }
    m_isLoading = false;
    emit changed();
}

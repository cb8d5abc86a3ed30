// Catalogue pulls: products (every page), categories, tax groups, the
// device's stock figures and menu windows, which feed the local store; the
// inventory list, featured and popular items and kitchens for their screens.

#include "ApiService.h"
#include "ApiServiceTag.h"

#include "Category.h"
#include "ItemModel.h"
#include "JsonRead.h"
#include "OrderCalls.h"
#include "OutletMenuWindow.h"
#include "PagedPull.h"
#include "Product.h"
#include "ProductPull.h"
#include "StoreInfoManager.h"
#include "SubCategoryCache.h"

#include <QCoro/QCoroFuture>
#include <QDebug>
#include <QPointer>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <numeric>
#include <vector>

using namespace OrderCalls;
using namespace PagedPull;

namespace {
using ApiServiceTag::kTag;

QString rowKey(const QJsonObject& row)
{
    const QJsonValue id = row.value(QLatin1String("id"));
    return id.isUndefined() || id.isNull() ? QStringLiteral("null") : JsonRead::text(id);
}
} // namespace

int ProductPull::addPage(const QJsonArray& rows)
{
    int fresh = 0;
    for (const QJsonValue& row : rows) {
        if (row.isObject()) {
            const qsizetype seen = m_seen.size();
            m_seen.insert(rowKey(row.toObject()));
            if (m_seen.size() == seen)
                continue;
        }
        m_kept.append(row);
        ++fresh;
    }
    return fresh;
}

ApiOutcome<QList<Product>> ProductPull::products() const
{
    using Outcome = ApiOutcome<QList<Product>>;
    QList<Product> products;
    products.reserve(m_kept.size());
    for (const QJsonValue& row : m_kept) {
        if (!row.isObject())
            return Outcome::failure(QStringLiteral("a product row is not a map"), 200);
        QString error;
        auto product = Product::fromJson(row.toObject(), &error);
        if (!product)
            return Outcome::failure(error, 200);
        products.append(std::move(*product));
    }
    // Positions are sorted, then the products put in place by following the
    // permutation's cycles: a product is large, so each moves about once and
    // no second list is filled.
    std::vector<qsizetype> order(size_t(products.size()));
    std::iota(order.begin(), order.end(), 0);
    Product* const items = products.data();
    std::stable_sort(order.begin(), order.end(),
        [items](qsizetype a, qsizetype b) { return items[a].name < items[b].name; });
    for (qsizetype start = 0; start < products.size(); ++start) {
        if (order[size_t(start)] == start)
            continue;
        Product held = std::move(items[start]);
        qsizetype at = start;
        while (order[size_t(at)] != start) {
            const qsizetype from = order[size_t(at)];
            items[at] = std::move(items[from]);
            order[size_t(at)] = at;
            at = from;
        }
        items[at] = std::move(held);
        order[size_t(at)] = at;
    }
    return Outcome::success(std::move(products));
}

QCoro::Task<ApiOutcome<QList<Product>>> ApiService::fetchProducts() const
{
    using Outcome = ApiOutcome<QList<Product>>;
    QueryItems fixed { { QStringLiteral("include_placeholder"), QStringLiteral("1") },
        { QStringLiteral("all_menus"), QStringLiteral("1") } };
    addBranchAndDevice(fixed);

    QPointer<const ApiService> self(this);
    ProductPull pull;
    for (int page = 1; page <= kMaxPages; ++page) {
        ApiRequest r;
        r.path = QStringLiteral("/frontend/item");
        r.query = pageQuery(fixed, page);
        r.headers = HeaderForm::Standard;
        r.tag = QStringLiteral("[fetchProducts]");
        const HttpAnswer answer = co_await send(std::move(r));
        if (!self)
            co_return {};
        if (answer.failed())
            co_return Outcome::failure(*answer.error);
        if (answer.status != 200) {
            qWarning().noquote() << kTag
                    + QStringLiteral("[fetchProducts] page %1: %2 ").arg(page).arg(answer.status)
                    + bodyText(answer);
            co_return Outcome::failure(QStringLiteral("Failed to load products (page %1, HTTP %2)")
                                           .arg(page)
                                           .arg(answer.status),
                answer.status);
        }
        const Decoded d = decode(answer);
        if (!d.object)
            co_return Outcome::failure(d.error.text, answer.status);
        Outcome failure;
        const auto rows = dataRows(*d.object, failure);
        if (!rows)
            co_return failure;
        const int fresh = pull.addPage(*rows);
        qInfo().noquote() << kTag
                + QStringLiteral("[fetchProducts] page %1: %2 rows").arg(page).arg(rows->size());
        if (fresh == 0 || rows->size() < kPageSize || lastPageReached(*d.object, page))
            break;
    }
    // Reading and sorting a large catalogue takes about a tenth of a second:
    // a worker does it (JSON rows go, plain products come back) while the
    // screen goes on drawing.
    QFuture<Outcome> sorted
        = QtConcurrent::run([pull = std::move(pull)] { return pull.products(); });
    co_await QFuture<void>(sorted);
    // Taken, not copied: the caller frees the list as its only holder.
    co_return sorted.takeResult();
}

QCoro::Task<ApiOutcome<QJsonArray>> ApiService::fetchTaxGroups() const
{
    using Outcome = ApiOutcome<QJsonArray>;
    ApiRequest r;
    r.path = QStringLiteral("/admin/setting/tax-group");
    r.tag = QStringLiteral("[fetchTaxGroups]");
    const HttpAnswer answer = co_await send(std::move(r));
    if (answer.failed())
        co_return Outcome::failure(*answer.error);
    if (answer.status != 200)
        co_return Outcome::failure(
            QStringLiteral("Failed to load tax groups (HTTP %1)").arg(answer.status),
            answer.status);
    const Decoded d = decode(answer);
    if (!d.object)
        co_return Outcome::failure(d.error.text, answer.status);
    const QJsonValue data = d.object->value(QLatin1String("data"));
    if (!data.isArray())
        co_return Outcome::failure(
            QStringLiteral("Unexpected tax groups response from server"), 200);
    for (const QJsonValue& row : data.toArray())
        if (!row.isObject())
            co_return Outcome::failure(QStringLiteral("a tax group row is not a map"), 200);
    co_return Outcome::success(data.toArray());
}

QCoro::Task<ApiOutcome<QJsonArray>> ApiService::getInventoryStock() const
{
    using Outcome = ApiOutcome<QJsonArray>;
    ApiRequest r;
    r.path = QStringLiteral("/pos/inventory/stock");
    if (const int device = StoreInfoManager::deviceId(); device >= 1)
        r.query.append({ QStringLiteral("device_id"), QString::number(device) });
    r.tag = QStringLiteral("[getInventoryStock]");
    const HttpAnswer answer = co_await send(std::move(r));
    if (answer.failed())
        co_return Outcome::failure(*answer.error);
    if (answer.status != 200)
        co_return Outcome::failure(
            QStringLiteral("Failed to load inventory stock: HTTP %1").arg(answer.status),
            answer.status);
    const Decoded d = decode(answer);
    if (!d.object)
        co_return Outcome::failure(d.error.text, answer.status);
    Outcome failure;
    const auto rows = dataRows(*d.object, failure);
    if (!rows)
        co_return failure;
    for (const QJsonValue& row : *rows)
        if (!row.isObject())
            co_return Outcome::failure(QStringLiteral("a stock row is not a map"), 200);
    co_return Outcome::success(*rows);
}

ApiOutcome<QList<Category>> ApiService::_readCategoryRows(const QJsonArray& rows)
{
    using Outcome = ApiOutcome<QList<Category>>;
    QList<Category> categories;
    for (const QJsonValue& row : rows) {
        QString error;
        const auto category = Category::fromJson(row.toObject(), &error);
        if (!row.isObject() || !category)
            return Outcome::failure(
                row.isObject() ? error : QStringLiteral("a category row is not a map"), 200);
        categories.append(*category);
    }
    return Outcome::success(std::move(categories));
}

QCoro::Task<ApiOutcome<QList<Category>>> ApiService::fetchCategories(SubCategoryCache* cache) const
{
    using Outcome = ApiOutcome<QList<Category>>;
    ApiRequest r;
    r.path = QStringLiteral("/admin/pos-category");
    r.query = { { QStringLiteral("status"), QStringLiteral("5") },
        { QStringLiteral("all_menus"), QStringLiteral("1") } };
    addBranchAndDevice(r.query);
    r.headers = HeaderForm::Standard;
    r.tag = QStringLiteral("[fetchCategories]");
    const QPointer<SubCategoryCache> given(cache);
    const HttpAnswer answer = co_await send(std::move(r));
    if (answer.failed())
        co_return Outcome::failure(*answer.error);
    if (answer.status != 200) {
        qWarning().noquote() << kTag + QStringLiteral("[fetchCategories] %1 ").arg(answer.status)
                + bodyText(answer);
        co_return Outcome::failure(QStringLiteral("Failed to load categories"), answer.status);
    }
    const Decoded d = decode(answer);
    if (!d.object)
        co_return Outcome::failure(d.error.text, answer.status);
    Outcome failure;
    const auto rows = dataRows(*d.object, failure);
    if (!rows)
        co_return failure;
    Outcome read = _readCategoryRows(*rows);
    if (!read)
        co_return read;
    QList<Category> categories = std::move(*read.value);
    QStringList names;
    for (const Category& category : categories)
        names << category.name;
    // A cache the caller gave may have gone while the answer was awaited.
    if (!cache)
        SubCategoryCache::instance().updateFromCategoriesJson(*rows);
    else if (given)
        given->updateFromCategoriesJson(*rows);
    qInfo().noquote() << kTag
            + QStringLiteral("[fetchCategories] %1 categories: ").arg(categories.size())
            + names.join(QStringLiteral(", "));
    co_return Outcome::success(std::move(categories));
}

QCoro::Task<std::optional<QList<OutletMenuWindow>>> ApiService::fetchEligibleOutletMenus() const
{
    ApiRequest r;
    r.path = QStringLiteral("/admin/outlet-menu/eligible");
    addBranchAndDevice(r.query);
    r.headers = HeaderForm::Standard;
    r.tag = QStringLiteral("[fetchEligibleOutletMenus]");
    const HttpAnswer answer = co_await send(std::move(r));
    const Decoded d = decode(answer);
    if (answer.status != 200 || !d.object
        || d.object->value(QLatin1String("success")) != QJsonValue(true)
        || !d.object->value(QLatin1String("data")).isArray()) {
        qWarning().noquote() << kTag + QStringLiteral("[fetchEligibleOutletMenus] ")
                + (answer.failed() ? answer.error->text
                                   : QStringLiteral("%1 ").arg(answer.status) + bodyText(answer));
        co_return std::nullopt;
    }
    QList<OutletMenuWindow> windows;
    QStringList shown;
    for (const QJsonValue& row : d.object->value(QLatin1String("data")).toArray()) {
        QString error;
        const auto window = OutletMenuWindow::fromJson(row.toObject(), &error);
        if (!row.isObject() || !window) {
            qWarning().noquote() << kTag + QStringLiteral("[fetchEligibleOutletMenus] ") + error;
            co_return std::nullopt;
        }
        windows.append(*window);
        shown << QStringLiteral("%1 %2-%3 (%4 items)")
                     .arg(window->name, window->startTime.value_or(QString()),
                         window->endTime.value_or(QString()))
                     .arg(window->itemIds.size());
    }
    qInfo().noquote() << kTag + QStringLiteral("[fetchEligibleOutletMenus] ")
            + shown.join(QStringLiteral("; "));
    co_return windows;
}

namespace {
const QString kNetworkError = QStringLiteral("Network error occurred");

ApiResponse failed(const QString& message)
{
    ApiResponse response;
    response.message = message;
    return response;
}

// The answer's value at key when it is text.
std::optional<QString> textAt(const QJsonObject& answer, const char* key)
{
    const QJsonValue value = answer.value(QLatin1String(key));
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}
} // namespace

QCoro::Task<ApiResponse> ApiService::fetchInventoryItems(qint64 branchId) const
{
    ApiRequest r;
    r.path = QStringLiteral("/inventory/items");
    r.query = { { QStringLiteral("branch_id"), QString::number(branchId) },
        { QStringLiteral("search"), QString() }, { QStringLiteral("category_id"), QString() },
        { QStringLiteral("unit_type"), QString() }, { QStringLiteral("stock_status"), QString() },
        { QStringLiteral("paginate"), QStringLiteral("1") },
        { QStringLiteral("page"), QStringLiteral("1") },
        { QStringLiteral("per_page"), QStringLiteral("10") },
        { QStringLiteral("order_column"), QStringLiteral("id") },
        { QStringLiteral("order_type"), QStringLiteral("asc") } };
    r.tag = QStringLiteral("[fetchInventoryItems]");
    const HttpAnswer answer = co_await send(std::move(r));
    if (answer.failed())
        co_return failed(kNetworkError);
    const Decoded d = decode(answer);
    if (answer.status == 200) {
        if (!d.object)
            co_return failed(kNetworkError);
        co_return ApiResponse { true, QStringLiteral("Inventory items fetched successfully"),
            QJsonValue(*d.object), std::nullopt, false };
    }
    const QJsonObject body = d.object.value_or(QJsonObject());
    if (answer.status == 401) {
        const QString fallback = QStringLiteral("Authentication failed");
        if (body.contains(QLatin1String("errors")))
            co_return failed(textAt(body, "errors").value_or(fallback));
        co_return failed(textAt(body, "message").value_or(fallback));
    }
    co_return failed(
        textAt(body, "message").value_or(QStringLiteral("Failed to fetch inventory items")));
}

namespace {
// Featured and popular items: the answer's "data" whatever the status.
QCoro::Task<ApiResponse> dashboardItems(const ApiService& api, QString path, QString tag)
{
    ApiRequest r;
    r.path = std::move(path);
    r.headers = HeaderForm::Report;
    r.tag = std::move(tag);
    const HttpAnswer answer = co_await api.send(std::move(r));
    const Decoded d = decode(answer);
    if (!d.object)
        co_return failed(kNetworkError);
    ApiResponse response;
    response.success = answer.status == 200;
    response.message = response.success ? QStringLiteral("Success")
                                        : textAt(*d.object, "message").value_or(QString());
    if (d.object->contains(QLatin1String("data")))
        response.data = d.object->value(QLatin1String("data"));
    co_return response;
}
} // namespace

QCoro::Task<ApiResponse> ApiService::fetchFeaturedItems() const
{
    co_return co_await dashboardItems(*this, QStringLiteral("/admin/dashboard/featured-items"),
        QStringLiteral("[fetchFeaturedItems]"));
}

QCoro::Task<ApiResponse> ApiService::fetchPopularItems() const
{
    co_return co_await dashboardItems(*this, QStringLiteral("/admin/dashboard/popular-items"),
        QStringLiteral("[fetchPopularItems]"));
}

QCoro::Task<ApiResponse> ApiService::getKitchens() const
{
    ApiRequest r;
    r.path = QStringLiteral("/pos/kitchens");
    r.query = { { QStringLiteral("status"), QStringLiteral("5") } };
    r.tag = QStringLiteral("[getKitchens]");
    const HttpAnswer answer = co_await send(std::move(r));
    const Decoded d = decode(answer);
    if (!answer.failed())
        qInfo().noquote() << kTag + QStringLiteral("[getKitchens] ") + bodyText(answer).left(300);
    if (!d.object)
        co_return failed(_getUserFriendlyErrorMessage(d.error));
    qInfo().noquote() << kTag + QStringLiteral("[getKitchens] keys: ")
            + d.object->keys().join(QStringLiteral(", "));
    if (answer.status == 200) {
        const QJsonValue data = d.object->value(QLatin1String("data"));
        co_return ApiResponse { true, QStringLiteral("Kitchens fetched successfully"),
            data.isUndefined() ? QJsonValue(*d.object) : data, std::nullopt, false };
    }
    const QJsonValue message = d.object->value(QLatin1String("message"));
    if (message.isUndefined() || message.isNull())
        co_return failed(QStringLiteral("Failed to fetch kitchens"));
    co_return failed(message.isString() ? message.toString()
                                        : _getUserFriendlyErrorMessage(RequestError::other(
                                            QStringLiteral("\"message\" is not text"))));
}

// Catalogue pulls that feed the local store: products (every page), tax
// groups and the device's stock figures.

#include "ApiService.h"

#include "JsonRead.h"
#include "OrderCalls.h"
#include "Product.h"
#include "StoreInfoManager.h"

#include <QDebug>
#include <QSet>

#include <algorithm>

using namespace OrderCalls;

namespace {
const QString kTag = QStringLiteral("[ApiService] ");
constexpr int kPageSize = 100;
constexpr int kMaxPages = 200;

QString rowKey(const QJsonObject& row)
{
    const QJsonValue id = row.value(QLatin1String("id"));
    return id.isUndefined() || id.isNull() ? QStringLiteral("null") : JsonRead::text(id);
}

// The rows of a 200 answer's "data" list; a missing or null "data" is empty.
template <class T>
std::optional<QJsonArray> dataRows(const QJsonObject& answer, ApiOutcome<T>& failure)
{
    const QJsonValue data = answer.value(QLatin1String("data"));
    if (data.isUndefined() || data.isNull())
        return QJsonArray();
    if (!data.isArray()) {
        failure = ApiOutcome<T>::failure(QStringLiteral("\"data\" is not a list"), 200);
        return std::nullopt;
    }
    return data.toArray();
}
} // namespace

QCoro::Task<ApiOutcome<QList<Product>>> ApiService::fetchProducts() const
{
    using Outcome = ApiOutcome<QList<Product>>;
    QueryItems fixed { { QStringLiteral("include_placeholder"), QStringLiteral("1") },
        { QStringLiteral("all_menus"), QStringLiteral("1") } };
    if (const int branch = StoreInfoManager::branchId(); branch > 0)
        fixed.append({ QStringLiteral("branch_id"), QString::number(branch) });
    if (const int device = StoreInfoManager::deviceId(); device > 0)
        fixed.append({ QStringLiteral("device_id"), QString::number(device) });

    QJsonArray kept;
    QSet<QString> seen;
    for (int page = 1; page <= kMaxPages; ++page) {
        ApiRequest r;
        r.path = QStringLiteral("/frontend/item");
        r.query = fixed;
        r.query.append({ QStringLiteral("paginate"), QStringLiteral("1") });
        r.query.append({ QStringLiteral("per_page"), QString::number(kPageSize) });
        r.query.append({ QStringLiteral("page"), QString::number(page) });
        r.headers = HeaderForm::Standard;
        r.tag = QStringLiteral("[fetchProducts]");
        const HttpAnswer answer = co_await send(std::move(r));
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
        int fresh = 0;
        for (const QJsonValue& row : *rows) {
            if (row.isObject()) {
                const QString key = rowKey(row.toObject());
                if (seen.contains(key))
                    continue;
                seen.insert(key);
            }
            kept.append(row);
            ++fresh;
        }
        qInfo().noquote() << kTag
                + QStringLiteral("[fetchProducts] page %1: %2 rows").arg(page).arg(rows->size());
        if (fresh == 0 || rows->size() < kPageSize)
            break;
        const QJsonValue meta = d.object->value(QLatin1String("meta"));
        if (meta.isObject()) {
            const auto last = JsonRead::integer(meta.toObject().value(QLatin1String("last_page")));
            if (last && page >= *last)
                break;
        }
    }

    QList<Product> products;
    products.reserve(kept.size());
    for (const QJsonValue& row : std::as_const(kept)) {
        QString error;
        const auto product = Product::fromJson(row.toObject(), &error);
        if (!row.isObject() || !product)
            co_return Outcome::failure(
                row.isObject() ? error : QStringLiteral("a product row is not a map"), 200);
        products.append(*product);
    }
    std::stable_sort(products.begin(), products.end(),
        [](const Product& a, const Product& b) { return a.name < b.name; });
    co_return Outcome::success(std::move(products));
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

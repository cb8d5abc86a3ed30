// Item administration: details, outlet prices, the lists of items switched
// off, creation, price changes and switching items on and off.

#include "ApiService.h"
#include "ApiServiceTag.h"

#include "ItemAvailabilityService.h"
#include "JsonRead.h"
#include "OrderCalls.h"
#include "StoreInfoManager.h"

#include <QDebug>
#include <QPointer>

using namespace OrderCalls;

namespace {
using ApiServiceTag::kTag;
// Limits in milliseconds for reading details, creating an item and listing inactive items. The
// other requests built here pass no limit of their own.
constexpr qint64 kDetailsTimeoutMs = 8000;
constexpr qint64 kCreateTimeoutMs = 15000;
constexpr qint64 kInactiveTimeoutMs = 20000;
// The item status that counts as switched on. For a branch, switchItemStatus treats any other
// status as off.
constexpr int kAvailable = 5;

// Wraps a single change in a list, as both bulk price calls send their items that way: item 7 at
// 4.5 becomes [{"item_id":7,"price":4.5}].
QJsonArray priceLine(qint64 itemId, double price)
{
    return { QJsonObject {
        { QStringLiteral("item_id"), itemId }, { QStringLiteral("price"), price } } };
}

// A price change counts only when the back office changed at least one row.
bool priceUpdated(const HttpAnswer& answer, const QString& failed, const QString& error)
{
    // This comes first because answer.error is read only for a failed request. The two text
    // parameters are console prefixes: error for a failed request or an unreadable body, failed
    // for a status other than 200.
    if (answer.failed()) {
        qWarning().noquote() << kTag + error + answer.error->text;
        return false;
    }
    if (answer.status != 200) {
        qWarning().noquote() << kTag + failed
                + QStringLiteral("%1 %2").arg(answer.status).arg(bodyText(answer));
        return false;
    }
    RequestError formatError;
    const auto object = answer.jsonObject(&formatError);
    if (!object) {
        qWarning().noquote() << kTag + error + formatError.text;
        return false;
    }
    const auto count = JsonRead::integer(object->value(QLatin1String("updated_count")));
    // An answer with "success" true and "updated_count" 0 gives false without a console line, and
    // so does a count that cannot be read as an integer.
    return object->value(QLatin1String("success")) == QJsonValue(true) && count && *count > 0;
}

// Fields the back office would erase when the update leaves them out.
const QStringList kKeptFields { QStringLiteral("short_code"), QStringLiteral("tax_id"),
    QStringLiteral("is_featured"), QStringLiteral("order") };

// Decides whether _switchWholeBusiness has to load the stored item first. For the kept fields a
// null counts as present, since only the key is looked for; for "item_category_id" a null counts
// as lacking. The lambda keep applies the same distinction, so the two must change together.
bool lacksStoredFields(const QJsonObject& item)
{
    for (const QString& key : kKeptFields)
        if (!item.contains(key))
            return true;
    return item.value(QLatin1String("item_category_id")).isNull()
        || item.value(QLatin1String("item_category_id")).isUndefined();
}

// Makes a null or missing value an empty text, so "description" and "caution" are sent as texts
// and not as null.
QString textOrEmpty(const QJsonValue& value)
{
    return value.isNull() || value.isUndefined() ? QString() : JsonRead::text(value);
}
} // namespace

// Gives an empty object on every failure and drops the status. Code that must know why the read
// failed uses _readProductDetails.
QCoro::Task<QJsonObject> ApiService::fetchProductDetails(qint64 itemId) const
{
    auto reading = _readProductDetails(itemId);
    const ProductDetailsRead read = co_await std::move(reading);
    co_return read.data;
}

// Keeps the HTTP status next to the data, which lets _switchWholeBusiness tell a forbidden read
// from one worth repeating. The data is filled only for status 200 with a "data" object.
QCoro::Task<ApiService::ProductDetailsRead> ApiService::_readProductDetails(qint64 itemId) const
{
    ApiRequest r = request("GET", QStringLiteral("/admin/item/show/") + segment(itemId),
        std::nullopt, kDetailsTimeoutMs);
    r.tag = QStringLiteral("fetchProductDetails");
    const HttpAnswer answer = co_await send(std::move(r));
    ProductDetailsRead read;
    // Set before the checks so that failed reads carry the status too.
    read.status = answer.status;
    // The failing branches only set this text and fall through to the shared warning at the end;
    // the good answer returns early.
    QString error;
    if (answer.failed()) {
        error = answer.error->text;
    } else if (answer.status != 200) {
        error = QStringLiteral("HTTP %1").arg(answer.status);
    } else {
        RequestError formatError;
        const auto object = answer.jsonObject(&formatError);
        if (object && object->value(QLatin1String("data")).isObject()) {
            read.data = object->value(QLatin1String("data")).toObject();
            co_return read;
        }
        error = object ? QStringLiteral("the answer has no \"data\" object") : formatError.text;
    }
    qWarning().noquote() << kTag + QStringLiteral("Error fetching product details: ") + error;
    co_return read;
}

// An empty map can mean no branch, a failed request, an unreadable answer or simply no outlet
// prices; the caller cannot tell these apart.
QCoro::Task<QMap<qint64, double>> ApiService::fetchOutletPricesForBranch() const
{
    const int branch = StoreInfoManager::branchId();
    if (branch < 1)
        co_return {};
    ApiRequest r = request("GET", QStringLiteral("/admin/item/outlet-prices-for-branch"));
    // The same fulfillment type and dining section are sent by updateItemOutletPrice, so reading
    // and writing address the same prices. Change them in both places.
    r.query = { { QStringLiteral("branch_id"), QString::number(branch) },
        { QStringLiteral("fulfillment_type"), QStringLiteral("general") },
        { QStringLiteral("dining_section_id"), QStringLiteral("0") } };
    r.tag = QStringLiteral("fetchOutletPricesForBranch");
    const HttpAnswer answer = co_await send(std::move(r));
    if (answer.failed() || answer.status != 200) {
        qWarning().noquote() << kTag + QStringLiteral("Failed to fetch outlet prices: ")
                + (answer.failed()
                        ? answer.error->text
                        : QStringLiteral("%1 %2").arg(answer.status).arg(bodyText(answer)));
        co_return {};
    }
    const auto object = answer.jsonObject();
    if (!object || object->value(QLatin1String("success")) != QJsonValue(true)
        || !object->value(QLatin1String("prices")).isObject())
        co_return {};
    QMap<qint64, double> prices;
    const QJsonObject rows = object->value(QLatin1String("prices")).toObject();
    // JSON keys are texts, so the item ids have to be parsed: {"12": 3.5} becomes 12 -> 3.5. A key
    // such as "12a", or a price given as the text "3.5", empties the result.
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        bool isNumber = false;
        const qint64 id = it.key().toLongLong(&isNumber);
        if (!isNumber || !it.value().isDouble())
            co_return {}; // one unreadable row spoils the whole answer
        prices.insert(id, it.value().toDouble());
    }
    co_return prices;
}

// The fields are a copy, so adding the branch and device does not touch the caller's object. Ids
// of 0 or less are not added; positive ones replace values already under those keys.
QCoro::Task<std::optional<QJsonObject>> ApiService::createItem(QJsonObject fields) const
{
    if (const int branch = StoreInfoManager::branchId(); branch > 0)
        fields.insert(QStringLiteral("creating_branch_id"), branch);
    if (const int device = StoreInfoManager::deviceId(); device > 0)
        fields.insert(QStringLiteral("device_id"), device);
    ApiRequest r = request("POST", QStringLiteral("/admin/item"), fields, kCreateTimeoutMs);
    r.tag = QStringLiteral("createItem");
    const HttpAnswer answer = co_await send(std::move(r));
    if (answer.failed()) {
        qWarning().noquote() << kTag + QStringLiteral("Error creating item: ") + answer.error->text;
        co_return std::nullopt;
    }
    // A creation may be answered with 200 or 201, and both go on to have their body read.
    if (answer.status != 200 && answer.status != 201) {
        qWarning().noquote() << kTag + QStringLiteral("Failed to create item: ")
                + QStringLiteral("%1 %2").arg(answer.status).arg(bodyText(answer));
        co_return std::nullopt;
    }
    RequestError formatError;
    const auto object = answer.jsonObject(&formatError);
    if (!object) {
        qWarning().noquote() << kTag + QStringLiteral("Error creating item: ") + formatError.text;
        co_return std::nullopt;
    }
    // The created item is expected under "data". Without an object there the result is empty even
    // though the status was good.
    const QJsonValue data = object->value(QLatin1String("data"));
    if (!data.isObject())
        co_return std::nullopt;
    co_return data.toObject();
}

// Sends no branch, unlike updateItemOutletPrice. True means that at least one row was reported as
// changed, as priceUpdated checks.
QCoro::Task<bool> ApiService::updateItemPrice(qint64 itemId, double price) const
{
    ApiRequest r = request("POST", QStringLiteral("/admin/item/bulk-price-update"),
        QJsonObject { { QStringLiteral("price_field"), QStringLiteral("price") },
            { QStringLiteral("items"), priceLine(itemId, price) } });
    r.tag = QStringLiteral("updateItemPrice");
    const HttpAnswer answer = co_await send(std::move(r));
    co_return priceUpdated(answer, QStringLiteral("Failed to update item price: "),
        QStringLiteral("Error updating item price: "));
}

// Sets the price for the current branch only. Without a branch it returns false and sends nothing.
QCoro::Task<bool> ApiService::updateItemOutletPrice(qint64 itemId, double price) const
{
    const int branch = StoreInfoManager::branchId();
    if (branch < 1)
        co_return false;
    ApiRequest r = request("POST", QStringLiteral("/admin/item/outlet-prices/bulk-update"),
        QJsonObject { { QStringLiteral("branch_id"), branch },
            { QStringLiteral("fulfillment_type"), QStringLiteral("general") },
            { QStringLiteral("dining_section_id"), 0 },
            { QStringLiteral("items"), priceLine(itemId, price) } });
    r.tag = QStringLiteral("updateItemOutletPrice");
    const HttpAnswer answer = co_await send(std::move(r));
    co_return priceUpdated(answer, QStringLiteral("Failed to update outlet price: "),
        QStringLiteral("Error updating outlet price: "));
}

// Reduces the outcome to yes or no. A caller that must tell a refusal from an unreachable back
// office needs switchItemStatus.
QCoro::Task<bool> ApiService::updateProductStatus(qint64 itemId, int status, QJsonObject item) const
{
    const ItemStatusChange change = co_await switchItemStatus(itemId, status, std::move(item));
    co_return change.accepted();
}

// With a branch, the item is switched there first and, when needsGlobalReactivation asks for it,
// in the whole business afterwards. Without a branch only the whole-business update runs.
QCoro::Task<ItemStatusChange> ApiService::switchItemStatus(
    qint64 itemId, int status, QJsonObject item) const
{
    const int branch = StoreInfoManager::branchId();
    if (branch <= 0)
        co_return co_await _switchWholeBusiness(itemId, status, item);
    // The service may be destroyed while the coroutine waits. The pointer then turns null, and the
    // check after the wait keeps _switchWholeBusiness from running on a dead object.
    QPointer<const ApiService> self(this);
    const ItemAvailabilityService availability(*this, branch);
    const ItemStatusChange toggled = co_await availability.setAvailable(itemId, status == kAvailable);
    if (!self)
        co_return toggled;
    // Only an unreachable back office is logged here; a refusal reaches the caller through the
    // returned value alone.
    if (toggled.result == ItemStatusChange::Result::Unreachable)
        qWarning().noquote() << kTag
                + QStringLiteral("Error switching item %1 for branch %2: ").arg(itemId).arg(branch)
                + toggled.message;
    if (!toggled.accepted())
        co_return toggled;
    // Reached only after the branch switch was accepted. The second call's result replaces the
    // first, so the caller sees accepted only when both went through.
    if (ItemAvailabilityService::needsGlobalReactivation(item, status))
        co_return co_await _switchWholeBusiness(itemId, status, item);
    co_return toggled;
}

QCoro::Task<bool> ApiService::_updateProductStatusForWholeBusiness(
    qint64 itemId, int status, QJsonObject item) const
{
    const ItemStatusChange change = co_await _switchWholeBusiness(itemId, status, std::move(item));
    co_return change.accepted();
}

// Sends the item as a full update with the new status. Unreachable is returned when no answer came
// or the stored item could not be read; a refusal means that the data or the back office ruled the
// change out.
QCoro::Task<ItemStatusChange> ApiService::_switchWholeBusiness(
    qint64 itemId, int status, QJsonObject item) const
{
    // Checked before any request, since the price is part of the body. The fault lies in the item
    // itself, hence a refusal and not unreachable.
    const auto price = JsonRead::real(item.value(QLatin1String("price")));
    if (!price) {
        const QString why = QStringLiteral("the item's price is not a number");
        qWarning().noquote() << kTag + QStringLiteral("Error updating product status: ") + why;
        co_return ItemStatusChange::refuse(why);
    }
    // The back office replaces every field it is sent and erases the ones
    // left out: what the row lacks comes from the stored item.
    QJsonObject stored;
    if (lacksStoredFields(item)) {
        // Guards the wait for the stored item: the later send needs this object to be alive.
        QPointer<const ApiService> self(this);
        auto reading = _readProductDetails(itemId);
        const ProductDetailsRead read = co_await std::move(reading);
        // Not sent: the change stays unconfirmed, as when unreachable.
        if (!self)
            co_return ItemStatusChange {};
        stored = read.data;
        // A failed read and an empty "data" object look the same here, and both stop the update
        // before it could erase fields.
        if (stored.isEmpty()) {
            const QString why
                = QStringLiteral("the details of item %1 could not be read").arg(itemId);
            qWarning().noquote() << kTag + QStringLiteral("Error updating product status: ") + why;
            // Not allowed to read them is a refusal; anything else, a later replay reads them again.
            if (read.status == 401 || read.status == 403)
                co_return ItemStatusChange::refuse(why);
            co_return ItemStatusChange::unreachable(why);
        }
    }
    QJsonObject body;
    // Takes the row's value first, then the stored one, and otherwise leaves the field out. A row
    // with "tax_id" null sends null, but "item_category_id" null with a stored 4 sends 4.
    const auto keep = [&](const QString& key) {
        const QJsonValue own = item.value(key);
        const bool missing = key == QLatin1String("item_category_id")
            ? own.isNull() || own.isUndefined()
            : !item.contains(key);
        if (!missing)
            body.insert(key, own);
        else if (stored.contains(key))
            body.insert(key, stored.value(key));
    };
    // The name and, further down, "item_type" come from the row alone and are not looked up in the
    // stored item, so the caller's row must carry them.
    body.insert(QStringLiteral("name"), item.value(QLatin1String("name")));
    keep(QStringLiteral("short_code"));
    body.insert(QStringLiteral("price"), *price);
    keep(QStringLiteral("item_category_id"));
    keep(QStringLiteral("tax_id"));
    body.insert(QStringLiteral("item_type"), item.value(QLatin1String("item_type")));
    keep(QStringLiteral("is_featured"));
    body.insert(
        QStringLiteral("description"), textOrEmpty(item.value(QLatin1String("description"))));
    body.insert(QStringLiteral("caution"), textOrEmpty(item.value(QLatin1String("caution"))));
    keep(QStringLiteral("order"));
    // The status comes from the parameter; one inside the row is ignored.
    body.insert(QStringLiteral("status"), status);
    qInfo().noquote() << kTag + QStringLiteral("Updating product with payload: ") + compact(body);

    ApiRequest r = request("POST", QStringLiteral("/admin/item/") + segment(itemId), body);
    r.tag = QStringLiteral("updateProductStatus");
    const HttpAnswer answer = co_await send(std::move(r));
    // No answer arrived, so the change is unconfirmed and reported as unreachable. Once there is
    // an answer, every later exit is either a refusal or an acceptance.
    if (answer.failed()) {
        qWarning().noquote() << kTag + QStringLiteral("Error updating product status: ")
                + answer.error->text;
        co_return ItemStatusChange::unreachable(answer.error->text);
    }
    if (answer.status != 200) {
        qWarning().noquote() << kTag
                + QStringLiteral("Failed to update product status: %1").arg(answer.status);
        qWarning().noquote() << kTag + QStringLiteral("Error response: ") + bodyText(answer);
        co_return ItemStatusChange::refuse(ItemAvailabilityService::refusalMessage(answer));
    }
    RequestError formatError;
    const auto object = answer.jsonObject(&formatError);
    if (!object) {
        qWarning().noquote() << kTag + QStringLiteral("Error updating product status: ")
                + formatError.text;
        co_return ItemStatusChange::refuse(formatError.text);
    }
    const QJsonValue data = object->value(QLatin1String("data"));
    // Status 200 alone is not enough: an answer whose "data" is null or missing counts as a
    // refusal.
    if (data.isNull() || data.isUndefined())
        co_return ItemStatusChange::refuse(ItemAvailabilityService::refusalMessage(answer));
    co_return ItemStatusChange::accept();
}

// Having no branch is not an error: the result is then a success with an empty list, and nothing
// is requested.
QCoro::Task<ApiOutcome<QJsonArray>> ApiService::fetchBranchUnavailableItemsForManagement() const
{
    const int branch = StoreInfoManager::branchId();
    if (branch < 1)
        co_return ApiOutcome<QJsonArray>::success(QJsonArray());
    const ItemAvailabilityService availability(*this, branch);
    co_return co_await availability.fetchUnavailableItems();
}

// Lists inactive items without naming a branch, whereas fetchBranchUnavailableItemsForManagement
// covers those switched off in the current one. Failures are returned to the caller and not logged
// here.
QCoro::Task<ApiOutcome<QJsonArray>> ApiService::fetchInactiveItemsForManagement() const
{
    using Outcome = ApiOutcome<QJsonArray>;
    ApiRequest r = request("GET", QStringLiteral("/admin/item?status=10&all_menus=1"), std::nullopt,
        kInactiveTimeoutMs);
    r.tag = QStringLiteral("fetchInactiveItemsForManagement");
    const HttpAnswer answer = co_await send(std::move(r));
    if (answer.failed())
        co_return Outcome::failure(*answer.error);
    if (answer.status != 200)
        co_return Outcome::failure(
            QStringLiteral("Failed to fetch items (%1)").arg(answer.status), answer.status);
    const Decoded d = decode(answer);
    if (!d.object)
        co_return Outcome::failure(d.error.text, answer.status);
    // toArray() gives an empty list when "data" is missing or not a list, so an empty success does
    // not prove that the key was there.
    co_return Outcome::success(d.object->value(QLatin1String("data")).toArray());
}

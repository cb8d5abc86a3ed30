/*
 * Pulls the back office's data for the sync engine: each coroutine asks an API client, awaits the
 * answer and converts it into stored rows or variant maps. A failed or malformed answer is mostly
 * thrown as a SyncCallError through fail(), so that the engine can tell it from a successful but
 * empty one. Some pulls return an empty list or nullopt instead when there is nothing to ask for,
 * for instance without a branch. The functions keep no state between runs; installPullCallbacks()
 * hands them to the engine.
 */
#include "PullWiring.h"

#include "ApiService.h"
#include "AsyncWait.h"
#include "BranchInfoManager.h"
#include "Category.h"
#include "CategoryTax.h"
#include "DiningSectionResponse.h"
#include "DatabaseService.h"
#include "MenuStore.h"
#include "Offer.h"
#include "OfflineOrderStore.h"
#include "Product.h"
#include "ServiceRegistry.h"
#include "StoreInfoManager.h"
#include "TableResponse.h"
#include "WalkInFilter.h"

#include <QDebug>
#include <QJsonArray>
#include <QPointer>

namespace {
ApiService* api()
{
    return ServiceRegistry::instance().find<ApiService>();
}

// As many as a loaded core converts well inside a frame.
constexpr qsizetype kConversionStep = 50;

// Being noreturn, it lets callers use the answer right after the check without an else branch. The
// status stays 0 where the caller has no HTTP status to pass on.
[[noreturn]] void fail(const QString& message, int httpStatus = 0)
{
    throw SyncCallError(message, httpStatus);
}

// Keeps one map per entry: an entry that is not an object becomes an empty map instead of being
// dropped, so the sizes match.
QVariantList variantsOf(const QJsonArray& array)
{
    QVariantList out;
    out.reserve(array.size());
    for (const QJsonValue& v : array)
        out.append(v.toObject().toVariantMap());
    return out;
}
}

StoredProduct PullWiring::storedProductOf(
    const Product& product, const QHash<QString, Category>& categories)
{
    // The category's tax data is applied before the conversion, so the stored row already carries
    // it and needs no category lookup later.
    StoredProduct row = MenuStore::storedRowFromProduct(CategoryTax::applied(product, categories));
    // The placeholder of an open item is sold whatever its status.
    row.isAvailable = row.isAvailable || product.isOpenItemPlaceholder;
    return row;
}

QCoro::Task<QList<StoredCategory>> PullWiring::fetchCategoriesFromApi()
{
    ApiService* service = api();
    if (!service)
        fail(QStringLiteral("ApiService not available for category fetch"));
    auto task = service->fetchCategories();
    const auto outcome = co_await std::move(task);
    if (!outcome)
        fail(outcome.message, outcome.httpStatus);
    // An answer with no categories is a success and gives an empty list; only a failed call has
    // thrown above.
    QList<StoredCategory> rows;
    rows.reserve(outcome->size());
    for (const Category& c : *outcome)
        rows.append(MenuStore::storedRowFromCategory(c));
    co_return rows;
}

QCoro::Task<QList<StoredProduct>> PullWiring::fetchProductsFromApi()
{
    // The client may go while a page is awaited (sign-out, shutdown).
    const QPointer<ApiService> service = api();
    // Built once because the same check is repeated after each wait below.
    const QString gone = QStringLiteral("ApiService not available for product fetch");
    if (!service)
        fail(gone);
    auto productsTask = service->fetchProducts();
    auto products = co_await std::move(productsTask);
    if (!products)
        fail(products.message, products.httpStatus);
    // The QPointer turns null when the client is destroyed, and any await can let that happen.
    // Each use after an await therefore needs its own check; the one at the top is not enough.
    if (!service)
        fail(gone);
    auto categoriesTask = service->fetchCategories();
    const auto categories = co_await std::move(categoriesTask);
    if (!categories)
        fail(categories.message, categories.httpStatus);
    if (!service)
        fail(gone);
    // The categories are fetched here only to fill in tax data, but without them the rows could
    // lack it, so their failure fails the whole product pull.
    const QHash<QString, Category> byId = CategoryTax::byId(*categories);
    QList<StoredProduct> rows;
    rows.reserve(products->size());
    int taxed = 0;
    for (const Product& p : *products) {
        // A large catalogue is converted in steps, the events run between.
        if (!rows.isEmpty() && rows.size() % kConversionStep == 0) {
            // With 120 products the pauses come before the 51st and the 101st. The isEmpty() test
            // avoids a pause before the first one, as 0 % 50 is 0 too.
            co_await asyncwait::yieldToEvents(service);
            if (!service)
                fail(gone);
        }
        rows.append(storedProductOf(p, byId));
        if (rows.last().taxGroup)
            ++taxed;
    }
    // The product list is moved away here and must not be read afterwards; the log line below
    // counts the converted rows instead.
    co_await asyncwait::releaseInSteps(std::move(*products.value), service);
    qInfo().noquote() << QStringLiteral("[DI] fetchProductsFromApi: %1 products, %2 with a tax group")
                             .arg(rows.size())
                             .arg(taxed);
    co_return rows;
}

QCoro::Task<QVariantList> PullWiring::fetchOffersFromApi()
{
    ApiService* service = api();
    if (!service)
        fail(QStringLiteral("ApiService not available for offer fetch"));
    auto task = service->fetchOffers();
    const auto outcome = co_await std::move(task);
    if (!outcome)
        fail(outcome.message, outcome.httpStatus);
    // Offers have no row type of their own here; toDatabase() gives the map that is passed on.
    QVariantList rows;
    for (const Offer& offer : *outcome)
        rows.append(offer.toDatabase());
    co_return rows;
}

QCoro::Task<QVariantList> PullWiring::fetchTaxGroupsFromApi()
{
    ApiService* service = api();
    if (!service)
        fail(QStringLiteral("ApiService not available for tax group fetch"));
    auto task = service->fetchTaxGroups();
    const auto outcome = co_await std::move(task);
    if (!outcome)
        fail(outcome.message, outcome.httpStatus);
    co_return variantsOf(*outcome);
}

QCoro::Task<QVariantList> PullWiring::fetchItemStocksFromApi()
{
    ApiService* service = api();
    // With the stock check switched off, or without a client, the result is an empty list and no
    // error, and the server is not asked.
    if (!StoreInfoManager::inventoryStockCheckEnabled() || !service)
        co_return QVariantList {};
    // Figures pulled before the offline sales reach the server would undo
    // their local deductions.
    if (auto* database = ServiceRegistry::instance().find<DatabaseService>()) {
        // This must run before the request: the count decides whether the server's figures may be
        // taken at all. It throws instead of returning an empty list, so a postponed pull does not
        // look like a branch without stock.
        const BoxResult<int> pending = OfflineOrderStore(database).getPendingOrdersCount();
        if (pending && *pending > 0)
            fail(QStringLiteral("Skipping stock pull — %1 offline order(s) not yet synced to server")
                     .arg(*pending));
    }
    auto task = service->getInventoryStock();
    const auto outcome = co_await std::move(task);
    if (!outcome)
        fail(outcome.message, outcome.httpStatus);
    co_return variantsOf(*outcome);
}

QCoro::Task<QVariantList> PullWiring::fetchCustomersFromApi()
{
    ApiService* service = api();
    if (!service)
        co_return QVariantList {};
    auto task = service->fetchUsersList();
    const ApiResponse response = co_await std::move(task);
    if (!response.success || !response.data)
        fail(response.message);
    // Two shapes are accepted: the list itself, or an object holding it under "customers". An
    // object without that key stays as it is and fails the array check below.
    QJsonValue list = *response.data;
    if (list.isObject() && list.toObject().contains(QLatin1String("customers")))
        list = list.toObject().value(QLatin1String("customers"));
    // A malformed answer must not empty the stored customers.
    if (!list.isArray())
        fail(QStringLiteral("customers \"data\" is not a list"));
    QVariantList customers;
    for (const QJsonValue& entry : list.toArray()) {
        // Walk-in records are filtered out here, so the result can be shorter than the server's
        // list.
        if (!WalkInFilter::isWalkInRecord(entry.toObject()))
            customers.append(entry.toObject().toVariantMap());
    }
    co_return customers;
}

QCoro::Task<QVariantList> PullWiring::fetchCustomerAddressesFromApi()
{
    ApiService* service = api();
    if (!service)
        co_return QVariantList {};
    auto task = service->fetchAllCustomerAddresses();
    const QList<QJsonObject> addresses = co_await std::move(task);
    QVariantList out;
    out.reserve(addresses.size());
    for (const QJsonObject& a : addresses)
        out.append(a.toVariantMap());
    co_return out;
}

QCoro::Task<QVariantMap> PullWiring::fetchDiningDataFromApi()
{
    // Held as a QPointer because the loop below awaits once per section, and the client may be
    // gone before the next request.
    const QPointer<ApiService> service = api();
    if (!service)
        fail(QStringLiteral("ApiService not available"));
    auto sectionsTask = service->getDiningSections();
    const DiningResult<DiningSectionResponse> answer = co_await std::move(sectionsTask);
    if (!answer.success || !answer.data)
        fail(QStringLiteral("Dining sections fetch failed: ")
            + answer.message.value_or(QStringLiteral("unknown error")));
    // The answer may hold sections of other branches; only those of this device's branch are kept
    // and asked for their tables.
    const int branchId = StoreInfoManager::branchId();
    QList<DiningSection> kept;
    for (const DiningSection& section : answer.data->data) {
        if (section.branchId == branchId)
            kept.append(section);
    }
    // No match is an error, not an empty floor plan. The raw count in the message tells an empty
    // answer (0) from one that held only other branches' sections.
    if (kept.isEmpty())
        fail(QStringLiteral("No dining sections matched branch %1 (raw API count: %2)")
                 .arg(branchId)
                 .arg(answer.data->data.size()));
    QVariantList sections;
    QVariantMap tables;
    // A section whose tables cannot be fetched stays in "sections" but gets no key in "tables",
    // while a section without tables gets an empty list. One failing section therefore does not
    // cost the others their tables.
    for (const DiningSection& section : kept) {
        sections.append(section.toJson().toVariantMap());
        QString failure;
        if (!service)
            fail(QStringLiteral("ApiService not available"));
        // The client check stands outside this try on purpose of effect: a vanished client ends
        // the whole pull, while an exception from one request is only noted in failure and logged
        // after the block.
        try {
            auto tablesTask = service->getTableList(section.id);
            const DiningResult<TableResponse> list = co_await std::move(tablesTask);
            if (list.success && list.data) {
                QVariantList rows;
                for (const TableModel& table : list.data->data)
                    rows.append(table.toJson().toVariantMap());
                // The keys are the section ids as text, so section 12 is found under "12".
                tables.insert(QString::number(section.id), rows);
            } else {
                failure = list.message.value_or(QStringLiteral("unknown error"));
            }
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        if (!failure.isEmpty())
            qWarning().noquote() << QStringLiteral("[DI] Failed to fetch tables for section %1: %2")
                                        .arg(section.id)
                                        .arg(failure);
    }
    co_return QVariantMap { { QStringLiteral("sections"), sections },
        { QStringLiteral("tables"), tables } };
}

QCoro::Task<QVariantList> PullWiring::fetchEmployeesFromApi()
{
    ApiService* service = api();
    if (!service)
        co_return QVariantList {};
    auto task = service->fetchEmployees();
    const ApiResponse response = co_await std::move(task);
    if (!response.success || !response.data)
        fail(response.message);
    // A malformed answer must not empty the stored roster.
    if (!response.data->isArray())
        fail(QStringLiteral("employees \"data\" is not a list"));
    QVariantList employees;
    for (const QJsonValue& entry : response.data->toArray()) {
        const QJsonObject e = entry.toObject();
        const QJsonValue id = e.value(QLatin1String("id"));
        // Only whole numbers pass: 7 and 7.0 do, the text "7" is no number, and for 7.5
        // toInteger() falls back to 0, which differs from 7.5. One bad id fails the whole pull, so
        // a partly read roster is never returned.
        if (!id.isDouble() || id.toDouble() != double(id.toInteger()))
            fail(QStringLiteral("employee id is not an integer"));
        // Going through QVariant also accepts a name sent as a number, so 12 becomes "12". An
        // employee whose name is missing or empty is skipped without an error.
        const QString name = e.value(QLatin1String("name")).toVariant().toString();
        if (!name.isEmpty())
            employees.append(QVariantMap { { QStringLiteral("id"), id.toInteger() },
                { QStringLiteral("name"), name } });
    }
    co_return employees;
}

QCoro::Task<std::optional<QVariantMap>> PullWiring::fetchBranchSettingsFromApi()
{
    ApiService* service = api();
    const int branchId = StoreInfoManager::branchId();
    // Here nullopt means there are no settings to pass on. It is returned without a client,
    // without a branch id, and also when the branch cannot be fetched, none of which throws.
    if (!service || branchId == 0)
        co_return std::nullopt;
    auto task = service->fetchBranchById(branchId);
    const std::optional<BranchModel> branch = co_await std::move(task);
    if (!branch)
        co_return std::nullopt;
    // A branch without POS settings counts as an empty object, so the stored settings and the
    // contact data below still go through.
    const QJsonObject pos = branch->posSettings.value_or(QJsonObject {});
    const QJsonValue format = pos.value(QLatin1String("scale_barcode_format"));
    qInfo().noquote()
        << QStringLiteral(
               "[DI] fetchBranchSettingsFromApi — raw pos_settings.scale_barcode_format from server: ")
            + (format.isUndefined() || format.isNull() ? QStringLiteral("null")
                                                       : format.toVariant().toString());
    auto* database = ServiceRegistry::instance().find<DatabaseService>();
    // The merge starts from the stored settings so that keys the server does not send survive.
    // Stored {a: 1, b: 2} and server {b: 3} give {a: 1, b: 3}; a key dropped on the server thus
    // keeps its stored value.
    QJsonObject settings;
    if (database) {
        const auto stored = database->getBranchSettings(branchId);
        // Two checks precede the double dereference, as both the result and the value inside it
        // can be empty.
        if (stored && *stored)
            settings = QJsonObject::fromVariantMap(**stored);
    }
    for (auto it = pos.begin(); it != pos.end(); ++it)
        settings.insert(it.key(), it.value()); // the server's values win
    // Branch data that is not a POS setting travels in the same object under keys with a leading
    // underscore. It is inserted after the merge, so it replaces an older stored copy.
    settings.insert(QStringLiteral("_branch_contact"),
        QJsonObject { { QStringLiteral("name"), branch->name },
            { QStringLiteral("email"), branch->email }, { QStringLiteral("phone"), branch->phone },
            { QStringLiteral("address"), branch->address }, { QStringLiteral("city"), branch->city },
            { QStringLiteral("state"), branch->state },
            { QStringLiteral("zip_code"), branch->zipCode } });
    // This block and the two after it are written only when the server sent them; otherwise the
    // stored copy, if there is one, stays.
    if (branch->menuFilterSettings)
        settings.insert(QStringLiteral("_menu_filter_settings"), *branch->menuFilterSettings);
    if (branch->licenses)
        settings.insert(QStringLiteral("_licenses"), *branch->licenses);
    if (branch->taxes)
        settings.insert(QStringLiteral("_taxes"), *branch->taxes);
    if (database) {
        // A failed write is only logged: the merged settings are still returned to the engine.
        if (const BoxStatus st = BranchInfoManager::updateBranchInfo(branchId, settings); !st)
            qWarning().noquote() << "[DI] Could not store the branch settings:" << st.error;
    }
    co_return QVariantMap { { QStringLiteral("branch_id"), branchId },
        { QStringLiteral("pos_settings"), settings.toVariantMap() } };
}

QCoro::Task<std::optional<QVariantMap>> PullWiring::fetchSpecialGroupsFromApi()
{
    const int branchId = StoreInfoManager::branchId();
    // Without a valid branch no request is made, and nullopt is returned instead of an error.
    if (branchId <= 0)
        co_return std::nullopt;
    // Its own client: this pull works whether or not an ApiService is registered.
    ApiService client;
    ApiRequest r;
    r.path = QStringLiteral("/pos/special-groups");
    r.query = { { QStringLiteral("branch_id"), QString::number(branchId) },
        { QStringLiteral("all"), QStringLiteral("1") } };
    r.headers = HeaderForm::Standard;
    r.timeoutMs = kSpecialGroupsTimeoutMs;
    r.tag = QStringLiteral("fetchSpecialGroups");
    auto task = client.send(std::move(r));
    const HttpAnswer answer = co_await std::move(task);
    if (answer.failed())
        fail(answer.error->text);
    if (answer.statusIn({ 404, 405, 501 }))
        co_return std::nullopt; // the back office offers no special groups
    // Success means exactly 200 here; even a 204 is thrown, with its status.
    if (answer.status != 200)
        fail(QStringLiteral("special-groups responded with HTTP %1").arg(answer.status),
            answer.status);
    // A malformed answer fails the pull; only "none offered" clears the groups.
    const auto object = answer.jsonObject();
    if (!object)
        fail(QStringLiteral("special-groups answer is not JSON"));
    if (!object->value(QLatin1String("data")).isArray())
        fail(QStringLiteral("special-groups \"data\" is not a list"));
    // The document is passed on whole, with the branch that was asked for written in, replacing
    // any "branch_id" the server sent.
    QVariantMap document = object->toVariantMap();
    document.insert(QStringLiteral("branch_id"), branchId);
    co_return document;
}

// Fills only the pull slots listed here and leaves the rest of the callbacks as they were. Free
// functions are stored, so no object has to outlive the engine.
void PullWiring::installPullCallbacks(SyncCallbacks& callbacks)
{
    callbacks.fetchCategoriesFromApi = &PullWiring::fetchCategoriesFromApi;
    callbacks.fetchProductsFromApi = &PullWiring::fetchProductsFromApi;
    callbacks.fetchOffersFromApi = &PullWiring::fetchOffersFromApi;
    callbacks.fetchTaxGroupsFromApi = &PullWiring::fetchTaxGroupsFromApi;
    callbacks.fetchItemStocksFromApi = &PullWiring::fetchItemStocksFromApi;
    callbacks.fetchCustomersFromApi = &PullWiring::fetchCustomersFromApi;
    callbacks.fetchCustomerAddressesFromApi = &PullWiring::fetchCustomerAddressesFromApi;
    callbacks.fetchEmployeesFromApi = &PullWiring::fetchEmployeesFromApi;
    callbacks.fetchDiningDataFromApi = &PullWiring::fetchDiningDataFromApi;
    callbacks.fetchBranchSettingsFromApi = &PullWiring::fetchBranchSettingsFromApi;
    callbacks.fetchSpecialGroupsFromApi = &PullWiring::fetchSpecialGroupsFromApi;
}

/*
 * Keeps the full item list in memory and shows one filtered page of it. A load fills the list from
 * the local store, then two background fetches add switched-off items and outlet prices. Whatever
 * changes the list ends in applyFilterAndPaginate, which recomputes the page and tells QML. Status
 * changes are shown and stored before the back office answers and undone if it refuses, while
 * prices and new items wait for its answer. The coroutines that wait hold a QPointer to the
 * controller and check it after each wait, since the screen may be gone by then.
 */
#include "ItemsController.h"

#include "ApiService.h"
#include "AppSnackbar.h"
#include "AuthController.h"
#include "CatalogueStore.h"
#include "DatabaseService.h"
#include "ItemRows.h"
#include "MenuViewModel.h"
#include "PendingItemStatusQueue.h"
#include "ServiceRegistry.h"

#include <QDebug>
#include <QJsonArray>
#include <QPointer>
#include <QSet>

using namespace ItemRows;

namespace {
const QString kTag = QStringLiteral("[ItemsController] ");

void tell(const QString& kind, const QString& title, const QString& message)
{
    AppSnackbar::instance().showTitled(kind, title, message, AppSnackbar::displayMs);
}

// Ids from QML come as numbers or text; going through integerOf applies the same rule to them as
// to the ids in the rows.
std::optional<qint64> idOf(const QVariant& value)
{
    return integerOf(QJsonValue::fromVariant(value));
}
} // namespace

ItemsController::ItemsController(QObject* parent)
    : QObject(parent)
{
    // Permissions are read once, here. The two properties are CONSTANT, so QML would not notice a
    // later change; without an AuthController both stay false.
    if (const auto* auth = registry().find<AuthController>()) {
        m_canEditPrices = auth->hasPermission(QStringLiteral("items_edit"));
        m_canCreateItems = auth->hasPermission(QStringLiteral("items_create"));
    }
}

ItemsController::~ItemsController() = default;

void ItemsController::onInit()
{
    // The returned task is dropped on purpose of nothing else: the coroutine runs on to its end
    // without an owner.
    loadItems();
}

ApiService& ItemsController::api()
{
    if (auto* registered = registry().find<ApiService>())
        return *registered;
    // The client keeps no state; one for the process outlives any request.
    static ApiService* own = new ApiService;
    return *own;
}

DatabaseService* ItemsController::database() const
{
    return registry().find<DatabaseService>();
}

CatalogueStore* ItemsController::catalogue()
{
    auto* db = database();
    if (!db)
        return nullptr;
    // One stored catalogue per database, so the menu's index sees our writes.
    auto* store = registry().find<CatalogueStore>();
    // Registering the new store lets the next lookup, here or elsewhere, find this same one.
    return store ? store : registry().put<CatalogueStore>(new CatalogueStore(db));
}

// ---------------------------------------------------------------- loading

void ItemsController::reload()
{
    loadItems();
}

QCoro::Task<> ItemsController::loadItems()
{
    m_isLoading = true;
    m_errorMessage.clear();
    emit loadingChanged();
    CatalogueStore* store = catalogue();
    if (!store) {
        m_errorMessage = QStringLiteral("Database not available.");
        m_isLoading = false;
        emit loadingChanged();
        co_return;
    }
    // Members may be touched after the wait only if this pointer is still set. The same guard
    // stands in the other coroutines that wait for the back office.
    QPointer<ItemsController> self(this);
    auto read = readStoredProducts(store);
    const auto products = co_await std::move(read);
    if (!self)
        co_return;
    // The old list is cleared only once the new one has been read, so a failed read leaves the
    // earlier rows in place beside the error message.
    if (products) {
        m_allItems.clear();
        // Outlet prices kept from an earlier load are laid over at once, so a reload does not fall
        // back to base prices until the next fetch ends.
        for (const StoredProduct& p : *products)
            if (!p.isOpenItemPlaceholder)
                m_allItems.append(withOutletPrice(fromStored(p), m_outletPrices));
        m_currentPage = 1;
        applyFilterAndPaginate();
    } else {
        qWarning().noquote() << kTag + QStringLiteral("Error loading items: ") + products.error;
        m_errorMessage = QStringLiteral("Failed to load items.");
    }
    m_isLoading = false;
    emit loadingChanged();
    // These start after the stored rows are in place, because addInactiveItems skips ids already
    // listed. They also run when the stored read failed, so the back office's rows can still
    // appear.
    loadInactiveItemsInBackground();
    loadOutletPricesInBackground();
}

QCoro::Task<BoxResult<QList<StoredProduct>>> ItemsController::readStoredProducts(
    CatalogueStore* store)
{
    // This version never suspends. An override may, which is why loadItems checks its guard after
    // the wait.
    co_return store->getProducts();
}

void ItemsController::backgroundEnded()
{
    // Each background load adds one to the count at its start and takes it off here. With loads
    // overlapping, the signal waits for the last one running. A load whose controller is gone must
    // not come here, as the counter went with it.
    if (--m_backgroundRuns == 0)
        emit backgroundLoadsFinished();
}

QCoro::Task<> ItemsController::loadInactiveItemsInBackground()
{
    QPointer<ItemsController> self(this);
    ++m_backgroundRuns;
    // The reference stays good across the waits: the client is either the registered one or the
    // one kept for the life of the process.
    ApiService& client = api();
    // Inactive for the whole business first, then switched off at this branch.
    for (const bool globally : { true, false }) {
        auto fetch = globally ? client.fetchInactiveItemsForManagement()
                              : client.fetchBranchUnavailableItemsForManagement();
        const ApiOutcome<QJsonArray> fetched = co_await std::move(fetch);
        if (!self)
            co_return;
        // A failed fetch is only logged, and the loop goes on to the other list.
        if (!fetched)
            qWarning().noquote()
                << kTag + QStringLiteral("Background inactive-items fetch failed (non-blocking): ")
                    + fetched.message;
        else
            addInactiveItems(*fetched, globally);
    }
    backgroundEnded();
}

// Rows already listed win over fetched ones. As the fetch for the whole business runs first, an
// item in both answers keeps the row marked globally_inactive.
void ItemsController::addInactiveItems(const QJsonArray& records, bool globallyInactive)
{
    QSet<QString> listed;
    for (const QJsonObject& row : m_allItems)
        listed.insert(row.value(QLatin1String("id")).toString());
    QList<QJsonObject> added;
    for (const QJsonValue& value : records) {
        const QJsonObject record = value.toObject();
        const QJsonValue id = record.value(QLatin1String("id"));
        const QString key = id.isString() ? id.toString() : id.toVariant().toString();
        // The flag may come as true or as 1; either keeps the placeholder out, as loadItems does
        // for stored products.
        const QJsonValue placeholder = record.value(QLatin1String("is_open_item_placeholder"));
        if (listed.contains(key) || placeholder == QJsonValue(true) || placeholder == QJsonValue(1))
            continue;
        // Added inside the loop so that an id repeated within one answer is taken once.
        listed.insert(key);
        added.append(withOutletPrice(fromBackOffice(record, globallyInactive), m_outletPrices));
    }
    if (added.isEmpty())
        return;
    m_allItems.append(added);
    applyFilterAndPaginate();
}

QCoro::Task<> ItemsController::loadOutletPricesInBackground()
{
    QPointer<ItemsController> self(this);
    ++m_backgroundRuns;
    auto fetch = api().fetchOutletPricesForBranch();
    const QMap<qint64, double> prices = co_await std::move(fetch);
    if (!self)
        co_return;
    // An empty answer leaves the prices already known untouched.
    if (!prices.isEmpty()) {
        // Keeping the map as well as updating the rows makes the order of the two background loads
        // unimportant: rows that arrive later get their price in addInactiveItems.
        m_outletPrices = prices;
        for (QJsonObject& row : m_allItems)
            row = withOutletPrice(row, m_outletPrices);
        applyFilterAndPaginate();
    }
    backgroundEnded();
}

// ---------------------------------------------------------------- filtering and paging

void ItemsController::applyFilterAndPaginate()
{
    // The page number is written back because filterAndPage may lower it. On page 4, a search that
    // leaves 60 rows makes 2 pages, so the current page becomes 2.
    const Page page = filterAndPage(m_allItems, m_statusFilter, m_searchQuery, m_currentPage);
    m_pageItems = page.rows;
    m_currentPage = page.currentPage;
    m_totalPages = page.totalPages;
    m_totalItems = page.totalItems;
    emit pageChanged();
}

void ItemsController::filterItems(const QString& text)
{
    // The page number stays unless fewer pages remain, whereas setStatusFilter goes back to page
    // 1.
    m_searchQuery = text;
    applyFilterAndPaginate();
}

void ItemsController::setStatusFilter(const QString& value)
{
    m_statusFilter = value;
    m_currentPage = 1;
    applyFilterAndPaginate();
}

void ItemsController::goToPage(int page)
{
    if (page < 1 || page > m_totalPages)
        return;
    m_currentPage = page;
    applyFilterAndPaginate();
}

void ItemsController::nextPage()
{
    // On the last page this passes 0, which goToPage ignores; previousPage does the same on the
    // first.
    goToPage(m_currentPage < m_totalPages ? m_currentPage + 1 : 0);
}

void ItemsController::previousPage()
{
    goToPage(m_currentPage > 1 ? m_currentPage - 1 : 0);
}

QVariantList ItemsController::pageItems() const
{
    QVariantList out;
    out.reserve(m_pageItems.size());
    for (const QJsonObject& row : m_pageItems)
        out.append(row.toVariantMap());
    return out;
}

int ItemsController::startIndex() const
{
    // The position of the page's first row, counted from 1: page 3 gives 3 * 50 - 49 = 101. An
    // empty page gives 0.
    return m_pageItems.isEmpty() ? 0 : m_currentPage * kPageSize - (kPageSize - 1);
}

int ItemsController::endIndex() const
{
    // Counts the full pages before this one plus the rows shown: page 3 with one row gives 100 + 1
    // = 101.
    return (m_currentPage - 1) * kPageSize + int(m_pageItems.size());
}

int ItemsController::indexOf(qint64 itemId) const
{
    // A row whose id is not an integer gives none and so matches no itemId. The index holds only
    // until the list changes, so look it up again after a wait.
    for (int i = 0; i < m_allItems.size(); ++i)
        if (integerOf(m_allItems[i].value(QLatin1String("id"))) == itemId)
            return i;
    return -1;
}

// The index must be valid, as it is not checked here. Paging again may drop the row from view, for
// instance when it is switched off under the "active" filter.
void ItemsController::replaceRow(int index, const QJsonObject& row)
{
    m_allItems[index] = row;
    applyFilterAndPaginate();
}

// ---------------------------------------------------------------- changes

void ItemsController::updateStoredProduct(
    qint64 itemId, std::optional<bool> available, std::optional<double> price)
{
    CatalogueStore* store = database() ? catalogue() : nullptr;
    if (!store)
        return;
    const auto stored = store->getProductById(itemId);
    if (!stored) {
        qWarning().noquote() << kTag + QStringLiteral("Error reading stored item: ") + stored.error;
        return;
    }
    // The list also holds rows that came from the back office alone; with no stored product behind
    // them there is nothing to update, and that is no error.
    if (!stored->has_value())
        return;
    // The whole product is read, changed and written back, so the fields not passed in keep their
    // stored values.
    StoredProduct product = **stored;
    if (available)
        product.isAvailable = *available;
    if (price)
        product.basePrice = *price;
    if (const BoxStatus written = store->updateCachedProduct(product); !written)
        qWarning().noquote() << kTag + QStringLiteral("Error updating stored item: ")
                + written.error;
}

void ItemsController::toggleAvailability(const QVariant& itemId)
{
    const auto id = idOf(itemId);
    const int index = id ? indexOf(*id) : -1;
    // Compared as text, so a status of 5 and one of "5" both count as on. A row with status 10 is
    // therefore switched on.
    const bool on = index >= 0
        && m_allItems[index].value(QLatin1String("status")).toVariant().toString()
            == QString::number(kActive);
    // An unreadable id goes on as 0, so that updateItemStatus does the reporting when no row
    // matches.
    updateItemStatus(id.value_or(0), !on);
}

QCoro::Task<> ItemsController::updateItemStatus(qint64 itemId, bool active)
{
    QPointer<ItemsController> self(this);
    int index = indexOf(itemId);
    if (index < 0) {
        tell(QStringLiteral("error"), QStringLiteral("Error"), QStringLiteral("Product not found"));
        co_return;
    }
    const int code = active ? kActive : kInactive;
    // The row as it was before the change. It goes along with the request and into the offline
    // queue, and it is what a refusal puts back.
    const QJsonObject unchanged = m_allItems[index];
    QJsonObject changed = unchanged;
    changed.insert(QStringLiteral("status"), code);
    // Row and store change before the request is sent, so the switch reacts at once even without a
    // connection.
    replaceRow(index, changed);
    updateStoredProduct(itemId, active, std::nullopt);

    auto send = api().switchItemStatus(itemId, code, unchanged);
    const ItemStatusChange outcome = co_await std::move(send);
    if (!self)
        co_return;
    // The list may have been reloaded or extended during the wait, so the earlier index can no
    // longer be used.
    index = indexOf(itemId);
    switch (outcome.result) {
    case ItemStatusChange::Result::Accepted:
        // An accepted switch to active ends the mark for the whole business; switching off leaves
        // the row as already shown.
        if (active && index >= 0) {
            QJsonObject row = m_allItems[index];
            row.remove(QStringLiteral("globally_inactive"));
            replaceRow(index, row);
        }
        tell(QStringLiteral("success"), QStringLiteral("Success"),
            QStringLiteral("Product status updated successfully"));
        break;
    case ItemStatusChange::Result::Unreachable:
        // The new status stays shown and stored; the queue keeps the change for later.
        PendingItemStatusQueue().queue(itemId, code, unchanged);
        tell(QStringLiteral("warning"), QStringLiteral("Saved Offline"), kOfflineMessage);
        break;
    case ItemStatusChange::Result::Refused:
        // The back office said no: nothing to replay, so undo what was shown and stored.
        if (index >= 0)
            replaceRow(index, unchanged);
        // The stored product goes back to the availability the old row had: status 5 gives true,
        // anything else false.
        updateStoredProduct(itemId,
            unchanged.value(QLatin1String("status")).toVariant().toString()
                == QString::number(kActive),
            std::nullopt);
        tell(QStringLiteral("error"), QStringLiteral("Error"), outcome.message);
        break;
    }
}

bool ItemsController::submitPrice(const QVariant& itemId, const QString& text)
{
    const auto price = parsePrice(text);
    if (!price) {
        tell(QStringLiteral("error"), QStringLiteral("Error"), QStringLiteral("Enter a valid price"));
        return false;
    }
    const qint64 id = idOf(itemId).value_or(0);
    // The id in the caller's own text form, handed back by priceChangeFinished so the listener can
    // match it to its cell.
    const QString key = itemId.toString();
    QPointer<ItemsController> self(this);
    // The values are passed as parameters, not captured: a coroutine copies its parameters into
    // its frame, while captures would die with this temporary lambda at the first suspension.
    [](QPointer<ItemsController> self, qint64 id, double price, QString key) -> QCoro::Task<> {
        auto change = self->updateItemPrice(id, price);
        const bool accepted = co_await std::move(change);
        if (self)
            emit self->priceChangeFinished(key, accepted);
    }(self, id, *price, key);
    return true;
}

QCoro::Task<bool> ItemsController::updateItemPrice(qint64 itemId, double price)
{
    QPointer<ItemsController> self(this);
    // Settled before the wait and used throughout, so the answer is applied to the same kind of
    // price that was sent, even if the outlet prices are replaced meanwhile.
    const bool outlet = m_outletPrices.contains(itemId);
    auto send = outlet ? api().updateItemOutletPrice(itemId, price)
                       : api().updateItemPrice(itemId, price);
    const bool accepted = co_await std::move(send);
    // With the controller gone the caller still learns the result, but nothing is shown or stored.
    if (!self)
        co_return accepted;
    if (!accepted) {
        tell(QStringLiteral("error"), QStringLiteral("Error"),
            QStringLiteral("Failed to update price. Please try again."));
        co_return false;
    }
    // Without this, rows rebuilt by a reload would get the old outlet price laid over them again.
    if (outlet)
        m_outletPrices.insert(itemId, price);
    if (const int index = indexOf(itemId); index >= 0) {
        QJsonObject row = m_allItems[index];
        row.insert(outlet ? QStringLiteral("outlet_price") : QStringLiteral("price"), price);
        row.insert(QStringLiteral("currency_price"), numberText(price));
        replaceRow(index, row);
    }
    // The store's basePrice is the price for the whole business, so an outlet price must not
    // overwrite it.
    if (!outlet)
        updateStoredProduct(itemId, std::nullopt, price);
    tell(QStringLiteral("success"), QStringLiteral("Success"),
        outlet ? QStringLiteral("Outlet price updated successfully")
               : QStringLiteral("Price updated successfully"));
    // Comes after the store write, so that a menu reading the store finds the new price.
    refreshMenu();
    co_return true;
}

void ItemsController::refreshMenu()
{
    if (auto* menu = registry().find<MenuViewModel>())
        menu->fetchProducts();
}

QString ItemsController::submitNewItem(const QString& name, const QVariant& categoryId,
    const QString& priceText, int itemType, const QString& taxType, const QVariant& taxGroupId)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("Name is required");
    // A category choice whose value is null, as categoryChoices gives for an id that is no number,
    // is refused here.
    const auto category = idOf(categoryId);
    if (!category)
        return QStringLiteral("Category is required");
    const auto price = parsePrice(priceText);
    if (!price)
        return QStringLiteral("Enter a valid price");
    QPointer<ItemsController> self(this);
    // Parameters instead of captures, for the same reason as in submitPrice. The "None" tax group
    // has a null value, which idOf turns into none.
    [](QPointer<ItemsController> self, qint64 category, int itemType, QString name,
        std::optional<qint64> group, QString taxType, double price) -> QCoro::Task<> {
        auto create = self->createItem(category, itemType, name, group, taxType, price);
        const bool created = co_await std::move(create);
        if (self)
            emit self->itemCreationFinished(created);
    }(self, *category, itemType, trimmed, idOf(taxGroupId), taxType, *price);
    return QString();
}

QCoro::Task<bool> ItemsController::createItem(qint64 categoryId, int itemType, QString name,
    std::optional<qint64> taxGroupId, QString taxType, double price)
{
    QPointer<ItemsController> self(this);
    // No tax group is sent as an explicit null rather than left out.
    const QJsonObject body { { QStringLiteral("name"), name },
        { QStringLiteral("item_category_id"), categoryId }, { QStringLiteral("price"), price },
        { QStringLiteral("item_type"), itemType }, { QStringLiteral("tax_type"), taxType },
        { QStringLiteral("tax_group_id"), taxGroupId ? QJsonValue(*taxGroupId) : QJsonValue() },
        { QStringLiteral("is_featured"), kActive }, { QStringLiteral("status"), kActive },
        { QStringLiteral("order"), 1 } };
    auto send = api().createItem(body);
    const std::optional<QJsonObject> created = co_await std::move(send);
    if (!self)
        co_return created.has_value();
    if (!created) {
        tell(QStringLiteral("error"), QStringLiteral("Error"),
            QStringLiteral("Failed to create item. Please try again."));
        co_return false;
    }
    tell(QStringLiteral("success"), QStringLiteral("Success"),
        QStringLiteral("Item created successfully"));
    // The back office's own value wins when it is there and not null; otherwise the value that was
    // sent, or an empty text, stands in.
    const auto textOr = [&created](const char* key, const QString& fallback) {
        const QJsonValue v = created->value(QLatin1String(key));
        return v.isNull() || v.isUndefined() ? fallback : v.toVariant().toString();
    };
    // Price, category and type come from the request, not the answer. The row goes to the end of
    // the list, so with many items it lands on the last page, not the one being viewed.
    m_allItems.append(QJsonObject { { QStringLiteral("id"), textOr("id", QString()) },
        { QStringLiteral("name"), textOr("name", name) }, { QStringLiteral("price"), price },
        { QStringLiteral("currency_price"), textOr("currency_price", numberText(price)) },
        { QStringLiteral("item_category_id"), categoryId },
        { QStringLiteral("item_type"), itemType }, { QStringLiteral("status"), kActive },
        { QStringLiteral("description"), textOr("description", QString()) },
        { QStringLiteral("thumb"), textOr("thumb", QString()) },
        { QStringLiteral("cover"), textOr("cover", QString()) },
        { QStringLiteral("preview"), textOr("preview", QString()) } });
    applyFilterAndPaginate();
    refreshMenu();
    co_return true;
}

// ---------------------------------------------------------------- details and tax groups

void ItemsController::showDetails(const QVariant& itemId)
{
    fetchProductDetails(idOf(itemId).value_or(0));
}

QCoro::Task<> ItemsController::fetchProductDetails(qint64 itemId)
{
    QPointer<ItemsController> self(this);
    m_isLoadingDetails = true;
    m_detailsMessage.clear();
    // The previous item's details are cleared before the wait so they are not shown under the new
    // one.
    m_productDetails = {};
    emit detailsChanged();
    auto fetch = api().fetchProductDetails(itemId);
    const QJsonObject details = co_await std::move(fetch);
    if (!self)
        co_return;
    // An empty object means no details came. The list's own row then serves with a note that it is
    // cached, and an item not in the list leaves only the message.
    if (!details.isEmpty()) {
        m_productDetails = details;
    } else if (const int index = indexOf(itemId); index >= 0) {
        m_productDetails = m_allItems[index];
        m_detailsMessage = kCachedDetailsMessage;
    } else {
        m_detailsMessage = kNoDetailsMessage;
    }
    m_isLoadingDetails = false;
    emit detailsChanged();
}

void ItemsController::requestTaxGroups()
{
    loadTaxGroups();
}

QCoro::Task<> ItemsController::loadTaxGroups()
{
    // Groups once read are kept for the controller's life. An empty or failed read leaves the list
    // empty, so the next call tries again.
    if (!m_taxGroups.isEmpty())
        co_return;
    m_isLoadingTaxGroups = true;
    emit taxGroupsChanged();
    // Nothing here suspends, so the groups are in place when the call returns.
    if (auto* db = database()) {
        const auto groups = db->getCachedTaxGroups();
        if (groups)
            m_taxGroups = *groups;
        else
            qWarning().noquote() << kTag + QStringLiteral("Error loading cached tax groups: ")
                    + groups.error;
    }
    m_isLoadingTaxGroups = false;
    emit taxGroupsChanged();
}

QVariantList ItemsController::taxGroupChoices() const
{
    QVariantList out { QVariantMap {
        { QStringLiteral("value"), QVariant() }, { QStringLiteral("label"), QStringLiteral("None") } } };
    for (const QVariant& group : m_taxGroups) {
        const QVariantMap map = group.toMap();
        // An id stored as 3 or as "3" comes out as the integer 3, so the choices have one value
        // type.
        const auto id = integerOf(QJsonValue::fromVariant(map.value(QStringLiteral("id"))));
        const QVariant name = map.value(QStringLiteral("name"));
        out.append(QVariantMap { { QStringLiteral("value"), id ? QVariant::fromValue(*id) : QVariant() },
            { QStringLiteral("label"), name.isNull() ? QString() : name.toString() } });
    }
    return out;
}

QVariantList ItemsController::categoryChoices() const
{
    QVariantList out;
    const auto* menu = registry().find<MenuViewModel>();
    if (!menu)
        return out;
    for (const Category& c : menu->allCategories()) {
        // Id "0" is the menu's "All Items" entry, which an item cannot be filed under.
        if (c.id == QLatin1String("0"))
            continue;
        const auto id = integerOf(QJsonValue(c.id));
        out.append(QVariantMap { { QStringLiteral("value"),
                                     id ? QVariant::fromValue(*id) : QVariant() },
            { QStringLiteral("label"), c.name } });
    }
    return out;
}

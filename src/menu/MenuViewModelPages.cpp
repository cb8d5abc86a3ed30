// The products the menu shows: pages of 50 per category from the local
// store, the client filter chain, search over what is shown, and lookups.

#include "MenuViewModel.h"

#include "ApiService.h"
#include "CategoryTax.h"
#include "MenuCategorySettings.h"
#include "MenuLocalStore.h"
#include "MenuOrderType.h"
#include "MenuSpecialGroups.h"
#include "OrderStates.h"
#include "ProductSearch.h"
#include "SubCategoryCache.h"

#include <QDebug>
#include <QPointer>

namespace {
// Cache key of the unfiltered catalogue. It is not a number, so it cannot collide with a numeric
// category id.
const QString kAllKey = QStringLiteral("all");
const QString kSubGroupPrefix = QStringLiteral("sg:");
}

// An empty id or an empty category list also means the whole menu, so products can show before any
// category is known.
bool MenuViewModel::selectionMeansAll() const
{
    const QString& id = m_selectedCategoryId;
    return id.isEmpty() || categories().isEmpty() || id == QLatin1String("0")
        || id == categories().first().id;
}

// Turns a cache key into the store's filter: "all" gives no filter, "12" gives 12.
std::optional<qint64> MenuViewModel::categoryFilterOf(const QString& key)
{
    if (key == kAllKey)
        return std::nullopt;
    bool ok = false;
    const qint64 id = key.toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

// The page cache is bounded by the stored catalogue: each product at most
// twice, under "all" and under its category, and it is emptied here at
// every menu reload.
void MenuViewModel::clearPageCache()
{
    m_pageCache.clear();
    m_pageOffsets.clear();
    m_pageHasMore.clear();
    // Tells a page read still waiting on the store that the cache it started from is gone, so its
    // rows are not put into the new one.
    ++m_cacheGeneration;
    reloadWholeMenu();
}

void MenuViewModel::setFiltered(const ProductList& list)
{
    // Search keys match products by position, so replacing the list makes them useless. They are
    // rebuilt at the next search with text in it.
    m_shownKeysValid = false;
    m_filteredModel->setProducts(list);
    emit subCategoryChipsChanged();
}

// The task runs at once up to its first wait and nobody awaits it, so a special group or an
// already cached page is on screen when this returns.
void MenuViewModel::refilterDetached()
{
    filterProductsByCategory();
}

// Rebuilds the shown list for the current selection. Runs can overlap while the store is read:
// each takes a number from m_viewGeneration, and after the first-page read just the newest may
// change what is shown.
QCoro::Task<> MenuViewModel::filterProductsByCategory()
{
    // The menu can be deleted while a read is waiting, so this pointer is tested after the wait
    // before any member is touched.
    QPointer<MenuViewModel> self(this);
    const quint64 view = ++m_viewGeneration;
    const QString selected = m_selectedCategoryId;
    if (selected.startsWith(kSubGroupPrefix)) {
        if (_fallbackFromMissingSpecialGroup())
            co_return;
        // No page state is stored under a group key, so loadMoreProducts finds nothing further to
        // read for a group.
        m_currentPageKey = selected;
        const auto group = _specialGroupById(selected);
        setFiltered(_applyClientFilters(group ? group->products : ProductList(), true));
        if (!m_searchQuery.isEmpty())
            searchProducts();
        co_return;
    }

    ProductList list;
    // Until paging from the store is on, the selection is served from m_products in memory.
    MenuLocalStore* store = m_pagedFromStore ? localStore() : nullptr;
    if (!store) {
        if (selectionMeansAll()) {
            list = m_products;
        } else {
            for (const ProductPtr& p : std::as_const(m_products)) {
                if (p->categoryId.value_or(QString()) == selected)
                    list.append(p);
            }
        }
    } else {
        const QString key = selectionMeansAll() ? kAllKey : selected;
        if (!m_pageCache.contains(key)) {
            const quint64 cache = m_cacheGeneration;
            auto read = store->products(categoryFilterOf(key), 0, kPageSize);
            const auto page = co_await std::move(read);
            if (!self)
                co_return;
            if (!page.ok()) {
                // A failed read of an outdated run stays silent, so it cannot blank the list that
                // a newer run has put up.
                if (view == m_viewGeneration) {
                    setErrorMessage(page.error);
                    setFiltered({});
                }
                co_return;
            }
            // A page read before the cache was emptied is shown once, not kept.
            const bool keep = cache == m_cacheGeneration;
            // Another run may have cached this key during the wait, and more pages may have joined
            // it since. Inserting again would throw those away and reset the offset.
            if (keep && !m_pageCache.contains(key)) {
                m_pageCache.insert(key, page.value);
                m_pageOffsets.insert(key, int(page.value.size()));
                // A full page suggests more rows: 50 gives true, 37 gives false. A category of
                // exactly 50 costs one more read, which comes back empty and ends the paging.
                m_pageHasMore.insert(key, page.value.size() == kPageSize);
                emit loadedPagesChanged();
            }
            // A later run of the view owns what is shown now.
            if (view != m_viewGeneration)
                co_return;
            // The cached list is preferred over the page just read because it may already be
            // longer.
            list = keep ? m_pageCache.value(key) : page.value;
        } else {
            list = m_pageCache.value(key);
        }
        // Set after the stale-run check, so loadMoreProducts continues the list that is really
        // shown.
        m_currentPageKey = key;
    }

    setFiltered(_applyClientFilters(list, false));
    // Search results are picked from the filtered list, so a changed list needs a new search.
    if (!m_searchQuery.isEmpty())
        searchProducts();

    // A sub-category whose items lie on later pages fills without scrolling;
    // a new selection stops the fill at its next check.
    const int sub = m_selectedSubCategoryId;
    while (sub >= 1 && m_selectedSubCategoryId == sub && m_pageHasMore.value(m_currentPageKey)) {
        const int before = m_pageOffsets.value(m_currentPageKey);
        auto more = loadMoreProducts();
        co_await std::move(more);
        if (!self)
            co_return;
        // An unmoved offset means the load failed, came back empty or returned early because
        // another was running. Without this stop the loop could spin with no progress.
        if (m_pageOffsets.value(m_currentPageKey) == before)
            break;
    }
}

QCoro::Task<> MenuViewModel::loadMoreProducts()
{
    QPointer<MenuViewModel> self(this);
    // Continues the current key from its stored offset. Without a paged store there is nothing to
    // continue, since m_products is already shown in full.
    MenuLocalStore* store = m_pagedFromStore ? m_store : nullptr;
    const QString key = m_currentPageKey;
    // One load at a time: a second would start from the same offset and append the same rows
    // twice.
    if (m_isLoadingMore || !store || key.isEmpty() || !m_pageHasMore.value(key))
        co_return;
    const int offset = m_pageOffsets.value(key);
    const quint64 cache = m_cacheGeneration;
    setLoadingFlag(m_isLoadingMore, true);
    auto read = store->products(categoryFilterOf(key), offset, kPageSize);
    const auto page = co_await std::move(read);
    if (!self)
        co_return;
    // Offset and has-more flag stay as they were, so the next request tries the same page again.
    if (!page.ok()) {
        qWarning().noquote() << QStringLiteral("⚠️ loadMoreProducts failed: ") + page.error;
    } else if (cache != m_cacheGeneration) {
        // The cache was emptied meanwhile: these rows belong to nothing shown.
    } else if (page.value.isEmpty()) {
        m_pageHasMore.insert(key, false);
        // Once the last page is known, subCategoryChips can narrow to what was found, so the chips
        // are announced again although no product was added.
        emit subCategoryChipsChanged();
    } else {
        const int rows = int(page.value.size());
        // The cache keeps unfiltered rows and the offset counts those, not what passes the
        // filters. From offset 50, a page of 30 gives 80 and no more pages, even if 5 of them are
        // shown.
        m_pageCache[key].append(page.value);
        m_pageOffsets[key] = offset + rows;
        m_pageHasMore[key] = rows == kPageSize;
        emit loadedPagesChanged();
        // A page that completes after the selection changed is kept for its
        // key but never shown under another one.
        if (m_currentPageKey == key) {
            const ProductList shown = _applyClientFilters(page.value, false);
            // Valid keys must grow in step with the shown list or the new products could not be
            // found. Invalid ones are left for the next search to build whole.
            if (m_shownKeysValid) {
                for (const ProductPtr& p : shown)
                    m_shownKeys.append(ProductSearch::keyOf(*p));
            }
            m_filteredModel->append(shown);
            emit subCategoryChipsChanged();
            if (!m_searchQuery.isEmpty())
                searchProducts();
        }
        qInfo().noquote() << QStringLiteral(
            "📄 [MenuViewModel] loadMoreProducts %1: +%2 rows, offset %3, hasMore %4")
                                 .arg(key)
                                 .arg(rows)
                                 .arg(m_pageOffsets.value(key))
                                 .arg(m_pageHasMore.value(key) ? "true" : "false");
    }
    // Reached after success, failure and a discarded page alike; a flag left on would block every
    // later page.
    setLoadingFlag(m_isLoadingMore, false);
}

void MenuViewModel::requestMoreProducts()
{
    loadMoreProducts();
}

// Keeps the products that pass every test, in their incoming order, and leaves the cached list
// untouched, so switching a filter off needs no new read. A special group ignores the selected
// sub-category.
MenuViewModel::ProductList MenuViewModel::_applyClientFilters(
    const ProductList& list, bool specialGroup) const
{
    QSet<QString> hidden;
    if (const auto* settings = categorySettings())
        hidden = settings->hiddenCategoryIds();
    // No value means no window limits the menu, while an empty set would hide everything.
    const std::optional<QSet<QString>> allowed = _currentAllowedItemIds();
    const int sub = specialGroup ? 0 : m_selectedSubCategoryId;
    const bool byOrderType = m_orderType != nullptr;
    const int orderType = byOrderType ? m_orderType->orderTypeValue() : 0;
    const bool anyGender = m_maleFilter || m_femaleFilter || m_unisexFilter;
    const bool anyNature = m_productNatureFilter || m_serviceNatureFilter;

    ProductList out;
    out.reserve(list.size());
    for (const ProductPtr& ptr : list) {
        const Product& p = *ptr;
        if (p.status != EntityStatus::Active || p.isOpenItemPlaceholder)
            continue;
        if (!hidden.isEmpty() && hidden.contains(p.categoryId.value_or(QString())))
            continue;
        if (allowed && !allowed->contains(p.id))
            continue;
        // A product without a sub-category is dropped as soon as one is selected.
        if (sub > 0 && p.itemSubCategoryId != sub)
            continue;
        // A product that lists no order types is sold under all of them.
        if (byOrderType && !p.orderTypes.isEmpty() && !p.orderTypes.contains(orderType))
            continue;
        if (m_vegFilter && p.itemType != ItemType::Veg)
            continue;
        if (!m_vegFilter && m_nonVegFilter && p.itemType != ItemType::NonVeg)
            continue;
        if (anyGender) {
            // Products with no gender or marked unisex pass whichever gender filter is on. With
            // just the unisex filter on, male and female products are both dropped.
            const QString g = p.genderCompatibility.value_or(QString()).toLower();
            if (!(g.isEmpty() || g == QLatin1String("unisex")
                    || (g == QLatin1String("male") && m_maleFilter)
                    || (g == QLatin1String("female") && m_femaleFilter)))
                continue;
        }
        if (anyNature) {
            // Every nature other than 2 counts as a product here.
            const bool service = p.itemNature == 2;
            if (!((service && m_serviceNatureFilter) || (!service && m_productNatureFilter)))
                continue;
        }
        if (!m_ageGroupFilters.isEmpty()) {
            // The product's value is lowered but the set is used as toggled, so
            // toggleAgeGroupFilter needs lower-case values. An empty group or "all" fits any
            // choice.
            const QString age = p.ageGroup.value_or(QString()).toLower();
            if (!(age.isEmpty() || age == QLatin1String("all") || m_ageGroupFilters.contains(age)))
                continue;
        }
        // Brand and colour match exactly, including case, and a product without one is dropped
        // while that filter is on.
        if (!m_brandFilters.isEmpty() && !m_brandFilters.contains(p.brand.value_or(QString())))
            continue;
        if (!m_colorFilters.isEmpty() && !m_colorFilters.contains(p.color.value_or(QString())))
            continue;
        out.append(ptr);
    }
    return out;
}

// ---------------------------------------------------------------- filter toggles

void MenuViewModel::filtersChangedRefilter()
{
    emit filtersChanged();
    refilterDetached();
}

void MenuViewModel::toggleVegFilter(bool on)
{
    m_vegFilter = on;
    // Veg and non-veg exclude each other: switching one on clears the other, while switching it
    // off leaves the other alone.
    if (on)
        m_nonVegFilter = false;
    filtersChangedRefilter();
}

void MenuViewModel::toggleNonVegFilter(bool on)
{
    m_nonVegFilter = on;
    if (on)
        m_vegFilter = false;
    filtersChangedRefilter();
}

// Each known value flips its own flag, so several can be on together and widen the result. An
// unknown value changes no flag but still refilters.
void MenuViewModel::toggleGenderFilter(const QString& value)
{
    if (value == QLatin1String("male"))
        m_maleFilter = !m_maleFilter;
    else if (value == QLatin1String("female"))
        m_femaleFilter = !m_femaleFilter;
    else if (value == QLatin1String("unisex"))
        m_unisexFilter = !m_unisexFilter;
    filtersChangedRefilter();
}

void MenuViewModel::toggleNatureFilter(const QString& value)
{
    if (value == QLatin1String("product"))
        m_productNatureFilter = !m_productNatureFilter;
    else if (value == QLatin1String("service"))
        m_serviceNatureFilter = !m_serviceNatureFilter;
    filtersChangedRefilter();
}

namespace {
void flip(QSet<QString>& set, const QString& value)
{
    // The removal reports whether the value was there, so one lookup decides between taking it out
    // and putting it in.
    if (!set.remove(value))
        set.insert(value);
}
}

void MenuViewModel::toggleAgeGroupFilter(const QString& value)
{
    flip(m_ageGroupFilters, value);
    filtersChangedRefilter();
}

void MenuViewModel::toggleBrandFilter(const QString& value)
{
    flip(m_brandFilters, value);
    filtersChangedRefilter();
}

void MenuViewModel::toggleColorFilter(const QString& value)
{
    flip(m_colorFilters, value);
    filtersChangedRefilter();
}

// ---------------------------------------------------------------- search

void MenuViewModel::setSearchQuery(const QString& text)
{
    if (m_searchQuery == text)
        return;
    m_searchQuery = text;
    emit searchQueryChanged();
    // Made at the first query and again after clearSearch, which destroys it. The callback ignores
    // the text it is handed and searches m_searchQuery, so a late run uses the newest text.
    if (!m_searchScheduler)
        m_searchScheduler = std::make_unique<SearchScheduler>(
            [this](const QString&) { searchProducts(); }, 250, 1);
    m_searchScheduler->queryChanged(text);
}

void MenuViewModel::searchProducts()
{
    if (m_searchQuery.isEmpty()) {
        m_searchModel->setProducts({});
        m_activeSearchQuery.clear();
        emit searchResultsChanged();
        return;
    }
    const QString query = m_searchQuery.trimmed().toLower();
    const ProductList& shown = filteredProducts();
    ProductList found;
    // A query of spaces alone is empty after trimming and shows the whole filtered list, unlike a
    // truly empty query, which clears the results.
    if (query.isEmpty()) {
        found = shown;
    } else {
        // Keys are added in the order of the shown list, so match number i is product i. Later
        // keystrokes reuse them until the list is replaced.
        if (!m_shownKeysValid) {
            m_shownKeys.clear();
            m_shownKeys.reserve(shown.size(), shown.size() * 64);
            for (const ProductPtr& p : shown)
                m_shownKeys.append(ProductSearch::keyOf(*p));
            m_shownKeysValid = true;
        }
        m_shownKeys.forEachMatch(query, [&found, &shown](qsizetype i) { found.append(shown[i]); });
    }
    m_searchModel->setProducts(found);
    // Stored as typed, not trimmed, so it equals searchQuery once the results belong to the
    // current text.
    m_activeSearchQuery = m_searchQuery;
    emit searchResultsChanged();
}

void MenuViewModel::clearSearch()
{
    m_searchScheduler.reset(); // drops a pending run
    // Read before the text is emptied, so searchQueryChanged is sent just when there was a query.
    // The other two signals go out regardless.
    const bool changed = !m_searchQuery.isEmpty();
    m_searchQuery.clear();
    m_activeSearchQuery.clear();
    m_searchModel->setProducts({});
    if (changed)
        emit searchQueryChanged();
    emit searchResultsChanged();
    emit searchCleared();
}

// ---------------------------------------------------------------- sub-categories

QList<SubCategoryInfo> MenuViewModel::subCategoryChips() const
{
    const QList<SubCategoryInfo> all = SubCategoryCache::instance().forCategory(m_selectedCategoryId);
    // While pages remain unread, an absent sub-category may still turn up, so all chips are kept.
    if (all.isEmpty() || m_pageHasMore.value(m_currentPageKey))
        return all;
    QSet<int> present;
    // Reads the unfiltered cache, so a veg or brand filter does not make chips vanish. With chips
    // 1, 2 and 3 and products in 1 and 3, chip 2 goes.
    for (const ProductPtr& p : m_pageCache.value(m_currentPageKey)) {
        if (p->itemSubCategoryId)
            present.insert(*p->itemSubCategoryId);
    }
    QList<SubCategoryInfo> out;
    for (const SubCategoryInfo& s : all) {
        if (present.contains(s.id))
            out.append(s);
    }
    return out;
}

QVariantList MenuViewModel::subCategoryChipList() const
{
    QVariantList out;
    for (const SubCategoryInfo& s : subCategoryChips())
        out.append(QVariantMap { { QStringLiteral("id"), s.id }, { QStringLiteral("name"), s.name } });
    return out;
}

// The new value also ends a page fill still running for the previous sub-category, which compares
// it at each turn. Zero lifts the narrowing.
void MenuViewModel::setSelectedSubCategoryId(int id)
{
    if (m_selectedSubCategoryId == id)
        return;
    m_selectedSubCategoryId = id;
    emit selectedSubCategoryIdChanged();
    refilterDetached();
}

// ---------------------------------------------------------------- lookups

QHash<QString, MenuViewModel::ProductPtr> MenuViewModel::allLoadedProductsMap() const
{
    QHash<QString, ProductPtr> out;
    for (const ProductList& page : m_pageCache) {
        // A product cached under both "all" and its category ends up as one entry, since the id is
        // the key.
        for (const ProductPtr& p : page)
            out.insert(p->id, p);
    }
    return out;
}

// Null stands for no store, a failed read or an unknown id; the caller cannot tell them apart. No
// member is used after the wait, so no lifetime check is needed.
QCoro::Task<MenuViewModel::ProductPtr> MenuViewModel::findProductById(qint64 id)
{
    MenuLocalStore* store = m_store;
    if (!store)
        co_return ProductPtr();
    auto read = store->productById(id);
    const auto found = co_await std::move(read);
    co_return found.ok() ? found.value : ProductPtr();
}

MenuViewModel::ProductPtr MenuViewModel::findExactBarcodeMatch(const QString& text) const
{
    if (text.isEmpty())
        return nullptr;
    const QString code = text.trimmed();
    // An inactive hit is not returned; the search then goes on through the products in memory.
    if (m_store) {
        // The code index answers an exact code at once.
        if (ProductPtr hit = m_store->findByCode(code); hit && hit->status == EntityStatus::Active)
            return hit;
    }
    const QString wanted = code.toLower();
    // An unset code never matches, and case is ignored. The scan below tries four codes per
    // product and the first match in list order wins.
    const auto same = [&wanted](const std::optional<QString>& value) {
        return value && value->toLower() == wanted;
    };
    for (const ProductPtr& p : m_products) {
        if (same(p->barcode) || same(p->shortCode) || same(p->pluCode) || same(p->sku))
            return p;
    }
    return nullptr;
}

QCoro::Task<MenuViewModel::ProductList> MenuViewModel::loadAllProducts()
{
    QPointer<MenuViewModel> self(this);
    if (MenuLocalStore* store = localStore()) {
        // Reads the catalogue in one go, past the page cache, so the shown list and its offsets
        // are not disturbed.
        auto read = store->products(std::nullopt, 0, -1);
        const auto stored = co_await std::move(read);
        if (!self)
            co_return {};
        if (!stored.ok()) {
            qWarning().noquote() << QStringLiteral("loadAllProducts: local read failed: ")
                    + stored.error;
        } else {
            ProductList out;
            for (const ProductPtr& p : stored.value) {
                if (!p->isOpenItemPlaceholder)
                    out.append(p);
            }
            // A store that fails, is empty or holds nothing but placeholders leads on to the
            // server.
            if (!out.isEmpty())
                co_return out;
        }
    }
    auto fetch = api().fetchProducts();
    const auto fetched = co_await std::move(fetch);
    if (!fetched) {
        qWarning().noquote() << QStringLiteral("loadAllProducts: API fetch failed: ")
                + fetched.message;
        // A failed fetch gives an empty list, so callers see it as they would a menu without
        // products.
        co_return {};
    }
    ProductList out;
    for (const Product& p : CategoryTax::applied(*fetched, categories())) {
        // Fetched products must be active and available to be returned. They go to the caller
        // alone: nothing here saves them or adds them to m_products.
        if (!p.isOpenItemPlaceholder && p.status == EntityStatus::Active && p.isAvailable)
            out.append(std::make_shared<const Product>(p));
    }
    co_return out;
}

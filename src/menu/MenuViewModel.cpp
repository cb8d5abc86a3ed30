// The menu controller's state, start-up and shutdown, the first loading of
// categories and products, and the sync engine's catalogue callbacks.

#include "MenuViewModel.h"

#include "ApiService.h"
#include "AppSnackbar.h"
#include "AppStateController.h"
#include "CatalogueMenuStore.h"
#include "CatalogueStore.h"
#include "CategoryTax.h"
#include "DatabaseService.h"
#include "MenuCartState.h"
#include "MenuCategorySettings.h"
#include "MenuOrderType.h"
#include "MenuSpecialGroups.h"
#include "MenuStore.h"
#include "MenuSwitchGate.h"
#include "NetworkConnectivityService.h"
#include "Preferences.h"
#include "ProductSearch.h"
#include "ServiceRegistry.h"
#include "SubCategoryCache.h"
#include "SyncService.h"

#include <QDebug>
#include <QGuiApplication>
#include <QPointer>

#include <type_traits>

namespace {

void info(const QString& text)
{
    qInfo().noquote() << text;
}

void warn(const QString& text)
{
    qWarning().noquote() << text;
}

// A callback's stored rows as the slot wants them: the records, or their row maps.
template <auto Callback> auto asRowMaps() -> QCoro::Task<QVariantList>
{
    auto fetch = Callback();
    const auto rows = co_await std::move(fetch);
    QVariantList out;
    out.reserve(rows.size());
    for (const auto& row : rows)
        out.append(row.toDatabase());
    co_return out;
}

template <auto Callback, class Slot> void fillSlot(Slot& slot)
{
    using Wanted = typename std::invoke_result_t<Slot>::value_type;
    if constexpr (std::is_same_v<Wanted, QVariantList>)
        slot = &asRowMaps<Callback>;
    else
        slot = Callback;
}

// The platform's socket failure: no connection could be made or kept.
template <class T> bool isSocketFailure(const ApiOutcome<T>& outcome)
{
    return outcome.requestError && outcome.requestError->kind == RequestError::Kind::Socket;
}
}

MenuViewModel::MenuViewModel(Preferences* preferences, QObject* parent)
    : QObject(parent)
    , m_preferences(preferences ? *preferences : Preferences::instance())
    , m_categoriesModel(new CategoryListModel(this))
    , m_displayModel(new CategoryListModel(this))
    , m_filteredModel(new ProductListModel(this))
    , m_searchModel(new ProductListModel(this))
{
    m_applyTimer.setInterval(kApplyTickMs);
    m_refreshTimer.setInterval(kRefreshMs);
    connect(&m_applyTimer, &ClockTimer::timeout, this, &MenuViewModel::onApplyTick);
    connect(&m_refreshTimer, &ClockTimer::timeout, this, [this] { _backgroundRefreshMenu(); });
}

MenuViewModel::~MenuViewModel()
{
    onClose();
}

// ---------------------------------------------------------------- neighbours

MenuLocalStore* MenuViewModel::localStore()
{
    if (m_store)
        return m_store;
    if (auto* store = registry().find<MenuLocalStore>())
        return m_store = store;
    auto* db = registry().find<DatabaseService>();
    if (!db)
        return nullptr;
    // One stored catalogue per database, so every writer's change reaches
    // the index the pages come from.
    auto* catalogue = registry().find<CatalogueStore>();
    if (!catalogue)
        catalogue = registry().put<CatalogueStore>(new CatalogueStore(db));
    m_ownStore = std::make_unique<CatalogueMenuStore>(catalogue);
    return m_store = m_ownStore.get();
}

MenuCatalogueIndex* MenuViewModel::catalogueIndex()
{
    auto* store = dynamic_cast<CatalogueMenuStore*>(localStore());
    return store ? store->index() : nullptr;
}

ApiService& MenuViewModel::api()
{
    if (auto* registered = registry().find<ApiService>())
        return *registered;
    // The client keeps no state; one for the process outlives any request.
    static ApiService* own = new ApiService;
    return *own;
}

NetworkConnectivityService* MenuViewModel::reachability()
{
    return registry().find<NetworkConnectivityService>();
}

bool MenuViewModel::knownOffline()
{
    const auto* network = reachability();
    return network && !network->isConnected();
}

MenuSpecialGroups* MenuViewModel::specialGroups() const
{
    return registry().find<MenuSpecialGroups>();
}

MenuCategorySettings* MenuViewModel::categorySettings() const
{
    return registry().find<MenuCategorySettings>();
}

bool MenuViewModel::_cartIsEmpty() const
{
    const auto* cart = registry().find<MenuCartState>();
    return !cart || cart->isEmpty();
}

void MenuViewModel::findOrderTypeController()
{
    m_orderType = registry().find<MenuOrderType>();
    if (!m_orderType) {
        info(QStringLiteral("ServiceSelectionController not registered, creating new instance"));
        m_orderType = registry().put<MenuOrderType>(new TakeawayOrderType);
    }
    // The order-type controller re-runs the menu 100 ms after every change.
    connect(m_orderType, &MenuOrderType::orderTypeChanged, this, [this] {
        Clock::instance().schedule(kOrderTypeRefilterMs, this, [this] { refilterDetached(); });
    });
}

// ---------------------------------------------------------------- start and stop

void MenuViewModel::onInit()
{
    findOrderTypeController();
    wireSyncEngine();
    if (auto* appState = registry().find<AppStateController>())
        appState->checkProductionPlans();
    fetchCategories();
    fetchProducts();
    fetchEligibleOutletMenus();
    _setupSpecialGroups();
    SubCategoryCache::instance().load();
    connect(&SubCategoryCache::instance(), &SubCategoryCache::versionChanged, this,
        &MenuViewModel::subCategoryChipsChanged);
    if (auto* settings = categorySettings())
        connect(settings, &MenuCategorySettings::changed, this,
            &MenuViewModel::refreshCategoryVisibility);
    UserActivityTracker::instance().start();
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this,
            &MenuViewModel::didChangeAppLifecycleState);
    m_applyTimer.start();
    m_refreshTimer.start();
}

void MenuViewModel::onClose()
{
    if (m_closed)
        return;
    m_closed = true;
    if (QCoreApplication* app = QCoreApplication::instance())
        disconnect(app, nullptr, this, nullptr);
    m_applyTimer.stop();
    m_refreshTimer.stop();
    m_searchScheduler.reset();
}

void MenuViewModel::didChangeAppLifecycleState(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive && !m_closed)
        _backgroundRefreshMenu();
}

void MenuViewModel::onApplyTick()
{
    _applyPendingMenuChanges();
    ++m_applyTickCount;
    if (m_applyTickCount % kSpecialGroupTicks == 0) {
        if (auto* groups = specialGroups())
            groups->reevaluate();
    }
}

// ---------------------------------------------------------------- sync engine

void MenuViewModel::wireSyncEngine()
{
    auto* sync = registry().find<SyncService>();
    if (!sync) {
        info(QStringLiteral("SyncService not available - offline mode disabled"));
        return;
    }
    if (!sync->fetchCategoriesFromApi || !sync->fetchProductsFromApi) {
        warn(QStringLiteral("⚠️ [MenuController] Callbacks not found - configuring fallback"));
        fillSlot<&MenuViewModel::categoriesCallback>(sync->fetchCategoriesFromApi);
        fillSlot<&MenuViewModel::productsCallback>(sync->fetchProductsFromApi);
    } else {
        info(QStringLiteral("✅ [MenuController] Callbacks already configured in DI - skipping setup"));
    }
    _triggerInitialSync();
}

QCoro::Task<> MenuViewModel::_triggerInitialSync()
{
    QPointer<SyncService> sync(registry().find<SyncService>());
    if (!sync)
        co_return;
    auto pull = sync->syncAll();
    const bool ok = co_await std::move(pull);
    if (ok)
        info(QStringLiteral("✅ Initial sync completed successfully"));
    else
        warn(QStringLiteral("⚠️ Initial sync failed - will retry later"));
}

QCoro::Task<QList<StoredCategory>> MenuViewModel::categoriesCallback()
{
    auto fetch = api().fetchCategories();
    const auto fetched = co_await std::move(fetch);
    if (!fetched)
        throw SyncCallError(fetched.message, fetched.httpStatus);
    QList<StoredCategory> rows;
    for (const Category& c : *fetched)
        rows.append(MenuStore::storedRowFromCategory(c));
    co_return rows;
}

StoredProduct MenuViewModel::callbackRowFromProduct(const Product& product)
{
    StoredProduct row = MenuStore::storedRowFromProduct(product);
    row.sectionPrices.reset();
    row.outletPrices.reset();
    row.isCombo = false;
    row.comboGroupsJson.reset();
    row.comboComponentsJson.reset();
    row.itemSubCategoryId.reset();
    row.caution.reset();
    row.orderTypes.reset();
    return row;
}

QCoro::Task<QList<StoredProduct>> MenuViewModel::productsCallback()
{
    auto fetch = api().fetchProducts();
    const auto fetched = co_await std::move(fetch);
    if (!fetched)
        throw SyncCallError(fetched.message, fetched.httpStatus);
    QList<StoredProduct> rows;
    rows.reserve(fetched->size());
    for (const Product& p : *fetched)
        rows.append(callbackRowFromProduct(p));
    co_return rows;
}

// ---------------------------------------------------------------- categories

void MenuViewModel::publishAndSelectFirst(const QList<Category>& list)
{
    _setCategories(list);
    selectFirstVisible();
    setErrorMessage({});
}

QCoro::Task<> MenuViewModel::saveCategoriesDetached(QList<Category> categories, QString failureText)
{
    MenuLocalStore* store = localStore();
    if (!store)
        co_return;
    auto save = store->saveCategories(std::move(categories));
    const BoxStatus saved = co_await std::move(save);
    if (!saved)
        warn(failureText + saved.error);
}

QCoro::Task<> MenuViewModel::fetchCategories()
{
    QPointer<MenuViewModel> self(this);
    info(QStringLiteral("🟢 [MenuViewModel] fetchCategories() CALLED"));
    _refreshSpecialGroups();
    QString failure;
    if (MenuLocalStore* store = localStore()) {
        auto read = store->categories();
        const auto cached = co_await std::move(read);
        if (!self)
            co_return;
        if (!cached.ok()) {
            failure = cached.error;
        } else if (!cached.value.isEmpty()) {
            publishAndSelectFirst(cached.value);
            info(QStringLiteral("💾 Loading %1 categories from cache (instant)")
                     .arg(cached.value.size()));
        }
    }
    if (failure.isEmpty() && reachability()) {
        if (!reachability()->isConnected()) {
            info(QStringLiteral("📴 Offline: Using cached categories only"));
        } else {
            if (categories().isEmpty())
                setLoadingFlag(m_isCategoriesLoading, true);
            auto fetch = api().fetchCategories();
            const auto fetched = co_await std::move(fetch);
            if (!self)
                co_return;
            if (fetched) {
                if (_categoriesEqual(categories(), *fetched)) {
                    info(QStringLiteral("✅ Category sync complete - no changes detected"));
                } else {
                    // A category tapped while the answer was on its way stays.
                    publishKeepingSelection(*fetched);
                    info(QStringLiteral("✅ Synced %1 categories from API (changes detected)")
                             .arg(fetched->size()));
                }
                saveCategoriesDetached(*fetched, QStringLiteral("Failed to cache categories: "));
                setErrorMessage({});
            } else if (!categories().isEmpty()) {
                info(QStringLiteral(
                    "✅ Using cached categories (%1 items) - API sync failed but data available")
                         .arg(categories().size()));
            } else {
                setErrorMessage(isSocketFailure(fetched)
                        ? kCannotConnect
                        : QStringLiteral("Failed to load categories: ") + fetched.message);
                AppSnackbar::instance().showSolid(QStringLiteral("warning"),
                    QStringLiteral("Connection Error"),
                    QStringLiteral("Using offline mode. Some features may be limited."),
                    kNoticeMs);
            }
        }
    }
    if (!failure.isEmpty()) {
        if (!categories().isEmpty())
            warn(QStringLiteral("Error during category sync, but using cached data (%1 items)")
                     .arg(categories().size()));
        else
            setErrorMessage(QStringLiteral("Failed to load categories: ") + failure);
    }
    setLoadingFlag(m_isCategoriesLoading, false);
    if (categories().isEmpty())
        Clock::instance().schedule(kCategoryRetryMs, this, [this] { _retryFetchCategoriesOnce(); });
}

QCoro::Task<> MenuViewModel::_retryFetchCategoriesOnce()
{
    QPointer<MenuViewModel> self(this);
    if (MenuLocalStore* store = localStore()) {
        auto read = store->categories();
        const auto cached = co_await std::move(read);
        if (!self)
            co_return;
        if (cached.ok() && !cached.value.isEmpty()) {
            publishAndSelectFirst(cached.value);
            info(QStringLiteral("✅ Retry succeeded — loaded %1 categories from cache")
                     .arg(cached.value.size()));
            co_return;
        }
    }
    if (!reachability() || !reachability()->isConnected())
        co_return;
    auto fetch = api().fetchCategories();
    const auto fetched = co_await std::move(fetch);
    if (!self)
        co_return;
    if (!fetched) {
        warn(QStringLiteral("Category retry also failed: ") + fetched.message);
        co_return;
    }
    _setCategories(*fetched);
    if (!categories().isEmpty()) {
        selectFirstVisible();
        setErrorMessage({});
        info(QStringLiteral("✅ Retry succeeded — fetched %1 categories from API")
                 .arg(fetched->size()));
        saveCategoriesDetached(*fetched, QStringLiteral("Failed to cache categories: "));
    }
}

// ---------------------------------------------------------------- products

QCoro::Task<> MenuViewModel::fetchProducts()
{
    QPointer<MenuViewModel> self(this);
    setLoadingFlag(m_isProductsLoading, true);
    if (MenuLocalStore* store = localStore()) {
        // The whole menu is read from the store below, so it must be in.
        auto ready = store->ready();
        co_await std::move(ready);
        if (!self)
            co_return;
    }
    m_pagedFromStore = true;
    clearPageCache();
    auto view = filterProductsByCategory();
    co_await std::move(view);
    if (!self)
        co_return;
    if (!knownOffline()) {
        if (!filteredProducts().isEmpty()) {
            _backgroundSyncProducts();
        } else {
            auto sync = _backgroundSyncProducts();
            co_await std::move(sync);
            if (!self)
                co_return;
        }
    }
    setLoadingFlag(m_isProductsLoading, false);
}

QCoro::Task<> MenuViewModel::_saveProductsToStore(
    QList<Product> products, const QList<Category>& categories)
{
    MenuLocalStore* store = localStore();
    if (!store)
        co_return;
    const qsizetype count = products.size();
    auto save = store->saveProducts(CategoryTax::applied(std::move(products), categories));
    const BoxStatus saved = co_await std::move(save);
    if (!saved)
        warn(QStringLiteral("[MenuViewModel] Saving products failed: ") + saved.error);
    else
        info(QStringLiteral("[MenuViewModel] Saved %1 products to the local store").arg(count));
}

QCoro::Task<> MenuViewModel::_backgroundSyncProducts()
{
    QPointer<MenuViewModel> self(this);
    info(QStringLiteral("🔄 Background product sync started"));
    auto fetch = api().fetchProducts();
    const auto fetched = co_await std::move(fetch);
    if (!self)
        co_return;
    if (!fetched) {
        warn(QStringLiteral("Background product sync failed: ") + fetched.message);
        co_return;
    }
    if (fetched->isEmpty())
        co_return;
    // The items' tax may come only from their categories: the fresh ones, as
    // the shown ones may be the cached copies, which keep no tax.
    auto fetchCategories = api().fetchCategories();
    const auto fetchedCategories = co_await std::move(fetchCategories);
    if (!self)
        co_return;
    auto save = _saveProductsToStore(*fetched, fetchedCategories ? *fetchedCategories : categories());
    co_await std::move(save);
    if (!self)
        co_return;
    clearPageCache();
    auto view = filterProductsByCategory();
    co_await std::move(view);
    if (!self)
        co_return;
    info(QStringLiteral("✅ Background sync complete: %1 products refreshed").arg(fetched->size()));
}

void MenuViewModel::reloadWholeMenu()
{
    // The whole menu follows the store the pages come from, so code lookups,
    // the filter sheet and Half & Half partners see every product.
    MenuLocalStore* store = m_pagedFromStore ? localStore() : nullptr;
    if (!store)
        return;
    m_products = store->wholeMenu();
    emit productsChanged();
}

// ---------------------------------------------------------------- state setters

void MenuViewModel::setErrorMessage(const QString& text)
{
    if (m_errorMessage == text)
        return;
    m_errorMessage = text;
    emit errorMessageChanged();
}

void MenuViewModel::setLoadingFlag(bool& flag, bool on)
{
    if (flag == on)
        return;
    flag = on;
    emit loadingChanged();
}

QStringList MenuViewModel::sorted(const QSet<QString>& set)
{
    QStringList out(set.begin(), set.end());
    out.sort();
    return out;
}

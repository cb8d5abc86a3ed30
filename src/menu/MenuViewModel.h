#pragma once

#include "Category.h"
#include "CategoryListModel.h"
#include "Clock.h"
#include "OutletMenuWindow.h"
#include "Product.h"
#include "ProductListModel.h"
#include "ProductSearch.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class ApiService;
class MenuCategorySettings;
class MenuCatalogueIndex;
class MenuLocalStore;
class MenuOrderType;
class MenuSpecialGroups;
class NetworkConnectivityService;
class Preferences;
struct SpecialGroup;
struct StoredCategory;
struct StoredProduct;

// The one controller behind the sales menu: categories with All Items and
// special groups, the products shown for the selection (pages of 50 from
// the local store through the client filters), search, the outlet menu
// window in force, and a silent background refresh whose changes wait until
// the cashier is idle. Loads offline-first and never throws to its callers.
class MenuViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Registered by the composition root")
    Q_PROPERTY(CategoryListModel* categories READ categoriesModel CONSTANT)
    Q_PROPERTY(CategoryListModel* displayCategories READ displayCategoriesModel CONSTANT)
    Q_PROPERTY(ProductListModel* filteredProducts READ filteredProductsModel CONSTANT)
    Q_PROPERTY(ProductListModel* searchResults READ searchResultsModel CONSTANT)
    Q_PROPERTY(QString selectedCategoryId READ selectedCategoryId WRITE selectCategory NOTIFY
            selectedCategoryIdChanged)
    Q_PROPERTY(int selectedSubCategoryId READ selectedSubCategoryId WRITE setSelectedSubCategoryId
            NOTIFY selectedSubCategoryIdChanged)
    Q_PROPERTY(QVariantList subCategoryChips READ subCategoryChipList NOTIFY subCategoryChipsChanged)
    Q_PROPERTY(
        QString searchQuery READ searchQuery WRITE setSearchQuery NOTIFY searchQueryChanged)
    Q_PROPERTY(QString activeSearchQuery READ activeSearchQuery NOTIFY searchResultsChanged)
    Q_PROPERTY(int productCount READ productCount NOTIFY productsChanged)
    Q_PROPERTY(bool isCategoriesLoading READ isCategoriesLoading NOTIFY loadingChanged)
    Q_PROPERTY(bool isProductsLoading READ isProductsLoading NOTIFY loadingChanged)
    Q_PROPERTY(bool isLoadingMore READ isLoadingMore NOTIFY loadingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool vegFilter READ vegFilter NOTIFY filtersChanged)
    Q_PROPERTY(bool nonVegFilter READ nonVegFilter NOTIFY filtersChanged)
    Q_PROPERTY(bool maleFilter READ maleFilter NOTIFY filtersChanged)
    Q_PROPERTY(bool femaleFilter READ femaleFilter NOTIFY filtersChanged)
    Q_PROPERTY(bool unisexFilter READ unisexFilter NOTIFY filtersChanged)
    Q_PROPERTY(bool productNatureFilter READ productNatureFilter NOTIFY filtersChanged)
    Q_PROPERTY(bool serviceNatureFilter READ serviceNatureFilter NOTIFY filtersChanged)
    Q_PROPERTY(QStringList ageGroupFilters READ ageGroupFilters NOTIFY filtersChanged)
    Q_PROPERTY(QStringList brandFilters READ brandFilters NOTIFY filtersChanged)
    Q_PROPERTY(QStringList colorFilters READ colorFilters NOTIFY filtersChanged)
public:
    using ProductPtr = std::shared_ptr<const Product>;
    using ProductList = QList<ProductPtr>;

    static constexpr int kPageSize = 50;
    // The timings of the menu; tests keep them, the Clock moves.
    static constexpr qint64 kApplyTickMs = 10'000;
    static constexpr int kSpecialGroupTicks = 6;
    static constexpr qint64 kRefreshMs = 600'000;
    static constexpr qint64 kMinRefreshGapMs = 120'000;
    static constexpr qint64 kCategoryRetryMs = 3'000;
    static constexpr qint64 kOrderTypeRefilterMs = 100;
    static constexpr qint64 kNoticeMs = 3'000;
    static inline const QString kWindowsCacheKey = QStringLiteral("outlet_menus_eligible_cache");
    static inline const QString kCannotConnect = QStringLiteral(
        "Cannot connect to server. Please check your network connection or ensure the backend "
        "is running.");

    // Preferences holds the window cache; the process store when none.
    explicit MenuViewModel(Preferences* preferences = nullptr, QObject* parent = nullptr);
    ~MenuViewModel() override;

    // Registry hooks.
    void onInit();
    void onClose();
    void didChangeAppLifecycleState(Qt::ApplicationState state);

    // ---- loading
    QCoro::Task<> fetchCategories();
    QCoro::Task<> fetchProducts();
    QCoro::Task<> fetchEligibleOutletMenus();

    // ---- product pages, filters and search
    QCoro::Task<> filterProductsByCategory();
    QCoro::Task<> loadMoreProducts();
    QCoro::Task<ProductList> loadAllProducts();
    Q_INVOKABLE void searchProducts();
    Q_INVOKABLE void setSearchQuery(const QString& text);
    Q_INVOKABLE void clearSearch();
    Q_INVOKABLE void toggleVegFilter(bool on);
    Q_INVOKABLE void toggleNonVegFilter(bool on);
    Q_INVOKABLE void toggleGenderFilter(const QString& value);
    Q_INVOKABLE void toggleNatureFilter(const QString& value);
    Q_INVOKABLE void toggleAgeGroupFilter(const QString& value);
    Q_INVOKABLE void toggleBrandFilter(const QString& value);
    Q_INVOKABLE void toggleColorFilter(const QString& value);
    // Starts the next page of the shown products (the grid's scroll end).
    Q_INVOKABLE void requestMoreProducts();
    QList<SubCategoryInfo> subCategoryChips() const;
    QCoro::Task<ProductPtr> findProductById(qint64 id);
    ProductPtr findExactBarcodeMatch(const QString& text) const;
    QHash<QString, ProductPtr> allLoadedProductsMap() const;
    // Empties the page cache (all keys) and re-reads the whole menu.
    void clearPageCache();

    // ---- categories and special groups
    Q_INVOKABLE void selectCategory(const QString& id);
    Q_INVOKABLE void refreshCategoryVisibility();
    QList<Category> displayCategories() const;
    const QList<Category>& allCategories() const { return m_allCategories; }
    static QList<Category> ensureAllItemsCategory(const QList<Category>& list);
    static Category allItemsCategory();

    // ---- state
    const QList<Category>& categories() const { return m_categoriesModel->categories(); }
    const ProductList& filteredProducts() const { return m_filteredModel->products(); }
    const ProductList& searchResults() const { return m_searchModel->products(); }
    const ProductList& products() const { return m_products; }
    QString selectedCategoryId() const { return m_selectedCategoryId; }
    int selectedSubCategoryId() const { return m_selectedSubCategoryId; }
    void setSelectedSubCategoryId(int id);
    QString searchQuery() const { return m_searchQuery; }
    QString activeSearchQuery() const { return m_activeSearchQuery; }
    int productCount() const { return int(m_products.size()); }
    bool isCategoriesLoading() const { return m_isCategoriesLoading; }
    bool isProductsLoading() const { return m_isProductsLoading; }
    bool isLoadingMore() const { return m_isLoadingMore; }
    QString errorMessage() const { return m_errorMessage; }
    bool vegFilter() const { return m_vegFilter; }
    bool nonVegFilter() const { return m_nonVegFilter; }
    bool maleFilter() const { return m_maleFilter; }
    bool femaleFilter() const { return m_femaleFilter; }
    bool unisexFilter() const { return m_unisexFilter; }
    bool productNatureFilter() const { return m_productNatureFilter; }
    bool serviceNatureFilter() const { return m_serviceNatureFilter; }
    QStringList ageGroupFilters() const { return sorted(m_ageGroupFilters); }
    QStringList brandFilters() const { return sorted(m_brandFilters); }
    QStringList colorFilters() const { return sorted(m_colorFilters); }
    bool hasPendingMenuChange() const { return m_hasPendingMenuChange; }
    // A background refresh of the menu has asked and not yet compared.
    bool isRefreshingMenu() const { return m_isRefreshingMenu; }
    // The first load of the menu windows has ended (either way).
    bool windowsReady() const { return m_windowsReady; }
    std::optional<OutletMenuWindow> activeWindow() const { return m_activeWindow; }
    bool pageHasMore(const QString& key) const { return m_pageHasMore.value(key); }
    QString currentPageKey() const { return m_currentPageKey; }

    CategoryListModel* categoriesModel() const { return m_categoriesModel; }
    CategoryListModel* displayCategoriesModel() const { return m_displayModel; }
    ProductListModel* filteredProductsModel() const { return m_filteredModel; }
    ProductListModel* searchResultsModel() const { return m_searchModel; }

    // ---- the sync engine's catalogue callbacks: stored rows of a full pull
    static QCoro::Task<QList<StoredCategory>> categoriesCallback();
    static QCoro::Task<QList<StoredProduct>> productsCallback();
    // A product's stored row as the callback gives it: no section or outlet
    // prices, combo, sub-category, caution or order types.
    static StoredProduct callbackRowFromProduct(const Product& product);

    // ---- menu windows and the background refresh
    std::optional<OutletMenuWindow> _resolveWindowNow() const;
    std::optional<QSet<QString>> _currentAllowedItemIds() const;
    static bool _sameWindow(
        const std::optional<OutletMenuWindow>& a, const std::optional<OutletMenuWindow>& b);
    static bool _categoriesEqual(const QList<Category>& shown, const QList<Category>& fresh);
    static QString _productsSignature(const QList<Product>& products);
    QCoro::Task<> _backgroundRefreshMenu();
    QCoro::Task<> _applyPendingMenuChanges();

signals:
    void selectedCategoryIdChanged();
    void selectedSubCategoryIdChanged();
    void subCategoryChipsChanged();
    void searchQueryChanged();
    void searchResultsChanged();
    void productsChanged();
    // A page of products joined allLoadedProductsMap.
    void loadedPagesChanged();
    void loadingChanged();
    void errorMessageChanged();
    void filtersChanged();
    // The search was cleared: the selling screen empties and unfocuses its field.
    void searchCleared();

public:
    // The in-memory catalogue the pages come from, for other readers of the
    // whole menu (the barcode scanner); null without a stored catalogue.
    MenuCatalogueIndex* catalogueIndex();

private:
    // Neighbours, looked up in the service registry when used.
    MenuLocalStore* localStore();
    static ApiService& api();
    static NetworkConnectivityService* reachability();
    static bool knownOffline();
    MenuSpecialGroups* specialGroups() const;
    MenuCategorySettings* categorySettings() const;
    bool _cartIsEmpty() const;
    void findOrderTypeController();
    void wireSyncEngine();
    QCoro::Task<> _triggerInitialSync();

    // Loading helpers.
    QCoro::Task<> _retryFetchCategoriesOnce();
    QCoro::Task<> _backgroundSyncProducts();
    // Saved taxed as their categories say where they name no tax themselves.
    QCoro::Task<> _saveProductsToStore(QList<Product> products, const QList<Category>& categories);
    QCoro::Task<> saveCategoriesDetached(QList<Category> categories, QString failureText);
    void publishAndSelectFirst(const QList<Category>& list);
    void reloadWholeMenu();

    // Pages and filters.
    bool selectionMeansAll() const;
    static std::optional<qint64> categoryFilterOf(const QString& key);
    ProductList _applyClientFilters(const ProductList& list, bool specialGroup) const;
    void setFiltered(const ProductList& list);
    void refilterDetached();

    // Categories and groups.
    void _setCategories(const QList<Category>& list);
    QList<Category> _filterHiddenCategories(const QList<Category>& list) const;
    void selectFirstVisible();
    // Publishes a fresh list and keeps the cashier's category while it is
    // still visible, else selects the first.
    void publishKeepingSelection(const QList<Category>& list);
    std::optional<SpecialGroup> _specialGroupById(const QString& id) const;
    bool _fallbackFromMissingSpecialGroup();
    void _setupSpecialGroups();
    void _refreshSpecialGroups();
    void updateDisplayCategories();

    void onApplyTick();
    void setErrorMessage(const QString& text);
    void setLoadingFlag(bool& flag, bool on);
    void filtersChangedRefilter();
    QVariantList subCategoryChipList() const;
    void writeWindowsCache(const QList<OutletMenuWindow>& windows, bool* ok = nullptr);
    static QStringList sorted(const QSet<QString>& set);

    Preferences& m_preferences;
    MenuLocalStore* m_store = nullptr;
    std::unique_ptr<MenuLocalStore> m_ownStore;
    // Owned by the registry, which may delete it while a menu sync still runs.
    QPointer<MenuOrderType> m_orderType;

    QList<Category> m_allCategories;
    CategoryListModel* m_categoriesModel;
    CategoryListModel* m_displayModel;
    ProductListModel* m_filteredModel;
    ProductListModel* m_searchModel;
    ProductList m_products;
    QString m_selectedCategoryId;
    int m_selectedSubCategoryId = 0;
    QString m_searchQuery;
    QString m_activeSearchQuery;
    bool m_isCategoriesLoading = false;
    bool m_isProductsLoading = false;
    bool m_isLoadingMore = false;
    QString m_errorMessage;
    bool m_vegFilter = false;
    bool m_nonVegFilter = false;
    bool m_maleFilter = false;
    bool m_femaleFilter = false;
    bool m_unisexFilter = false;
    bool m_productNatureFilter = false;
    bool m_serviceNatureFilter = false;
    QSet<QString> m_ageGroupFilters;
    QSet<QString> m_brandFilters;
    QSet<QString> m_colorFilters;

    // Page cache per key ("all", a category id).
    bool m_pagedFromStore = false;
    QHash<QString, ProductList> m_pageCache;
    QHash<QString, int> m_pageOffsets;
    QHash<QString, bool> m_pageHasMore;
    QString m_currentPageKey;
    quint64 m_cacheGeneration = 0; // raised by every emptying of the cache
    quint64 m_viewGeneration = 0; // raised by every run of the product view

    // Menu windows and the pending change.
    QList<OutletMenuWindow> m_menuWindows;
    std::optional<OutletMenuWindow> m_activeWindow;
    bool m_windowsReady = false;
    std::optional<QDateTime> m_pendingSince;
    bool m_hasPendingMenuChange = false;
    std::optional<QList<Category>> m_pendingCategories;
    std::optional<QList<OutletMenuWindow>> m_pendingWindows;
    bool m_isApplyingMenuChange = false;
    bool m_isRefreshingMenu = false;
    std::optional<qint64> m_lastMenuRefreshAt; // monotonic ms
    std::optional<QString> m_lastProductsSignature;

    // The search keys of filteredProducts, joined at the first search after
    // a change, so a keystroke is one scan.
    JoinedSearchKeys m_shownKeys;
    bool m_shownKeysValid = false;

    ClockTimer m_applyTimer;
    ClockTimer m_refreshTimer;
    int m_applyTickCount = 0;
    std::unique_ptr<SearchScheduler> m_searchScheduler;
    bool m_closed = false;
};

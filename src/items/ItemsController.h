#pragma once

#include "CatalogueStore.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

class ApiService;
class DatabaseService;

// The items administration: the whole catalogue as one list of item rows,
// filtered and paged for the table, with the on/off switch, the price
// change, item creation, one item's details and the cached tax groups.
// Offline first: the stored (available) products show at once, the back
// office adds the switched-off items and the outlet prices later.
class ItemsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Registered by the items screen")
    Q_PROPERTY(QVariantList pageItems READ pageItems NOTIFY pageChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery WRITE filterItems NOTIFY pageChanged)
    Q_PROPERTY(QString statusFilter READ statusFilter NOTIFY pageChanged)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY pageChanged)
    Q_PROPERTY(int totalPages READ totalPages NOTIFY pageChanged)
    Q_PROPERTY(int totalItems READ totalItems NOTIFY pageChanged)
    Q_PROPERTY(int startIndex READ startIndex NOTIFY pageChanged)
    Q_PROPERTY(int endIndex READ endIndex NOTIFY pageChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY loadingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY loadingChanged)
    Q_PROPERTY(QVariantMap productDetails READ productDetails NOTIFY detailsChanged)
    Q_PROPERTY(bool isLoadingDetails READ isLoadingDetails NOTIFY detailsChanged)
    Q_PROPERTY(QString detailsMessage READ detailsMessage NOTIFY detailsChanged)
    Q_PROPERTY(QVariantList taxGroups READ taxGroups NOTIFY taxGroupsChanged)
    Q_PROPERTY(bool isLoadingTaxGroups READ isLoadingTaxGroups NOTIFY taxGroupsChanged)
    // "None" first, then {value: id or null, label: name} per tax group.
    Q_PROPERTY(QVariantList taxGroupChoices READ taxGroupChoices NOTIFY taxGroupsChanged)
    Q_PROPERTY(bool canEditPrices READ canEditPrices CONSTANT)
    Q_PROPERTY(bool canCreateItems READ canCreateItems CONSTANT)

public:
    static inline const QString kOfflineMessage = QStringLiteral(
        "Status change saved. Will sync automatically when internet is restored.");
    static inline const QString kCachedDetailsMessage = QStringLiteral(
        "Showing cached details — connect to the internet for full item info.");
    static inline const QString kNoDetailsMessage = QStringLiteral(
        "Unable to load item details. Please check your connection and try again.");

    // The back-office client and the local database from the registry;
    // permissions from the logged-in staff member as the screen is built.
    explicit ItemsController(QObject* parent = nullptr);
    ~ItemsController() override;

    void onInit();

    QCoro::Task<> loadItems();
    Q_INVOKABLE void reload();
    Q_INVOKABLE void filterItems(const QString& text);
    Q_INVOKABLE void setStatusFilter(const QString& value);
    Q_INVOKABLE void goToPage(int page);
    Q_INVOKABLE void nextPage();
    Q_INVOKABLE void previousPage();

    // active: switch on (5), else off (10).
    QCoro::Task<> updateItemStatus(qint64 itemId, bool active);
    Q_INVOKABLE void toggleAvailability(const QVariant& itemId);
    QCoro::Task<bool> updateItemPrice(qint64 itemId, double price);
    // The price cell's save: false with "Enter a valid price" shown when the
    // text is no price; otherwise the change starts and priceChangeFinished
    // tells its end.
    Q_INVOKABLE bool submitPrice(const QVariant& itemId, const QString& text);
    QCoro::Task<bool> createItem(qint64 categoryId, int itemType, QString name,
        std::optional<qint64> taxGroupId, QString taxType, double price);
    // The add item dialog's "Create": the first failed check's message, or
    // an empty text when the creation started (itemCreationFinished ends it).
    Q_INVOKABLE QString submitNewItem(const QString& name, const QVariant& categoryId,
        const QString& priceText, int itemType, const QString& taxType, const QVariant& taxGroupId);
    QCoro::Task<> fetchProductDetails(qint64 itemId);
    Q_INVOKABLE void showDetails(const QVariant& itemId);
    QCoro::Task<> loadTaxGroups();
    Q_INVOKABLE void requestTaxGroups();

    // The menu's categories but "All Items", as {value, label}; a value is
    // null when the id is not a number.
    Q_INVOKABLE QVariantList categoryChoices() const;

    QVariantList pageItems() const;
    QString searchQuery() const { return m_searchQuery; }
    QString statusFilter() const { return m_statusFilter; }
    int currentPage() const { return m_currentPage; }
    int totalPages() const { return m_totalPages; }
    int totalItems() const { return m_totalItems; }
    int startIndex() const;
    int endIndex() const;
    bool isLoading() const { return m_isLoading; }
    QString errorMessage() const { return m_errorMessage; }
    QVariantMap productDetails() const { return m_productDetails.toVariantMap(); }
    bool isLoadingDetails() const { return m_isLoadingDetails; }
    QString detailsMessage() const { return m_detailsMessage; }
    QVariantList taxGroups() const { return m_taxGroups; }
    bool isLoadingTaxGroups() const { return m_isLoadingTaxGroups; }
    QVariantList taxGroupChoices() const;
    bool canEditPrices() const { return m_canEditPrices; }
    bool canCreateItems() const { return m_canCreateItems; }

    const QList<QJsonObject>& allItems() const { return m_allItems; }
    const QMap<qint64, double>& outletPriceByItemId() const { return m_outletPrices; }

    // The ends of the background loads a load starts (tests wait on them).
    bool backgroundLoadsRunning() const { return m_backgroundRuns > 0; }

protected:
    // The stored products, available ones only, in the store's order.
    virtual QCoro::Task<BoxResult<QList<StoredProduct>>> readStoredProducts(CatalogueStore* store);

signals:
    void pageChanged();
    void loadingChanged();
    void detailsChanged();
    void taxGroupsChanged();
    void priceChangeFinished(QString itemId, bool accepted);
    void itemCreationFinished(bool created);
    void backgroundLoadsFinished();

private:
    QCoro::Task<> loadInactiveItemsInBackground();
    QCoro::Task<> loadOutletPricesInBackground();
    // Appends the fetched rows whose id is not listed yet.
    void addInactiveItems(const QJsonArray& records, bool globallyInactive);
    void applyFilterAndPaginate();
    int indexOf(qint64 itemId) const;
    void replaceRow(int index, const QJsonObject& row);
    // Writes the stored product's availability or price; a failure is only logged.
    void updateStoredProduct(qint64 itemId, std::optional<bool> available, std::optional<double> price);
    void refreshMenu();
    void backgroundEnded();

    ApiService& api();
    DatabaseService* database() const;
    CatalogueStore* catalogue();

    QList<QJsonObject> m_allItems;
    QList<QJsonObject> m_pageItems;
    QMap<qint64, double> m_outletPrices;
    bool m_isLoading = false;
    QString m_errorMessage;
    QString m_searchQuery;
    QString m_statusFilter = QStringLiteral("all");
    int m_currentPage = 1;
    int m_totalPages = 1;
    int m_totalItems = 0;
    QJsonObject m_productDetails;
    bool m_isLoadingDetails = false;
    QString m_detailsMessage;
    QVariantList m_taxGroups;
    bool m_isLoadingTaxGroups = false;
    bool m_canEditPrices = false;
    bool m_canCreateItems = false;
    int m_backgroundRuns = 0;
};

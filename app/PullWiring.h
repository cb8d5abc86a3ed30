#pragma once

#include "CatalogueStore.h"
#include "SyncCallbacks.h"

#include <QHash>
#include <QVariantList>

#include <QCoro/QCoroTask>

struct Category;
struct Product;

// The sync engine's pull slots: each looks the ApiService up when it runs
// and turns the answer into the records or maps the engine stores.
namespace PullWiring {
void installPullCallbacks(SyncCallbacks& callbacks);

QCoro::Task<QList<StoredCategory>> fetchCategoriesFromApi();
QCoro::Task<QList<StoredProduct>> fetchProductsFromApi();
QCoro::Task<QVariantList> fetchOffersFromApi();
QCoro::Task<QVariantList> fetchTaxGroupsFromApi();
QCoro::Task<QVariantList> fetchItemStocksFromApi();
QCoro::Task<QVariantList> fetchCustomersFromApi();
QCoro::Task<QVariantList> fetchCustomerAddressesFromApi();
QCoro::Task<QVariantList> fetchEmployeesFromApi();
QCoro::Task<QVariantMap> fetchDiningDataFromApi();
QCoro::Task<std::optional<QVariantMap>> fetchBranchSettingsFromApi();
QCoro::Task<std::optional<QVariantMap>> fetchSpecialGroupsFromApi();

// The full row of a menu product; tax data missing on the item comes from
// its category (looked up by the item's category id text).
StoredProduct storedProductOf(const Product& product, const QHash<QString, Category>& categories);

// The special-groups GET's bound.
inline constexpr qint64 kSpecialGroupsTimeoutMs = 8000;
}
